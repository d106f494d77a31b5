/*
 * Runs the program under test on its own X server and lets a test act on it and observe it. The
 * constructor brings up server, window manager, client connection and program in that order, and
 * throws unless the window ends up mapped, managed and focused. Input goes through xdotool and the
 * clipboard is read with xclip, both run on the session's display, while pixels, properties and
 * focus are read over the session's own X connection. Waiting methods poll and report a timeout as
 * false; failed input throws, and a failed copy comes back as text in angle brackets, so a
 * comparison in the test shows the reason.
 */
#include "ProgramSession.h"

#include <algorithm>
#include <stdexcept>

#include "e2e/support/ProcessInfo.h"

std::string ProgramPath()
{
    return TUVELKA_PROGRAM;
}

std::string HostileWmPath()
{
    return ExecutableFolder() + "tuvelka_hostile_wm";
}

std::vector<TEnvChange> OnDisplay(const TXServer& Server)
{
    return {Server.DisplayEnv()};
}

const char* WindowManagerName(TWindowManagerKind Kind)
{
    return Kind == wmkOpenbox ? "openbox" : "icewm";
}

std::string Hex(std::uint32_t Rgb)
{
    static const char Digits[] = "0123456789ABCDEF";
    std::string Text = "#000000";
    for (int I = 0; I < 6; ++I)
        Text[static_cast<std::size_t>(6 - I)] = Digits[(Rgb >> (4 * I)) & 0xF];
    return Text;
}

TProgramSession::TProgramSession(TWindowManagerKind Kind, int Width, int Height) : FKind(Kind)
{
    FServer = std::make_unique<TXServer>(Width, Height);
    FWindowManager = std::make_unique<TWindowManager>(*FServer, Kind);
    FClient = std::make_unique<TXClient>(FServer->DisplayName());
    FProgram = std::make_unique<TProcess>(std::vector<std::string>{ProgramPath()},
                                          std::vector<TEnvChange>{FServer->DisplayEnv()});
    FWindow = FClient->FindWindow("Painoindeksi", 10000, FProgram->Pid());
    if (FWindow == 0)
        throw std::runtime_error("no program window; stderr: " + FProgram->Stderr());
    if (!FClient->WaitViewable(FWindow, 10000))
        throw std::runtime_error("the program window was never mapped");
    // Managed: the window manager has reparented it into its frame.
    if (!WaitUntil([&] { return FClient->TopLevelOf(FWindow) != FWindow; }, 10000))
        throw std::runtime_error(std::string(WindowManagerName(Kind)) + " did not manage the window");
    if (!WaitFocused(10000))
        throw std::runtime_error("the program window never got the focus");
}

// Members are destroyed in reverse order of declaration: program, client, window manager, then
// server, so the X connection closes while its server still exists.
TProgramSession::~TProgramSession() = default;

TCommandResult TProgramSession::Run(const std::vector<std::string>& Argv, int TimeoutMs)
{
    return RunOn(*FServer, Argv, TimeoutMs);
}

bool TProgramSession::WaitFocused(int TimeoutMs)
{
    return WaitUntil([&] { return FClient->FocusWindow() == FWindow; }, TimeoutMs);
}

void TProgramSession::Keys(const std::vector<std::string>& Keys)
{
    // XTEST keys go to whichever window has the focus, so without this wait they could be typed
    // into another one.
    if (!WaitFocused())
        throw std::runtime_error("keys would go elsewhere: the focus is not in the program window");
    std::vector<std::string> Argv{"xdotool", "key", "--delay", "5"};
    Argv.insert(Argv.end(), Keys.begin(), Keys.end());
    const TCommandResult R = Run(Argv);
    if (R.ExitCode != 0)
        throw std::runtime_error("xdotool key failed: " + R.Err);
}

void TProgramSession::Click(TPoint At, int ClickCount)
{
    const TCommandResult R = Run({"xdotool", "mousemove", "--window", std::to_string(FWindow), std::to_string(At.X),
                                  std::to_string(At.Y), "click", "--repeat", std::to_string(ClickCount), "--delay",
                                  "40", "1"});
    if (R.ExitCode != 0)
        throw std::runtime_error("xdotool click failed: " + R.Err);
}

std::string TProgramSession::ReadSelection(const std::string& Selection)
{
    const TCommandResult R = Run({"xclip", "-o", "-selection", Selection});
    if (R.ExitCode != 0)
        return "<xclip -o -selection " + Selection + " failed: " + R.Err + ">";
    return R.Out;
}

std::string TProgramSession::Copy(const std::string& Shortcut, int TimeoutMs)
{
    // Owning CLIPBOARD ourselves first makes the program's copy visible as a change of owner,
    // so a copy that did not happen cannot pass for one that repeated the old text.
    FClient->ClaimSelection("CLIPBOARD");
    Key(Shortcut);
    // Losing our ownership is not enough: an owner of 0 means nobody holds the selection, and
    // xclip would have nothing to read.
    if (!WaitUntil([&] { return !FClient->OwnsSelection("CLIPBOARD") && FClient->SelectionOwner("CLIPBOARD") != 0; },
                   TimeoutMs))
        return "<the program did not take CLIPBOARD>";
    return ReadSelection("clipboard");
}

std::uint32_t TProgramSession::Pixel(TPoint At)
{
    return FClient->Pixel(FWindow, At.X, At.Y);
}

bool TProgramSession::WaitPixel(TPoint At, std::uint32_t Rgb, int TimeoutMs)
{
    return WaitUntil([&] { return Pixel(At) == Rgb; }, TimeoutMs);
}

std::vector<std::uint32_t> TProgramSession::StatusPixels()
{
    // Covers x 2 to 287 and y 212 to 226, which leaves two pixels free at the left, right and
    // bottom of the 290 × 229 client area.
    return FClient->Pixels(FWindow, 2, 212, ClientWidth - 4, 15);
}

bool TProgramSession::WaitStatus(const std::vector<std::uint32_t>& Picture, bool Equal, int TimeoutMs)
{
    // With Equal false this succeeds at the first picture that differs, even one caught halfway
    // through a repaint.
    return WaitUntil([&] { return (StatusPixels() == Picture) == Equal; }, TimeoutMs);
}

std::vector<std::string> TProgramSession::NetWmState()
{
    return FClient->PropertyAtoms(FWindow, "_NET_WM_STATE");
}

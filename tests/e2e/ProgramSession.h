#pragma once
// The real program on a private X server under a real window manager, driven as a user would:
// XTEST keys to whoever has the focus, pointer clicks, the clipboard read back with xclip.
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/support/Process.h"
#include "e2e/support/XClient.h"
#include "e2e/support/XServer.h"

// The window's client area and where its controls sit in it.
constexpr int ClientWidth = 290;
constexpr int ClientHeight = 229;

struct TPoint
{
    int X = 0;
    int Y = 0;
};

constexpr TPoint WeightUpArrow{103, 92};      // upper half of UpdWeight (97, 88)-(109, 109)
constexpr TPoint WeightDownArrow{103, 105};
constexpr TPoint HeightUpArrow{103, 44};      // upper half of UpdHeight (97, 40)-(109, 61)
constexpr TPoint HeightDownArrow{103, 57};
constexpr TPoint WeightText{31, 98};          // on the first digit of TxtWeight (24, 88)-(97, 109)
constexpr TPoint HeightText{31, 50};
// Inside the gauge's circle (152, 24)-(252, 124), above and below the number.
constexpr TPoint GaugeTop{202, 36};
constexpr TPoint GaugeBottom{202, 114};

// The class colours as the screen shows them (0xRRGGBB).
constexpr std::uint32_t Green = 0x008000;
constexpr std::uint32_t Yellow = 0xFFFF00;
constexpr std::uint32_t Red = 0xFF0000;

std::string ProgramPath();
// The deliberately unfriendly window manager of the fault tests, built next to this test program.
std::string HostileWmPath();
const char* WindowManagerName(TWindowManagerKind Kind);
// The environment of a program started on Server.
std::vector<TEnvChange> OnDisplay(const TXServer& Server);

class TProgramSession
{
public:
    // Starts Xvfb (Width × Height), the window manager and the program, and waits until the
    // window is mapped, managed and has the keyboard focus.
    explicit TProgramSession(TWindowManagerKind Kind, int Width = 1280, int Height = 1024);
    ~TProgramSession();

    TXServer& Server() { return *FServer; }
    TXClient& Client() { return *FClient; }
    TProcess& Program() { return *FProgram; }
    unsigned long Window() const { return FWindow; }
    TWindowManagerKind Kind() const { return FKind; }

    // XTEST keys (xdotool syntax, e.g. "ctrl+c", "Tab", "shift+Tab"), once our window has the focus.
    void Keys(const std::vector<std::string>& Keys);
    void Key(const std::string& Key) { Keys({Key}); }
    // A real click (or ClickCount clicks in a row) at client coordinates.
    void Click(TPoint At, int ClickCount = 1);

    // Presses the copy shortcut and returns what xclip then reads from CLIPBOARD; a text in angle
    // brackets when the program did not take the clipboard or xclip failed.
    std::string Copy(const std::string& Shortcut = "ctrl+c", int TimeoutMs = 5000);
    // What xclip reads from a selection right now.
    std::string ReadSelection(const std::string& Selection);

    // Waits until the client pixel At shows Rgb; false after the timeout.
    bool WaitPixel(TPoint At, std::uint32_t Rgb, int TimeoutMs = 5000);
    std::uint32_t Pixel(TPoint At);
    // The status bar's picture (inside its border), to compare one state with another.
    std::vector<std::uint32_t> StatusPixels();
    // Waits until the status bar shows Picture (equal = true) or anything else (equal = false).
    bool WaitStatus(const std::vector<std::uint32_t>& Picture, bool Equal, int TimeoutMs = 5000);

    bool WaitFocused(int TimeoutMs = 5000);
    std::vector<std::string> NetWmState();
    // Runs a tool on this session's display.
    TCommandResult Run(const std::vector<std::string>& Argv, int TimeoutMs = 5000);
    // Closes our X connection before the server goes away (Xlib would end the test otherwise).
    void DropClient() { FClient.reset(); }

private:
    TWindowManagerKind FKind;
    std::unique_ptr<TXServer> FServer;
    std::unique_ptr<TWindowManager> FWindowManager;
    std::unique_ptr<TXClient> FClient;
    std::unique_ptr<TProcess> FProgram;
    unsigned long FWindow = 0;
};

std::string Hex(std::uint32_t Rgb);

// Test names and failure messages show the window manager by name.
inline void PrintTo(TWindowManagerKind Kind, std::ostream* Out)
{
    *Out << WindowManagerName(Kind);
}

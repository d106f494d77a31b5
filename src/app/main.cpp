// The entry: the floating-point mode, the platform (display, screen density, the application
// object with its icon), the title, the main window from its form description, the loop.
// Reads no environment variable of its own, file or setting. The command line holds only what a
// packaged program is expected to answer (--help, --version); both are answered before any
// display is opened, so they work without one.
#include <cstdio>
#include <exception>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/accessibility/AccessibilityBridge.h"
#include "platform/components/Application.h"
#include "platform/display/OpenDisplay.h"
#include "platform/graphics/Font.h"
#include "platform/resources/IconFile.h"
#include "platform/resources/Resources.h"
#include "platform/runtime/FloatingPoint.h"
#include "ui/Main.h"

namespace
{

// The last-resort report: one line on standard error, the box when a display is open, code 1.
int ReportFatal(TDisplay* Display, const char* Where, const char* Message)
{
    std::fprintf(stderr, "Application Error: %s (%s)\n", Message, Where);
    if (Display != nullptr)
    {
        try
        {
            Display->ShowMessageBox("Application Error", std::string(Message) + " (" + Where + ").", mbkError);
        }
        catch (...)
        {
            // The line on standard error has said it already.
        }
    }
    return 1;
}

// MAINICON's two images, then the 48 × 48 one that docks and task switchers would otherwise
// scale up from 32 × 32. Windows reads MAINICON alone, so the larger image is a resource of its own.
std::vector<TIconImage> LoadMainIcon()
{
    std::vector<TIconImage> Images;
    for (const char* Name : {"MAINICON", "MAINICON48"})
    {
        if (const auto Bytes = FindResource(Name))
        {
            std::vector<TIconImage> More = DecodeIco(*Bytes);
            // Moved, not copied: the three images hold 14 KiB of pixels.
            Images.insert(Images.end(), std::make_move_iterator(More.begin()), std::make_move_iterator(More.end()));
        }
    }
    return Images;
}

const char Usage[] =
    "Usage: tuvelka [--help | --version]\n"
    "A body mass index calculator. Without options it opens its window, in Finnish:\n"
    "set the height and the weight with the spin arrows and read the index and its\n"
    "weight class.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

// Exit codes of the command line besides 0: standard output could not be written (1, as for a
// failed start), or the command line was wrong (2, as usual for command-line tools).
constexpr int ExitOutputFailed = 1;
constexpr int ExitUsage = 2;

// Writes Text to standard output and reports whether all of it got there: a help text lost to a
// full disk or a closed pipe must not end with success.
bool WriteOut(const std::string& Text)
{
    return std::fwrite(Text.data(), 1, Text.size(), stdout) == Text.size() && std::fflush(stdout) == 0;
}

// Answers the command line. Returns the exit code when it is answered, or -1 for no arguments:
// then the window opens.
int HandleCommandLine(int ArgumentCount, char** Arguments)
{
    if (ArgumentCount <= 1)
        return -1;
    bool Help = false;
    for (int I = 1; I < ArgumentCount; ++I)
    {
        const std::string Argument = Arguments[I];
        if (Argument == "--help")
            Help = true;
        else if (Argument == "--version")
            continue;
        else
        {
            const bool Option = Argument.size() > 1 && Argument[0] == '-';
            std::fprintf(stderr, "tuvelka: %s '%s'\nTry 'tuvelka --help' for more information.\n",
                         Option ? "unknown option" : "unexpected argument", Argument.c_str());
            return ExitUsage;
        }
    }
    const std::string Text = Help ? std::string(Usage) : std::string("tuvelka " TUVELKA_VERSION "\n");
    if (!WriteOut(Text))
    {
        std::fprintf(stderr, "tuvelka: cannot write to standard output\n");
        return ExitOutputFailed;
    }
    return 0;
}

}    // namespace

int main(int ArgumentCount, char** Arguments)
{
    if (const int Code = HandleCommandLine(ArgumentCount, Arguments); Code >= 0)
        return Code;

    InitFloatingPoint();
    // Before the display: a first run's fontconfig then initialises while the display opens.
    PrepareFonts();

    std::unique_ptr<TDisplay> Display;
    const char* Where = "start-up";
    try
    {
        Display = OpenDisplay();
        TApplication App(*Display);
        App.SetIcon(LoadMainIcon);

        Application->Initialize();
        Application->SetTitle("Tuvelka");
        Application->CreateForm(MainForm);
        // Accessibility waits for the frame to be on the screen: a timer that has to wait lets
        // the loop send the frame out first. Freed before the forms, so they go silently.
        TAccessibilityBridge Accessibility(*Display, *Application);
        int AccessibilityTimer = 0;
        Application->OnFirstFrame = [&] {
            AccessibilityTimer = Application->SetTimer(1, [&] {
                Application->KillTimer(AccessibilityTimer);
                Accessibility.Start();
            });
        };
        Where = "message loop";
        Application->Run();
    }
    catch (const std::exception& Error)
    {
        return ReportFatal(Display.get(), Where, Error.what());
    }
    catch (...)
    {
        return ReportFatal(Display.get(), Where, "unknown error");
    }
    return 0;
}

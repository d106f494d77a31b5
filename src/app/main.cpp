// The entry: the floating-point mode, the platform (display, screen density, the application
// object with its icon), the title, the main window from its form description, the loop.
// Reads no command line, environment variable of its own, file or setting.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "platform/accessibility/AccessibilityBridge.h"
#include "platform/components/Application.h"
#include "platform/display/x11/X11Display.h"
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

std::vector<TIconImage> LoadMainIcon()
{
    const auto Bytes = FindResource("MAINICON");
    if (!Bytes)
        return {};
    return DecodeIco(*Bytes);
}

}    // namespace

int main()
{
    InitFloatingPoint();

    std::unique_ptr<TDisplay> Display;
    const char* Where = "start-up";
    try
    {
        Display = OpenX11Display();
        TApplication App(*Display);
        App.SetIcon(LoadMainIcon());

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

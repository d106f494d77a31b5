// The entry: the floating-point mode, the platform (display, screen density, the application
// object with its icon), the title, the main window from its form description, the loop.
// Reads no command line, environment variable of its own, file or setting.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "platform/components/Application.h"
#include "platform/display/OpenDisplay.h"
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
        Display = OpenDisplay();
        TApplication App(*Display);
        App.SetIcon(LoadMainIcon());

        Application->Initialize();
        Application->SetTitle("Tuvelka");
        Application->CreateForm(MainForm);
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

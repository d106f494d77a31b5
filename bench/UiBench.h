#pragma once
// The main window for the benchmarks of the user's paths, in this process and in fresh ones.
#include <memory>

#include "platform/components/Application.h"
#include "platform/display/headless/HeadlessDisplay.h"
#include "ui/Main.h"

// The window as the entry shows it: created through the application, shown, the loop run
// until the first frame is presented.
struct TShownWindow
{
    THeadlessDisplay Display;
    std::unique_ptr<TApplication> App;

    // With OffersDrawingMemory the window draws in the display's memory, as in the X11 shared image.
    explicit TShownWindow(bool OffersDrawingMemory = false)
    {
        Display.SetOffersDrawingMemory(OffersDrawingMemory);
        App = std::make_unique<TApplication>(Display);
        App->SetTitle("Tuvelka");
        App->CreateForm(MainForm);
        MainForm->Show();
        App->ProcessMessages();
    }
};

/*
 * Turns test actions into input events on a headless display and reads back what the form shows.
 * The input helpers build an event and hand it to Post, which queues it and runs the application's
 * message processing before returning, so a test can check the result on its next line. Time is
 * the display's own clock, which stands still during input and moves on in Advance. Helpers that
 * go through Form need a form created earlier, by the harness or as the application's main form.
 */
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/components/StatusBar.h"
#include "platform/graphics/Png.h"

THarness::THarness(const THarnessOptions& Options)
{
    // Density and screen size are set before the application is built on the display, so its
    // constructor already finds them.
    FDisplay.SetPixelsPerInch(Options.PixelsPerInch);
    FDisplay.SetScreenSize(Options.ScreenSize);
    FApplication = std::make_unique<TApplication>(FDisplay);
    FApplication->SetTitle(Options.Title);
}

THarness::~THarness()
{
    // A presented width of zero means there is no frame to save.
    if (::testing::Test::HasFailure() && FDisplay.Presented().Width() > 0)
    {
        const ::testing::TestInfo* Info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string Name = Info ? std::string(Info->test_suite_name()) + "." + Info->name() : "unknown";
        // Parameterized tests have slashes in their names, which the path would take as folders:
        // "Sizes/Case.Fits/2" becomes "Sizes_Case.Fits_2".
        std::replace(Name.begin(), Name.end(), '/', '_');
        // An exception leaving a destructor would end the whole test program, so a failed save is
        // only reported.
        try
        {
            const std::string Path = SaveFrame(Name);
            std::fprintf(stderr, "frame written to %s\n", Path.c_str());
        }
        catch (const std::exception& Error)
        {
            std::fprintf(stderr, "could not write the frame: %s\n", Error.what());
        }
    }
    FApplication.reset();
}

TForm& THarness::LoadForm(std::string_view Text, const std::string& FileName)
{
    TForm* Reference = nullptr;
    FApplication->CreateForm(Reference);
    // Set before the description is read, so Form already returns this form if ReadForm throws.
    FForm = Reference;
    ReadForm(*Reference, Text, FileName, TPublishedInfo{});
    return *Reference;
}

std::string THarness::ReadSourceFile(const std::string& RelativePath)
{
    // ctest sets the variable; a test program run by hand falls back to the configured tree.
    const char* Root = std::getenv("TUVELKA_SOURCE_DIR");
    if (!Root)
        Root = TUVELKA_DEFAULT_SOURCE_DIR;
    std::ifstream File(std::filesystem::path(Root) / RelativePath, std::ios::binary);
    if (!File)
        throw std::runtime_error("cannot read " + RelativePath);
    std::ostringstream Text;
    Text << File.rdbuf();
    return Text.str();
}

TForm& THarness::Form()
{
    if (!FForm)
    {
        // Falls back to the application's main form and remembers it; a form set by LoadForm or
        // CreateForm takes precedence.
        FForm = FApplication->MainForm();
        if (!FForm)
            throw std::logic_error("the harness has no form");
    }
    return *FForm;
}

void THarness::Show()
{
    Form().Show();
    Process();
}

TPoint THarness::CenterOf(const TControl& Control)
{
    const TRect R = Control.WindowRect();
    return {R.Left + R.Width() / 2, R.Top + R.Height() / 2};
}

TPoint THarness::PointOf(const TControl& Control, int X, int Y)
{
    return Control.ClientToWindow({X, Y});
}

void THarness::Post(TInputEvent Event)
{
    // Zero means the caller gave no time, so the event gets the display clock's current value.
    if (Event.Time == 0)
        Event.Time = EventTime();
    FDisplay.Post(Event);
    Process();
}

void THarness::MouseDown(TPoint Point, TMouseButton Button, TShiftState Shift, int ClickCount)
{
    FPointer = Point;
    TInputEvent E;
    E.Kind = ekMouseDown;
    E.Position = Point;
    E.Button = Button;
    E.Shift = Shift;
    E.ClickCount = ClickCount;
    Post(E);
}

void THarness::MouseUp(TPoint Point, TMouseButton Button, TShiftState Shift)
{
    FPointer = Point;
    TInputEvent E;
    E.Kind = ekMouseUp;
    E.Position = Point;
    E.Button = Button;
    E.Shift = Shift;
    Post(E);
}

void THarness::MouseMove(TPoint Point, TShiftState Shift)
{
    FPointer = Point;
    TInputEvent E;
    E.Kind = ekMouseMove;
    E.Position = Point;
    E.Shift = Shift;
    Post(E);
}

void THarness::Click(TPoint Point, TShiftState Shift)
{
    MouseDown(Point, mbLeft, Shift);
    MouseUp(Point, mbLeft, Shift);
}

void THarness::DoubleClick(TPoint Point)
{
    MouseDown(Point);
    MouseUp(Point);
    // The second press carries a click count of 2, which marks the double click; the clock does
    // not move between the four events.
    MouseDown(Point, mbLeft, 0, 2);
    MouseUp(Point);
}

void THarness::Hold(TPoint Point, int HoldMs)
{
    MouseDown(Point);
    // The clock moves while the button is still down, so timers that fall due in that span fire
    // before the release.
    Advance(HoldMs);
    MouseUp(Point);
}

void THarness::Drag(TPoint From, TPoint To, int Steps)
{
    MouseDown(From);
    // At least one step keeps the division below from dividing by zero.
    Steps = std::max(1, Steps);
    // Multiplying before dividing makes the last move land exactly on To: from 0 to 10 in 4 steps
    // gives 2, 5, 7, 10.
    for (int I = 1; I <= Steps; ++I)
        MouseMove({From.X + (To.X - From.X) * I / Steps, From.Y + (To.Y - From.Y) * I / Steps});
    MouseUp(To);
}

void THarness::Wheel(TPoint Point, int Delta, TShiftState Shift)
{
    TInputEvent E;
    E.Kind = ekMouseWheel;
    E.Position = Point;
    E.WheelDelta = Delta;
    E.Shift = Shift;
    Post(E);
}

void THarness::KeyDown(std::uint16_t Key, TShiftState Shift, bool Repeat, const std::string& Text)
{
    TInputEvent E;
    E.Kind = ekKeyDown;
    E.Key = Key;
    E.Shift = Shift;
    E.Repeat = Repeat;
    E.Text = Text;
    Post(E);
}

void THarness::KeyUp(std::uint16_t Key, TShiftState Shift)
{
    TInputEvent E;
    E.Kind = ekKeyUp;
    E.Key = Key;
    E.Shift = Shift;
    Post(E);
}

void THarness::Press(std::uint16_t Key, TShiftState Shift, int Repeats)
{
    // With Repeats at 2, the form gets three key-downs, the last two flagged as repeats, and one
    // key-up.
    KeyDown(Key, Shift);
    for (int I = 0; I < Repeats; ++I)
        KeyDown(Key, Shift, true);
    KeyUp(Key, Shift);
}

void THarness::Type(std::string_view Text)
{
    for (char Character : Text)
    {
        // Letters share the upper-case code as their key and differ in shift and text: 'a' sends
        // 65 without shift, 'A' sends 65 with ssShift. Other characters send their own byte value,
        // without shift.
        std::uint16_t Key = static_cast<unsigned char>(Character);
        TShiftState Shift = 0;
        if (Character >= 'a' && Character <= 'z')
            Key = static_cast<std::uint16_t>(Character - 'a' + 'A');
        else if (Character >= 'A' && Character <= 'Z')
            Shift = ssShift;
        KeyDown(Key, Shift, false, std::string(1, Character));
        KeyUp(Key, Shift);
    }
}

namespace
{
TInputEvent WindowEvent(TEventKind Kind)
{
    TInputEvent E;
    E.Kind = Kind;
    return E;
}
}    // namespace

void THarness::FocusIn() { Post(WindowEvent(ekFocusIn)); }
void THarness::FocusOut() { Post(WindowEvent(ekFocusOut)); }

void THarness::Minimize()
{
    // Each Post is processed fully, so the form has handled the minimizing before it loses focus.
    Post(WindowEvent(ekMinimized));
    Post(WindowEvent(ekFocusOut));
}

void THarness::Restore()
{
    Post(WindowEvent(ekRestored));
    Post(WindowEvent(ekFocusIn));
}

void THarness::Expose(const TRect& Rect)
{
    TInputEvent E = WindowEvent(ekExpose);
    E.Rect = Rect;
    Post(E);
}

void THarness::CloseWindow() { Post(WindowEvent(ekClose)); }

// With the clock at 100 and a 20 ms timer next due at 120, Advance(50) stops at 120 and 140, sees
// 160 lie beyond 150, and ends at 150.
void THarness::Advance(int Ms)
{
    const std::int64_t Target = FDisplay.NowMs() + Ms;
    // Step from deadline to deadline so every timer fires at its own time, in order.
    for (int Guard = 0; Guard < 1000000; ++Guard)
    {
        const std::int64_t Next = FApplication->NextTimerDeadline();
        // A negative deadline means that no timer is waiting.
        if (Next < 0 || Next > Target)
            break;
        // An overdue timer fires at the current time, as the clock must not run backwards.
        if (Next > FDisplay.NowMs())
            FDisplay.SetNowMs(Next);
        FApplication->ProcessMessages();
    }
    // Covers the rest of the span after the last deadline, or all of it when no timer was due.
    FDisplay.SetNowMs(Target);
    FApplication->ProcessMessages();
}

void THarness::Process()
{
    FApplication->ProcessMessages();
}

TColor THarness::Pixel(int X, int Y) const
{
    const TSurface& Frame = FDisplay.Presented();
    // Valid coordinates end one short of the size: in a frame 100 wide, X runs from 0 to 99.
    if (X < 0 || Y < 0 || X >= Frame.Width() || Y >= Frame.Height())
        throw std::out_of_range("pixel outside the window");
    return PixelToColor(Frame.Pixel(X, Y));
}

std::string THarness::StatusText()
{
    TForm& F = Form();
    for (int I = 0; I < F.ComponentCount(); ++I)
        if (auto* Bar = dynamic_cast<TStatusBar*>(F.Components(I)))
            return Bar->SimpleText();
    throw std::runtime_error("the form has no status bar");
}

TWinControl* THarness::Focused()
{
    // An inactive form gives null, even if it still has an active control.
    return Form().Active() ? Form().ActiveControl() : nullptr;
}

std::string THarness::SaveFrame(const std::string& Name) const
{
    const std::filesystem::path Folder(TUVELKA_TEST_OUTPUT_DIR);
    std::filesystem::create_directories(Folder);
    const std::string Path = (Folder / (Name + ".png")).string();
    WritePng(Path, FDisplay.Presented());
    return Path;
}

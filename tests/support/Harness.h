#pragma once
// The test harness: an application on a headless display, a form built from a description,
// and device events fed through the same dispatch a real window uses. Every input helper posts
// its events and runs the loop until they are handled and painted; Advance moves the clock,
// firing due timers in deadline order with their paints in between. When the test has failed
// by the time the harness is destroyed, the window's last frame is written as a PNG into the
// build folder's test-output/ folder, named after the test.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/components/Application.h"
#include "platform/components/Form.h"
#include "platform/display/headless/HeadlessDisplay.h"
#include "platform/streaming/FormReader.h"

struct THarnessOptions
{
    int PixelsPerInch = 96;
    TSize ScreenSize{1280, 1024};
    std::string Title = "Tuvelka";
};

class THarness
{
public:
    explicit THarness(const THarnessOptions& Options = {});
    ~THarness();
    THarness(const THarness&) = delete;
    THarness& operator=(const THarness&) = delete;

    THeadlessDisplay& Display() { return FDisplay; }
    TApplication& App() { return *FApplication; }

    // A plain TForm read from Text, created through the application like the entry does.
    TForm& LoadForm(std::string_view Text, const std::string& FileName = "Test.dfm");
    // A form class whose constructor loads itself (as TMainForm does).
    template <class T>
    T& CreateForm()
    {
        T* Reference = nullptr;
        FApplication->CreateForm(Reference);
        FForm = Reference;
        return *Reference;
    }
    // The real window's description, src/ui/Main.dfm, read through TUVELKA_SOURCE_DIR.
    static std::string ReadSourceFile(const std::string& RelativePath);

    TForm& Form();
    // Shows the form as the loop does at start (activation and first paint included).
    void Show();

    // A component of the form by name; throws when missing or of another class.
    template <class T = TControl>
    T& Find(std::string_view Name)
    {
        TComponent* C = Form().FindComponent(Name);
        T* Result = dynamic_cast<T*>(C);
        if (!Result)
            throw std::runtime_error("no component '" + std::string(Name) + "' of the wanted class");
        return *Result;
    }
    // The centre of a control, and a point of a control, in window coordinates.
    static TPoint CenterOf(const TControl& Control);
    static TPoint PointOf(const TControl& Control, int X, int Y);

    // Mouse.
    void MouseDown(TPoint Point, TMouseButton Button = mbLeft, TShiftState Shift = 0, int ClickCount = 1);
    void MouseUp(TPoint Point, TMouseButton Button = mbLeft, TShiftState Shift = 0);
    void MouseMove(TPoint Point, TShiftState Shift = 0);
    void Click(TPoint Point, TShiftState Shift = 0);
    void Click(const TControl& Control) { Click(CenterOf(Control)); }
    void DoubleClick(TPoint Point);
    // Press, let HoldMs pass (timers fire), release.
    void Hold(TPoint Point, int HoldMs);
    // Press at From, move in Steps equal steps to To, release there.
    void Drag(TPoint From, TPoint To, int Steps = 8);
    void Wheel(TPoint Point, int Delta, TShiftState Shift = 0);

    // Keyboard. Press is a key-down and its key-up; Repeats adds auto-repeated key-downs.
    void KeyDown(std::uint16_t Key, TShiftState Shift = 0, bool Repeat = false, const std::string& Text = {});
    void KeyUp(std::uint16_t Key, TShiftState Shift = 0);
    void Press(std::uint16_t Key, TShiftState Shift = 0, int Repeats = 0);
    // Types each character as a key press carrying that text.
    void Type(std::string_view Text);

    // The window.
    void FocusIn();
    void FocusOut();
    void Minimize();    // ekMinimized then ekFocusOut, as a window manager sends them
    void Restore();     // ekRestored then ekFocusIn
    void Expose(const TRect& Rect);
    void CloseWindow();

    // Moves the clock by Ms, firing due timers in deadline order.
    void Advance(int Ms);
    // Dispatches what is queued, fires due timers, paints.
    void Process();

    // A pixel of what the window shows (the last presented frame), as a plain colour.
    TColor Pixel(int X, int Y) const;
    TColor Pixel(TPoint Point) const { return Pixel(Point.X, Point.Y); }
    // The form's own surface (painted, perhaps not yet presented).
    const TSurface& Surface() { return Form().Surface(); }
    // The text of the form's first status bar.
    std::string StatusText();
    std::string ClipboardText(TClipboardKind Kind = ckClipboard) const { return FDisplay.ClipboardText(Kind); }
    TWinControl* Focused();

    // Writes the presented frame (default) as a PNG into test-output/.
    std::string SaveFrame(const std::string& Name) const;

private:
    void Post(TInputEvent Event);
    std::uint32_t EventTime() const { return static_cast<std::uint32_t>(FDisplay.NowMs()); }

    THeadlessDisplay FDisplay;
    std::unique_ptr<TApplication> FApplication;
    TForm* FForm = nullptr;
    TPoint FPointer;
};

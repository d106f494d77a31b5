#pragma once
// The seam between the component layer and a window system. A display holds one top-level
// window: it creates it with its properties, presents rectangles of the window's surface (or
// pieces of the window painted in its own memory), hands
// out input events one at a time (waiting, never polling, until an event arrives or a deadline
// on its clock passes), owns clipboard text, and shows a modal message box.
//
// Two displays implement it: display/x11 on a real X server, display/headless in memory for
// tests (scripted input, a clock that moves only when a test moves it).
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/IconImage.h"
#include "platform/graphics/Surface.h"

// Key codes: the classic virtual-key numbers, so the controls read like their counterparts.
enum TVirtualKey : std::uint16_t
{
    vkNone = 0,
    vkBack = 0x08,
    vkTab = 0x09,
    vkReturn = 0x0D,
    vkShift = 0x10,
    vkControl = 0x11,
    vkMenu = 0x12,    // Alt
    vkEscape = 0x1B,
    vkSpace = 0x20,
    vkPrior = 0x21,    // Page Up
    vkNext = 0x22,     // Page Down
    vkEnd = 0x23,
    vkHome = 0x24,
    vkLeft = 0x25,
    vkUp = 0x26,
    vkRight = 0x27,
    vkDown = 0x28,
    vkInsert = 0x2D,
    vkDelete = 0x2E,
    // '0'..'9' and 'A'..'Z' are their ASCII codes.
    vkApps = 0x5D,    // the Menu key: the context menu
    vkF4 = 0x73,
    vkF10 = 0x79,
};

enum TShiftFlag : std::uint8_t { ssShift = 1, ssCtrl = 2, ssAlt = 4 };
using TShiftState = std::uint8_t;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TEventKind
{
    ekMouseMove,
    ekMouseDown,
    ekMouseUp,
    ekMouseWheel,
    ekKeyDown,      // Repeat set for an auto-repeated press of a key already down
    ekKeyUp,
    ekFocusIn,      // the window got the keyboard focus
    ekFocusOut,
    ekExpose,       // Rect of the client area must be painted again
    ekClose,        // the user asked to close the window (close button, Alt+F4, taskbar)
    ekQuit,         // the session ends: server gone, SIGTERM, SIGHUP, SIGINT
    ekMinimized,    // the window was iconified
    ekRestored,     // and mapped again
    ekSelectionLost,    // another client took PRIMARY
    ekCancelMode,       // the window lost the pointer (unmapped, grabbed elsewhere, a release
                        // that never came): whatever holds the mouse lets go
};

struct TInputEvent
{
    TEventKind Kind = ekMouseMove;
    TPoint Position;    // client coordinates, for mouse events
    TMouseButton Button = mbLeft;
    int WheelDelta = 0;    // +1 away from the user, -1 toward
    int ClickCount = 1;    // 2 for a double click
    std::uint16_t Key = vkNone;
    bool Repeat = false;
    TShiftState Shift = 0;
    std::string Text;    // what a key press types, Windows-1252 (may be empty)
    TRect Rect;          // for ekExpose
    std::uint32_t Time = 0;    // the window system's timestamp in ms (clipboard ownership uses it)
    // A key as the window system names it, for assistive technology: X's keysym, keycode,
    // modifier state and keysym name (0 and "" where there is none).
    std::uint32_t KeySym = 0;
    std::uint16_t KeyCode = 0;
    std::uint16_t KeyModifiers = 0;
    std::string KeyName;
};

// A window as a display keeps it after creating it: everything but the icon's pixels, which go to
// the window system once.
struct TWindowLook
{
    std::string Caption;     // title bar, Windows-1252
    std::string IconName;    // what taskbars show: the application title
    std::string ResourceName = "tuvelka";    // WM_CLASS instance
    std::string ResourceClass = "Tuvelka";   // WM_CLASS class
    int ClientWidth = 0;
    int ClientHeight = 0;
    bool Resizable = false;
    bool Maximizable = false;
    bool Minimizable = true;
    bool StayOnTop = false;
    bool CenterOnScreen = true;    // centred once, by the outer size, at the first showing
    TPoint Position;                // used when not centred
};

struct TWindowParams : TWindowLook
{
    std::vector<TIconImage> Icons;
};

enum TClipboardKind { ckClipboard, ckPrimary };

// Something besides the window system that the loop waits on (the accessibility bus): a file
// descriptor with the poll() events to wait for, and a timeout of its own.
class TWaitSource
{
public:
    virtual ~TWaitSource() = default;
    virtual int WaitFd() const = 0;           // -1: nothing to wait on now
    virtual short WaitEvents() const = 0;
    virtual int WaitTimeoutMs() const = 0;    // -1: no timeout
    // The descriptor is ready or the timeout passed: do what is due without blocking.
    virtual void Dispatch() = 0;
};
enum TMessageBoxKind { mbkError, mbkInformation };

class TDisplay
{
public:
    virtual ~TDisplay() = default;

    // The screen's logical pixels per inch, read once when the display opens.
    virtual int PixelsPerInch() const = 0;
    virtual TSize ScreenSize() const = 0;

    // Creates the window, hidden. One window per display.
    virtual void CreateWindow(const TWindowParams& Params) = 0;
    // Maps it (centred at the first showing), raises it and asks for the focus.
    virtual void ShowWindow() = 0;
    virtual void DestroyWindow() = 0;
    // Memory for the window's Width x Height pixels that Present shows without a copy (a bitmap
    // the window system reads itself), or nullptr where there is none. It waits until the
    // system has read what was last presented, so the caller may draw at once. Valid until
    // DestroyWindow.
    virtual TPixel* DrawingMemory(int /*Width*/, int /*Height*/) { return nullptr; }
    // Copies a rectangle of the surface (surface and client coordinates are the same) to the
    // window; from a surface drawn in DrawingMemory, nothing needs copying.
    virtual void Present(const TSurface& Surface, const TRect& Rect) = 0;
    // The rectangles of one paint, which a display may send together.
    virtual void PresentRects(const TSurface& Surface, std::span<const TRect> Rects)
    {
        for (const TRect& Rect : Rects)
            Present(Surface, Rect);
    }

    // A display that keeps no pixels of the window (the X11 one: a buffer of a few rectangles in
    // place of a whole-window image) has it painted in pieces of at most BandPixels pixels, 0
    // where the window's pixels are kept (drawn in DrawingMemory or the form's own surface, shown
    // by PresentRects). BandMemory gives the memory a piece is painted in, its rows one after the
    // other, valid until PresentBands, which shows every piece given out since the last one, in
    // order. Pieces that do not fit together may be sent before PresentBands.
    virtual int BandPixels() const { return 0; }
    virtual TPixel* BandMemory(const TRect& /*Piece*/) { return nullptr; }
    virtual void PresentBands() {}
    // Paints Rect of the window at once, presenting it: what a display with no pixels of the
    // window calls for a part the server lost while a loop of its own runs (a modal message
    // box's), where the program's loop cannot. The form sets it; nullptr: none.
    virtual void SetRepaintHandler(std::function<void(const TRect&)> /*Repaint*/) {}

    // The display's clock in milliseconds; the deadlines of WaitEvent are on it.
    virtual std::int64_t NowMs() const = 0;
    // Takes the next event. Waits until one arrives or the clock reaches DeadlineMs (-1: no
    // deadline); returns false when the deadline passed first.
    virtual bool WaitEvent(TInputEvent& Event, std::int64_t DeadlineMs) = 0;

    // Owns the selection with Windows-1252 text, from the timestamp of the triggering event.
    virtual void SetClipboardText(TClipboardKind Kind, const std::string& Text, std::uint32_t Time) = 0;
    // Gives up PRIMARY (the selection was cleared).
    virtual void ClearSelection(std::uint32_t Time) = 0;

    // Adds a source the wait wakes for too (nullptr: none). After dispatching it, WaitEvent
    // returns false as at a deadline, so the loop paints what the source changed.
    virtual void SetWaitSource(TWaitSource* /*Source*/) {}
    // The address of the accessibility bus published on the screen, or "" when there is none.
    virtual std::string AccessibilityBusAddress() { return {}; }
    // Calls OnChange (from the wait, like an event) whenever that address is published or
    // withdrawn, so a bus started after the program is found; nullptr stops watching.
    virtual void WatchAccessibilityBus(std::function<void()> /*OnChange*/) {}
    // Where the client area's origin lies on the screen.
    virtual TPoint ClientOrigin() { return {}; }

    // A modal message box with one OK button; returns when it is dismissed.
    virtual void ShowMessageBox(const std::string& Caption, const std::string& Text, TMessageBoxKind Kind) = 0;
};

#pragma once
// The modal message box: its own dialog window with the text, an error sign for errors and one OK
// button, painted in our surface; dismissed by the button, Enter, Space, Escape or the close button.
//
// Private to display/x11: included only by its .cpp files (Xlib's types in the interface).
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Display.h"
#include "platform/display/x11/EventPump.h"
#include "platform/graphics/Surface.h"

#include "platform/display/x11/Connection.h"
#include "platform/display/x11/Properties.h"
#include "platform/display/x11/WindowImage.h"

// Xlib last: its macros (None, Bool, Status, True, False) must not reach the headers above.
#include <X11/Xlib.h>

class TFontFace;

// The main window the box belongs to, as it is when the box opens.
struct TMessageBoxOwner
{
    Window Owner = 0;    // 0 without a main window
    bool OwnerMapped = false;
    TSize OwnerClient;
    bool OwnerStaysOnTop = false;
    std::string ResourceName;
    std::string ResourceClass;
};

class TMessageBox
{
public:
    // Lays the box out, creates, places and maps its window.
    TMessageBox(TXConnection& Connection, TProperties& Properties, TEventPump& Pump, const TMessageBoxOwner& Owner,
                const std::string& Caption, const std::string& Text, TMessageBoxKind Kind);
    ~TMessageBox();
    TMessageBox(const TMessageBox&) = delete;
    TMessageBox& operator=(const TMessageBox&) = delete;

    Window Id() const { return FWindow; }
    bool Dismissed() const { return FDismissed; }
    // Another client destroyed the window: the box counts as dismissed.
    void WindowGone();

    // The box's share of the events for its window; LastTime for asking for the focus.
    void Handle(const XEvent& Event, Time LastTime);

private:
    void CreateWindow(const std::string& Caption);
    void Place();
    void Paint();
    void Present();
    void SetPressedLook(bool Pressed);
    void LayOut(int TextWidth, int LineHeight);
    void OpenCoreFont();
    void PaintCore();

    TXConnection& FConnection;
    TProperties& FProperties;
    TEventPump& FPump;
    TMessageBoxOwner FOwner;
    Window FWindow = 0;
    TSurface FSurface;
    TWindowImage FImage;
    TRect FButton;
    bool FButtonHeld = false;
    bool FButtonPressedLook = false;
    bool FDismissed = false;
    std::vector<std::string> FLines;
    TMessageBoxKind FKind;
    std::shared_ptr<const TFontFace> FFont;
    // Drawn with the server's core font where our fonts cannot be loaded or the visual is one we
    // cannot draw our surface on: the box must still say why the program cannot start.
    XFontStruct* FCoreFont = nullptr;
    GC FCoreGc = nullptr;
    int FTextLeft = 0, FTextTop = 0, FLineHeight = 0;
};

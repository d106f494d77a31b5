#pragma once
// Window properties: set and get of longs, atoms and names, the normal hints, the frame extents the
// window manager reports, and the one block of properties every top-level window of ours carries
// before its first map (the main window and the message box alike).
//
// Private to display/x11: included only by its .cpp files (Xlib's types in the interface).
#include <string>
#include <vector>

#include "platform/display/Display.h"
#include "platform/display/x11/Placement.h"
#include "platform/graphics/Geometry.h"

#include "platform/display/x11/Connection.h"

// Xlib last: its macros (None, Bool, Status, True, False) must not reach the headers above.
#include <X11/Xlib.h>


// _MOTIF_WM_HINTS' functions and decorations: what a window without some of the usual buttons
// allows.
struct TMotifHints
{
    long Functions = 0;
    long Decorations = 0;
};
TMotifHints MotifHintsFor(bool Minimizable, bool Resizable, bool Maximizable);

struct TTopLevelProperties
{
    std::string Caption;     // Windows-1252
    std::string IconName;    // Windows-1252
    std::string ResourceName;
    std::string ResourceClass;
    TPoint Position;
    TSize Size;
    bool FixedSize = true;
    Window Leader = 0;          // the window group and WM_CLIENT_LEADER: the main window
    Window TransientFor = 0;    // a dialog's owner
    Atom WindowType = 0;
    // _NET_WM_ICON: the images that are well formed, each as width, height, then one pixel per long.
    const std::vector<TIconImage>* Icons = nullptr;
    bool HasMotifHints = false;
    TMotifHints Motif;
};

class TProperties
{
public:
    explicit TProperties(TXConnection& Connection) : FConnection(Connection) {}

    // WM_NAME and WM_ICON_NAME in Latin-1 for old readers, the UTF-8 pair, WM_NORMAL_HINTS,
    // WM_HINTS, WM_CLASS, WM_CLIENT_MACHINE, WM_LOCALE_NAME, _NET_WM_PID, WM_CLIENT_LEADER,
    // _NET_WM_WINDOW_TYPE, WM_PROTOCOLS (delete and ping), WM_TRANSIENT_FOR, _NET_WM_ICON and
    // _MOTIF_WM_HINTS, as Properties says.
    void SetTopLevel(Window Target, const TTopLevelProperties& Properties);
    // _NET_WM_STATE, or none: the window manager drops it when a window is withdrawn, so it is
    // written before every map.
    void SetNetWmState(Window Target, const std::vector<Atom>& States);
    // PPosition and NorthWestGravity, with min = max = Size when Fixed.
    void SetNormalHints(Window Target, TPoint Position, TSize Size, bool Fixed);

    void SetLongs(Window Target, Atom Property, Atom Type, const std::vector<long>& Values);
    void SetIcon(Window Target, const std::vector<TIconImage>& Icons);
    void SetAtoms(Window Target, Atom Property, const std::vector<Atom>& Values);
    void SetBytes(Window Target, Atom Property, Atom Type, const std::string& Bytes);
    // Format-32 values of Property of the given type (AnyPropertyType for any); empty when absent.
    std::vector<long> GetLongs(Window Target, Atom Property, Atom Type);

    // _NET_FRAME_EXTENTS, zero when absent.
    TFrameExtents FrameExtents(Window Target);
    bool WindowManagerPresent();
    bool WindowManagerSupports(Atom Feature);
    // A client message about About to the window manager, through the root.
    void SendToRoot(Window About, Atom MessageType, long Data0, long Data1, long Data2, long Data3);

private:
    TXConnection& FConnection;
};

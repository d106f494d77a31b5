/*
 * Creates, destroys and focuses top-level windows, keeping the error hooks' record in step: an id
 * is noted right after creation and forgotten before destruction. Creation leaves the flush to the
 * caller, while destruction flushes at once.
 */
#include "platform/display/x11/TopLevelWindow.h"
#include "platform/display/x11/XlibHooks.h"

Window CreateTopLevelWindow(TXConnection& Connection, TPoint Position, TSize Size, unsigned long BackgroundPixel,
                            long EventMask)
{
    XSetWindowAttributes Attributes{};
    // On a visual we cannot draw on, only the message box's core drawing shows: white under black.
    Attributes.background_pixel = Connection.PixelFormat() == pfNone
                                      ? WhitePixel(Connection.Dpy(), Connection.ScreenNumber())
                                      : ServerPixel(Connection.PixelFormat(), static_cast<TPixel>(BackgroundPixel));
    Attributes.border_pixel = 0;
    // On a resize the server may keep the old contents at the top left instead of discarding them.
    Attributes.bit_gravity = NorthWestGravity;
    Attributes.event_mask = EventMask;
    const Window Created = XCreateWindow(Connection.Dpy(), Connection.Root(), Position.X, Position.Y,
                                         static_cast<unsigned>(Size.Width), static_cast<unsigned>(Size.Height), 0,
                                         CopyFromParent, InputOutput, CopyFromParent,
                                         CWBackPixel | CWBorderPixel | CWBitGravity | CWEventMask, &Attributes);
    NoteOwnWindow(Created);
    return Created;
}

void DestroyTopLevelWindow(TXConnection& Connection, Window Target)
{
    ForgetOwnWindow(Target);
    // Destroying an id already gone would raise BadWindow.
    if (Connection.IoError() || OwnWindowDestroyedByOthers(Target))
        return;
    XDestroyWindow(Connection.Dpy(), Target);
    XFlush(Connection.Dpy());
}

void Activate(TXConnection& Connection, TProperties& Properties, Window Target, Time LastTime)
{
    // The 1 marks a request from an application, and LastTime lets the window manager judge its
    // age. XSetInputFocus instead needs Target viewable, or it raises BadMatch.
    if (Properties.WindowManagerPresent())
        Properties.SendToRoot(Target, Connection[atNetActiveWindow], 1, static_cast<long>(LastTime), 0, 0);
    else
        XSetInputFocus(Connection.Dpy(), Target, RevertToParent, CurrentTime);
}

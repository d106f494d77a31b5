#pragma once
// The atoms the display uses, indexed by TAtom and interned in two flights: the window's at start,
// with the extensions the first frame needs, so all of it costs one round trip; the rest (message
// boxes, selections) once the first frame is out.
//
// Private to display/x11: included only by its .cpp files (Xlib's types in the interface).
#include <array>
#include <initializer_list>
#include <memory>

#include "platform/display/x11/RequestBatch.h"

// Xlib last: its macros (None, Bool, Status, True, False) must not reach the headers above.
#include <X11/Xlib.h>

enum TAtom
{
    // The start flight: what the window and its events need at once.
    atWmProtocols,
    atWmDeleteWindow,
    atWmState,
    atWmClientLeader,
    atNetWmPing,
    atNetWmName,
    atNetWmIconName,
    atNetWmPid,
    atNetWmIcon,
    atNetWmWindowType,
    atNetWmWindowTypeNormal,
    atNetWmState,
    atNetWmStateAbove,
    atNetSupported,
    atNetSupportingWmCheck,
    atNetActiveWindow,
    atNetRequestFrameExtents,
    atNetFrameExtents,
    atMotifWmHints,
    atUtf8String,
    // Interned through Xlib as the flight's last question, so its cache holds it when
    // XSetWMProperties asks.
    atWmLocaleName,
    // The late flight.
    atNetWmWindowTypeDialog,
    atNetWmStateModal,
    atClipboard,
    atTargets,
    atTimestamp,
    atMultiple,
    atAtomPair,
    atText,
    atTextPlainUtf8,
    atClipboardManager,
    atSaveTargets,
    atOurSaveProperty,
    atOurTimeProperty,
    atCount
};

// An extension asked about in the start flight; Codes must outlive the flight.
struct TExtensionQuery
{
    const char* Name;
    TExtensionCodes* Codes;
};

class TAtoms
{
public:
    // IoError: the connection's flag; nothing is sent once it is set.
    TAtoms(Display* Dpy, const bool& IoError);
    ~TAtoms();
    TAtoms(const TAtoms&) = delete;
    TAtoms& operator=(const TAtoms&) = delete;

    // Sends the start flight (the window's atoms and these extensions) without waiting.
    void SendStart(std::initializer_list<TExtensionQuery> Extensions);
    // Takes the start flight's answers, extensions included; nothing when they are in.
    void FinishStart();
    // Sends the late flight, whose answers come in on the next round trip of any kind.
    void SendLate();
    // True once the late atoms are known, without asking for them.
    bool LateKnown() const { return FLateKnown; }

    // The atom, waiting for its flight if need be (the late one is sent first if it was not);
    // None after the connection was lost.
    Atom operator[](TAtom Which);

    // Drops the flights still out; before the connection closes.
    void Abandon();

private:
    Display* FDpy;
    const bool& FIoError;
    std::array<Atom, atCount> FValues{};
    std::unique_ptr<TRequestBatch> FStartFlight;
    std::unique_ptr<TRequestBatch> FLateFlight;
    bool FLateKnown = false;
};

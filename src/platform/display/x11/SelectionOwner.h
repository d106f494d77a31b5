#pragma once
// The owner side of CLIPBOARD and PRIMARY: taking and giving up ownership, answering requests
// (TARGETS, TIMESTAMP, MULTIPLE and the text in UTF-8 and Latin-1), and handing the clipboard's
// text to the clipboard manager before the window goes.
//
// Private to display/x11: included only by its .cpp files (Xlib's types in the interface).
#include <string>
#include <vector>

#include "platform/display/Display.h"
#include "platform/display/x11/EventPump.h"

#include "platform/display/x11/Connection.h"
#include "platform/display/x11/Properties.h"

// Xlib last: its macros (None, Bool, Status, True, False) must not reach the headers above.
#include <X11/Xlib.h>

class TSelectionOwner
{
public:
    TSelectionOwner(TXConnection& Connection, TProperties& Properties, TEventPump& Pump)
        : FConnection(Connection), FProperties(Properties), FPump(Pump)
    {
    }

    // The window that owns the selections; 0 forgets them all.
    void SetOwner(Window Owner);
    Window Owner() const { return FOwner; }

    // Owns Kind with Text from When (0: LastTime, else a timestamp fetched from the server).
    void SetText(TClipboardKind Kind, const std::string& Text, Time When, Time LastTime);
    void ClearPrimary(Time When, Time LastTime);
    // True while we hold CLIPBOARD's text.
    bool OwnsClipboard() const { return FSelections[ckClipboard].Owned; }
    const std::string& ClipboardText() const { return FSelections[ckClipboard].Text; }

    void OnSelectionRequest(const XSelectionRequestEvent& Request);
    // Forgets the selection another client took; true when it was PRIMARY, which the program hears of.
    bool OnSelectionClear(const XSelectionClearEvent& Clear);
    void OnSelectionNotify(const XSelectionEvent& Notify);
    // The timestamp FetchServerTime asked for; false for other properties.
    bool OnPropertyNotify(const XPropertyEvent& Notify);

    // Another client destroyed the owner window, and the server gave the selections up with it.
    // The clipboard's text is kept, orphaned, for Reclaim.
    void OwnerDestroyed();
    bool Orphaned() const { return FOrphaned; }
    // Owns CLIPBOARD again with the orphaned text from StandIn, unless another client took it
    // meanwhile; true when it does.
    bool Reclaim(Window StandIn, Time LastTime);

    // Gives CLIPBOARD's text to the clipboard manager, if there is one, and serves its requests
    // until it answers or a bound passes.
    void HandOverClipboard(Time LastTime);

private:
    struct TSelection
    {
        bool Owned = false;
        std::string Text;    // Windows-1252
        Time Since = 0;
    };

    Atom SelectionAtom(TClipboardKind Kind);
    int SelectionIndex(Atom Selection);
    Time FetchServerTime();
    std::vector<Atom> Targets();
    bool Convert(const TSelection& Selection, Window Requestor, Atom Target, Atom Property);
    bool ConvertMultiple(const TSelection& Selection, Window Requestor, Atom Property);

    TXConnection& FConnection;
    TProperties& FProperties;
    TEventPump& FPump;
    Window FOwner = 0;
    TSelection FSelections[2];    // in TClipboardKind order
    bool FOrphaned = false;
    bool FManagerAnswered = false;
    int FServerTimeSeen = 0;
    Time FServerTime = 0;
};

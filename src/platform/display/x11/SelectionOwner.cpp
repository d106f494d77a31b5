/*
 * Holds the text offered for two X selections and serves it to other clients. SetText claims a
 * selection and keeps the text only once the server confirms the claim; later OnSelectionRequest
 * checks each request, has Convert write the answer as a property on the requestor's window, and
 * then notifies it. FetchServerTime and HandOverClipboard wait by running the event pump, so they
 * end early only if OnPropertyNotify and OnSelectionNotify get their events meanwhile. When the
 * owner window is lost, OwnerDestroyed must run before Reclaim, which needs the text and the flag
 * it leaves.
 */
#include "platform/graphics/TextEncoding.h"

#include "platform/display/x11/SelectionOwner.h"
#include "platform/display/x11/XlibHooks.h"

// Xlib last: its macros (None, Bool, Status, True, False) must not reach the headers above.
#include <X11/Xatom.h>

namespace
{
// Upper bounds for the two waits on the pump: an answer that doesn't come delays the program but
// can't hang it.
constexpr int ClipboardHandOverMs = 1500;
constexpr int ServerTimeWaitMs = 1000;
}    // namespace

// Changes only the records here and asks nothing of the server. Both texts are dropped, which is
// why Reclaim copies the clipboard's text before calling this.
void TSelectionOwner::SetOwner(Window Owner)
{
    FOwner = Owner;
    FOrphaned = false;
    FSelections[ckClipboard] = {};
    FSelections[ckPrimary] = {};
}

Atom TSelectionOwner::SelectionAtom(TClipboardKind Kind)
{
    return Kind == ckClipboard ? FConnection[atClipboard] : XA_PRIMARY;
}

// The inverse of SelectionAtom. It gives -1 for any other selection, so callers must test the
// result before indexing FSelections.
int TSelectionOwner::SelectionIndex(Atom Selection)
{
    if (Selection == FConnection[atClipboard])
        return ckClipboard;
    if (Selection == XA_PRIMARY)
        return ckPrimary;
    return -1;
}

// A timestamp from the server, for an ownership taken before any event arrived.
Time TSelectionOwner::FetchServerTime()
{
    // Appending zero bytes leaves the property's contents alone but still makes the server send a
    // PropertyNotify with its time. A counter shows the arrival, since two notifications may carry
    // the same time.
    const int Before = FServerTimeSeen;
    XChangeProperty(FConnection.Dpy(), FOwner, FConnection[atOurTimeProperty], XA_STRING, 8, PropModeAppend, nullptr,
                    0);
    XFlush(FConnection.Dpy());
    FPump.PumpUntil([&] { return FServerTimeSeen != Before; }, ServerTimeWaitMs);
    return FServerTimeSeen != Before ? FServerTime : CurrentTime;
}

bool TSelectionOwner::OnPropertyNotify(const XPropertyEvent& Notify)
{
    // Not the atom lookup: our own properties change before the first frame, and the time
    // property only once that atom is known.
    if (!FConnection.Atoms().LateKnown() || Notify.atom != FConnection[atOurTimeProperty])
        return false;
    FServerTime = Notify.time;
    ++FServerTimeSeen;
    return true;
}

// A zero When falls back to LastTime and only then to a wait for the server: with When 0 and
// LastTime 5000 the claim is made at 5000 at once. If that wait fails too, the claim uses
// CurrentTime, which is 0.
void TSelectionOwner::SetText(TClipboardKind Kind, const std::string& Text, Time When, Time LastTime)
{
    if (FOwner == 0 || FConnection.IoError())
        return;
    if (When == 0)
        When = LastTime;
    if (When == 0)
        When = FetchServerTime();
    const Atom Selection = SelectionAtom(Kind);
    XSetSelectionOwner(FConnection.Dpy(), Selection, FOwner, When);
    TSelection& Held = FSelections[Kind];
    // XSetSelectionOwner reports no result, and the server ignores a claim older than the
    // selection's last change, so the owner is asked for. On failure the text held before is
    // dropped as well.
    if (XGetSelectionOwner(FConnection.Dpy(), Selection) == FOwner)
        Held = {true, Text, When};
    else
        Held = {};
}

void TSelectionOwner::ClearPrimary(Time When, Time LastTime)
{
    TSelection& Held = FSelections[ckPrimary];
    if (!Held.Owned || FOwner == 0 || FConnection.IoError())
        return;
    if (When == 0)
        When = LastTime;
    // Another client may have taken PRIMARY without its SelectionClear having been handled yet.
    // Releasing without this test could take the selection away from that client.
    if (XGetSelectionOwner(FConnection.Dpy(), XA_PRIMARY) == FOwner)
        XSetSelectionOwner(FConnection.Dpy(), XA_PRIMARY, 0, When != 0 ? When : CurrentTime);
    Held = {};
}

// Must match what Convert answers, plus MULTIPLE, which OnSelectionRequest handles itself. A new
// format needs an entry here and a branch there.
std::vector<Atom> TSelectionOwner::Targets()
{
    return {FConnection[atTargets], FConnection[atTimestamp], FConnection[atMultiple], FConnection[atUtf8String],
            XA_STRING, FConnection[atText], FConnection[atTextPlainUtf8]};
}

// Writes one target of the text on the requestor; false for a target we do not offer.
bool TSelectionOwner::Convert(const TSelection& Selection, Window Requestor, Atom Target, Atom Property)
{
    if (Property == 0)
        return false;
    const Atom Utf8String = FConnection[atUtf8String];
    const Atom TextPlainUtf8 = FConnection[atTextPlainUtf8];
    // For atText the choice of encoding is ours, so the property is typed as the UTF-8 string
    // actually written, while atTextPlainUtf8 keeps its own type.
    if (Target == FConnection[atTargets])
        FProperties.SetAtoms(Requestor, Property, Targets());
    else if (Target == FConnection[atTimestamp])
        FProperties.SetLongs(Requestor, Property, XA_INTEGER, {static_cast<long>(Selection.Since)});
    else if (Target == Utf8String || Target == FConnection[atText] || Target == TextPlainUtf8)
        FProperties.SetBytes(Requestor, Property, Target == TextPlainUtf8 ? Target : Utf8String,
                             Cp1252ToUtf8(Selection.Text));
    else if (Target == XA_STRING)
        FProperties.SetBytes(Requestor, Property, XA_STRING, Cp1252ToLatin1(Selection.Text));
    else
        return false;
    return true;
}

// The requestor leaves a list of target and property pairs in Property. Each pair is converted on
// its own, and a refused one gets its property zeroed: {A, P, B, Q} with B unknown is written back
// as {A, P, B, 0}. The result is true even if every pair was refused.
bool TSelectionOwner::ConvertMultiple(const TSelection& Selection, Window Requestor, Atom Property)
{
    Atom Type = 0;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Data = nullptr;
    if (XGetWindowProperty(FConnection.Dpy(), Requestor, Property, 0, 1024, False, AnyPropertyType, &Type, &Format,
                           &Count, &After, &Data)
            != Success
        || Data == nullptr)
        return false;
    const Atom AtomPair = FConnection[atAtomPair];
    std::vector<long> Pairs;
    // A nonzero After means the list goes beyond the 1024 values read. It is then refused whole,
    // not answered in part.
    if (Format == 32 && (Type == AtomPair || Type == XA_ATOM) && Count % 2 == 0 && Count > 0 && After == 0)
    {
        const long* Longs = reinterpret_cast<const long*>(Data);
        Pairs.assign(Longs, Longs + Count);
    }
    XFree(Data);
    if (Pairs.empty())
        return false;    // malformed: no pairs, odd count or wrong format
    for (std::size_t Pair = 0; Pair < Pairs.size(); Pair += 2)
    {
        const Atom Target = static_cast<Atom>(Pairs[Pair]);
        // Hides the parameter inside the loop only; the write after the loop goes to the property
        // that holds the list.
        const Atom Property = static_cast<Atom>(Pairs[Pair + 1]);
        if (Target == FConnection[atMultiple] || !Convert(Selection, Requestor, Target, Property))
            Pairs[Pair + 1] = 0;
    }
    FProperties.SetLongs(Requestor, Property, AtomPair, Pairs);
    return true;
}

// Every request gets a SelectionNotify. Its property starts as 0, which means refusal, and is set
// only after the data has been written, so the requestor finds it there when the event arrives.
void TSelectionOwner::OnSelectionRequest(const XSelectionRequestEvent& Request)
{
    XEvent Reply{};
    Reply.xselection.type = SelectionNotify;
    Reply.xselection.display = FConnection.Dpy();
    Reply.xselection.requestor = Request.requestor;
    Reply.xselection.selection = Request.selection;
    Reply.xselection.target = Request.target;
    Reply.xselection.property = 0;
    Reply.xselection.time = Request.time;

    TErrorTrap Trap(FConnection.Dpy());    // the requestor may be gone by now: that must not end us
    const int Index = SelectionIndex(Request.selection);
    // A request dated before our ownership was meant for an earlier owner: with Since 5000, time
    // 4900 is refused and 5000 served. CurrentTime carries no date and is let through.
    if (Index >= 0 && FSelections[Index].Owned && Request.owner == FOwner
        && (Request.time == CurrentTime || Request.time >= FSelections[Index].Since))
    {
        const TSelection& Held = FSelections[Index];
        if (Request.target == FConnection[atMultiple])
        {
            if (Request.property != 0 && ConvertMultiple(Held, Request.requestor, Request.property))
                Reply.xselection.property = Request.property;
        }
        else
        {
            // An obsolete requestor may leave the property None: the target names it then.
            const Atom Property = Request.property != 0 ? Request.property : Request.target;
            if (Convert(Held, Request.requestor, Request.target, Property))
                Reply.xselection.property = Property;
        }
    }
    XSendEvent(FConnection.Dpy(), Request.requestor, False, NoEventMask, &Reply);
    Trap.Finish();
}

bool TSelectionOwner::OnSelectionClear(const XSelectionClearEvent& Clear)
{
    const int Index = SelectionIndex(Clear.selection);
    // Also covers the event that follows our own ClearPrimary: the record is already empty, so the
    // program isn't told of a loss it caused itself.
    if (Index < 0 || !FSelections[Index].Owned)
        return false;
    FSelections[Index] = {};
    return Index == ckPrimary;
}

void TSelectionOwner::OnSelectionNotify(const XSelectionEvent& Notify)
{
    // A refusal counts as an answer too, since either way there is nothing more to wait for.
    if (Notify.selection == FConnection[atClipboardManager])
        FManagerAnswered = true;
}

void TSelectionOwner::HandOverClipboard(Time LastTime)
{
    Display* Dpy = FConnection.Dpy();
    if (!FSelections[ckClipboard].Owned || XGetSelectionOwner(Dpy, FConnection[atClipboard]) != FOwner)
        return;
    if (XGetSelectionOwner(Dpy, FConnection[atClipboardManager]) == 0)
        return;    // nobody to keep the text after us
    // Reset before the request goes out, or an answer from an earlier hand-over would end the wait
    // at once.
    FManagerAnswered = false;
    XConvertSelection(Dpy, FConnection[atClipboardManager], FConnection[atSaveTargets], FConnection[atOurSaveProperty],
                      FOwner, LastTime != 0 ? LastTime : CurrentTime);
    XFlush(Dpy);
    // The manager fetches the targets from us meanwhile: the pump serves it.
    FPump.PumpUntil([&] { return FManagerAnswered; }, ClipboardHandOverMs, true);
}

void TSelectionOwner::OwnerDestroyed()
{
    // Read before Owned is cleared on the next line. Only that flag is reset for the clipboard, so
    // its text survives, whereas PRIMARY is forgotten entirely.
    FOrphaned = FSelections[ckClipboard].Owned;
    FSelections[ckClipboard].Owned = false;
    FSelections[ckPrimary] = {};
    FOwner = 0;
}

bool TSelectionOwner::Reclaim(Window StandIn, Time LastTime)
{
    const std::string Text = FSelections[ckClipboard].Text;
    const bool WasOrphaned = FOrphaned;
    SetOwner(StandIn);
    // StandIn has become the owner window by now even when this returns false; only the
    // clipboard's text is then given up.
    if (!WasOrphaned || FConnection.IoError() || XGetSelectionOwner(FConnection.Dpy(), FConnection[atClipboard]) != 0)
        return false;
    SetText(ckClipboard, Text, LastTime, LastTime);
    return FSelections[ckClipboard].Owned;
}

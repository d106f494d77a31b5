/*
 * Interns the display's atoms in two flights, so that a lookup seldom has to wait. The start
 * flight carries the extension queries and the names before atWmLocaleName, the late one the names
 * after it. Both are given slots of FValues to fill, and a flight pointer that is set means its
 * answers are still to be collected, which operator[] does on demand.
 */
#include <string_view>

#include "platform/display/x11/Atoms.h"

namespace
{

// In TAtom order.
constexpr const char* AtomNames[] = {
    "WM_PROTOCOLS",
    "WM_DELETE_WINDOW",
    "WM_STATE",
    "WM_CLIENT_LEADER",
    "_NET_WM_PING",
    "_NET_WM_NAME",
    "_NET_WM_ICON_NAME",
    "_NET_WM_PID",
    "_NET_WM_ICON",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_STATE",
    "_NET_WM_STATE_ABOVE",
    "_NET_SUPPORTED",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_ACTIVE_WINDOW",
    "_NET_REQUEST_FRAME_EXTENTS",
    "_NET_FRAME_EXTENTS",
    "_MOTIF_WM_HINTS",
    "UTF8_STRING",
    "WM_LOCALE_NAME",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_STATE_MODAL",
    "CLIPBOARD",
    "TARGETS",
    "TIMESTAMP",
    "MULTIPLE",
    "ATOM_PAIR",
    "TEXT",
    "text/plain;charset=utf-8",
    "CLIPBOARD_MANAGER",
    "SAVE_TARGETS",
    "_TUVELKA_SAVE",
    "_TUVELKA_TIME",
};
static_assert(std::size(AtomNames) == atCount, "one name per TAtom");
// The count alone would pass with two names swapped; these two pin the entry that divides the
// flights and the last one.
static_assert(std::string_view(AtomNames[atWmLocaleName]) == "WM_LOCALE_NAME");
static_assert(std::string_view(AtomNames[atOurTimeProperty]) == "_TUVELKA_TIME");

// atWmLocaleName is in neither loop: FinishStart interns it by itself.
constexpr int FirstLate = atWmLocaleName + 1;

}    // namespace

TAtoms::TAtoms(Display* Dpy, const bool& IoError) : FDpy(Dpy), FIoError(IoError) {}

TAtoms::~TAtoms() = default;

void TAtoms::SendStart(std::initializer_list<TExtensionQuery> Extensions)
{
    FStartFlight = std::make_unique<TRequestBatch>(FDpy);
    for (const TExtensionQuery& Query : Extensions)
        FStartFlight->QueryExtension(Query.Name, *Query.Codes);
    for (int Which = 0; Which < atWmLocaleName; ++Which)
        FStartFlight->InternAtom(AtomNames[Which], FValues[static_cast<std::size_t>(Which)]);
    FStartFlight->Send();
}

void TAtoms::FinishStart()
{
    if (!FStartFlight)
        return;
    // XSetWMProperties interns it itself; interned here, Xlib's atom cache spares it that round
    // trip, and the wait for its reply takes the flight's on the way.
    FValues[atWmLocaleName] = FStartFlight->Finish(AtomNames[atWmLocaleName]);
    FStartFlight.reset();
}

void TAtoms::SendLate()
{
    if (FLateKnown || FLateFlight || FIoError)
        return;
    FLateFlight = std::make_unique<TRequestBatch>(FDpy);
    for (int Which = FirstLate; Which < atCount; ++Which)
        FLateFlight->InternAtom(AtomNames[Which], FValues[static_cast<std::size_t>(Which)]);
    FLateFlight->Send();
}

Atom TAtoms::operator[](TAtom Which)
{
    if (Which < FirstLate)
        FinishStart();
    else if (!FLateKnown)
    {
        SendLate();
        // SendLate leaves no flight once FIoError is set; the late values then stay as they are.
        if (FLateFlight)
        {
            FLateFlight->Finish();
            FLateFlight.reset();
        }
        // Set on both paths, so later lookups go straight to FValues and send nothing more.
        FLateKnown = true;
    }
    return FValues[static_cast<std::size_t>(Which)];
}

void TAtoms::Abandon()
{
    FStartFlight.reset();
    FLateFlight.reset();
}

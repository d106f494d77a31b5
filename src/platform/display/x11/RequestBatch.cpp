#include "platform/display/x11/RequestBatch.h"

#include <cstring>
#include <type_traits>
#include <vector>

// Xlib's request macros, last and kept to this file: the header defines short names and its
// macros expect the connection to be called dpy.
#include <X11/Xlibint.h>

struct TRequestBatch::TInFlight
{
    struct TPending
    {
        unsigned long Sequence = 0;
        Atom* AtomValue = nullptr;                 // an InternAtom's answer, or
        TExtensionCodes* Extension = nullptr;    // a QueryExtension's
        bool Answered = false;
    };
    Display* Dpy = nullptr;
    std::vector<TPending> Requests;
    std::size_t Answered = 0;    // replies and errors taken
    _XAsyncHandler Handler{};
    bool Queued = false;    // in Xlib's list, which it leaves with the last answer: answers are due
};

namespace
{

// Out of Xlib's list at once when the last answer is in: while any handler is queued, Xlib tracks
// every request sent and tries a read of its own for each one it passes, a click's puts included.
// Called with the display locked, from the handler itself too: Xlib has taken the next one already.
void Unqueue(TRequestBatch::TInFlight& Flight)
{
    if (!Flight.Queued)
        return;
    Display* dpy = Flight.Dpy;
    DeqAsyncHandler(dpy, &Flight.Handler);
    Flight.Queued = false;
}

bool AllAnswered(const TRequestBatch::TInFlight& Flight)
{
    return Flight.Answered >= Flight.Requests.size();
}

// Called by Xlib for every reply or error it reads while the handler is queued; takes the batch's
// replies and leaves everything else, errors included, to Xlib.
Bool TakeReply(Display* dpy, xReply* Reply, char* Buffer, int Length, XPointer Data)
{
    auto* Flight = reinterpret_cast<TRequestBatch::TInFlight*>(Data);
    const unsigned long Sequence = dpy->last_request_read;
    if (Flight->Requests.empty() || Sequence < Flight->Requests.front().Sequence || Sequence > Flight->Requests.back().Sequence)
        return False;
    TRequestBatch::TInFlight::TPending* Request = nullptr;
    for (auto& Pending : Flight->Requests)
        if (Pending.Sequence == Sequence)
            Request = &Pending;
    if (Request == nullptr || Request->Answered)
        return False;
    Request->Answered = true;
    ++Flight->Answered;
    if (AllAnswered(*Flight))
        Unqueue(*Flight);
    if (Reply->generic.type != X_Reply)
        return False;
    if (Request->AtomValue != nullptr)
    {
        xInternAtomReply Space;
        const auto* Answer = reinterpret_cast<const xInternAtomReply*>(_XGetAsyncReply(
            dpy, reinterpret_cast<char*>(&Space), Reply, Buffer, Length,
            (SIZEOF(xInternAtomReply) - SIZEOF(xReply)) >> 2, True));
        *Request->AtomValue = Answer->atom;
    }
    else
    {
        xQueryExtensionReply Space;
        const auto* Answer = reinterpret_cast<const xQueryExtensionReply*>(_XGetAsyncReply(
            dpy, reinterpret_cast<char*>(&Space), Reply, Buffer, Length,
            (SIZEOF(xQueryExtensionReply) - SIZEOF(xReply)) >> 2, True));
        *Request->Extension = {Answer->present != 0, Answer->major_opcode, Answer->first_event, Answer->first_error};
    }
    return True;
}

void Dequeue(TRequestBatch::TInFlight& Flight)
{
    Display* dpy = Flight.Dpy;
    LockDisplay(dpy);
    Unqueue(Flight);
    UnlockDisplay(dpy);
}

// The handler goes in with the first request, before any reply to it can be read.
void Enqueue(TRequestBatch::TInFlight& Flight)
{
    if (Flight.Queued)
        return;
    Display* dpy = Flight.Dpy;
    Flight.Handler.next = dpy->async_handlers;
    Flight.Handler.handler = TakeReply;
    Flight.Handler.data = reinterpret_cast<XPointer>(&Flight);
    dpy->async_handlers = &Flight.Handler;
    Flight.Queued = true;
}

// InternAtom and QueryExtension alike: the fixed part, then the name; the pending entry gets the
// request's sequence number.
template <class TRequest>
void SendNamed(TRequestBatch::TInFlight& Flight, CARD8 Code, const char* Name, TRequestBatch::TInFlight::TPending Pending)
{
    static_assert(sizeof(TRequest) == 8);
    Display* dpy = Flight.Dpy;
    const auto Length = static_cast<long>(std::strlen(Name));
    LockDisplay(dpy);
    Enqueue(Flight);
    auto* Request = static_cast<TRequest*>(_XGetRequest(dpy, Code, sizeof(TRequest)));
    if constexpr (std::is_same_v<TRequest, xInternAtomReq>)
        Request->onlyIfExists = xFalse;
    Request->nbytes = static_cast<CARD16>(Length);
    Request->length += static_cast<CARD16>((Length + 3) >> 2);
    Data(dpy, Name, Length);
    Pending.Sequence = dpy->request;
    Flight.Requests.push_back(Pending);
    UnlockDisplay(dpy);
}

}    // namespace

TRequestBatch::TRequestBatch(Display* Dpy) : FInFlight(std::make_unique<TInFlight>())
{
    FInFlight->Dpy = Dpy;
}

TRequestBatch::~TRequestBatch()
{
    // Unhandled, the replies still to come would reach Xlib as unexpected ones.
    if (FInFlight->Queued)
        XSync(FInFlight->Dpy, False);
    Dequeue(*FInFlight);
}

void TRequestBatch::InternAtom(const char* Name, Atom& Value)
{
    Value = None;
    SendNamed<xInternAtomReq>(*FInFlight, X_InternAtom, Name, {0, &Value, nullptr});
}

void TRequestBatch::QueryExtension(const char* Name, TExtensionCodes& Codes)
{
    Codes = {};
    SendNamed<xQueryExtensionReq>(*FInFlight, X_QueryExtension, Name, {0, nullptr, &Codes});
}

void TRequestBatch::Send()
{
    Display* dpy = FInFlight->Dpy;
    LockDisplay(dpy);
    _XSend(dpy, nullptr, 0);
    UnlockDisplay(dpy);
}

Atom TRequestBatch::Finish(const char* LastName)
{
    TInFlight& Flight = *FInFlight;
    Atom Result = None;
    if (LastName != nullptr)
        Result = XInternAtom(Flight.Dpy, LastName, False);
    else if (Flight.Queued)
        XSync(Flight.Dpy, False);
    Dequeue(Flight);
    return Result;
}

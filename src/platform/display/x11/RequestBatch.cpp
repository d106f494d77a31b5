#include "platform/display/x11/RequestBatch.h"

#include <cstring>
#include <type_traits>
#include <vector>

// Xlib's request macros, last and kept to this file: the header defines short names and its
// macros expect the connection to be called dpy.
#include <X11/Xlibint.h>

struct TRequestBatch::TState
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
void Unqueue(TRequestBatch::TState& State)
{
    if (!State.Queued)
        return;
    Display* dpy = State.Dpy;
    DeqAsyncHandler(dpy, &State.Handler);
    State.Queued = false;
}

bool AllAnswered(const TRequestBatch::TState& State)
{
    return State.Answered >= State.Requests.size();
}

// Called by Xlib for every reply or error it reads while the handler is queued; takes the batch's
// replies and leaves everything else, errors included, to Xlib.
Bool TakeReply(Display* dpy, xReply* Reply, char* Buffer, int Length, XPointer Data)
{
    auto* State = reinterpret_cast<TRequestBatch::TState*>(Data);
    const unsigned long Sequence = dpy->last_request_read;
    if (State->Requests.empty() || Sequence < State->Requests.front().Sequence || Sequence > State->Requests.back().Sequence)
        return False;
    TRequestBatch::TState::TPending* Request = nullptr;
    for (auto& R : State->Requests)
        if (R.Sequence == Sequence)
            Request = &R;
    if (Request == nullptr || Request->Answered)
        return False;
    Request->Answered = true;
    ++State->Answered;
    if (AllAnswered(*State))
        Unqueue(*State);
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

void Dequeue(TRequestBatch::TState& State)
{
    Display* dpy = State.Dpy;
    LockDisplay(dpy);
    Unqueue(State);
    UnlockDisplay(dpy);
}

// The handler goes in with the first request, before any reply to it can be read.
void Enqueue(TRequestBatch::TState& State)
{
    if (State.Queued)
        return;
    Display* dpy = State.Dpy;
    State.Handler.next = dpy->async_handlers;
    State.Handler.handler = TakeReply;
    State.Handler.data = reinterpret_cast<XPointer>(&State);
    dpy->async_handlers = &State.Handler;
    State.Queued = true;
}

// InternAtom and QueryExtension alike: the fixed part, then the name; the pending entry gets the
// request's sequence number.
template <class TRequest>
void SendNamed(TRequestBatch::TState& State, CARD8 Code, const char* Name, TRequestBatch::TState::TPending Pending)
{
    static_assert(sizeof(TRequest) == 8);
    Display* dpy = State.Dpy;
    const auto Length = static_cast<long>(std::strlen(Name));
    LockDisplay(dpy);
    Enqueue(State);
    auto* Request = static_cast<TRequest*>(_XGetRequest(dpy, Code, sizeof(TRequest)));
    if constexpr (std::is_same_v<TRequest, xInternAtomReq>)
        Request->onlyIfExists = xFalse;
    Request->nbytes = static_cast<CARD16>(Length);
    Request->length += static_cast<CARD16>((Length + 3) >> 2);
    Data(dpy, Name, Length);
    Pending.Sequence = dpy->request;
    State.Requests.push_back(Pending);
    UnlockDisplay(dpy);
}

}    // namespace

TRequestBatch::TRequestBatch(Display* Dpy) : FState(std::make_unique<TState>())
{
    FState->Dpy = Dpy;
}

TRequestBatch::~TRequestBatch()
{
    // Unhandled, the replies still to come would reach Xlib as unexpected ones.
    if (FState->Queued)
        XSync(FState->Dpy, False);
    Dequeue(*FState);
}

void TRequestBatch::InternAtom(const char* Name, Atom& Value)
{
    Value = None;
    SendNamed<xInternAtomReq>(*FState, X_InternAtom, Name, {0, &Value, nullptr});
}

void TRequestBatch::QueryExtension(const char* Name, TExtensionCodes& Codes)
{
    Codes = {};
    SendNamed<xQueryExtensionReq>(*FState, X_QueryExtension, Name, {0, nullptr, &Codes});
}

void TRequestBatch::Send()
{
    Display* dpy = FState->Dpy;
    LockDisplay(dpy);
    _XSend(dpy, nullptr, 0);
    UnlockDisplay(dpy);
}

Atom TRequestBatch::Finish(const char* LastName)
{
    TState& State = *FState;
    Atom Result = None;
    if (LastName != nullptr)
        Result = XInternAtom(State.Dpy, LastName, False);
    else if (State.Queued)
        XSync(State.Dpy, False);
    Dequeue(State);
    return Result;
}

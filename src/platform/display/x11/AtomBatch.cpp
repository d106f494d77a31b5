#include "platform/display/x11/AtomBatch.h"

#include <cstring>

// Xlib's request macros, last and kept to this file: the header defines short names and its
// macros expect the connection to be called dpy.
#include <X11/Xlibint.h>

struct TAtomBatch::TState
{
    Display* Dpy = nullptr;
    Atom* Values = nullptr;
    unsigned long First = 0;    // the sequence numbers of the first and the last request
    unsigned long Last = 0;
    std::size_t Answered = 0;    // replies and errors taken
    _XAsyncHandler Handler{};
    bool Queued = false;
};

namespace
{

// Called by Xlib for every reply or error it reads while the handler is queued; takes the batch's
// replies and leaves everything else, errors included, to Xlib.
Bool TakeReply(Display* dpy, xReply* Reply, char* Buffer, int Length, XPointer Data)
{
    auto* State = reinterpret_cast<TAtomBatch::TState*>(Data);
    const unsigned long Sequence = dpy->last_request_read;
    if (Sequence < State->First || Sequence > State->Last)
        return False;
    ++State->Answered;
    if (Reply->generic.type != X_Reply)
        return False;
    xInternAtomReply Space;
    const auto* Answer = reinterpret_cast<const xInternAtomReply*>(_XGetAsyncReply(
        dpy, reinterpret_cast<char*>(&Space), Reply, Buffer, Length,
        (SIZEOF(xInternAtomReply) - SIZEOF(xReply)) >> 2, True));
    State->Values[Sequence - State->First] = Answer->atom;
    return True;
}

void Dequeue(TAtomBatch::TState& State)
{
    if (!State.Queued)
        return;
    Display* dpy = State.Dpy;
    LockDisplay(dpy);
    DeqAsyncHandler(dpy, &State.Handler);
    UnlockDisplay(dpy);
    State.Queued = false;
}

}    // namespace

TAtomBatch::TAtomBatch(Display* dpy, std::span<const char* const> Names, Atom* Values)
    : FState(std::make_unique<TState>())
{
    TState& State = *FState;
    State.Dpy = dpy;
    State.Values = Values;
    for (std::size_t I = 0; I < Names.size(); ++I)
        Values[I] = None;
    if (Names.empty())
        return;

    LockDisplay(dpy);
    State.First = dpy->request + 1;
    for (const char* Name : Names)
    {
        const auto Length = static_cast<long>(std::strlen(Name));
        xInternAtomReq* Request = nullptr;
        GetReq(InternAtom, Request);
        Request->onlyIfExists = xFalse;
        Request->nbytes = static_cast<CARD16>(Length);
        Request->length += static_cast<CARD16>((Length + 3) >> 2);
        Data(dpy, Name, Length);
    }
    State.Last = dpy->request;
    State.Handler.next = dpy->async_handlers;
    State.Handler.handler = TakeReply;
    State.Handler.data = reinterpret_cast<XPointer>(&State);
    dpy->async_handlers = &State.Handler;
    State.Queued = true;
    // Sent, not XFlush'ed: XFlush would also take in whatever replies are there already.
    _XSend(dpy, nullptr, 0);
    UnlockDisplay(dpy);
}

namespace
{

bool AllAnswered(const TAtomBatch::TState& State)
{
    return State.Answered >= State.Last - State.First + 1;
}

}    // namespace

TAtomBatch::~TAtomBatch()
{
    // Unhandled, the replies still to come would reach Xlib as unexpected ones.
    if (FState->Queued && !AllAnswered(*FState))
        XSync(FState->Dpy, False);
    Dequeue(*FState);
}

Atom TAtomBatch::Finish(const char* LastName)
{
    TState& State = *FState;
    Atom Result = None;
    if (LastName != nullptr)
        Result = XInternAtom(State.Dpy, LastName, False);
    else if (State.Queued && !AllAnswered(State))
        XSync(State.Dpy, False);
    Dequeue(State);
    return Result;
}

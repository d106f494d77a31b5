#pragma once
// Atoms interned without waiting. XInternAtoms blocks until the server has answered every name
// (about 4 µs of server time each, here more than the whole round trip); sent early, the replies
// come while the program does other work and are read on a later wait for a reply.
#include <X11/Xlib.h>

#include <memory>
#include <span>

class TAtomBatch
{
public:
    // Sends one InternAtom request per name and flushes. Values receives them in the same order
    // and must outlive the batch; the names too, until Finish.
    TAtomBatch(Display* Dpy, std::span<const char* const> Names, Atom* Values);
    // Takes the replies still to come; must run before the connection is closed.
    ~TAtomBatch();
    TAtomBatch(const TAtomBatch&) = delete;
    TAtomBatch& operator=(const TAtomBatch&) = delete;

    // Waits for the replies not yet read, with one round trip at most and none when all are in:
    // a round trip of its own, or, given LastName, interning that through Xlib, whose reply
    // follows the batch's and which Xlib then keeps in its own atom cache. Returns LastName's
    // atom (None without one); a name the server refused is left None.
    Atom Finish(const char* LastName = nullptr);

    struct TState;    // Xlib's side, in the source file

private:
    std::unique_ptr<TState> FState;
};

#pragma once
// Requests sent ahead, their replies read when first needed, on whichever wait of Xlib's comes
// first. Questions asked together so cost one round trip between them, where XQueryExtension and
// XInternAtoms each wait for their own answers: at start the two extensions and the window's
// atoms are all asked before the first reply is awaited.
//
// Private to display/x11: included only by its .cpp files and its tests (Xlib's types in the
// interface).
#include <memory>

// Xlib last: its macros (None, Bool, Status, True, False) must not reach the headers above.
#include <X11/Xlib.h>

struct TExtensionCodes
{
    bool Present = false;
    int Opcode = 0;
    int FirstEvent = 0;
    int FirstError = 0;
};

class TRequestBatch
{
public:
    // Requests made through the batch are held in Xlib's buffer until Send.
    explicit TRequestBatch(Display* Dpy);
    // Takes the replies still to come; must run before the connection is closed.
    ~TRequestBatch();
    TRequestBatch(const TRequestBatch&) = delete;
    TRequestBatch& operator=(const TRequestBatch&) = delete;

    // The answers land in these, which must outlive the batch; until then, and for a request
    // the server refused, they keep None and an absent extension. The name must live until
    // Send.
    void InternAtom(const char* Name, Atom& Value);
    void QueryExtension(const char* Name, TExtensionCodes& Codes);
    // Sends the requests without reading any reply (XFlush would take in those already there).
    void Send();

    // Waits for the replies not yet read, with one round trip at most and none when all are in:
    // a round trip of its own, or, given LastName, interning that through Xlib, whose reply
    // follows the batch's and which Xlib then keeps in its own atom cache. Returns LastName's
    // atom (None without one).
    Atom Finish(const char* LastName = nullptr);

    struct TInFlight;    // the requests out and Xlib's hook for their replies, in the source file

private:
    std::unique_ptr<TInFlight> FInFlight;
};

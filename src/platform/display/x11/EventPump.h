#pragma once
// What the display's parts that wait for the server (the frame extents, a timestamp, the clipboard
// manager, a message box) need from the loop: events handled until their answer is in.
#include <functional>

class TEventPump
{
public:
    // Handles events until Done() holds or TimeoutMs passes (-1: no limit). False on timeout or
    // when the session ended. A session ended by a signal still has its connection: EvenAfterEnd
    // keeps pumping then (bounded by TimeoutMs), so the clipboard can still be handed over.
    virtual bool PumpUntil(const std::function<bool()>& Done, int TimeoutMs, bool EvenAfterEnd = false) = 0;

protected:
    ~TEventPump() = default;
};

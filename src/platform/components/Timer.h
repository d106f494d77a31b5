#pragma once
// A timer a control holds: started and stopped by the control, stopped when it is destroyed.
// It runs on the application's timers, so the loop waits for its deadline and never polls.
#include <functional>

class TTimer
{
public:
    TTimer() = default;
    ~TTimer() { Stop(); }
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    // (Re)starts: OnTimer runs every IntervalMs from now until Stop.
    void Start(int IntervalMs, std::function<void()> OnTimer);
    void Stop();
    bool Active() const;

private:
    int FId = 0;
};

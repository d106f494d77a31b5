/*
 * Wraps one application timer by its id: Start replaces a running timer, 0 means none, and without
 * an Application nothing is started.
 */
#include "platform/components/Timer.h"

#include "platform/components/Application.h"

void TTimer::Start(int IntervalMs, std::function<void()> OnTimer)
{
    Stop();
    if (Application)
        FId = Application->SetTimer(IntervalMs, std::move(OnTimer));
}

void TTimer::Stop()
{
    if (FId && Application)
        Application->KillTimer(FId);
    FId = 0;
}

bool TTimer::Active() const
{
    return FId && Application && Application->TimerActive(FId);
}

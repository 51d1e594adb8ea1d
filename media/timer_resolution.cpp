/*
 * Sets the system timer to a 1 ms period for each object's lifetime. It counts, across the
 * process, the objects whose request was granted.
 */
#include "media/timer_resolution.h"

#include "afx/afx_windows.h"

#include <mmsystem.h>

namespace
{

constexpr UINT TIMER_PERIOD_MS = 1;

} // namespace

std::atomic<int> CTimerResolution::s_nRaised {0};

CTimerResolution::CTimerResolution() : m_bRaised(::timeBeginPeriod(TIMER_PERIOD_MS) == TIMERR_NOERROR)
{
    if (m_bRaised)
        ++s_nRaised;
}

CTimerResolution::~CTimerResolution()
{
    // Only a granted period is given back.
    if (!m_bRaised)
        return;
    ::timeEndPeriod(TIMER_PERIOD_MS);
    --s_nRaised;
}

int CTimerResolution::GetRaisedCount()
{
    return s_nRaised;
}

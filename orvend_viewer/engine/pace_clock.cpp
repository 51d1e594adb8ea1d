/*
 * Computes each picture's wait from a due time that advances by one share per picture, and reads
 * the steady counter that the schedule is measured on.
 */
#include "orvend_viewer/engine/pace_clock.h"

#include "afx/afx_windows.h"

#include <algorithm>

int64_t PaceClockWait(PACE_CLOCK& clock, int64_t nNowUs, int64_t nDelayUs, int64_t nShareUs, int64_t nCatchUpUs)
{
    if (nDelayUs <= 0)
    {
        RestartPaceClock(clock);
        return 0;
    }
    // The share is never below the delay: a delay of 40000 with a share of 33000 advances the
    // schedule by 40000.
    const int64_t nShare = std::max(nShareUs, nDelayUs);
    const int64_t nLate = nNowUs - clock.nDueUs;
    // On a restart, a stall or running far ahead, the schedule is anchored at now, so this picture
    // is due one share later.
    if (clock.nDueUs == PACE_CLOCK_RESTART || nLate > nCatchUpUs || nLate < -nShare)
        clock.nDueUs = nNowUs;
    clock.nDueUs += nShare;
    const int64_t nAhead = clock.nDueUs - nNowUs;
    // Worked case: due 100000, now 120000, share 40000, catch-up larger than 20000 gives due
    // 140000, ahead 20000, wait 20000 instead of the full delay.
    return nAhead > 0 ? std::min(nAhead, nDelayUs) : 0;
}

int64_t PaceNowUs()
{
    // Fixed at boot: asked once, not for every picture.
    static const double fTicksPerUs = []
    {
        LARGE_INTEGER frequency;
        return ::QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0
                   ? static_cast<double>(frequency.QuadPart) / 1e6
                   : 0.0;
    }();
    LARGE_INTEGER now;
    if (fTicksPerUs <= 0.0 || !::QueryPerformanceCounter(&now))
        return 0;
    // Returns 0 when the counter or its frequency is unavailable.
    return static_cast<int64_t>(static_cast<double>(now.QuadPart) / fTicksPerUs);
}

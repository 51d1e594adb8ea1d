// The schedule both play models keep their pictures to. A play model waits a
// delay before each picture, after the picture's own work (decoding,
// drawing, a late wake-up), so its pictures come the delay plus that work
// apart, and a backup whose work is large plays slowly. So the clock keeps a
// schedule of whole shares of the recorder's time from the first picture, in
// microseconds of a steady clock; a picture behind it waits less, or not at
// all, until it is back on it, and a picture on or ahead of it waits the
// whole delay, as the model says.
#pragma once

#include <cstdint>

constexpr int64_t PACE_CLOCK_RESTART = -1;

struct PACE_CLOCK
{
    int64_t nDueUs = PACE_CLOCK_RESTART; // where the schedule has the last picture
};

// The wait before a picture at nNowUs whose model says nDelayUs and whose
// share of the recorder's time is nShareUs (never taken below the delay):
// never more than the delay, less while behind the schedule. The first
// picture after a restart, one more than nCatchUpUs behind the schedule (not
// made up for: after a stall the pictures do not rush) and one ahead of it by
// more than a share start the schedule again. A picture with no delay is not
// paced and restarts the clock.
int64_t PaceClockWait(PACE_CLOCK& clock, int64_t nNowUs, int64_t nDelayUs, int64_t nShareUs, int64_t nCatchUpUs);

inline void RestartPaceClock(PACE_CLOCK& clock)
{
    clock.nDueUs = PACE_CLOCK_RESTART;
}

// The steady clock the schedules run on, in microseconds.
int64_t PaceNowUs();

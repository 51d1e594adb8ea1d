#include "orvend_viewer/engine/ring_pacing.h"

#include "orvend_viewer/core/device_types.h"

#include <algorithm>
#include <iterator>

namespace
{

// Until the first whole recorder second is counted, a channel whose records
// carry no usable rate counts as this many pictures per second; a
// single-channel backup's channel as ten.
constexpr float DEFAULT_CHANNEL_FPS = 25.0f;
constexpr float SINGLE_CHANNEL_DEFAULT_FPS = 10.0f;
// Rates outside these are no rate at all.
constexpr float MIN_RECORD_FPS = 1.0f;
constexpr float MAX_RECORD_FPS = 1000.0f;
// The measurement windows: microseconds over two recorder seconds, and over
// the one whole second counted first after a restart.
constexpr uint32_t MEASURE_WINDOW_S = 2;
constexpr uint32_t MEASURE_WINDOW_US = MEASURE_WINDOW_S * 1000000;
constexpr uint32_t FIRST_WINDOW_US = 1000000;
// The measured delay is shortened to 94 % of a picture's share of the window,
// so the display runs slightly ahead and the sound's drift correction pulls it back.
constexpr double DELAY_SCALE_NUMERATOR = 94.0;
constexpr double DELAY_SCALE_DEFAULT = 100.0;
constexpr double DELAY_SCALE_17_ADJUSTED = 80.0;
constexpr double DELAY_SCALE_17 = 156.0;
// Device type 17 in single view restarts at this delay after leaving it.
constexpr int32_t TYPE17_LEFT_DELAY_US = 1200;
constexpr uint32_t TYPE17_ADJUST_DIVISOR = 30;
constexpr uint32_t OTHER_ADJUST_DIVISOR = 20;

int32_t ClampDelay(int64_t nDelay)
{
    return static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(nDelay, MAX_RING_DELAY_US)));
}

// A picture's share of a window, shortened as the device type wants it.
int64_t ScaledDelay(int64_t nDelay, const RING_TIMING& timing, bool bSingleView, int nDeviceType)
{
    if (nDelay <= 0)
        return nDelay;
    double fScale = DELAY_SCALE_DEFAULT;
    if (nDeviceType == DEVTYPE_DVR_20000)
        fScale = bSingleView && timing.nAdjustState == RING_ADJUST_DONE ? DELAY_SCALE_17_ADJUSTED : DELAY_SCALE_17;
    return static_cast<int64_t>(static_cast<double>(nDelay) / fScale * DELAY_SCALE_NUMERATOR);
}

void Restart(RING_TIMING& timing)
{
    timing.nPhase = RING_MEASURE_AWAIT_SECOND;
    timing.nMeasureSecond = timing.nCurrentSecond;
    timing.nDrawnCount = 0;
    timing.bClockFresh = true;
    std::fill(std::begin(timing.fChannelRate), std::end(timing.fChannelRate), 0.0f);
    // The records' rates replace the start that leaving the single view of
    // device type 17 would give at the next measurement: 1200 microseconds a
    // picture, a race of its own.
    if (timing.nAdjustState == RING_ADJUST_LEFT)
        timing.nAdjustState = RING_ADJUST_NONE;
}

void NoteRecordRate(RING_TIMING& timing, bool bSingleChannelBackup)
{
    if (timing.nLastChannel < 0 || timing.nLastChannel >= MAX_CHANNELS)
        return;
    float fRate = timing.fLastFramesPerSecond;
    if (!(fRate >= MIN_RECORD_FPS && fRate <= MAX_RECORD_FPS)) // also NaN
        fRate = bSingleChannelBackup ? SINGLE_CHANNEL_DEFAULT_FPS : DEFAULT_CHANNEL_FPS;
    timing.fChannelRate[timing.nLastChannel] = fRate;
}

// The delay per picture that the rates of the channels drawn since the
// restart give together.
int32_t RecordsDelay(const RING_TIMING& timing, bool bSingleView, int nDeviceType)
{
    double fTotal = 0.0;
    for (float fRate : timing.fChannelRate)
        fTotal += fRate;
    if (fTotal <= 0.0)
        return timing.nFrameDelay;
    const int64_t nDelay = static_cast<int64_t>(static_cast<double>(FIRST_WINDOW_US) / fTotal);
    return ClampDelay(ScaledDelay(nDelay, timing, bSingleView, nDeviceType));
}

// After a restart: the records' rates pace the pictures; the first whole
// recorder second counted gives the first measured delay.
void MeasureFirstSecond(RING_TIMING& timing, bool bSingleChannelBackup, bool bSingleView, int nDeviceType)
{
    NoteRecordRate(timing, bSingleChannelBackup);
    if (timing.nCurrentSecond != timing.nMeasureSecond)
    {
        // A second began. The one before was whole only if counting began
        // at its start; a jump in the time starts the count again.
        const bool bWholeSecond =
            timing.nPhase == RING_MEASURE_FIRST_SECOND && timing.nCurrentSecond == timing.nMeasureSecond + 1;
        timing.nPhase = RING_MEASURE_FIRST_SECOND;
        if (bWholeSecond && timing.nDrawnCount > 0)
        {
            timing.nPhase = RING_MEASURE_STEADY;
            timing.nFrameDelay =
                ClampDelay(ScaledDelay(FIRST_WINDOW_US / timing.nDrawnCount, timing, bSingleView, nDeviceType));
        }
        timing.nMeasureSecond = timing.nCurrentSecond;
        timing.nDrawnCount = 0;
        if (timing.nPhase == RING_MEASURE_STEADY)
            return;
    }
    timing.nFrameDelay = RecordsDelay(timing, bSingleView, nDeviceType);
}

} // namespace

void NoteDrawnPicture(RING_TIMING& timing, uint32_t nTime, int nChannel, float fFramesPerSecond)
{
    ++timing.nDrawnCount;
    timing.nLastChannel = nChannel;
    timing.fLastFramesPerSecond = fFramesPerSecond;
    const bool bJumpedBack = !timing.bClockFresh && nTime + RING_CLOCK_JUMP_BACK_S < timing.nCurrentSecond;
    const bool bJoined = timing.nPhase == RING_MEASURE_STEADY && nChannel >= 0 && nChannel < MAX_CHANNELS &&
                         timing.fChannelRate[nChannel] == 0.0f;
    if (bJumpedBack || bJoined)
    {
        Restart(timing);
        // The picture counts toward nothing: the second it falls in may have
        // begun before it.
        timing.nDrawnCount = 0;
    }
    if (timing.bClockFresh)
    {
        // Counting waits for the clock to move on from the first picture's
        // second, so the first second counted is whole.
        timing.bClockFresh = false;
        timing.nCurrentSecond = nTime;
        timing.nMeasureSecond = nTime;
    }
    else if (nTime > timing.nCurrentSecond)
    {
        timing.nCurrentSecond = nTime;
    }
}

RING_TIMING InitialRingTiming(int32_t nFrameDelay)
{
    RING_TIMING timing {};
    timing.nAdjustState = RING_ADJUST_NONE;
    timing.nFrameDelay = nFrameDelay;
    timing.nPhase = RING_MEASURE_STEADY;
    timing.nLastChannel = -1;
    return timing;
}

RING_DELAY RingPlayDelay(int32_t nFrameDelay, int32_t nDriftCorrection, int32_t nSpeed)
{
    RING_DELAY delay = {0, false};
    const int64_t nDelay = int64_t {nFrameDelay} - nDriftCorrection;
    if (nDelay <= 0)
        return delay;
    const uint32_t nFull = static_cast<uint32_t>(std::min<int64_t>(nDelay, MAX_RING_DELAY_US));
    switch (nSpeed)
    {
    case RING_SPEED_FULL:
        delay.nMicroseconds = nFull;
        break;
    case RING_SPEED_HALF:
        delay.nMicroseconds = nFull / 2;
        break;
    case RING_SPEED_QUARTER:
        delay.nMicroseconds = nFull / 4;
        break;
    case RING_SPEED_DROP:
        delay.bToggleFlips = true;
        break;
    default:
        break;
    }
    return delay;
}

uint32_t RingPaceWait(PACE_CLOCK& clock, int64_t nNowUs, uint32_t nDelayUs)
{
    // The picture's whole share of the recorder's time: the delay was
    // shortened to 94 % of it.
    const int64_t nShare =
        static_cast<int64_t>(static_cast<double>(nDelayUs) / DELAY_SCALE_NUMERATOR * DELAY_SCALE_DEFAULT);
    return static_cast<uint32_t>(PaceClockWait(clock, nNowUs, nDelayUs, nShare, RING_PACE_CATCH_UP_US));
}

bool RingDropsPicture(int32_t nSpeed, bool bToggleFlipped, int nToggle)
{
    return nSpeed == RING_SPEED_DROP && bToggleFlipped && nToggle == 1;
}

void AdjustForSingleView(RING_TIMING& timing, bool bSingleView, int nDeviceType)
{
    if (bSingleView && timing.nAdjustState == RING_ADJUST_NONE && nDeviceType == DEVTYPE_DVR_20000)
    {
        timing.nFrameDelay = ClampDelay(int64_t {timing.nFrameDelay} * (timing.nDrawnCount / TYPE17_ADJUST_DIVISOR));
        timing.nAdjustState = RING_ADJUST_ENTERED;
    }
    if (!bSingleView && timing.nAdjustState == RING_ADJUST_DONE)
    {
        timing.nAdjustState = RING_ADJUST_LEFT;
        timing.nFrameDelay = 0;
    }
}

void MeasureRingRate(RING_TIMING& timing, bool& bRestartTiming, bool bSingleChannelBackup, bool bSingleView,
                     int nDeviceType)
{
    if (bRestartTiming)
    {
        Restart(timing);
        bRestartTiming = false;
    }
    if (timing.nPhase != RING_MEASURE_STEADY)
    {
        MeasureFirstSecond(timing, bSingleChannelBackup, bSingleView, nDeviceType);
        return;
    }

    // Unsigned on purpose: a current second of 0 or 1 wraps and measures at once.
    if (timing.nMeasureSecond < timing.nCurrentSecond - 1)
    {
        const uint32_t nPrevious = timing.nMeasureSecond;
        timing.nMeasureSecond = timing.nCurrentSecond;
        if (nPrevious == 0)
        {
            timing.nFrameDelay = 0;
            timing.nDrawnCount = 0;
            return;
        }
        // A window across a hole in the recording spans more seconds than
        // its pictures fill: it measures nothing, and the delay stays.
        const bool bWholeWindow = timing.nCurrentSecond - nPrevious == MEASURE_WINDOW_S;
        if (timing.nDrawnCount > 0 && bWholeWindow)
        {
            int64_t nDelay = ScaledDelay(MEASURE_WINDOW_US / timing.nDrawnCount, timing, bSingleView, nDeviceType);
            if (bSingleView && timing.nAdjustState == RING_ADJUST_ENTERED)
            {
                timing.nAdjustState = RING_ADJUST_DONE;
                const uint32_t nDivisor =
                    nDeviceType == DEVTYPE_DVR_20000 ? TYPE17_ADJUST_DIVISOR : OTHER_ADJUST_DIVISOR;
                nDelay *= timing.nDrawnCount / nDivisor;
            }
            timing.nFrameDelay = ClampDelay(nDelay);
            if (!bSingleView && timing.nAdjustState == RING_ADJUST_LEFT && nDeviceType == DEVTYPE_DVR_20000)
            {
                timing.nFrameDelay = TYPE17_LEFT_DELAY_US;
                timing.nAdjustState = RING_ADJUST_NONE;
            }
        }
        timing.nDrawnCount = 0;
    }
    else if (timing.nMeasureSecond > timing.nCurrentSecond + 1)
    {
        timing.nMeasureSecond = timing.nCurrentSecond;
    }
}

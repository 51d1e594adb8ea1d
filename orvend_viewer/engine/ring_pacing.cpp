#include "orvend_viewer/engine/ring_pacing.h"

#include "shared/device_types.h"

#include <algorithm>

namespace
{

// The first measurement after a restart counts this many pictures more, so
// the first delay is short and the display catches up with the sound.
constexpr uint32_t RESTART_BIAS_PICTURES = 480;
// A single-channel backup starts at ten pictures per second.
constexpr int32_t SINGLE_CHANNEL_START_DELAY_US = 100000;
// The measurement window: microseconds over two recorder seconds.
constexpr uint32_t MEASURE_WINDOW_US = 2000000;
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

} // namespace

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
        if (bSingleChannelBackup)
        {
            timing.nFrameDelay = SINGLE_CHANNEL_START_DELAY_US;
        }
        else
        {
            timing.nDrawnCount += RESTART_BIAS_PICTURES;
            timing.nFrameDelay = 0;
        }
        timing.nMeasureSecond = timing.nCurrentSecond;
        bRestartTiming = false;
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
        if (timing.nDrawnCount > 0)
        {
            int64_t nDelay = MEASURE_WINDOW_US / timing.nDrawnCount;
            if (nDelay > 0)
            {
                double fScale = DELAY_SCALE_DEFAULT;
                if (nDeviceType == DEVTYPE_DVR_20000)
                    fScale = bSingleView && timing.nAdjustState == RING_ADJUST_DONE ? DELAY_SCALE_17_ADJUSTED
                                                                                     : DELAY_SCALE_17;
                nDelay = static_cast<int64_t>(static_cast<double>(nDelay) / fScale * DELAY_SCALE_NUMERATOR);
            }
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

#include "orvend_viewer/engine/channel_pacing.h"

#include "orvend_viewer/core/device_types.h"
#include "shared/core/backup_format.h"

namespace
{

// Rates above this in a header are nonsense; the cast to an integer must
// never see a value it cannot hold.
constexpr float MAX_HEADER_FPS = 1000.0f;
constexpr int64_t MILLISECONDS_PER_SECOND = 1000;
constexpr uint64_t MICROSECONDS_PER_MILLISECOND = 1000;
// Speeds 4 and 8 show key frames only, counted as one and two a second.
constexpr int32_t KEY_ONLY_SPEED = 3;
constexpr int32_t FAST_SPEED = 4;
constexpr int32_t KEY_ONLY_RATE = 1;
constexpr int32_t FAST_RATE = 2;
// Backward at the top speed, one key frame every 100 ms.
constexpr int64_t FAST_BACKWARD_DELAY_MS = 100;

int32_t FrameRate(float fFramesPerSecond)
{
    if (!(fFramesPerSecond >= 1.0f)) // also NaN
        return 1;
    if (fFramesPerSecond > MAX_HEADER_FPS)
        return static_cast<int32_t>(MAX_HEADER_FPS);
    return static_cast<int32_t>(fFramesPerSecond);
}

// The rate a record carries, for the frames read before their channel's
// first measurement.
int32_t RecordRate(float fFramesPerSecond)
{
    if (!(fFramesPerSecond >= 1.0f)) // also NaN
        return CHANNEL_FPS_AFTER_RESET;
    return FrameRate(fFramesPerSecond);
}

bool IsAudioOrEmpty(int32_t nFrameType)
{
    return nFrameType == FRAME_TYPE_AUDIO || nFrameType == 0;
}

// Device type 21 paces video by the microsecond stamps.
void PaceByTimeStamp(CHANNEL_PACE& pace, CHANNEL_DECISION& decision, const CHANNEL_FRAME_INFO& frame,
                     const CHANNEL_CONTEXT& context, int32_t nSpeed)
{
    if (context.bTimeBaseSet)
    {
        // Unsigned: a stamp before the one paced last wraps to a huge delay,
        // which the limit turns into none.
        const uint64_t nDelay =
            (frame.nTimeStamp - pace.nPacedTimeStamp) / MICROSECONDS_PER_MILLISECOND / static_cast<uint64_t>(nSpeed);
        pace.nDelayMs = nDelay > static_cast<uint64_t>(MAX_CHANNEL_DELAY_MS) ? MAX_CHANNEL_DELAY_MS + 1
                                                                             : static_cast<int64_t>(nDelay);
        pace.nPacedTimeStamp = frame.nTimeStamp;
        return;
    }
    if (context.base.nBaseTimeStamp == 0)
    {
        decision.bStartTimeBase = true;
        return;
    }
    if (frame.nTimeStamp < context.base.nBaseTimeStamp)
    {
        pace.nDelayMs = 0;
        return;
    }
    int64_t nElapsed = 0;
    if (context.base.nCounterFrequency > 0)
        nElapsed = static_cast<int64_t>(static_cast<double>(context.nCounterNow - context.base.nBaseCounter) /
                                        static_cast<double>(context.base.nCounterFrequency) *
                                        static_cast<double>(MILLISECONDS_PER_SECOND));
    const uint64_t nSinceBase =
        (frame.nTimeStamp - context.base.nBaseTimeStamp) / MICROSECONDS_PER_MILLISECOND / static_cast<uint64_t>(nSpeed);
    if (nSinceBase > static_cast<uint64_t>(INT64_MAX / 2))
    {
        pace.nDelayMs = 0;
        return;
    }
    const int64_t nDelay = static_cast<int64_t>(nSinceBase) - nElapsed;
    if (nDelay < 0)
    {
        pace.nDelayMs = 0;
        return;
    }
    pace.nDelayMs = nDelay;
    pace.nPacedTimeStamp = frame.nTimeStamp;
    decision.bMarkTimeBaseSet = true;
}

} // namespace

void ResetChannelRate(CHANNEL_RATE& rate)
{
    rate.nFps = 0;
    rate.nSecondFrames = 0;
    rate.nLastSecond = 0;
    rate.bWholeSecond = false;
}

CHANNEL_RATE_RESULT MeasureChannelRate(CHANNEL_RATE& rate, int32_t nTime, bool bCounts, bool bBackward,
                                       float fRecordFps)
{
    // Backward only key frames count, so the records' rate (of all frames)
    // says nothing there.
    int32_t nRate = rate.nFps;
    if (nRate <= 0)
        nRate = bBackward ? CHANNEL_FPS_AFTER_RESET : RecordRate(fRecordFps);
    CHANNEL_RATE_RESULT result = {false, 0, 0, nRate};
    if (rate.nLastSecond != 0 && rate.nLastSecond != nTime)
    {
        // A new second began; the frame that begins it is not counted. The
        // part of a second after a reset would give a rate far too low and
        // play its frames in slow motion.
        if (rate.nSecondFrames > 0 && (bBackward || rate.bWholeSecond))
        {
            if (nRate != rate.nSecondFrames)
            {
                result.bSetQueueRate = !bBackward;
                result.nQueueSecond = rate.nLastSecond;
                result.nQueueRate = rate.nSecondFrames;
            }
            rate.nFps = rate.nSecondFrames;
            result.nFrameRate = rate.nSecondFrames;
        }
        rate.nSecondFrames = 0;
        rate.nLastSecond = nTime;
        rate.bWholeSecond = true;
        return result;
    }
    rate.nLastSecond = nTime;
    if (bCounts)
        ++rate.nSecondFrames;
    return result;
}

CHANNEL_DECISION DecideChannelFrame(CHANNEL_PACE& pace, const CHANNEL_FRAME_INFO& frame, const CHANNEL_CONTEXT& context)
{
    CHANNEL_DECISION decision = {CHANNEL_ROUTE_DROP, false, false};
    const int32_t nSpeed = context.nSpeed < 1 ? 1 : context.nSpeed;
    const bool bKey = frame.nFrameType == FRAME_TYPE_I;

    int32_t nRate = FrameRate(frame.fFramesPerSecond);
    if (nSpeed >= KEY_ONLY_SPEED)
    {
        nRate = nSpeed > FAST_SPEED ? FAST_RATE : KEY_ONLY_RATE;
        if (!bKey)
            return decision;
    }

    if (nSpeed > FAST_SPEED)
    {
        pace.nDelayMs = MILLISECONDS_PER_SECOND / nRate / nSpeed;
        pace.nPacedTimeStamp = frame.nTimeStamp;
    }
    else if (context.nDeviceType == DEVTYPE_CHANNEL_ADPCM_7600)
    {
        if (!IsAudioOrEmpty(frame.nFrameType))
            PaceByTimeStamp(pace, decision, frame, context, nSpeed);
    }
    else
    {
        pace.nDelayMs = MILLISECONDS_PER_SECOND / nRate / nSpeed;
    }
    if (pace.nDelayMs > MAX_CHANNEL_DELAY_MS)
        pace.nDelayMs = 0;

    if (context.bBackward)
    {
        if (!bKey)
            return decision;
        pace.nDelayMs = nSpeed > FAST_SPEED ? FAST_BACKWARD_DELAY_MS : MILLISECONDS_PER_SECOND / nRate / nSpeed;
        decision.nRoute = CHANNEL_ROUTE_VIDEO;
        return decision;
    }
    if (frame.nFrameType == FRAME_TYPE_AUDIO)
        decision.nRoute = CHANNEL_ROUTE_AUDIO;
    else if (frame.nFrameType != 0)
        decision.nRoute = CHANNEL_ROUTE_VIDEO;
    return decision;
}

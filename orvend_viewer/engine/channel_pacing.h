// The per-channel model's decisions: the queue reader's rate measurement per
// channel, and for each frame a channel thread takes, whether it is shown,
// played or dropped and how long the thread waits before drawing it.
// Free of Windows headers: counter values come in as numbers.
#pragma once

#include <cstdint>

// A channel's rate until its first measurement where its records carry no
// usable rate, and reading backward.
constexpr int32_t CHANNEL_FPS_AFTER_RESET = 30;
// A computed delay above this is taken for a jump in the recording and not waited.
constexpr int64_t MAX_CHANNEL_DELAY_MS = 10000;

// The queue reader's measurement of one channel.
struct CHANNEL_RATE
{
    int32_t nFps;          // the last measured rate; 0 = none since the reset
    int32_t nSecondFrames; // frames counted in the second being measured
    int32_t nLastSecond;   // the recorder second being measured; 0 = none yet
    bool bWholeSecond;     // that second began at its start, not where a reset left the reader
};

struct CHANNEL_RATE_RESULT
{
    bool bSetQueueRate; // give the queued frames of nQueueSecond the rate nQueueRate
    int32_t nQueueSecond;
    int32_t nQueueRate;
    int32_t nFrameRate; // the rate the frame is queued with
};

void ResetChannelRate(CHANNEL_RATE& rate);

// One frame at recorder second nTime, its record carrying fRecordFps.
// bCounts: the frame counts towards its second (forward: any type but 0 and
// 3; backward: key frames). Going forward, the second in which a reset left
// the reader is no measurement, and until a whole second is measured the
// frames take their records' rate. Going backward the queued frames keep
// their rates. A second that counted no frame keeps the rate measured before.
CHANNEL_RATE_RESULT MeasureChannelRate(CHANNEL_RATE& rate, int32_t nTime, bool bCounts, bool bBackward,
                                       float fRecordFps);

// What becomes of a frame a channel thread took.
enum CHANNEL_ROUTE
{
    CHANNEL_ROUTE_DROP,
    CHANNEL_ROUTE_VIDEO,
    CHANNEL_ROUTE_AUDIO,
};

// The shared time base of device type 21: the first frame after a reset
// starts it, and the channels pace their first frames against it.
struct CHANNEL_TIME_BASE
{
    uint64_t nBaseTimeStamp; // microseconds; 0 = no base
    int64_t nBaseCounter;    // the performance counter when the base was set
    int64_t nCounterFrequency;
};

// A channel thread's own pacing state, kept from frame to frame.
struct CHANNEL_PACE
{
    int64_t nDelayMs;         // the current delay: the picture's share of the recorder's time
    uint64_t nPacedTimeStamp; // the time stamp of the frame paced last
};

// A channel thread keeps its pictures to a schedule of their delays
// (pace_clock.h), so its decoding and drawing come out of the waits, and
// every channel plays at the recorder's pace whatever its pictures cost, as
// long as the machine keeps up. One this far behind the schedule does not
// make the time up: a busy machine's turns keep a thread waiting a few
// pictures' time, and a longer stall (a seek, a starved queue) is not rushed
// through.
constexpr int64_t CHANNEL_PACE_CATCH_UP_US = 250000;

struct CHANNEL_FRAME_INFO
{
    int32_t nFrameType;
    float fFramesPerSecond;
    uint64_t nTimeStamp;
};

struct CHANNEL_CONTEXT
{
    int nDeviceType;
    int32_t nSpeed;    // 1, 2, 4 or 8; anything below 1 counts as 1
    bool bBackward;    // the reader's last state reads backward
    bool bTimeBaseSet; // this channel has paced a frame against the time base
    CHANNEL_TIME_BASE base;
    int64_t nCounterNow;
};

struct CHANNEL_DECISION
{
    CHANNEL_ROUTE nRoute;
    bool bStartTimeBase;   // this frame starts the shared time base
    bool bMarkTimeBaseSet; // this channel now paces against the time base
};

// Decides one frame; the delay to wait before drawing is pace.nDelayMs.
CHANNEL_DECISION DecideChannelFrame(CHANNEL_PACE& pace, const CHANNEL_FRAME_INFO& frame,
                                    const CHANNEL_CONTEXT& context);

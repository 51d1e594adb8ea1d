// The ring model display thread's pacing: the wait before each picture in
// play, and the measurement of the delay per picture from what was drawn.
// Free of Windows headers.
#pragma once

#include "orvend_viewer/engine/pace_clock.h"
#include "shared/core/backup_format.h"

#include <cstdint>

// Speeds of the ring model in play: full delay, half, a quarter, none, and
// none with every second video picture dropped.
constexpr int32_t RING_SPEED_FULL = 0;
constexpr int32_t RING_SPEED_HALF = 1;
constexpr int32_t RING_SPEED_QUARTER = 2;
constexpr int32_t RING_SPEED_UNPACED = 3;
constexpr int32_t RING_SPEED_DROP = 4;

// One picture per two seconds is the slowest rate the measurement can see,
// so no wait per picture is ever longer; a longer one comes only from a
// runaway drift correction or scaling and would freeze the display.
constexpr uint32_t MAX_RING_DELAY_US = 2000000;

struct RING_DELAY
{
    uint32_t nMicroseconds; // the wait before the next picture
    bool bToggleFlips;      // speed 4 with a positive delay: the drop toggle flips this pass
};

// nFrameDelay less nDriftCorrection, divided by the speed, in 64 bits and
// clamped; nothing to wait when it is 0 or less.
RING_DELAY RingPlayDelay(int32_t nFrameDelay, int32_t nDriftCorrection, int32_t nSpeed);

// A display pass this far behind its pace clock's schedule is not made up for.
constexpr int64_t RING_PACE_CATCH_UP_US = 40000;
// The display's wait before a pass with the delay nDelayUs, on its pace clock
// (pace_clock.h). The delay is 94 % of a picture's share of the recorder's
// time, which leaves room for a little work; at hundreds of pictures a second
// (16 channels of 1080p) the work is more than that room, and a backup played
// at half speed without the schedule. A wait cut short restarts the clock.
uint32_t RingPaceWait(PACE_CLOCK& clock, int64_t nNowUs, uint32_t nDelayUs);

// Whether this pass's video picture is dropped. The toggle is the value after
// this pass's flip; a pass without a flip never drops, so a delay of 0 or
// less draws every picture.
bool RingDropsPicture(int32_t nSpeed, bool bToggleFlipped, int nToggle);

// Single-view adjustment of device type 17.
enum RING_ADJUST_STATE
{
    RING_ADJUST_NONE = 0,
    RING_ADJUST_ENTERED = 1,
    RING_ADJUST_DONE = 2,
    RING_ADJUST_LEFT = 3,
};

// Where the measurement stands. After a restart nothing drawn says yet how
// many pictures a recorder second holds: the rates the records carry pace the
// pictures until one whole recorder second has been counted.
enum RING_MEASURE_PHASE
{
    RING_MEASURE_STEADY = 0,       // windows of two recorder seconds
    RING_MEASURE_AWAIT_SECOND = 1, // restarted: waiting for the next recorder second to begin
    RING_MEASURE_FIRST_SECOND = 2, // counting the first whole recorder second
};

// A picture this many recorder seconds behind the measurement's clock is a
// jump back (a loop to the start, pictures left from rewinding), not a channel
// that lags the others by a group of pictures: the clock starts again from it.
constexpr uint32_t RING_CLOCK_JUMP_BACK_S = 10;

// The display thread's measurement state; all of it is the display thread's own.
struct RING_TIMING
{
    uint32_t nDrawnCount; // video pictures drawn since the last measurement
    int nAdjustState;     // RING_ADJUST_STATE
    // The measurement's clock: the latest recorder second drawn since the last
    // restart. It only moves forward: the channels' pictures come in file
    // order, not in time order (a channel that started at an earlier key
    // frame, pictures left in the ring from rewinding), and a clock that went
    // back with each of them would end a window after a handful of pictures
    // and take that for a second's worth.
    uint32_t nCurrentSecond;
    uint32_t nMeasureSecond;    // the current second when the last measurement was taken
    int32_t nFrameDelay;        // microseconds per pass; mirrors g_FrameDelay
    int nPhase;                 // RING_MEASURE_PHASE
    int nLastChannel;           // channel of the last video picture drawn; -1 before the first
    float fLastFramesPerSecond; // the rate its record carries
    // Since the last restart: the rate of each channel whose pictures were
    // drawn (a record without a usable rate counts as a default); 0 for the others.
    float fChannelRate[MAX_CHANNELS];
    // Restarted: the next picture drawn sets the clock, wherever it stands.
    bool bClockFresh;
};

// The start of a pass: entering and leaving the single view of device type 17.
void AdjustForSingleView(RING_TIMING& timing, bool bSingleView, int nDeviceType);

// The measurement's state before the display's first pass: nothing drawn, steady.
RING_TIMING InitialRingTiming(int32_t nFrameDelay);

// A video picture drawn, in any state: the clock, the count, and what the
// measurement keeps of the picture's channel and rate. A picture far behind
// the clock, or in the steady state one of a channel that the windows did not
// count yet (one that started late, or the grid back after the single view),
// starts the measurement again: the delay measured without it would be too
// long for every picture once it is drawn too.
void NoteDrawnPicture(RING_TIMING& timing, uint32_t nTime, int nChannel, float fFramesPerSecond);

// The rate measurement after a pass in play. bRestartTiming is taken back
// once acted on. A measurement that saw nothing drawn keeps the delay before.
void MeasureRingRate(RING_TIMING& timing, bool& bRestartTiming, bool bSingleChannelBackup, bool bSingleView,
                     int nDeviceType);

// The playback threads' decisions, called directly: the ring display's delay
// per picture and its rate measurement, the per-channel delays and rate
// measurement, and what each thread does in each play state.
#include "orvend_viewer/core/device_types.h"
#include "orvend_viewer/engine/channel_pacing.h"
#include "orvend_viewer/engine/pace_clock.h"
#include "orvend_viewer/engine/play_transitions.h"
#include "orvend_viewer/engine/ring_pacing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{

// ---------------------------------------------------------------------------
// Ring model

struct RingDelayCase
{
    int32_t nFrameDelay;
    int32_t nDrift;
    int32_t nSpeed;
    uint32_t nExpected;
    bool bFlips;
};

TEST(playback_pacing, RingDelayBySpeed)
{
    const int32_t kMax = std::numeric_limits<int32_t>::max();
    const int32_t kMin = std::numeric_limits<int32_t>::min();
    const RingDelayCase cases[] = {
        {40000, 0, 0, 40000, false},
        {40000, 0, 1, 20000, false},
        {40000, 0, 2, 10000, false},
        {40001, 0, 2, 10000, false}, // rounded down
        {40000, 0, 3, 0, false},
        {40000, 0, 4, 0, true},
        {40000, 0, 5, 0, false},
        {40000, -600, 0, 40600, false}, // the sound ran ahead: longer
        {40000, 1500, 0, 38500, false},
        // Nothing to wait, and speed 4 keeps its toggle.
        {1000, 1000, 0, 0, false},
        {1000, 5000, 4, 0, false},
        {-5, 0, 4, 0, false},
        // Computed in 64 bits and clamped: no overflow, no minutes-long wait.
        {kMax, kMin, 0, MAX_RING_DELAY_US, false},
        {kMax, kMin, 2, MAX_RING_DELAY_US / 4, false},
        {kMin, kMax, 0, 0, false},
    };
    for (const RingDelayCase& c : cases)
    {
        const RING_DELAY delay = RingPlayDelay(c.nFrameDelay, c.nDrift, c.nSpeed);
        EXPECT_EQ(c.nExpected, delay.nMicroseconds) << c.nFrameDelay << " - " << c.nDrift << " at " << c.nSpeed;
        EXPECT_EQ(c.bFlips, delay.bToggleFlips) << c.nFrameDelay << " - " << c.nDrift << " at " << c.nSpeed;
    }
}

// The display's passes on a simulated clock: each waits what the pace clock
// says, then works for nWorkUs (the drawing). Returns the time the passes took.
int64_t PacedRun(int nPasses, uint32_t nDelayUs, int64_t nWorkUs)
{
    PACE_CLOCK clock;
    int64_t nNow = 1000000;
    const int64_t nStart = nNow;
    for (int i = 0; i < nPasses; ++i)
    {
        nNow += RingPaceWait(clock, nNow, nDelayUs);
        nNow += nWorkUs;
    }
    return nNow - nStart;
}

TEST(playback_pacing, PassesKeepTheirSpacingWhateverTheDrawingTakes)
{
    // 400 pictures a second (16 channels at 25): a share of 2500 us each,
    // a delay of 2350 us (94 %). Work that fits in the rest of the share
    // keeps the delay whole, as before; work beyond it comes out of the wait,
    // so the pictures keep to the shares; work longer than a share sets the
    // pace itself, with a whole delay whenever it fell a catch-up behind.
    constexpr int64_t kShare = 2500;
    constexpr uint32_t kDelay = 2350;
    struct
    {
        int64_t nWorkUs;
        int64_t nExpectedUs;
        int64_t nSlackUs;
    } const cases[] = {
        {0, 400 * kDelay, 0},         {100, 400 * (kDelay + 100), 0},      {800, 400 * kShare, kShare},
        {2400, 400 * kShare, kShare}, {3000, 400 * 3000, 400 * 3000 / 50},
    };
    for (const auto& c : cases)
    {
        const int64_t nTook = PacedRun(400, kDelay, c.nWorkUs);
        EXPECT_GE(nTook, c.nExpectedUs) << "work " << c.nWorkUs;
        EXPECT_LE(nTook, c.nExpectedUs + c.nSlackUs) << "work " << c.nWorkUs;
    }
}

TEST(playback_pacing, PaceClockStartsAgainAfterARestartAStallOrAJumpBack)
{
    // A delay of 2350 us: 94 % of a share of 2500.
    PACE_CLOCK clock;
    // The first pass waits a whole delay; the next, 800 us of work later,
    // less: it keeps to the share.
    EXPECT_EQ(2350u, RingPaceWait(clock, 1000, 2350));
    EXPECT_EQ(1850u, RingPaceWait(clock, 1000 + 2350 + 800, 2350));
    // Behind by less than the catch-up: no wait, and the next makes up for it.
    EXPECT_EQ(0u, RingPaceWait(clock, 6000 + 3000, 2350));
    EXPECT_EQ(1900u, RingPaceWait(clock, 9100, 2350));
    // A stall longer than the catch-up is not made up for.
    EXPECT_EQ(2350u, RingPaceWait(clock, 11000 + RING_PACE_CATCH_UP_US + 1, 2350));
    // The clock went back by more than a share: a whole delay from there;
    // and a pass ahead of the schedule waits the whole delay, never more.
    EXPECT_EQ(2350u, RingPaceWait(clock, 1000, 2350));
    EXPECT_EQ(2350u, RingPaceWait(clock, 1000 + 2350, 2350));
    // After a restart (a cut-short wait, a pause, a step), a whole delay.
    RestartPaceClock(clock);
    EXPECT_EQ(2350u, RingPaceWait(clock, 3600, 2350));
    // No delay (nothing to wait): nothing, and the next delay is whole.
    EXPECT_EQ(0u, RingPaceWait(clock, 7000, 0));
    EXPECT_EQ(2350u, RingPaceWait(clock, 7100, 2350));
}

// Speed 4 as the display runs it, pass by pass: which video pictures are drawn.
std::vector<bool> DrawnAtSpeed4(const std::vector<int32_t>& delays)
{
    std::vector<bool> drawn;
    int nToggle = 0;
    for (int32_t nDelay : delays)
    {
        const RING_DELAY delay = RingPlayDelay(nDelay, 0, RING_SPEED_DROP);
        if (delay.bToggleFlips)
            nToggle ^= 1;
        drawn.push_back(!RingDropsPicture(RING_SPEED_DROP, delay.bToggleFlips, nToggle));
    }
    return drawn;
}

TEST(playback_pacing, Speed4DropsOnlyWhenTheToggleFlips)
{
    EXPECT_EQ((std::vector<bool> {false, true, false, true}), DrawnAtSpeed4({40000, 40000, 40000, 40000}));
    // With no delay the toggle stands still, even at 1: every picture is drawn.
    EXPECT_EQ((std::vector<bool> {false, true, true, true, true}), DrawnAtSpeed4({40000, 0, -3, 0, 40000}));
    EXPECT_EQ((std::vector<bool> {false, true, true, false}), DrawnAtSpeed4({40000, 0, 40000, 40000}));
    EXPECT_FALSE(RingDropsPicture(RING_SPEED_UNPACED, true, 1));
}

RING_TIMING Timing(uint32_t nDrawn, uint32_t nCurrent, uint32_t nMeasure, int32_t nDelay, int nAdjust = 0)
{
    RING_TIMING timing = InitialRingTiming(nDelay);
    timing.nDrawnCount = nDrawn;
    timing.nAdjustState = nAdjust;
    timing.nCurrentSecond = nCurrent;
    timing.nMeasureSecond = nMeasure;
    return timing;
}

// A video picture of the channel drawn at recorder second nTime, its record carrying fFps.
void Drawn(RING_TIMING& timing, uint32_t nTime, int nChannel, float fFps)
{
    timing.nCurrentSecond = nTime;
    timing.nLastChannel = nChannel;
    timing.fLastFramesPerSecond = fFps;
    ++timing.nDrawnCount;
}

TEST(playback_pacing, RingRateMeasurement)
{
    const int kType = DEVTYPE_H264_ADPCM;
    // After a restart the records' rates pace the pictures: one channel at
    // 25 a second is 40000 microseconds, to 94 %: 37600.
    RING_TIMING timing = Timing(3, 1000, 0, 70000);
    Drawn(timing, 1000, 0, 25.0f);
    bool bRestart = true;
    MeasureRingRate(timing, bRestart, false, false, kType);
    EXPECT_FALSE(bRestart);
    EXPECT_EQ(37600, timing.nFrameDelay);
    EXPECT_EQ(0u, timing.nDrawnCount);
    EXPECT_EQ(1000u, timing.nMeasureSecond);
    // A second channel at 25: 50 pictures a second together.
    Drawn(timing, 1000, 1, 25.0f);
    MeasureRingRate(timing, bRestart, false, false, kType);
    EXPECT_EQ(18800, timing.nFrameDelay);

    // The first picture of the next second starts the count of a whole second...
    Drawn(timing, 1001, 0, 25.0f);
    MeasureRingRate(timing, bRestart, false, false, kType);
    EXPECT_EQ(0u, timing.nDrawnCount);
    EXPECT_EQ(1001u, timing.nMeasureSecond);
    EXPECT_EQ(18800, timing.nFrameDelay);
    // ...which gives the delay: 40 pictures, 25000 microseconds, to 94 %.
    for (int i = 0; i < 40; ++i)
    {
        Drawn(timing, i < 39 ? 1001 : 1002, i % 2, 25.0f);
        MeasureRingRate(timing, bRestart, false, false, kType);
        EXPECT_EQ(i < 39 ? 18800 : 23500, timing.nFrameDelay) << "picture " << i;
    }
    EXPECT_EQ(0u, timing.nDrawnCount);
    EXPECT_EQ(1002u, timing.nMeasureSecond);

    // From there windows of two seconds: the next comes two seconds on.
    Drawn(timing, 1003, 0, 25.0f);
    MeasureRingRate(timing, bRestart, false, false, kType);
    EXPECT_EQ(23500, timing.nFrameDelay);

    // The steady state: 50 pictures over two seconds, 40000 to 94 %.
    timing.nCurrentSecond = 1004;
    timing.nDrawnCount = 50;
    MeasureRingRate(timing, bRestart, false, false, kType);
    EXPECT_EQ(37600, timing.nFrameDelay);

    // A window in which nothing was drawn keeps the delay it had.
    timing.nCurrentSecond = 1006;
    timing.nDrawnCount = 0;
    MeasureRingRate(timing, bRestart, false, false, kType);
    EXPECT_EQ(37600, timing.nFrameDelay);

    // The time went back: the window starts again from there.
    timing.nCurrentSecond = 900;
    MeasureRingRate(timing, bRestart, false, false, kType);
    EXPECT_EQ(900u, timing.nMeasureSecond);
    EXPECT_EQ(37600, timing.nFrameDelay);

    // The first window after the start (measurement second 0) only starts measuring.
    timing = Timing(40, 5000, 0, 12345);
    MeasureRingRate(timing, bRestart, false, false, kType);
    EXPECT_EQ(0, timing.nFrameDelay);
    EXPECT_EQ(0u, timing.nDrawnCount);
    EXPECT_EQ(5000u, timing.nMeasureSecond);

    // Records without a usable rate count as 25 a second; those of a
    // single-channel backup as ten.
    struct NoRateCase
    {
        float fFps;
        bool bSingleChannelBackup;
        int32_t nExpected;
    };
    const NoRateCase noRate[] = {
        {0.0f, false, 37600}, {std::nanf(""), false, 37600}, {5000.0f, false, 37600},
        {0.0f, true, 94000},  {12.5f, true, 75200},
    };
    for (const NoRateCase& c : noRate)
    {
        timing = Timing(7, 10, 0, 0);
        Drawn(timing, 10, 3, c.fFps);
        bRestart = true;
        MeasureRingRate(timing, bRestart, c.bSingleChannelBackup, false, kType);
        EXPECT_EQ(c.nExpected, timing.nFrameDelay) << c.fFps << (c.bSingleChannelBackup ? " single" : "");
    }

    // A jump in the time while the first second is counted starts the count again.
    timing = Timing(0, 50, 0, 0);
    Drawn(timing, 50, 0, 25.0f);
    bRestart = true;
    MeasureRingRate(timing, bRestart, false, false, kType);
    Drawn(timing, 51, 0, 25.0f);
    MeasureRingRate(timing, bRestart, false, false, kType);
    for (int i = 0; i < 10; ++i)
        Drawn(timing, 51, 0, 25.0f);
    Drawn(timing, 80, 0, 25.0f);
    MeasureRingRate(timing, bRestart, false, false, kType);
    EXPECT_EQ(37600, timing.nFrameDelay);
    EXPECT_EQ(80u, timing.nMeasureSecond);
    EXPECT_EQ(0u, timing.nDrawnCount);
}

// A picture the display draws: its recorder second and channel.
struct SHOWN
{
    uint32_t nTime;
    int nChannel;
};

// Channels 0 to nChannels - 1 at 25 pictures a second, interleaved in file
// order from picture nSkip of recorder second nFrom for nSeconds; the channel
// nLagging, when given, shows its pictures of a second behind the others.
void AddPlay(std::vector<SHOWN>& shown, uint32_t nFrom, int nSeconds, int nChannels, int nSkip = 0, int nLagging = -1)
{
    for (int nFrame = nSkip; nFrame < nSeconds * 25; ++nFrame)
        for (int nChannel = 0; nChannel < nChannels; ++nChannel)
            shown.push_back({nFrom + static_cast<uint32_t>(nFrame / 25) - (nChannel == nLagging ? 1u : 0u), nChannel});
}

// The display in play after a restart: each picture noted and measured as its
// pass does. The delay after each picture.
std::vector<int32_t> DelaysWhileShowing(const std::vector<SHOWN>& shown)
{
    RING_TIMING timing = InitialRingTiming(0);
    bool bRestart = true;
    std::vector<int32_t> delays;
    for (const SHOWN& s : shown)
    {
        NoteDrawnPicture(timing, s.nTime, s.nChannel, 25.0f);
        MeasureRingRate(timing, bRestart, false, false, DEVTYPE_H264_ADPCM);
        delays.push_back(timing.nFrameDelay);
    }
    return delays;
}

struct OrderCase
{
    const char* pszName;
    std::vector<SHOWN> shown;
    size_t nSettled; // pictures after which every delay must be near the share
    int nChannels;   // channels shown from then on, at 25 pictures a second
};

// Pictures that do not come in time order never make the measurement take a
// handful of them for a second's worth: the delay stays near each picture's
// share of the recorder's time, never the seconds per picture at which a
// backup crawled after rewinding, a seek and Play.
TEST(playback_pacing, RingRateHoldsWhenPicturesComeOutOfTimeOrder)
{
    std::vector<OrderCase> cases;
    {
        // Rewinding left the key frames of seconds 9 and 8 in the ring, last
        // channel first; play then reads on from the last picture of second 7.
        OrderCase c {"pictures left from rewinding, then play from late in a second", {}, 0, 16};
        for (uint32_t nTime : {9u, 8u})
            for (int nChannel = 15; nChannel >= 0; --nChannel)
                c.shown.push_back({nTime, nChannel});
        c.nSettled = c.shown.size() + 16;
        AddPlay(c.shown, 7, 6, 16, 24);
        cases.push_back(c);
    }
    {
        OrderCase c {"one channel started at the key frame before the others'", {}, 32, 16};
        AddPlay(c.shown, 8, 6, 16, 0, 15);
        cases.push_back(c);
    }
    {
        // Channel 0 alone for four seconds, then the grid of four again.
        OrderCase c {"the grid back after the single view", {}, 0, 4};
        AddPlay(c.shown, 100, 4, 1);
        c.nSettled = c.shown.size() + 8;
        AddPlay(c.shown, 104, 4, 4);
        cases.push_back(c);
    }
    {
        // An hour without pictures between two stretches of recording, one
        // second into a measuring window.
        OrderCase c {"a hole in the recording", {}, 32, 16};
        AddPlay(c.shown, 100, 3, 16);
        AddPlay(c.shown, 3700, 4, 16);
        cases.push_back(c);
    }
    for (const OrderCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // 25 pictures a second on each channel, to 94 %.
        const double fShare = 1000000.0 / (25.0 * c.nChannels) * 0.94;
        const std::vector<int32_t> delays = DelaysWhileShowing(c.shown);
        for (size_t i = c.nSettled; i < delays.size(); ++i)
        {
            ASSERT_LE(delays[i], fShare * 1.25) << "picture " << i << " of second " << c.shown[i].nTime;
            ASSERT_GE(delays[i], fShare * 0.8) << "picture " << i << " of second " << c.shown[i].nTime;
        }
    }
}

TEST(playback_pacing, RingRateOfDeviceType17)
{
    const int kType = DEVTYPE_DVR_20000;
    bool bRestart = false;
    // Grid: the delay is scaled by 94 / 156.
    RING_TIMING timing = Timing(50, 2002, 2000, 0);
    MeasureRingRate(timing, bRestart, false, false, kType);
    EXPECT_EQ(24102, timing.nFrameDelay); // 40000 / 156 * 94

    // Entering the single view multiplies by drawn / 30 once...
    timing.nDrawnCount = 60;
    AdjustForSingleView(timing, true, kType);
    EXPECT_EQ(RING_ADJUST_ENTERED, timing.nAdjustState);
    EXPECT_EQ(48204, timing.nFrameDelay);
    AdjustForSingleView(timing, true, kType);
    EXPECT_EQ(48204, timing.nFrameDelay);

    // ...and the next measurement scales by drawn / 30 as well.
    timing.nCurrentSecond = 2004;
    timing.nDrawnCount = 60;
    MeasureRingRate(timing, bRestart, false, true, kType);
    EXPECT_EQ(RING_ADJUST_DONE, timing.nAdjustState);
    EXPECT_EQ(2 * 20085, timing.nFrameDelay); // 33333 / 156 * 94 = 20085, times 60 / 30

    // Adjusted single view: 94 / 80.
    timing.nCurrentSecond = 2006;
    timing.nDrawnCount = 40;
    MeasureRingRate(timing, bRestart, false, true, kType);
    EXPECT_EQ(58750, timing.nFrameDelay); // 50000 / 80 * 94

    // Leaving: no delay until the next measurement, which restarts at 1200.
    AdjustForSingleView(timing, false, kType);
    EXPECT_EQ(RING_ADJUST_LEFT, timing.nAdjustState);
    EXPECT_EQ(0, timing.nFrameDelay);
    timing.nCurrentSecond = 2008;
    timing.nDrawnCount = 50;
    MeasureRingRate(timing, bRestart, false, false, kType);
    EXPECT_EQ(1200, timing.nFrameDelay);
    EXPECT_EQ(RING_ADJUST_NONE, timing.nAdjustState);

    // Leaving with the restart the main window gives: the records' rates
    // pace the pictures, not 1200 microseconds once measured.
    timing = Timing(50, 3000, 2998, 40000, RING_ADJUST_DONE);
    AdjustForSingleView(timing, false, kType);
    Drawn(timing, 3000, 0, 25.0f);
    bRestart = true;
    MeasureRingRate(timing, bRestart, false, false, kType);
    EXPECT_EQ(RING_ADJUST_NONE, timing.nAdjustState);
    EXPECT_EQ(24102, timing.nFrameDelay); // 40000 / 156 * 94

    // Other device types never adjust.
    timing = Timing(90, 0, 0, 40000);
    AdjustForSingleView(timing, true, DEVTYPE_H264_G723);
    EXPECT_EQ(RING_ADJUST_NONE, timing.nAdjustState);
    EXPECT_EQ(40000, timing.nFrameDelay);
}

TEST(playback_pacing, RingDelayStaysBoundedWhenScaledUp)
{
    // A huge window count times a long delay would overflow 32 bits.
    RING_TIMING timing = Timing(1, 2002, 2000, 2000000);
    bool bRestart = false;
    AdjustForSingleView(timing, true, DEVTYPE_DVR_20000);
    EXPECT_EQ(0, timing.nFrameDelay); // 1 / 30 = 0
    timing = Timing(300000, 2002, 2000, 1500000);
    AdjustForSingleView(timing, true, DEVTYPE_DVR_20000);
    EXPECT_EQ(static_cast<int32_t>(MAX_RING_DELAY_US), timing.nFrameDelay);
    timing.nDrawnCount = 30000;
    MeasureRingRate(timing, bRestart, false, true, DEVTYPE_DVR_20000);
    EXPECT_GE(timing.nFrameDelay, 0);
    EXPECT_LE(timing.nFrameDelay, static_cast<int32_t>(MAX_RING_DELAY_US));
}

// ---------------------------------------------------------------------------
// Per-channel model

struct ChannelCase
{
    const char* pszName;
    int nDeviceType;
    int32_t nSpeed;
    int32_t nFrameType;
    float fFps;
    bool bBackward;
    CHANNEL_ROUTE nRoute;
    int64_t nDelay;
};

TEST(playback_pacing, ChannelDelays)
{
    const float kNaN = std::nanf("");
    const ChannelCase cases[] = {
        // Key frames only at speed 4 and 8, counted as 1 and 2 a second.
        {"19 speed 4 key", DEVTYPE_CHANNEL_G723, 4, 1, 25.0f, false, CHANNEL_ROUTE_VIDEO, 250},
        {"19 speed 4 other", DEVTYPE_CHANNEL_G723, 4, 2, 25.0f, false, CHANNEL_ROUTE_DROP, 0},
        {"19 speed 4 sound", DEVTYPE_CHANNEL_G723, 4, 3, 25.0f, false, CHANNEL_ROUTE_DROP, 0},
        {"19 speed 8 key", DEVTYPE_CHANNEL_G723, 8, 1, 25.0f, false, CHANNEL_ROUTE_VIDEO, 62},
        {"19 speed 3 key", DEVTYPE_CHANNEL_G723, 3, 1, 25.0f, false, CHANNEL_ROUTE_VIDEO, 333},
        {"19 speed 1", DEVTYPE_CHANNEL_G723, 1, 2, 25.0f, false, CHANNEL_ROUTE_VIDEO, 40},
        {"19 speed 2", DEVTYPE_CHANNEL_G723, 2, 2, 25.9f, false, CHANNEL_ROUTE_VIDEO, 20},
        {"19 sound", DEVTYPE_CHANNEL_G723, 1, 3, 25.0f, false, CHANNEL_ROUTE_AUDIO, 40},
        {"19 type 0", DEVTYPE_CHANNEL_G723, 1, 0, 25.0f, false, CHANNEL_ROUTE_DROP, 40},
        // A rate below 1, a speed below 1: both count as 1.
        {"19 rate 0.5", DEVTYPE_CHANNEL_G723, 1, 2, 0.5f, false, CHANNEL_ROUTE_VIDEO, 1000},
        {"19 rate NaN", DEVTYPE_CHANNEL_G723, 1, 2, kNaN, false, CHANNEL_ROUTE_VIDEO, 1000},
        {"19 rate huge", DEVTYPE_CHANNEL_G723, 1, 2, 1e30f, false, CHANNEL_ROUTE_VIDEO, 1},
        {"19 speed 0", DEVTYPE_CHANNEL_G723, 0, 2, 25.0f, false, CHANNEL_ROUTE_VIDEO, 40},
        {"19 speed -2", DEVTYPE_CHANNEL_G723, -2, 2, 25.0f, false, CHANNEL_ROUTE_VIDEO, 40},
        // Type 20 as the others: its pictures' decoding comes out of the
        // wait on the channel's schedule, whatever their size.
        {"20 r25", DEVTYPE_CHANNEL_ADPCM, 1, 2, 25.0f, false, CHANNEL_ROUTE_VIDEO, 40},
        {"20 r30 speed 2", DEVTYPE_CHANNEL_ADPCM, 2, 2, 30.0f, false, CHANNEL_ROUTE_VIDEO, 16},
        {"20 r5", DEVTYPE_CHANNEL_ADPCM, 1, 2, 5.0f, false, CHANNEL_ROUTE_VIDEO, 200},
        {"20 speed 8", DEVTYPE_CHANNEL_ADPCM, 8, 1, 25.0f, false, CHANNEL_ROUTE_VIDEO, 62},
        // Backward: key frames only, by the measured key-frame rate.
        {"backward key", DEVTYPE_CHANNEL_ADPCM, 1, 1, 1.0f, true, CHANNEL_ROUTE_VIDEO, 1000},
        {"backward key speed 2", DEVTYPE_CHANNEL_G723, 2, 1, 2.0f, true, CHANNEL_ROUTE_VIDEO, 250},
        {"backward key speed 8", DEVTYPE_CHANNEL_G723, 8, 1, 1.0f, true, CHANNEL_ROUTE_VIDEO, 100},
        {"backward other", DEVTYPE_CHANNEL_G723, 1, 2, 1.0f, true, CHANNEL_ROUTE_DROP, 1000},
    };
    for (const ChannelCase& c : cases)
    {
        CHANNEL_PACE pace = {0, 0};
        CHANNEL_CONTEXT context = {};
        context.nDeviceType = c.nDeviceType;
        context.nSpeed = c.nSpeed;
        context.bBackward = c.bBackward;
        const CHANNEL_DECISION decision = DecideChannelFrame(pace, {c.nFrameType, c.fFps, 0}, context);
        EXPECT_EQ(c.nRoute, decision.nRoute) << c.pszName;
        if (c.nRoute != CHANNEL_ROUTE_DROP || c.nDelay != 0)
        {
            EXPECT_EQ(c.nDelay, pace.nDelayMs) << c.pszName;
        }
    }
}

TEST(playback_pacing, ChannelScheduleTakesTheWorkOutOfTheWait)
{
    // 25 pictures a second: each waits what is left of its 40 ms.
    constexpr int64_t kShare = 40000;
    const auto wait = [](PACE_CLOCK& clock, int64_t nNowUs)
    { return PaceClockWait(clock, nNowUs, kShare, kShare, CHANNEL_PACE_CATCH_UP_US); };
    PACE_CLOCK clock;
    EXPECT_EQ(kShare, wait(clock, 1000000));
    // 30 ms of decoding and drawing after the first: 10 ms left.
    EXPECT_EQ(10000, wait(clock, 1000000 + kShare + 30000));
    // Held 200 ms by a busy machine: no wait until the schedule is caught up,
    // never more than the share once it is.
    int64_t nNow = 1000000 + 2 * kShare + 200000;
    int nNoWait = 0;
    while (wait(clock, nNow) == 0)
    {
        ++nNoWait;
        nNow += 10000;
    }
    EXPECT_EQ(6, nNoWait);
    // A stall longer than the catch-up is not rushed through: the schedule
    // starts again from the picture after it.
    EXPECT_EQ(kShare, wait(clock, nNow + CHANNEL_PACE_CATCH_UP_US + 2 * kShare));
}

TEST(playback_pacing, Type21PacesByTimeStamps)
{
    const int kType = DEVTYPE_CHANNEL_ADPCM_7600;
    const int64_t kFrequency = 1000000; // counter ticks per second
    CHANNEL_CONTEXT context = {};
    context.nDeviceType = kType;
    context.nSpeed = 1;
    context.base.nCounterFrequency = kFrequency;

    // No base yet: the first video frame only starts it; the delay stays.
    CHANNEL_PACE pace = {17, 0};
    CHANNEL_DECISION decision = DecideChannelFrame(pace, {2, 25.0f, 5000000}, context);
    EXPECT_TRUE(decision.bStartTimeBase);
    EXPECT_FALSE(decision.bMarkTimeBaseSet);
    EXPECT_EQ(17, pace.nDelayMs);

    // Against the base: due 100 ms after it, 30 ms have passed: 70 ms.
    context.base.nBaseTimeStamp = 5000000;
    context.base.nBaseCounter = 2000000;
    context.nCounterNow = 2030000;
    pace = {0, 0};
    decision = DecideChannelFrame(pace, {2, 25.0f, 5100000}, context);
    EXPECT_FALSE(decision.bStartTimeBase);
    EXPECT_TRUE(decision.bMarkTimeBaseSet);
    EXPECT_EQ(70, pace.nDelayMs);
    EXPECT_EQ(5100000u, pace.nPacedTimeStamp);

    // Late: shown at once, and still measured against the base next time.
    context.nCounterNow = 2150000;
    pace = {0, 0};
    decision = DecideChannelFrame(pace, {2, 25.0f, 5100000}, context);
    EXPECT_FALSE(decision.bMarkTimeBaseSet);
    EXPECT_EQ(0, pace.nDelayMs);

    // Before the base: shown at once.
    pace = {9, 0};
    decision = DecideChannelFrame(pace, {2, 25.0f, 4000000}, context);
    EXPECT_EQ(0, pace.nDelayMs);

    // Once set: the distance to the frame paced last, divided by the speed.
    context.bTimeBaseSet = true;
    context.nSpeed = 2;
    pace = {0, 5100000};
    decision = DecideChannelFrame(pace, {2, 25.0f, 5180000}, context);
    EXPECT_EQ(40, pace.nDelayMs);
    EXPECT_EQ(5180000u, pace.nPacedTimeStamp);
    // A stamp that went back, or a jump of more than 10 s: no wait.
    decision = DecideChannelFrame(pace, {2, 25.0f, 5000000}, context);
    EXPECT_EQ(0, pace.nDelayMs);
    decision = DecideChannelFrame(pace, {2, 25.0f, 5000000 + 30000000ULL}, context);
    EXPECT_EQ(0, pace.nDelayMs);

    // Sound keeps the delay it had and plays.
    pace = {33, 0};
    decision = DecideChannelFrame(pace, {3, 25.0f, 1}, context);
    EXPECT_EQ(CHANNEL_ROUTE_AUDIO, decision.nRoute);
    EXPECT_EQ(33, pace.nDelayMs);
}

TEST(playback_pacing, ChannelRateMeasurement)
{
    CHANNEL_RATE rate;
    ResetChannelRate(rate);

    // After a reset the reader stands anywhere in a second: its frames take
    // the rate their records carry, and the part of a second is no measurement.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(25, MeasureChannelRate(rate, 10, true, false, 25.0f).nFrameRate);
    CHANNEL_RATE_RESULT result = MeasureChannelRate(rate, 11, true, false, 25.0f);
    EXPECT_FALSE(result.bSetQueueRate);
    EXPECT_EQ(25, result.nFrameRate);
    // Second 11 is whole. The frame that began it is not counted: 24 more
    // make 24, given to its queued frames.
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(25, MeasureChannelRate(rate, 11, true, false, 25.0f).nFrameRate);
    result = MeasureChannelRate(rate, 12, true, false, 25.0f);
    EXPECT_TRUE(result.bSetQueueRate);
    EXPECT_EQ(11, result.nQueueSecond);
    EXPECT_EQ(24, result.nQueueRate);
    EXPECT_EQ(24, result.nFrameRate);
    // Once measured, the records' rate no longer counts. Sound does not
    // count; an unchanged rate changes no queued frame.
    for (int i = 0; i < 24; ++i)
    {
        EXPECT_EQ(24, MeasureChannelRate(rate, 12, true, false, 30.0f).nFrameRate);
        MeasureChannelRate(rate, 12, false, false, 30.0f);
    }
    result = MeasureChannelRate(rate, 13, true, false, 30.0f);
    EXPECT_FALSE(result.bSetQueueRate);
    EXPECT_EQ(24, result.nFrameRate);

    // A second that counted nothing keeps the rate: a rate of 0 would mean
    // one picture a second.
    MeasureChannelRate(rate, 14, false, false, 25.0f);
    result = MeasureChannelRate(rate, 15, true, false, 25.0f);
    EXPECT_FALSE(result.bSetQueueRate);
    EXPECT_EQ(24, result.nFrameRate);
    EXPECT_EQ(24, rate.nFps);

    // Records without a usable rate count as the rate after a reset.
    const float kNoRate[] = {0.0f, 0.5f, std::nanf("")};
    for (float fFps : kNoRate)
    {
        ResetChannelRate(rate);
        EXPECT_EQ(CHANNEL_FPS_AFTER_RESET, MeasureChannelRate(rate, 40, true, false, fFps).nFrameRate) << fFps;
    }
    ResetChannelRate(rate);
    EXPECT_EQ(12, MeasureChannelRate(rate, 40, true, false, 12.5f).nFrameRate);

    // Backward the measured rate counts key frames and changes no queued
    // frame; the records' rate, of all frames, plays no part.
    ResetChannelRate(rate);
    EXPECT_EQ(CHANNEL_FPS_AFTER_RESET, MeasureChannelRate(rate, 20, true, true, 25.0f).nFrameRate);
    MeasureChannelRate(rate, 20, false, true, 25.0f);
    result = MeasureChannelRate(rate, 19, true, true, 25.0f);
    EXPECT_FALSE(result.bSetQueueRate);
    EXPECT_EQ(1, result.nFrameRate);
    EXPECT_EQ(1, rate.nFps);
}

// ---------------------------------------------------------------------------
// States

TEST(playback_pacing, WhatEachThreadDoesInEachState)
{
    struct StateCase
    {
        int32_t nState;
        RING_READ_ACTION nRingRead;
        RING_DISPLAY_ACTION nDisplay;
        QUEUE_READ_ACTION nQueueRead;
    };
    const StateCase cases[] = {
        {PLAYSTATE_READY, RING_READ_NEXT, RING_DISPLAY_PLAIN, QUEUE_READ_IDLE},
        {PLAYSTATE_PLAY, RING_READ_NEXT, RING_DISPLAY_PACE, QUEUE_READ_FORWARD},
        {PLAYSTATE_FF, RING_READ_NEXT_KEY, RING_DISPLAY_UNPACED, QUEUE_READ_FORWARD},
        {PLAYSTATE_BACKPLAY, RING_READ_BACK_GROUP, RING_DISPLAY_PLAIN, QUEUE_READ_BACKWARD},
        {PLAYSTATE_REW, RING_READ_PREV_KEY, RING_DISPLAY_UNPACED, QUEUE_READ_BACKWARD},
        {PLAYSTATE_STEP, RING_READ_STEP, RING_DISPLAY_STEP, QUEUE_READ_FORWARD},
        {PLAYSTATE_STEPBACK, RING_READ_BACK_GROUP, RING_DISPLAY_STEP, QUEUE_READ_BACKWARD},
        {7, RING_READ_NEXT, RING_DISPLAY_PLAIN, QUEUE_READ_IDLE},
        {PLAYSTATE_PAUSE, RING_READ_IDLE, RING_DISPLAY_IDLE, QUEUE_READ_PAUSE},
        {9, RING_READ_NEXT, RING_DISPLAY_PLAIN, QUEUE_READ_IDLE},
        {-1, RING_READ_NEXT, RING_DISPLAY_PLAIN, QUEUE_READ_IDLE},
    };
    for (const StateCase& c : cases)
    {
        EXPECT_EQ(c.nRingRead, RingReadAction(c.nState)) << c.nState;
        EXPECT_EQ(c.nDisplay, RingDisplayAction(c.nState)) << c.nState;
        EXPECT_EQ(c.nQueueRead, QueueReadAction(c.nState)) << c.nState;
    }

    // A change of direction is judged by the state the reader acted on last.
    EXPECT_TRUE(ChangesDirection(PLAYSTATE_READY, true));
    EXPECT_TRUE(ChangesDirection(PLAYSTATE_READY, false));
    EXPECT_FALSE(ChangesDirection(PLAYSTATE_STEP, true));
    EXPECT_TRUE(ChangesDirection(PLAYSTATE_STEP, false));
    EXPECT_FALSE(ChangesDirection(PLAYSTATE_REW, false));
    EXPECT_TRUE(ChangesDirection(PLAYSTATE_PAUSE, true));
}

TEST(playback_pacing, RingSoundConditions)
{
    // single, shown channel, channel, sound, allowed, state, speed
    EXPECT_TRUE(RingAudioAllowed(true, 2, 2, true, true, PLAYSTATE_PLAY, 0));
    EXPECT_FALSE(RingAudioAllowed(false, 2, 2, true, true, PLAYSTATE_PLAY, 0));
    EXPECT_FALSE(RingAudioAllowed(true, 1, 2, true, true, PLAYSTATE_PLAY, 0));
    EXPECT_FALSE(RingAudioAllowed(true, 2, 2, false, true, PLAYSTATE_PLAY, 0));
    EXPECT_FALSE(RingAudioAllowed(true, 2, 2, true, false, PLAYSTATE_PLAY, 0));
    EXPECT_FALSE(RingAudioAllowed(true, 2, 2, true, true, PLAYSTATE_FF, 0));
    EXPECT_FALSE(RingAudioAllowed(true, 2, 2, true, true, PLAYSTATE_PLAY, 1));
}

} // namespace

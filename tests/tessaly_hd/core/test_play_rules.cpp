// The engine's playback decisions as tables: the speed cycles of the fast
// modes, the frames each mode and speed hands on, when the decoders resync,
// when the sound is kept, and a large file's positions both ways.
#include "shared/core/backup_format.h"
#include "tessaly_hd/core/play_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

struct PRESS
{
    int nMode;
    int nSpeed;     // expected after the press
    int nDirection; // expected after the press
};

void ExpectPresses(const char* pszWhat, int nSpeed, int nDirection, const std::vector<PRESS>& presses)
{
    for (size_t i = 0; i < presses.size(); ++i)
    {
        nSpeed = ModeSpeed(presses[i].nMode, nSpeed, nDirection);
        EXPECT_EQ(presses[i].nSpeed, nSpeed) << pszWhat << ", press " << i;
        EXPECT_EQ(presses[i].nDirection, nDirection) << pszWhat << ", press " << i;
    }
}

TEST(HdPlayRules, FastModesCycleTwoFourEightAndRestartAtTwoOnAChangeOfDirection)
{
    // From play at normal speed, as after an open (fast direction forward).
    ExpectPresses("FF from play", 1, FAST_FORWARD,
                  {{PLAYMODE_FF, 2, FAST_FORWARD},
                   {PLAYMODE_FF, 4, FAST_FORWARD},
                   {PLAYMODE_FF, 8, FAST_FORWARD},
                   {PLAYMODE_FF, 2, FAST_FORWARD},
                   {PLAYMODE_RR, 2, FAST_BACKWARD},
                   {PLAYMODE_RR, 4, FAST_BACKWARD},
                   {PLAYMODE_FF, 2, FAST_FORWARD}});
    ExpectPresses("RR first", 1, FAST_FORWARD,
                  {{PLAYMODE_RR, 2, FAST_BACKWARD},
                   {PLAYMODE_RR, 4, FAST_BACKWARD},
                   {PLAYMODE_RR, 8, FAST_BACKWARD},
                   {PLAYMODE_RR, 2, FAST_BACKWARD}});
    // Pause stops the speed, play and the steps set it to 1; the fast
    // direction survives them.
    ExpectPresses("fast after pause and play", 4, FAST_FORWARD,
                  {{PLAYMODE_PAUSE, 0, FAST_FORWARD},
                   {PLAYMODE_FF, 2, FAST_FORWARD},
                   {PLAYMODE_FF, 4, FAST_FORWARD},
                   {PLAYMODE_PLAY, 1, FAST_FORWARD},
                   {PLAYMODE_FF, 2, FAST_FORWARD},
                   {PLAYMODE_STEPR, 1, FAST_FORWARD},
                   {PLAYMODE_PLAYR, 1, FAST_FORWARD},
                   {PLAYMODE_STEPF, 1, FAST_FORWARD}});
}

TEST(HdPlayRules, EachModeAndSpeedHandsOnItsFrameTypes)
{
    constexpr int32_t OTHER = 7; // neither video nor sound: never filtered
    struct Case
    {
        int nMode;
        int nSpeed;
        bool bKey, bOther, bAudio, bUnknown;
    };
    const Case cases[] = {
        {PLAYMODE_RR, 2, true, false, false, true},      {PLAYMODE_RR, 8, true, false, false, true},
        {PLAYMODE_STEPR, 1, true, false, false, true},   {PLAYMODE_PLAYR, 1, true, false, false, true},
        {PLAYMODE_PAUSE, 0, false, false, false, false}, {PLAYMODE_PLAY, 1, true, true, true, true},
        {PLAYMODE_STEPF, 1, true, true, true, true},     {PLAYMODE_FF, 2, true, true, false, true},
        {PLAYMODE_FF, 4, true, false, false, true},      {PLAYMODE_FF, 8, true, false, false, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.bKey, IsFrameHandedOn(c.nMode, c.nSpeed, FRAME_TYPE_I)) << c.nMode << " x" << c.nSpeed;
        EXPECT_EQ(c.bOther, IsFrameHandedOn(c.nMode, c.nSpeed, FRAME_TYPE_P)) << c.nMode << " x" << c.nSpeed;
        EXPECT_EQ(c.bAudio, IsFrameHandedOn(c.nMode, c.nSpeed, FRAME_TYPE_AUDIO)) << c.nMode << " x" << c.nSpeed;
        EXPECT_EQ(c.bUnknown, IsFrameHandedOn(c.nMode, c.nSpeed, OTHER)) << c.nMode << " x" << c.nSpeed;
    }
}

TEST(HdPlayRules, OnlyAChangeOfReadingDirectionTurnsTheReadingRound)
{
    struct Case
    {
        int nLastRead, nNew;
        bool bTurns;
    };
    const Case cases[] = {
        // A pause is no direction: resuming the way it read goes on with the rings.
        {PLAYMODE_PLAY, PLAYMODE_PLAY, false},
        {PLAYMODE_STEPF, PLAYMODE_PLAY, false},
        {PLAYMODE_PLAYR, PLAYMODE_STEPR, false},
        {PLAYMODE_PLAY, PLAYMODE_FF, false},
        {PLAYMODE_RR, PLAYMODE_PLAYR, false},
        {PLAYMODE_PLAYR, PLAYMODE_FF, true},
        {PLAYMODE_PLAY, PLAYMODE_RR, true},
        {PLAYMODE_FF, PLAYMODE_STEPR, true},
        {PLAYMODE_STEPR, PLAYMODE_PLAY, true},
        {PLAYMODE_STEPF, PLAYMODE_STEPR, true},
        {PLAYMODE_PLAY, PLAYMODE_PAUSE, false},
        {PLAYMODE_RR, PLAYMODE_PAUSE, false},
        {-1, PLAYMODE_PLAYR, false},
        {PLAYMODE_PAUSE, PLAYMODE_PLAYR, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bTurns, TurnsDirection(c.nLastRead, c.nNew)) << c.nLastRead << " -> " << c.nNew;
}

TEST(HdPlayRules, AHeaderOffsetIsReadBackNearTheReader)
{
    const uint64_t GIB_4 = UINT64_C(1) << 32;
    const uint64_t cases[][3] = {
        // low 32 bits, near, offset
        {1000, 5000, 1000},
        {5000, 1000, 5000},
        {0xFFFFFF00u, GIB_4 + 0x100, 0xFFFFFF00u}, // just below 4 GiB, the reader just past it
        {0x100, 0xFFFFFF00u, GIB_4 + 0x100},       // just past 4 GiB, the reader just below it
        {0x40000000u, 3 * GIB_4 + 0x50000000u, 3 * GIB_4 + 0x40000000u},
        {0x7FFFFFF0u, 0xFFFFFFF0u, 0x7FFFFFF0u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c[2], FullOffsetNear(static_cast<uint32_t>(c[0]), c[1])) << c[0] << " near " << c[1];
}

TEST(HdPlayRules, SoundIsKeptOnlyForAFullSizeChannelAtNormalForwardSpeed)
{
    EXPECT_TRUE(KeepsSound(PLAYMODE_PLAY, 1, 0));
    EXPECT_TRUE(KeepsSound(PLAYMODE_PLAY, 1, 15));
    EXPECT_FALSE(KeepsSound(PLAYMODE_PLAY, 1, -1));
    EXPECT_FALSE(KeepsSound(PLAYMODE_FF, 2, 2));
    EXPECT_FALSE(KeepsSound(PLAYMODE_PLAYR, 1, 2));
    EXPECT_FALSE(KeepsSound(PLAYMODE_STEPF, 1, 2));
    EXPECT_FALSE(KeepsSound(PLAYMODE_PAUSE, 0, 2));
}

constexpr uint64_t GIB = UINT64_C(1) << 30;

TEST(HdPlayRules, FilesAboveOneGibibyteAreShownScaledIntoItsRange)
{
    struct Case
    {
        uint64_t nFileSize;
        bool bLarge;
        float fScale;
    };
    const Case cases[] = {
        {0, false, 0.0f},
        {GIB, false, 0.0f},
        // The size is taken as a float: a few bytes above the range round down to it.
        {GIB + 32, false, 0.0f},
        {GIB + 4096, true, static_cast<float>(GIB + 4096) / static_cast<float>(GIB)},
        {3 * GIB, true, 3.0f},
        {5 * GIB + GIB / 2, true, 5.5f},
    };
    for (const Case& c : cases)
    {
        const POSITION_SCALE scale = GetPositionScale(c.nFileSize);
        EXPECT_EQ(c.bLarge, scale.bLarge) << c.nFileSize;
        EXPECT_FLOAT_EQ(c.fScale, scale.fScale) << c.nFileSize;
    }
}

TEST(HdPlayRules, LargeFilePositionsScaleBothWaysAndStayInTheirRanges)
{
    const uint64_t nDataStart = 4096;
    const POSITION_SCALE small = GetPositionScale(GIB / 2);
    EXPECT_EQ(UINT64_C(123456789), ScalePositionDown(123456789, small));
    EXPECT_EQ(UINT64_C(123456789), ScalePositionUp(123456789, small, nDataStart, GIB / 2));

    const uint64_t nSize = 3 * GIB;
    const POSITION_SCALE large = GetPositionScale(nSize);
    struct Case
    {
        uint64_t nFile;
        uint64_t nShown;
    };
    const Case down[] = {
        {0, 0}, {3 * 1000, 1000}, {nSize, LARGE_FILE_RANGE}, {3 * UINT64_C(100000000) + 2, 100000000}, // truncated
    };
    for (const Case& c : down)
        EXPECT_EQ(c.nShown, ScalePositionDown(c.nFile, large)) << c.nFile;

    const Case up[] = {
        {nDataStart, nDataStart}, // the data start is shown unscaled
        {3 * (nDataStart + 32), nDataStart + 32},
        {nSize, LARGE_FILE_RANGE},
        // Beyond the shown range: no further than the end of the file.
        {nSize, LARGE_FILE_RANGE + 1000},
    };
    for (const Case& c : up)
        EXPECT_EQ(c.nFile, ScalePositionUp(c.nShown, large, nDataStart, nSize)) << c.nShown;

    // A size that is no float: the last position still lands inside the file
    // and in the shown range.
    const uint64_t nOdd = 3 * GIB + 12345;
    const POSITION_SCALE odd = GetPositionScale(nOdd);
    EXPECT_LE(ScalePositionDown(nOdd, odd), LARGE_FILE_RANGE);
    EXPECT_LE(ScalePositionUp(LARGE_FILE_RANGE, odd, nDataStart, nOdd), nOdd);
}

TEST(HdPlayRules, SeeksOutsideTheDataAreRefused)
{
    EXPECT_FALSE(IsSeekAccepted(-1, 4096, 10000));
    EXPECT_FALSE(IsSeekAccepted(4095, 4096, 10000));
    EXPECT_TRUE(IsSeekAccepted(4096, 4096, 10000));
    EXPECT_TRUE(IsSeekAccepted(10000, 4096, 10000));
    EXPECT_FALSE(IsSeekAccepted(10001, 4096, 10000));
}

} // namespace

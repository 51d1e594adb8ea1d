// The looping output's ring and device handling against the scripted device.
#include "media/looping_wave_out.h"
#include "tests/media/scripted_wave_device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

constexpr int RING = 16;

WAVEFORMATEX Pcm16()
{
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = 8000;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = 16000;
    return format;
}

std::string Ring(const CLoopingWaveOut& loop)
{
    return std::string(reinterpret_cast<const char*>(loop.GetRing()), static_cast<size_t>(loop.GetRingSize()));
}

TEST(CLoopingWaveOut, CopiesAndSilencesWrapPastTheRingsEnd)
{
    CScriptedWaveDevice device;
    CLoopingWaveOut loop(RING, &device);
    ASSERT_EQ(loop.Open(Pcm16(), '.'), 1);
    ASSERT_EQ(Ring(loop), std::string(RING, '.'));

    const std::string bytes = "abcdef";
    loop.CopyIn(13, reinterpret_cast<const uint8_t*>(bytes.data()), 6);
    EXPECT_EQ(Ring(loop), "def..........abc");

    loop.Silence(14, 2); // wraps: 14, 15, 0, 1
    EXPECT_EQ(Ring(loop), "..f..........a..");
    loop.Silence(5, 5); // empty span
    EXPECT_EQ(Ring(loop), "..f..........a..");
}

TEST(CLoopingWaveOut, PlayPositionIsWithinTheRingOnASampleBoundary)
{
    CScriptedWaveDevice device;
    CLoopingWaveOut loop(RING, &device);
    int nPosition = -1;
    EXPECT_FALSE(loop.GetPlayPosition(nPosition)) << "no device open, no position";
    ASSERT_EQ(loop.Open(Pcm16(), 0), 1);
    device.SetPosition(3 * RING + 7);
    ASSERT_TRUE(loop.GetPlayPosition(nPosition));
    EXPECT_EQ(nPosition, 6);
}

TEST(CLoopingWaveOut, ADeviceThatRefusesTheRingIsClosedAgain)
{
    CScriptedWaveDevice device;
    device.m_writeResult = MMSYSERR_NOMEM;
    CLoopingWaveOut loop(RING, &device);
    EXPECT_EQ(loop.Open(Pcm16(), 0), 0);
    EXPECT_FALSE(loop.IsOpen());
    EXPECT_EQ(loop.Pause(), 0);
    const std::vector<std::string> want = {"open", "prepare", "write", "reset", "unprepare", "close"};
    EXPECT_EQ(device.Events(), want);
}

// A close the device does not let return is left to end on its own thread,
// with the device and the ring it still plays: the loop goes on without them,
// with a ring of its own that keeps the bytes.
TEST(CLoopingWaveOut, ACloseThatDoesNotReturnIsLeftWithTheRingTheDevicePlays)
{
    CScriptedWaveDevice device; // outlives the close left running
    device.HoldReset();
    CLoopingWaveOut loop(RING, &device);
    ASSERT_EQ(loop.Open(Pcm16(), '.'), 1);
    const std::string bytes = "abc";
    loop.CopyIn(0, reinterpret_cast<const uint8_t*>(bytes.data()), 3);
    const WAVEHDR* pPlayed = device.WrittenHeaders().at(0);
    loop.Close();
    EXPECT_EQ(loop.GetLeftCloses(), 1u);
    EXPECT_FALSE(loop.IsOpen()) << "the device being closed is still taken for the loop's";
    EXPECT_NE(loop.GetRing(), reinterpret_cast<const uint8_t*>(pPlayed->lpData));
    EXPECT_EQ(Ring(loop), "abc.............");

    device.ReleaseReset();
    const ULONGLONG nDeadline = ::GetTickCount64() + 30000;
    while (device.IsOpen() && ::GetTickCount64() < nDeadline)
        ::Sleep(10);
    const std::vector<std::string> want = {"open", "prepare", "write", "reset", "done", "unprepare", "close"};
    EXPECT_EQ(device.Events(), want) << "the left close did not end as a close";
}

} // namespace

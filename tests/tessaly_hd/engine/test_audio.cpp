// The high-definition viewer's sound output on the scripted device: where
// frames land in the ring, which decoder a device code chooses, what is
// silenced, and what the device is told.
#include "afx/afx_joinable_thread.h"
#include "tessaly_hd/engine/audio.h"
#include "tests/media/scripted_wave_device.h"
#include "tests/support/output_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

constexpr int RING = HD_AUDIO_RING_SIZE;
// The engine's device type and the device codes of an IMA ADPCM and an A-law recorder.
constexpr int DEVICE_TYPE = 20;
constexpr int ADPCM_CODE = 204;
constexpr int ALAW_CODE = 2001;
// A block from predictor 1000 with zero codes decodes to 320 samples of 1000
// (the smallest step adds nothing): a mark easy to find in the ring.
constexpr int16_t MARK_SAMPLE = 1000;
constexpr int ADPCM_FRAME_OUTPUT = 640;
// The A-law code of the sample 264.
constexpr uint8_t ALAW_264 = 0xC5;
// How long a condition may take before the test gives up on it.
constexpr ULONGLONG DEADLINE_MS = 10000;

std::vector<uint8_t> AdpcmFrame(int nDataBytes = 160)
{
    std::vector<uint8_t> frame(static_cast<size_t>(4 + nDataBytes), 0);
    frame[0] = static_cast<uint8_t>(MARK_SAMPLE & 0xFF);
    frame[1] = static_cast<uint8_t>(MARK_SAMPLE >> 8);
    return frame;
}

template <class Condition> bool WaitFor(Condition condition)
{
    const ULONGLONG nDeadline = ::GetTickCount64() + DEADLINE_MS;
    while (!condition())
    {
        if (::GetTickCount64() >= nDeadline)
            return false;
        ::Sleep(10);
    }
    return true;
}

struct AudioRig
{
    explicit AudioRig(int nDeviceCode = ADPCM_CODE) : audio(&device)
    {
        audio.Init(DEVICE_TYPE, nDeviceCode);
        nOpened = audio.Open();
        audio.SetDevice(nDeviceCode);
    }

    int Write(DWORD dwPosition, const std::vector<uint8_t>& frame)
    {
        device.SetPosition(dwPosition);
        return audio.Write(frame.data(), static_cast<int>(frame.size()), 0);
    }

    // The device plays from one position to another with no frame coming,
    // in steps of a quarter of the ring, each seen by the output's sweeper as
    // it looks on its own. False when a step is not seen in time.
    bool PlayOn(DWORD dwFrom, DWORD dwTo)
    {
        for (DWORD dwAt = dwFrom; dwAt < dwTo + RING / 4; dwAt += RING / 4)
        {
            device.SetPosition(std::min(dwAt, dwTo));
            const int nReads = device.PositionReads();
            if (!WaitFor([&] { return device.PositionReads() > nReads; }))
                return false;
        }
        return true;
    }

    // Offsets of the ring that hold something other than silence, as runs.
    std::vector<std::pair<int, int>> SoundRuns() const
    {
        std::vector<std::pair<int, int>> runs;
        const uint8_t* pRing = audio.GetRing();
        for (int i = 0; i < RING; ++i)
        {
            if (pRing[i] == 0)
                continue;
            if (!runs.empty() && runs.back().second == i)
                runs.back().second = i + 1;
            else
                runs.emplace_back(i, i + 1);
        }
        return runs;
    }

    int16_t SampleAt(int nOffset) const { return reinterpret_cast<const int16_t*>(audio.GetRing())[nOffset / 2]; }

    COutputCapture output;
    CScriptedWaveDevice device;
    CAudio audio;
    int nOpened = -1;
};

// Where a frame lands, by the play position at the writes before it and at
// its own write: 4096 ahead at first and whenever the sound ran dry, then
// kept between one frame (2000 bytes) and ten frames (20000 bytes) ahead of
// the play position.
TEST(HdAudio, FramesLandBetweenOneAndTenFramesAheadOfThePlayPosition)
{
    struct Case
    {
        const char* pszWhat;
        DWORD dwFirstPosition;
        int nWritesBefore;
        DWORD dwPosition;
        int nLanding;
    };
    const Case cases[] = {
        {"first write, 4096 ahead", 0, 0, 10000, 14096},
        {"first write near the end wraps", 0, 0, 0x7F800, 0x00800},
        {"an odd position is taken down to a sample", 0, 0, 10001, 14096},
        {"the position is taken modulo the ring", 0, 0, 3 * RING + 10000, 14096},
        {"steady lead unchanged", 0, 1, 2000, 4096 + ADPCM_FRAME_OUTPUT},
        // The sound ran dry: it starts afresh with the first frame's lead.
        {"fallen behind: started afresh", 0, 1, 4000, 8096},
        {"24 frames ahead stay", 0, 24, 0, 4096 + 24 * ADPCM_FRAME_OUTPUT},
        {"25 frames ahead: pulled back to ten frames", 0, 25, 0, 20000},
        {"ahead across the end of a play position near it", RING - 3000, 1, RING - 2000, 1736},
        {"behind a play position that wrapped", RING - 5000, 1, RING + 100, 4196},
    };
    for (const Case& c : cases)
    {
        AudioRig rig;
        ASSERT_EQ(rig.nOpened, 1);
        for (int i = 0; i < c.nWritesBefore; ++i)
            ASSERT_EQ(rig.Write(c.dwFirstPosition, AdpcmFrame()), 1) << c.pszWhat;
        ASSERT_EQ(rig.Write(c.dwPosition, AdpcmFrame()), 1) << c.pszWhat;
        EXPECT_EQ(rig.audio.GetWritePosition(), (c.nLanding + ADPCM_FRAME_OUTPUT) % RING) << c.pszWhat;
        EXPECT_EQ(rig.SampleAt(c.nLanding), MARK_SAMPLE) << c.pszWhat;
        EXPECT_EQ(rig.SampleAt((c.nLanding + ADPCM_FRAME_OUTPUT - 2) % RING), MARK_SAMPLE) << c.pszWhat;
    }
}

// A play that starts after a break begins 4096 bytes ahead of the play
// position, however long the break and whatever the write position was: the
// sound then stays that close to its pictures for the whole play. A write
// position left from before was once taken within the ring, so a break of
// half a ring or more (16.4 s) read it as far ahead and the whole play lagged
// its pictures by the ten-frame bound, 1.25 s.
TEST(HdAudio, APlayAfterABreakStartsTheFirstLeadAhead)
{
    struct Case
    {
        const char* pszWhat;
        int nWritesBefore; // at position 0
        bool bClear;       // a change of mode between the plays
        DWORD dwPosition;  // at the first write of the new play
    };
    const Case cases[] = {
        {"5 s later", 1, false, 5 * 16000},
        {"20 s later", 1, false, 20 * 16000},
        {"30 s later", 1, false, 30 * 16000},
        {"a minute later", 1, false, 60 * 16000},
        {"cleared at once with a lead of 15 frames", 15, true, 1000},
        {"cleared after 20 s", 3, true, 20 * 16000},
    };
    for (const Case& c : cases)
    {
        AudioRig rig;
        ASSERT_EQ(rig.nOpened, 1);
        for (int i = 0; i < c.nWritesBefore; ++i)
            ASSERT_EQ(rig.Write(0, AdpcmFrame()), 1) << c.pszWhat;
        if (c.bClear)
            rig.audio.Clear();
        ASSERT_TRUE(rig.PlayOn(0, c.dwPosition)) << c.pszWhat;
        ASSERT_EQ(rig.Write(c.dwPosition, AdpcmFrame()), 1) << c.pszWhat;
        const int nLanding = static_cast<int>((c.dwPosition + HD_AUDIO_FIRST_LEAD) % RING);
        EXPECT_EQ(rig.audio.GetWritePosition(), (nLanding + ADPCM_FRAME_OUTPUT) % RING) << c.pszWhat;
        EXPECT_EQ(rig.SampleAt(nLanding), MARK_SAMPLE) << c.pszWhat;
    }
}

// Frames that come in real time, some of them up to 110 ms late (the device
// position only ever moves on), follow one
// another without a hole from the start of a play on: the first frame's lead
// leaves room for them. Started one frame ahead, each late frame fell behind
// and was moved on, a hole of silence every time. And however many frames
// come at once, the lead never passes the ten-frame bound.
TEST(HdAudio, FramesOfAPlayFollowOneAnotherWithinTheBound)
{
    AudioRig rig;
    ASSERT_EQ(rig.Write(0, AdpcmFrame()), 1);
    // A play 10 s later, its frames 640 bytes (40 ms) of sound apart.
    const DWORD dwStart = 10 * 16000;
    ASSERT_TRUE(rig.PlayOn(0, dwStart));
    ASSERT_EQ(rig.Write(dwStart, AdpcmFrame()), 1);
    const int nLate[] = {0, 600, 1200, 1760, 1200, 600, 0, 300};
    for (int k = 1; k < 80; ++k)
    {
        const int nBefore = rig.audio.GetWritePosition();
        const DWORD dwAt = dwStart + static_cast<DWORD>(k * ADPCM_FRAME_OUTPUT + nLate[k % 8]);
        ASSERT_EQ(rig.Write(dwAt, AdpcmFrame()), 1);
        EXPECT_EQ(rig.audio.GetWritePosition(), (nBefore + ADPCM_FRAME_OUTPUT) % RING)
            << "frame " << k << " did not follow the one before";
    }
    // A burst: the lead is pulled back to the bound and never passes it.
    const DWORD dwBurst = dwStart + 80 * ADPCM_FRAME_OUTPUT;
    for (int k = 0; k < 60; ++k)
    {
        ASSERT_EQ(rig.Write(dwBurst, AdpcmFrame()), 1);
        const int nLead = (rig.audio.GetWritePosition() - static_cast<int>(dwBurst % RING) + RING) % RING;
        EXPECT_LE(nLead, HD_AUDIO_FAR_LEAD + ADPCM_FRAME_OUTPUT) << "burst frame " << k;
    }
}

TEST(HdAudio, PlayedSoundIsSilencedByTheNextWrite)
{
    AudioRig rig;
    ASSERT_EQ(rig.Write(0, AdpcmFrame()), 1);
    const std::vector<std::pair<int, int>> first = {{4096, 4096 + ADPCM_FRAME_OUTPUT}};
    EXPECT_EQ(rig.SoundRuns(), first);
    // The device played past the first frame: the next write silences it.
    ASSERT_EQ(rig.Write(4096 + ADPCM_FRAME_OUTPUT + 100, AdpcmFrame()), 1);
    const int nLanding = 4096 + ADPCM_FRAME_OUTPUT + 100 + HD_AUDIO_FIRST_LEAD;
    const std::vector<std::pair<int, int>> second = {{nLanding, nLanding + ADPCM_FRAME_OUTPUT}};
    EXPECT_EQ(rig.SoundRuns(), second);
}

// With no frame coming any more, what was written is still silenced once
// played: a ring left with sound in it would play it again on every pass.
TEST(HdAudio, SoundLeftInTheRingIsSilencedOncePlayedWithoutFurtherWrites)
{
    AudioRig rig;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(rig.Write(0, AdpcmFrame()), 1);
    ASSERT_FALSE(rig.SoundRuns().empty());
    rig.device.SetPosition(4096 + 3 * ADPCM_FRAME_OUTPUT + 1000);
    EXPECT_TRUE(WaitFor([&] { return rig.SoundRuns().empty(); })) << "the played frames are still in the ring";
}

TEST(HdAudio, ClearSilencesTheWholeRing)
{
    AudioRig rig;
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(rig.Write(0, AdpcmFrame()), 1);
    rig.audio.Clear();
    EXPECT_TRUE(rig.SoundRuns().empty());
}

TEST(HdAudio, TheDeviceCodeChoosesTheDecoderAndDropsTheOther)
{
    struct Case
    {
        int nCode;
        bool bAlaw;
    };
    const Case cases[] = {{2001, true},  {204, false},  {2000, true}, {2002, true},
                          {1999, false}, {2003, false}, {2001, true}, {203, false}};
    CScriptedWaveDevice device;
    CAudio audio(&device);
    audio.Init(DEVICE_TYPE, 203);
    EXPECT_FALSE(audio.HasAlawDecoder());
    EXPECT_FALSE(audio.HasAdpcmDecoder());
    // One object through all codes in turn, as the engine switches backups.
    for (const Case& c : cases)
    {
        audio.SetDevice(c.nCode);
        EXPECT_EQ(audio.HasAlawDecoder(), c.bAlaw) << c.nCode;
        EXPECT_EQ(audio.HasAdpcmDecoder(), !c.bAlaw) << c.nCode;
        EXPECT_EQ(audio.GetDeviceCode(), c.nCode);
    }
}

// What each kind of frame puts into the ring: the bytes it decodes to, and
// for a frame that cannot be decoded, nothing at all.
TEST(HdAudio, EachFrameWritesWhatItHoldsAndNoMore)
{
    struct Case
    {
        const char* pszWhat;
        int nDeviceCode;
        std::vector<uint8_t> frame;
        int nResult;
        int nBytes; // sound bytes the frame adds to the ring
    };
    const Case cases[] = {
        {"a whole ADPCM block", ADPCM_CODE, AdpcmFrame(), 1, 640},
        // Only the 10 data bytes the frame holds: 20 samples.
        {"a short ADPCM block", ADPCM_CODE, AdpcmFrame(10), 1, 40},
        // Bytes behind the 160 data bytes of a block are not sound.
        {"an ADPCM frame longer than a block", ADPCM_CODE, AdpcmFrame(200), 1, 640},
        {"only a block header", ADPCM_CODE, AdpcmFrame(0), 0, 0},
        {"less than a block header", ADPCM_CODE, std::vector<uint8_t>(3, 0x10), 0, 0},
        {"an A-law frame of 320 codes", ALAW_CODE, std::vector<uint8_t>(320, ALAW_264), 1, 640},
        {"a longer A-law frame is played whole", ALAW_CODE, std::vector<uint8_t>(1000, ALAW_264), 1, 2000},
        {"an A-law frame beyond the decode buffer", ALAW_CODE, std::vector<uint8_t>(8001, ALAW_264), 0, 0},
    };
    for (const Case& c : cases)
    {
        AudioRig rig(c.nDeviceCode);
        EXPECT_EQ(rig.Write(0, c.frame), c.nResult) << c.pszWhat;
        int nSound = 0;
        for (const std::pair<int, int>& run : rig.SoundRuns())
            nSound += run.second - run.first;
        // Neither byte of an A-law 264 (0x0108) or of the ADPCM mark is 0.
        EXPECT_EQ(nSound, c.nBytes) << c.pszWhat;
        EXPECT_EQ(rig.audio.GetWritePosition(), c.nBytes ? 4096 + c.nBytes : 0) << c.pszWhat;
    }
}

TEST(HdAudio, CloseStopsUnpreparesAndClosesTheDevice)
{
    AudioRig rig;
    ASSERT_EQ(rig.Write(0, AdpcmFrame()), 1);
    rig.audio.Close();
    const std::vector<std::string> events = rig.device.Events();
    // The device hands the ring's header back at the reset ("done").
    const std::vector<std::string> want = {"open", "prepare", "write", "reset", "done", "unprepare", "close"};
    EXPECT_EQ(events, want);
    EXPECT_FALSE(rig.audio.IsOpen());
    EXPECT_FALSE(rig.audio.HasAdpcmDecoder());
    EXPECT_EQ(rig.audio.GetDeviceType(), 0);
    EXPECT_EQ(rig.audio.Write(AdpcmFrame().data(), 164, 0), 0) << "no decoder after Close";
    rig.audio.Close(); // twice is harmless
    EXPECT_EQ(rig.device.Events(), want);
}

// A device that refuses is reported by the result alone: the text is the
// window's to show, never a box from the engine.
TEST(HdAudio, ADeviceThatCannotPlayIsReportedByTheResult)
{
    struct Case
    {
        const char* pszWhat;
        MMRESULT open;
        MMRESULT prepare;
        MMRESULT write;
    };
    const Case cases[] = {
        {"open refused", MMSYSERR_BADDEVICEID, MMSYSERR_NOERROR, MMSYSERR_NOERROR},
        {"prepare refused", MMSYSERR_NOERROR, MMSYSERR_NOMEM, MMSYSERR_NOERROR},
        {"write refused", MMSYSERR_NOERROR, MMSYSERR_NOERROR, MMSYSERR_ERROR},
    };
    for (const Case& c : cases)
    {
        COutputCapture output;
        CScriptedWaveDevice device;
        device.m_openResult = c.open;
        device.m_prepareResult = c.prepare;
        device.m_writeResult = c.write;
        CAudio audio(&device);
        audio.Init(DEVICE_TYPE, ADPCM_CODE);
        EXPECT_EQ(audio.Open(), 0) << c.pszWhat;
        EXPECT_FALSE(audio.IsOpen()) << c.pszWhat;
        EXPECT_TRUE(output.Boxes().empty()) << c.pszWhat;
        // Playback goes on silent: frames are still taken.
        audio.SetDevice(ADPCM_CODE);
        EXPECT_EQ(audio.Write(AdpcmFrame().data(), 164, 0), 1) << c.pszWhat;
    }
}

TEST(HdAudio, VolumePauseAndRestartReachTheDevice)
{
    AudioRig rig;
    EXPECT_EQ(rig.audio.SetVolume(0x80008000), 1);
    EXPECT_EQ(rig.device.Volume(), 0x80008000u);
    EXPECT_EQ(rig.audio.Pause(), 1);
    EXPECT_EQ(rig.audio.Restart(), 1);
    const std::vector<std::string> events = rig.device.Events();
    const std::vector<std::string> tail(events.end() - 3, events.end());
    EXPECT_EQ(tail, (std::vector<std::string> {"volume", "pause", "restart"}));
}

// A sound device that holds whoever asks its position, once told to: a
// driver that does not return.
class CHeldDevice : public CScriptedWaveDevice
{
public:
    CHeldDevice() : m_hNever(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~CHeldDevice() override { ::CloseHandle(m_hNever); }
    MMRESULT GetPosition(DWORD& dwBytes) override
    {
        if (m_bHold.load())
        {
            m_bHeld = true;
            ::WaitForSingleObject(m_hNever, INFINITE);
        }
        return CScriptedWaveDevice::GetPosition(dwBytes);
    }
    std::atomic<bool> m_bHold {false};
    std::atomic<bool> m_bHeld {false};

private:
    HANDLE m_hNever;
};

UINT __cdecl CloseAudio(LPVOID pParam)
{
    static_cast<CAudio*>(pParam)->Close();
    return 0;
}

// The sweeper held inside the device: Close cannot stop the device under it,
// and waiting for it could last for ever, so after its bound the process ends
// with the code of a thread left running. Close runs on a thread of its own,
// so that one that waits on ends the test's child with another code.
TEST(HdAudioDeathTest, ASweeperHeldInTheDeviceEndsTheProcessInsteadOfWaiting)
{
    EXPECT_EXIT(
        {
            CHeldDevice device;
            CAudio audio(&device);
            audio.Init(DEVICE_TYPE, ADPCM_CODE);
            if (!audio.Open())
                ::_exit(5);
            device.m_bHold = true;
            if (!WaitFor([&] { return device.m_bHeld.load(); }))
                ::_exit(6);
            CWinThread* pCloser = AfxBeginJoinableThread(CloseAudio, &audio);
            ::_exit(AfxWaitForThreadEnd(pCloser->m_hThread, 60000) ? 0 : 4);
        },
        ::testing::ExitedWithCode(AFX_THREADS_LEFT_EXIT_CODE), "");
}

} // namespace

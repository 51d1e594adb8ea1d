// CAudio and CWaveOut on the real waveOut device. Under Wine the test command
// provides one: a PulseAudio null sink, reached through PULSE_SERVER.
#include "media/wave_out.h"
#include "orvend_viewer/engine/audio.h"
#include "tests/support/output_capture.h"
#include "tests/tools_win/ima_tone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{

// Each record handed to CAudio::Write starts with this many zero bytes, and the encoded block
// follows them.
constexpr int RECORD_HEADER = 32;
constexpr int RATE = 8000;
// Positions are compared in bytes of 16-bit mono samples: 2 bytes times 8000 Hz gives 16000 bytes
// a second.
constexpr int BYTES_PER_SECOND = 2 * RATE;
constexpr double TONE_HZ = 1000.0;
constexpr double TONE_AMPLITUDE = 8000.0;
// How long a condition may take before the test gives up on it.
constexpr ULONGLONG DEADLINE_MS = 5000;
constexpr DWORD POLL_MS = 10;

// Checks the condition every POLL_MS until it holds; false when the deadline passed first.
template <class Condition> bool WaitFor(Condition condition)
{
    // The deadline is fixed once, so the total wait stays near DEADLINE_MS however long each
    // condition check takes.
    const ULONGLONG nDeadline = ::GetTickCount64() + DEADLINE_MS;
    while (!condition())
    {
        if (::GetTickCount64() >= nDeadline)
            return false;
        ::Sleep(POLL_MS);
    }
    return true;
}

// A missing device is reported as a failure, not a skip, and the false return makes the calling
// test end early.
bool HaveDevice()
{
    if (::waveOutGetNumDevs() != 0)
        return true;
    ADD_FAILURE() << "no waveform output device: run under scripts/run_tests.sh, whose PulseAudio null sink "
                     "Wine reaches through PULSE_SERVER";
    return false;
}

// Each read also checks that GetPosition succeeded; on failure the returned byte count stays 0.
DWORD Position(CWinmmWaveDevice& device)
{
    DWORD dwBytes = 0;
    EXPECT_EQ(device.GetPosition(dwBytes), MMSYSERR_NOERROR);
    return dwBytes;
}

// Feeds CAudio type-5 records of a tone, keeping about 300 ms written ahead
// of what the device has played.
class CToneFeeder
{
public:
    CToneFeeder(CAudio& audio, CWinmmWaveDevice& device)
        : m_audio(audio), m_device(device), m_encoder(TONE_HZ, TONE_AMPLITUDE, RATE),
          m_record(RECORD_HEADER + IMA_TONE_BLOCK_SIZE, 0)
    {
    }

    // The first call takes the device's current position as the start. Each later call writes
    // blocks until the bytes written pass the bytes played since that start plus AHEAD_BYTES. For
    // example, with 1000 bytes played it writes while m_nWritten is below 5800.
    void Feed()
    {
        const DWORD dwPlayed = Position(m_device);
        if (!m_bStarted)
        {
            m_dwStart = dwPlayed;
            m_bStarted = true;
        }
        // The unsigned difference is cast to long, so the comparison is made against the signed
        // count of bytes written.
        while (m_nWritten < static_cast<long>(dwPlayed - m_dwStart) + AHEAD_BYTES)
        {
            m_encoder.NextBlock(m_record.data() + RECORD_HEADER);
            // ASSERT_EQ here can only return from Feed, so a failed write ends this call and not
            // the test.
            ASSERT_EQ(m_audio.Write(m_record.data(), 0, IMA_TONE_BLOCK_SIZE), 1);
            // Each block decodes to IMA_TONE_BLOCK_SAMPLES 16-bit samples, which are counted as
            // two bytes each.
            m_nWritten += 2 * IMA_TONE_BLOCK_SAMPLES;
        }
    }

private:
    // 16000 * 3 / 10 = 4800 bytes, which is 300 ms.
    static constexpr long AHEAD_BYTES = BYTES_PER_SECOND * 3 / 10;

    CAudio& m_audio;
    CWinmmWaveDevice& m_device;
    CImaToneEncoder m_encoder;
    std::vector<uint8_t> m_record;
    bool m_bStarted = false;
    DWORD m_dwStart = 0;
    long m_nWritten = 0;
};

TEST(CAudioDevice, PlaysPausesRestartsAndCloses)
{
    if (!HaveDevice())
        return;
    CWinmmWaveDevice device;
    COutputCapture output;
    CAudio audio(5, &device);
    const ULONGLONG nOpened = ::GetTickCount64();
    audio.Open();
    ASSERT_TRUE(output.Boxes().empty());
    ASSERT_TRUE(device.IsOpen());

    CToneFeeder feeder(audio, device);
    // Feeding inside each poll keeps data queued, so the device never runs dry while the test
    // waits.
    ASSERT_TRUE(WaitFor(
        [&]
        {
            feeder.Feed();
            return Position(device) > 0;
        }))
        << "the position never moved";
    std::printf("first position advance %llu ms after the open\n", ::GetTickCount64() - nOpened);
    ASSERT_TRUE(WaitFor(
        [&]
        {
            feeder.Feed();
            // 16000 / 2 = 8000 bytes, half a second.
            return Position(device) >= BYTES_PER_SECOND / 2;
        }))
        << "half a second was not played";
    EXPECT_EQ(audio.m_bCursorPlaced, 1);

    EXPECT_EQ(audio.SetVolume(0x40004000), 1);

    // Paused: the position comes to rest.
    ASSERT_EQ(audio.Pause(), 1);
    DWORD dwLast = Position(device);
    int nSteady = 0;
    // The position counts as at rest only after 10 reads in a row with no change, which takes at
    // least about 100 ms at POLL_MS.
    ASSERT_TRUE(WaitFor(
        [&]
        {
            const DWORD dwNow = Position(device);
            nSteady = dwNow == dwLast ? nSteady + 1 : 0;
            dwLast = dwNow;
            return nSteady >= 10;
        }))
        << "the position kept moving while paused";
    const DWORD dwPaused = dwLast;

    ASSERT_EQ(audio.Restart(), 1);
    ASSERT_TRUE(WaitFor(
        [&]
        {
            feeder.Feed();
            // The position must move 4000 bytes, a quarter second, past where it rested.
            return Position(device) >= dwPaused + BYTES_PER_SECOND / 4;
        }))
        << "the position did not move on after the restart";

    audio.Close();
    EXPECT_FALSE(device.IsOpen());
    // Once closed, Pause returns 0.
    EXPECT_EQ(audio.Pause(), 0);
}

TEST(CWaveOutDevice, BlocksComeBackFromTheDevice)
{
    if (!HaveDevice())
        return;
    CWaveOut waveOut;
    ASSERT_EQ(waveOut.Open(WAVE_FORMAT_PCM, 1, 16, RATE), 1);
    // Half a second of the tone as 16-bit PCM: eight blocks.
    std::vector<int16_t> samples;
    // 4000 samples make 8000 bytes.
    for (int i = 0; i < RATE / 2; ++i)
        samples.push_back(static_cast<int16_t>(TONE_AMPLITUDE * std::sin(2 * 3.14159265358979 * TONE_HZ * i / RATE)));
    ASSERT_EQ(waveOut.Write(reinterpret_cast<const BYTE*>(samples.data()), static_cast<int>(samples.size() * 2)), 1);
    EXPECT_EQ(waveOut.GetFreeBlocks(), WAVE_OUT_BLOCK_COUNT - 8);
    // Every block must come back before the deadline, so that all blocks are free again.
    EXPECT_TRUE(WaitFor([&] { return waveOut.GetFreeBlocks() == WAVE_OUT_BLOCK_COUNT; }))
        << "MM_WOM_DONE came back for " << waveOut.GetFreeBlocks() - (WAVE_OUT_BLOCK_COUNT - 8) << " of 8 blocks";
    waveOut.Close();
    EXPECT_EQ(waveOut.IsOpen(), 0);
}

TEST(CAudioDevice, Type17StreamsBesideTheSilentLoop)
{
    if (!HaveDevice())
        return;
    COutputCapture output;
    // Unlike the first test, no device object is passed in.
    CAudio audio(17);
    audio.Open();
    EXPECT_TRUE(output.Boxes().empty());
    std::vector<uint8_t> record(RECORD_HEADER + 3000, 0);
    EXPECT_EQ(audio.Write(record.data(), 0, 3000), 0);
    EXPECT_EQ(audio.Pause(), 1);
    EXPECT_EQ(audio.Restart(), 1);
    audio.Close();
    audio.Release();
    // Any debug line written during Close or Release fails this check.
    EXPECT_TRUE(output.DebugLines().empty()) << "the stream's blocks came back at its close";
}

} // namespace

// CAudio's cursors and decoding against the scripted device.
#include "orvend_viewer/engine/audio.h"
#include "tests/media/scripted_wave_device.h"
#include "tests/support/output_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace
{

constexpr int RECORD_HEADER = 32;
// A variant-1 block from predictor 1000 with zero codes decodes to 320
// samples of 1000 (the smallest step adds nothing): a mark easy to find in the ring.
constexpr int16_t MARK_SAMPLE = 1000;
constexpr int ADPCM_FRAME_OUTPUT = 640;
// 300 bytes of G.723 hold 800 three-bit codes: 1600 bytes of output.
constexpr int G723_PAYLOAD = 300;
constexpr int G723_FRAME_OUTPUT = 1600;
// 2016 8-bit samples, widened to 16 bits in the ring.
constexpr int PCM8_FRAME_OUTPUT = 4032;

bool IsRingModel(int nType)
{
    return GetDeviceTraits(nType).display.nPlayModel == PLAY_MODEL_RING;
}

// One record as the engine hands it to CAudio::Write: in the ring model
// behind a 32-byte header of junk that must never be taken for sound.
std::vector<uint8_t> MakeRecord(int nType, const std::vector<uint8_t>& payload)
{
    const size_t nHeader = IsRingModel(nType) ? RECORD_HEADER : 0;
    std::vector<uint8_t> record(nHeader + payload.size(), 0xEE);
    std::copy(payload.begin(), payload.end(), record.begin() + static_cast<std::ptrdiff_t>(nHeader));
    return record;
}

std::vector<uint8_t> MarkPayload(int nType)
{
    const AUDIO_CODEC nCodec = GetDeviceTraits(nType).audio.nCodec;
    if (nCodec == AUDIO_CODEC_G723_24)
        return std::vector<uint8_t>(G723_PAYLOAD, 0x5A);
    if (nCodec == AUDIO_CODEC_PCM8)
    {
        std::vector<uint8_t> payload(32, 0xEE);
        payload.resize(32 + PCM8_FRAME_OUTPUT / 2, 0x11);
        return payload;
    }
    std::vector<uint8_t> block(4 + 160, 0);
    block[0] = static_cast<uint8_t>(MARK_SAMPLE & 0xFF);
    block[1] = static_cast<uint8_t>(MARK_SAMPLE >> 8);
    return block;
}

int FrameOutput(int nType)
{
    switch (GetDeviceTraits(nType).audio.nCodec)
    {
    case AUDIO_CODEC_G723_24:
        return G723_FRAME_OUTPUT;
    case AUDIO_CODEC_PCM8:
        return PCM8_FRAME_OUTPUT;
    default:
        return ADPCM_FRAME_OUTPUT;
    }
}

// A CAudio on a scripted device, opened.
struct AudioRig
{
    explicit AudioRig(int nType) : audio(nType, &device, &stream) { nOpened = audio.Open(); }

    int WriteFrame(DWORD dwPosition)
    {
        device.SetPosition(dwPosition);
        const std::vector<uint8_t> payload = MarkPayload(audio.GetDeviceType());
        const std::vector<uint8_t> record = MakeRecord(audio.GetDeviceType(), payload);
        return audio.Write(record.data(), 0, static_cast<int>(payload.size()));
    }

    // Offsets of the ring that hold something other than silence, as runs.
    std::vector<std::pair<int, int>> SoundRuns(uint8_t nSilence = 0) const
    {
        std::vector<std::pair<int, int>> runs;
        const uint8_t* pRing = audio.GetRing();
        for (int i = 0; i < AUDIO_RING_SIZE; ++i)
        {
            if (pRing[i] == nSilence)
                continue;
            if (!runs.empty() && runs.back().second == i)
                runs.back().second = i + 1;
            else
                runs.emplace_back(i, i + 1);
        }
        return runs;
    }

    CScriptedWaveDevice device;
    CScriptedWaveDevice stream;
    COutputCapture output;
    CAudio audio;
    int nOpened = -1; // what Open returned
};

// ---------------------------------------------------------------------------
// The lead control

struct LeadCase
{
    const char* pszName; // the case's test name
    int nType;
    DWORD dwFirstPosition; // position at the writes that go before
    int nWritesBefore;
    DWORD dwPosition; // position at the write under test
    int nLanding;     // where the write under test puts its first byte
    int nCorrection;  // m_nDriftCorrection after it
};

constexpr DWORD RING = AUDIO_RING_SIZE;

const LeadCase kLeadCases[] = {
    {"FirstWrite4096Ahead", 5, 0, 0, 10000, 14096, 0},
    {"FirstWrite4096AheadG723", 2, 0, 0, 10000, 14096, 0},
    {"OddPositionRoundedDown", 5, 0, 0, 10001, 14096, 0},
    {"PositionTakenModuloTheRing", 5, 0, 0, 3 * RING + 10000, 14096, 0},
    {"SteadyLeadUnchanged", 5, 0, 1, 2000, 4096 + 640, 0},
    {"BehindJumpsTo1600Plus500", 5, 0, 1, 4000, 5600, 500},
    {"BehindJumpsTo1600Plus200ForG723", 2, 0, 1, 5000, 6600, 200},
    {"BehindJumpsTo1600Plus200ForType19", 19, 0, 1, 5000, 6600, 200},
    {"BehindJumpsTo1600Plus500ForPcm8", 1, 0, 1, 7000, 8600, 500},
    {"TooFarPulledBackTo16000Minus100", 5, 0, 19, 0, 16000, -100},
    {"FarLead32768ForG723", 3, 0, 18, 0, 32768, -100},
    {"G723Within32768Stays", 3, 0, 17, 0, 4096 + 17 * 1600, 0},
    {"FarLead16000ForType20", 20, 0, 19, 0, 16000, -100},
    {"FarLead4000ForType21EvenOnTheFirstWrite", 21, 0, 0, 0, 4000, -100},
    {"WrappedAheadOfAPlayCursorNearTheEndStays", 5, RING - 3000, 1, RING - 2000, 1736, 0},
    {"BehindAWrappedPlayCursorIsBehindNotFarAhead", 5, RING - 4736 - 300, 1, RING + 100, 1700, 500},
};

void PrintTo(const LeadCase& c, std::ostream* pStream)
{
    *pStream << "type " << c.nType;
}

class CAudioLead : public testing::TestWithParam<LeadCase>
{
};

TEST_P(CAudioLead, WriteCursorStaysBetweenNearPointAndFarLead)
{
    const LeadCase& c = GetParam();
    AudioRig rig(c.nType);
    for (int i = 0; i < c.nWritesBefore; ++i)
        ASSERT_EQ(rig.WriteFrame(c.dwFirstPosition), 1);
    const int nBefore = rig.audio.m_nDriftCorrection;
    ASSERT_EQ(rig.WriteFrame(c.dwPosition), 1);
    EXPECT_EQ(rig.audio.GetWriteCursor(), (c.nLanding + FrameOutput(c.nType)) % AUDIO_RING_SIZE);
    // G.723's output is whatever the codes decode to; the others' first byte
    // is a mark. Type 1's widened samples start with a zero byte, as silence
    // does: there the whole sample is the mark.
    const AUDIO_CODEC nCodec = GetDeviceTraits(c.nType).audio.nCodec;
    const uint8_t* pRing = rig.audio.GetRing();
    if (nCodec == AUDIO_CODEC_PCM8)
    {
        EXPECT_EQ(static_cast<int16_t>(pRing[c.nLanding] | pRing[c.nLanding + 1] << 8), (0x11 - 0x80) * 256);
        EXPECT_EQ(pRing[c.nLanding - 1], 0) << "silence before the landing";
    }
    else if (nCodec != AUDIO_CODEC_G723_24)
    {
        EXPECT_NE(pRing[c.nLanding], pRing[(c.nLanding + AUDIO_RING_SIZE - 1) % AUDIO_RING_SIZE]);
    }
    EXPECT_EQ(rig.audio.m_nDriftCorrection - nBefore, c.nCorrection);
    EXPECT_EQ(rig.audio.m_bCursorPlaced, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, CAudioLead, testing::ValuesIn(kLeadCases),
                         [](const testing::TestParamInfo<LeadCase>& param)
                         { return std::string(param.param.pszName); });

TEST(CAudio, SettingCursorPlacedToZeroPlacesItAgainAndClearsTheCorrection)
{
    AudioRig rig(5);
    ASSERT_EQ(rig.WriteFrame(0), 1);
    ASSERT_EQ(rig.WriteFrame(4000), 1);
    ASSERT_EQ(rig.audio.m_nDriftCorrection, 500);
    rig.audio.m_bCursorPlaced = 0;
    ASSERT_EQ(rig.WriteFrame(50000), 1);
    EXPECT_EQ(rig.audio.GetWriteCursor(), 50000 + 4096 + ADPCM_FRAME_OUTPUT);
    EXPECT_EQ(rig.audio.m_nDriftCorrection, 0);
}

// ---------------------------------------------------------------------------
// What goes into the ring

TEST(CAudio, FrameStraddlingTheRingsEndIsSplit)
{
    AudioRig rig(5);
    ASSERT_EQ(rig.WriteFrame(AUDIO_RING_SIZE - 4096 - 320), 1);
    const std::vector<std::pair<int, int>> want = {{0, 320}, {AUDIO_RING_SIZE - 320, AUDIO_RING_SIZE}};
    EXPECT_EQ(rig.SoundRuns(), want);
    const int16_t* pSamples = reinterpret_cast<const int16_t*>(rig.audio.GetRing());
    EXPECT_EQ(pSamples[0], MARK_SAMPLE);
    EXPECT_EQ(pSamples[159], MARK_SAMPLE);
    EXPECT_EQ(pSamples[(AUDIO_RING_SIZE - 320) / 2], MARK_SAMPLE);
    EXPECT_EQ(rig.audio.GetWriteCursor(), 320);
}

TEST(CAudio, WhatWasPlayedIsSilenced)
{
    // The second frame lands 1600 ahead of 4400; [0, 4400) was played.
    AudioRig forward(5);
    ASSERT_EQ(forward.WriteFrame(0), 1);
    ASSERT_EQ(forward.WriteFrame(4400), 1);
    const std::vector<std::pair<int, int>> wantForward = {{4400, 4736}, {6000, 6640}};
    EXPECT_EQ(forward.SoundRuns(), wantForward);

    // The play cursor wrapped: silence runs to the ring's end and on from 0.
    AudioRig wrapped(5);
    ASSERT_EQ(wrapped.WriteFrame(AUDIO_RING_SIZE - 5000), 1);
    ASSERT_EQ(wrapped.SoundRuns().size(), 1u);
    ASSERT_EQ(wrapped.WriteFrame(AUDIO_RING_SIZE + 200), 1);
    const std::vector<std::pair<int, int>> wantWrapped = {{1800, 2440}};
    EXPECT_EQ(wrapped.SoundRuns(), wantWrapped);
}

// ---------------------------------------------------------------------------
// 8-bit sound through every path that touches the ring

enum RING_STEP_KIND
{
    STEP_WRITE,     // a record at the position
    STEP_SILENCE,   // SilenceRing, as the Pause button and the end of a single view do
    STEP_SOUND_OFF, // the Sound button: drift correction cleared, device paused
    STEP_SOUND_ON,  // cleared again, cursor to be placed anew, device restarted
    STEP_REOPEN,    // Close and Open: a new device whose position starts again
};

struct RING_STEP
{
    RING_STEP_KIND nKind;
    DWORD dwPosition; // the device's byte position from here on
};

struct RING_SCENARIO
{
    const char* pszName;
    std::vector<RING_STEP> steps;
};

// Records of type 1 repeat these bytes; none of them is 0x00, 0x80 or the
// 0xEE of the record headers MakeRecord puts in front.
constexpr uint8_t kPcm8Values[] = {0x01, 0x11, 0x40, 0x7F, 0x81, 0xC0, 0xE0, 0xFF};

std::vector<RING_STEP> Writes(DWORD dwFrom, DWORD dwStep, int nCount)
{
    std::vector<RING_STEP> steps;
    for (int i = 0; i < nCount; ++i)
        steps.push_back({STEP_WRITE, dwFrom + dwStep * static_cast<DWORD>(i)});
    return steps;
}

std::vector<RING_STEP> Then(std::vector<RING_STEP> first, const std::vector<RING_STEP>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

const RING_SCENARIO kRingScenarios[] = {
    // The device keeps pace with the records (2016 samples, 4032 bytes each).
    {"steady", Writes(0, 4032, 200)},
    // The play position runs ahead of the writes: the write cursor jumps.
    {"position_ahead", Writes(1000, 6001, 150)},
    // The play position stalls or creeps: the write cursor is pulled back.
    {"position_behind", Then(Writes(0, 0, 40), Writes(0, 977, 60))},
    // Odd positions, and the ring's end crossed by both cursors.
    {"odd_positions_and_wrapping", Writes(AUDIO_RING_SIZE - 20001, 4033, 60)},
    // The device's 32-bit byte count wraps as well.
    {"device_count_wraps", Writes(0xFFFFFFFFu - 30000, 3999, 40)},
    // Silencing, pausing and restarting between writes, at every kind of lead.
    {"interleaved",
     Then(Then(Then(Writes(0, 4032, 10), {{STEP_SILENCE, 40320}, {STEP_WRITE, 41000}, {STEP_SOUND_OFF, 41000}}),
               Then({{STEP_SOUND_ON, 41000}}, Writes(41000, 5000, 20))),
          Then({{STEP_SILENCE, 141000},
                {STEP_SOUND_OFF, 141000},
                {STEP_SOUND_ON, AUDIO_RING_SIZE - 3000},
                {STEP_REOPEN, 0}},
               Then(Writes(500, 4032, 30), {{STEP_SILENCE, 200000}, {STEP_WRITE, 199000}, {STEP_WRITE, 1000}})))},
};

void PrintTo(const RING_SCENARIO& scenario, std::ostream* pStream)
{
    *pStream << scenario.pszName;
}

class CAudioPcm8Ring : public testing::TestWithParam<RING_SCENARIO>
{
};

// Every 16-bit sample of the ring, after every step, is silence or one of the
// records' 8-bit values widened: nothing else ever enters the ring (no
// full-scale sample, no sample made of two halves of others, no header byte).
TEST_P(CAudioPcm8Ring, HoldsOnlyTheRecordsSamplesOrSilence)
{
    std::vector<bool> allowed(0x10000, false); // by the sample's 16 bits
    allowed[0] = true;
    for (uint8_t nValue : kPcm8Values)
        allowed[static_cast<uint16_t>((nValue - 0x80) * 256)] = true;

    AudioRig rig(1);
    ASSERT_EQ(rig.nOpened, 1);
    std::vector<uint8_t> payload(32 + PCM8_FRAME_OUTPUT / 2);
    size_t nNext = 0;
    int nStep = 0;
    for (const RING_STEP& step : GetParam().steps)
    {
        SCOPED_TRACE("step " + std::to_string(nStep++));
        rig.device.SetPosition(step.dwPosition);
        switch (step.nKind)
        {
        case STEP_WRITE:
        {
            // The 32-byte sub-header is not sound: 0x00 there must stay out.
            std::fill(payload.begin(), payload.begin() + 32, 0x00);
            for (size_t i = 32; i < payload.size(); ++i)
                payload[i] = kPcm8Values[nNext++ % sizeof(kPcm8Values)];
            const std::vector<uint8_t> record = MakeRecord(1, payload);
            ASSERT_EQ(rig.audio.Write(record.data(), 0, static_cast<int>(payload.size())), 1);
            break;
        }
        case STEP_SILENCE:
            rig.audio.SilenceRing();
            break;
        case STEP_SOUND_OFF:
            rig.audio.m_nDriftCorrection = 0;
            ASSERT_EQ(rig.audio.Pause(), 1);
            break;
        case STEP_SOUND_ON:
            rig.audio.m_nDriftCorrection = 0;
            rig.audio.m_bCursorPlaced = 0;
            ASSERT_EQ(rig.audio.Restart(), 1);
            break;
        case STEP_REOPEN:
            rig.audio.Close();
            ASSERT_EQ(rig.audio.Open(), 1);
            break;
        }
        EXPECT_EQ(rig.audio.GetWriteCursor() % 2, 0) << "a sample split across two places";
        const uint8_t* pRing = rig.audio.GetRing();
        for (int i = 0; i < AUDIO_RING_SIZE; i += 2)
        {
            const uint16_t nSample = static_cast<uint16_t>(pRing[i] | pRing[i + 1] << 8);
            ASSERT_TRUE(allowed[nSample]) << "bytes " << i << " and " << i + 1 << " hold 0x" << std::hex << nSample;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, CAudioPcm8Ring, testing::ValuesIn(kRingScenarios),
                         [](const testing::TestParamInfo<RING_SCENARIO>& param)
                         { return std::string(param.param.pszName); });

TEST(CAudio, SilenceRingFillsWithSixteenBitSilence)
{
    // The ring holds 16-bit samples for every type: silence is 0, the 8-bit
    // recorders' included.
    for (int nType : {1, 2, 5, 21})
    {
        SCOPED_TRACE(nType);
        AudioRig rig(nType);
        EXPECT_TRUE(rig.SoundRuns().empty()) << "the ring starts silent";
        ASSERT_EQ(rig.WriteFrame(0), 1);
        rig.audio.SilenceRing();
        EXPECT_TRUE(rig.SoundRuns().empty());
    }
}

struct DecodeCase
{
    int nType;
    int nPayload;
    int nBytes; // decoded into the ring; 0: the write is refused
};

// Offsets and sizes are those of the payload; ring-model records carry the
// 32-byte header in front.
const DecodeCase kDecodeCases[] = {
    {1, 32 + 2016, 4032}, // two bytes for each 8-bit sample
    {1, 32 + 3000, 4032}, // at most 2016 samples
    {1, 32 + 100, 200},   // at most what the record holds
    {1, 32, 0},
    {1, 10, 0},
    {4, 16 + 10, 40},      // (length - 16) data bytes behind the 8-byte prefix and the block header
    {4, 16 + 5000, 16384}, // output cut to the buffer
    {4, 16, 0},
    {4, 15, 0},
    {4, 3, 0},
    {5, 164, 640},
    {5, 400, 640}, // 160 data bytes at most
    {5, 100, 384}, // only the data bytes present
    {5, 5, 4},
    {5, 4, 0}, // the block header alone
    {5, 3, 0}, // not even that
    {20, 164, 640},
    {21, 50, 184},
    {2, 30, 160},    // eight 3-bit codes in three bytes
    {3, 2000, 4096}, // the G.723 output buffer
    {19, 30, 160},
    {10, 164, 0}, // no sound for this type
};

void PrintTo(const DecodeCase& c, std::ostream* pStream)
{
    *pStream << "type " << c.nType << ", " << c.nPayload << " payload bytes";
}

class CAudioDecode : public testing::TestWithParam<DecodeCase>
{
};

TEST_P(CAudioDecode, TakesOnlyTheBytesTheRecordHolds)
{
    const DecodeCase& c = GetParam();
    AudioRig rig(c.nType);
    const std::vector<uint8_t> record =
        MakeRecord(c.nType, std::vector<uint8_t>(static_cast<size_t>(c.nPayload), 0x5A));
    rig.device.SetPosition(1000);
    EXPECT_EQ(rig.audio.Write(record.data(), 0, c.nPayload), c.nBytes > 0 ? 1 : 0);
    if (c.nBytes > 0)
    {
        // Type 21's far lead is below the first write's 4096.
        EXPECT_EQ(rig.audio.GetWriteCursor(), 1000 + std::min(AUDIO_FIRST_LEAD, CAudio::FarLead(c.nType)) + c.nBytes);
    }
    else
    {
        // Nothing changes: no position read, no cursor placed, nothing silenced or written.
        EXPECT_EQ(rig.device.PositionReads(), 0);
        EXPECT_EQ(rig.audio.m_bCursorPlaced, 0);
        EXPECT_TRUE(rig.SoundRuns().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CAudioDecode, testing::ValuesIn(kDecodeCases),
                         [](const testing::TestParamInfo<DecodeCase>& param) {
                             return "Type" + std::to_string(param.param.nType) + "Payload" +
                                    std::to_string(param.param.nPayload);
                         });

TEST(CAudio, PcmAndAdpcmComeFromBehindTheRecordHeader)
{
    // The ring model's header is 0xEE junk; the per-channel record has none.
    for (int nType : {1, 5, 20})
    {
        SCOPED_TRACE(nType);
        AudioRig rig(nType);
        ASSERT_EQ(rig.WriteFrame(0), 1);
        const uint8_t* pRing = rig.audio.GetRing();
        const int16_t nWant = nType == 1 ? static_cast<int16_t>((0x11 - 0x80) * 256) : MARK_SAMPLE;
        for (int i = 4096; i < 4096 + FrameOutput(nType); i += 2)
            ASSERT_EQ(static_cast<int16_t>(pRing[i] | pRing[i + 1] << 8), nWant) << i;
    }
}

// ---------------------------------------------------------------------------
// The device

TEST(CAudio, OpensTheLoopingOutputInTheTypesFormat)
{
    const struct
    {
        int nType;
        DWORD nRate;
        WORD nBits;
    } cases[] = {// Type 1's 8-bit sound goes out widened: the platform pads a stream
                 // that ran dry with zero bytes, silence only in 16-bit sound.
                 {1, 8000, 16}, {2, 15800, 16}, {4, 8000, 16}, {17, 8000, 16}, {19, 15800, 16}, {21, 7600, 16}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nType);
        AudioRig rig(c.nType);
        const std::vector<std::string> want = {"open", "prepare", "write"};
        EXPECT_EQ(rig.device.Events(), want);
        const WAVEFORMATEX format = rig.device.Format();
        EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(format.nChannels, 1);
        EXPECT_EQ(format.nSamplesPerSec, c.nRate);
        EXPECT_EQ(format.wBitsPerSample, c.nBits);
        EXPECT_EQ(format.nBlockAlign, c.nBits / 8);
        EXPECT_EQ(format.nAvgBytesPerSec, c.nRate * c.nBits / 8);
        const std::vector<WAVEHDR*> headers = rig.device.WrittenHeaders();
        ASSERT_EQ(headers.size(), 1u);
        EXPECT_EQ(headers[0]->dwBufferLength, static_cast<DWORD>(AUDIO_RING_SIZE));
        EXPECT_EQ(headers[0]->dwFlags & (WHDR_BEGINLOOP | WHDR_ENDLOOP), DWORD {WHDR_BEGINLOOP | WHDR_ENDLOOP});
        EXPECT_EQ(headers[0]->dwLoops, 0x0FFFFFFFu);
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(headers[0]->lpData), rig.audio.GetRing());
        EXPECT_TRUE(rig.output.Boxes().empty());
    }
}

TEST(CAudio, TypeWithoutSoundOpensNothingAndIgnoresWrites)
{
    AudioRig rig(10);
    EXPECT_TRUE(rig.device.Events().empty());
    EXPECT_TRUE(rig.output.Boxes().empty());
    EXPECT_EQ(rig.WriteFrame(1000), 0);
    EXPECT_EQ(rig.device.PositionReads(), 0);
    EXPECT_EQ(rig.audio.m_bCursorPlaced, 0);
    EXPECT_EQ(rig.audio.GetWriteCursor(), 0);
    EXPECT_EQ(rig.audio.Pause(), 0);
}

TEST(CAudio, FailedOpenReportsItAndLeavesNoDeviceToTrust)
{
    const struct
    {
        const char* pszName;
        MMRESULT openResult;
        MMRESULT prepareResult;
        MMRESULT writeResult;
    } cases[] = {
        {"open fails", MMSYSERR_BADDEVICEID, MMSYSERR_NOERROR, MMSYSERR_NOERROR},
        {"prepare fails", MMSYSERR_NOERROR, MMSYSERR_NOMEM, MMSYSERR_NOERROR},
        {"write fails", MMSYSERR_NOERROR, MMSYSERR_NOERROR, MMSYSERR_ERROR},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        CScriptedWaveDevice device;
        device.m_openResult = c.openResult;
        device.m_prepareResult = c.prepareResult;
        device.m_writeResult = c.writeResult;
        COutputCapture output;
        CAudio audio(5, &device);
        // The failure is the caller's to show: the output shows no box.
        EXPECT_EQ(audio.Open(), 0);
        EXPECT_TRUE(output.Boxes().empty());
        EXPECT_FALSE(device.IsOpen());
        EXPECT_EQ(audio.Pause(), 0);
        EXPECT_EQ(audio.Restart(), 0);
        EXPECT_EQ(audio.SetVolume(0xFFFFFFFF), 0);

        // Writes fill the ring at a play cursor that stays put, and with no
        // clock to follow they report no correction.
        device.SetPosition(10000);
        const std::vector<uint8_t> record = MakeRecord(5, MarkPayload(5));
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ(audio.Write(record.data(), 0, 164), 1);
        EXPECT_EQ(device.PositionReads(), 0);
        EXPECT_EQ(audio.GetPlayCursor(), 0);
        EXPECT_EQ(audio.m_nDriftCorrection, 0);
        EXPECT_EQ(audio.GetWriteCursor(), 16000 + ADPCM_FRAME_OUTPUT);
    }
}

TEST(CAudio, UnknownTypeHasNoFormatAndReportsTheError)
{
    for (int nType : {0, 28})
    {
        SCOPED_TRACE(nType);
        CScriptedWaveDevice device;
        COutputCapture output;
        CAudio audio(nType, &device);
        EXPECT_EQ(audio.Open(), 0);
        EXPECT_TRUE(output.Boxes().empty());
        EXPECT_TRUE(device.Events().empty());
    }
}

TEST(CAudio, VolumePauseRestartAndCloseActOnTheLoopingOutput)
{
    AudioRig rig(17);
    EXPECT_EQ(rig.nOpened, 1);
    EXPECT_TRUE(rig.output.Boxes().empty());
    EXPECT_EQ(rig.audio.SetVolume(0x80008000), 1);
    EXPECT_EQ(rig.device.Volume(), 0x80008000u);
    EXPECT_EQ(rig.audio.Pause(), 1);
    EXPECT_EQ(rig.audio.Restart(), 1);
    rig.audio.Close();
    const std::vector<std::string> want = {"open",    "prepare", "write", "volume",    "pause",
                                           "restart", "reset",   "done",  "unprepare", "close"};
    EXPECT_EQ(rig.device.Events(), want);
    EXPECT_EQ(rig.audio.Pause(), 0);
    // The stream is not the looping output.
    const std::vector<std::string> wantStream = {"open"};
    EXPECT_EQ(rig.stream.Events(), wantStream);
}

TEST(CAudio, Type17HandsThePayloadToTheStream)
{
    AudioRig rig(17);
    std::vector<uint8_t> payload(3000);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(i * 7);
    const std::vector<uint8_t> record = MakeRecord(17, payload);
    EXPECT_EQ(rig.audio.Write(record.data(), 0, 3000), 0);

    const std::vector<std::vector<uint8_t>> writes = rig.stream.Writes();
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].size(), 1024u);
    EXPECT_EQ(writes[1].size(), 1024u);
    EXPECT_EQ(writes[2].size(), 952u);
    std::vector<uint8_t> played;
    for (const std::vector<uint8_t>& block : writes)
        played.insert(played.end(), block.begin(), block.end());
    EXPECT_EQ(played, payload) << "the header is not sound";
    const WAVEFORMATEX format = rig.stream.Format();
    EXPECT_EQ(format.nSamplesPerSec, 8000u);
    EXPECT_EQ(format.wBitsPerSample, 16);
    EXPECT_EQ(format.nChannels, 1);
    // The looping output only plays its silent ring.
    EXPECT_EQ(rig.device.PositionReads(), 0);
    EXPECT_TRUE(rig.SoundRuns().empty());

    rig.audio.Release();
    EXPECT_EQ(rig.audio.GetDeviceType(), 0);
    EXPECT_FALSE(rig.stream.IsOpen());
    EXPECT_EQ(rig.audio.Write(record.data(), 0, 3000), 0);
    EXPECT_EQ(rig.stream.Writes().size(), 3u);
}

TEST(CAudio, ReleaseEndsWritesIntoTheRing)
{
    AudioRig rig(5);
    ASSERT_EQ(rig.WriteFrame(0), 1);
    rig.audio.Release();
    EXPECT_EQ(rig.audio.GetDeviceType(), 0);
    EXPECT_EQ(rig.WriteFrame(1000), 0);
}

TEST(CAudio, QuarterIsTheFirstMarkNotBelowTheCursor)
{
    const std::pair<int, int> cases[] = {{0, 131072},      {1, 131072},      {131072, 131072}, {131073, 262144},
                                         {393216, 393216}, {393217, 524288}, {524286, 524288}};
    for (const auto& c : cases)
        EXPECT_EQ(CAudio::Quarter(c.first), c.second) << c.first;
}

} // namespace

// The two audio decoders: hand-worked cases for the IMA block headers and
// the clamps, the G.723 bit reservoir and flags, and both against the host
// ffmpeg's decode of streams made by tools/fixtures/audio_refs.py.
#include "orvend_viewer/core/g723_decoder.h"
#include "shared/core/adpcm_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/test_data.h"

namespace
{

// Variant-1 blocks carry a 4-byte header and 160 data bytes; at two 16-bit samples per data byte a
// full block decodes to 640 bytes.
constexpr int IMA_V1_HEADER = 4;
constexpr int IMA_V1_DATA = 160;
// Variant-0 blocks carry an 8-byte header and 80 data bytes, so a full block decodes to 320 bytes.
constexpr int IMA_V0_HEADER = 8;
constexpr int IMA_V0_DATA = 80;
// Output room for the G.723 decoder, in bytes: 2048 samples.
constexpr int G723_ROOM_BYTES = 4096;
// Fills output slots the decoder must leave alone; a slot still holding it after Decode was never
// written.
constexpr int16_t SENTINEL = 0x5A5A;

std::vector<uint8_t> ReadRef(const char* pszName)
{
    return ReadWholeFile(TestDataFile("audio_refs", pszName));
}

std::vector<int16_t> ReadPcmRef(const char* pszName)
{
    // Little-endian 16-bit samples: bytes 0x34 0x12 give 0x1234, and the halving drops an odd
    // trailing byte.
    const std::vector<uint8_t> bytes = ReadRef(pszName);
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return samples;
}

// A block header followed by its data. (Built byte by byte: GCC 12 warns
// wrongly about vector::insert behind a short initializer list.)
std::vector<uint8_t> JoinBlock(std::initializer_list<uint8_t> header, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> block(header);
    block.reserve(header.size() + data.size());
    for (uint8_t byte : data)
        block.push_back(byte);
    return block;
}

std::vector<uint8_t> Variant1Block(int nPredictor, int nIndexByte, const std::vector<uint8_t>& data)
{
    // Variant-1 header: the predictor little-endian in bytes 0 and 1, the index byte in byte 2 and
    // 0xA5 in byte 3; predictor 32000 gives 00 7D.
    return JoinBlock({static_cast<uint8_t>(nPredictor & 0xFF), static_cast<uint8_t>((nPredictor >> 8) & 0xFF),
                      static_cast<uint8_t>(nIndexByte), 0xA5},
                     data);
}

std::vector<uint8_t> Variant0Block(int nPredictor, int nIndexByte, const std::vector<uint8_t>& data)
{
    // Variant-0 header: the index byte at offset 2, the predictor big-endian at offsets 4 and 5,
    // and 0xA5 in the other four bytes; predictor -2 gives FF FE there.
    return JoinBlock({0xA5, 0xA5, static_cast<uint8_t>(nIndexByte), 0xA5,
                      static_cast<uint8_t>((nPredictor >> 8) & 0xFF), static_cast<uint8_t>(nPredictor & 0xFF), 0xA5,
                      0xA5},
                     data);
}

// Packs 3-bit codes least significant bit first, as the recorders do.
std::vector<uint8_t> PackCodes(const std::vector<int>& codes)
{
    // Three bits per code, rounded up to whole bytes: 10 codes take 30 bits and so 4 bytes, 3
    // codes take 9 bits and so 2.
    std::vector<uint8_t> bytes((codes.size() * 3 + 7) / 8);
    for (size_t i = 0; i < codes.size(); ++i)
        for (int nBit = 0; nBit < 3; ++nBit)
            if (codes[i] >> nBit & 1)
                bytes[(i * 3 + nBit) / 8] |= static_cast<uint8_t>(1 << ((i * 3 + nBit) % 8));
    return bytes;
}

std::vector<int16_t> DecodeG723(Cls_R2G723d24& decoder, const uint8_t* pInput, int nBytes, int nRoomBytes)
{
    std::vector<int16_t> out(static_cast<size_t>(nRoomBytes) / 2);
    // Input is set, then output, then Decode runs, and every G.723 test here keeps that order;
    // Decode's result is a byte count, halved to the samples kept.
    decoder.SetInput(pInput, nBytes);
    decoder.SetOutput(out.data(), nRoomBytes);
    out.resize(static_cast<size_t>(decoder.Decode()) / 2);
    return out;
}

} // namespace

TEST(AdpcmDecoder, HandWorkedBlocks)
{
    struct Case
    {
        const char* pszName;
        int nVariant;
        std::vector<uint8_t> block;
        std::vector<int16_t> expected;
        int nEndIndex;
    };
    // The expected values follow IMA ADPCM with the high nibble first. In the first case, code 7
    // at step 7 adds 7 + 3 + 1 = 11 and moves the index to 8 (step 16); code 0 then adds 16 >> 3 =
    // 2, giving 13, and drops the index to 7. At index 88 the step is 32767, so code 0 adds 4095,
    // then 29794 >> 3 = 3724 at index 87, giving 7819 and ending at 86.
    const Case cases[] = {
        {"first codes from zero", 1, Variant1Block(0, 0, {0x70}), {11, 13}, 7},
        {"big-endian predictor FF FE, index at its floor", 0, Variant0Block(-2, 0x80, {0x00}), {-2, -2}, 0},
        {"clamp at +32767, index at its ceiling", 1, Variant1Block(32000, 80, {0x77}), {32767, 32767}, 88},
        {"clamp at -32767, not -32768", 1, Variant1Block(-32000, 80, {0xFF}), {-32767, -32767}, 88},
        {"variant-1 index 200 taken as 88", 1, Variant1Block(0, 200, {0x00}), {4095, 7819}, 86},
        {"variant-0 index 127 taken as 88", 0, Variant0Block(0, 0xFF, {0x00}), {4095, 7819}, 86},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        CADPCM_Decoder decoder;
        // Each data byte yields two samples, so {11, 13} needs one byte.
        const int nDataBytes = static_cast<int>(c.expected.size() / 2);
        // One slot more than expected stays as the sentinel and catches a sample written past the
        // data.
        std::vector<int16_t> out(c.expected.size() + 1, SENTINEL);
        const int nHeader = c.nVariant == ADPCM_HEADER_VARIANT0 ? IMA_V0_HEADER : IMA_V1_HEADER;
        // This checks the case table itself: each block must be exactly its variant's header plus
        // those data bytes.
        ASSERT_EQ(c.block.size(), static_cast<size_t>(nHeader + nDataBytes));
        // The result is bytes written, four per data byte; a 640-byte room is larger than any case
        // needs.
        EXPECT_EQ(decoder.Decode(c.block.data(), nDataBytes, out.data(), 640, c.nVariant), nDataBytes * 4);
        EXPECT_EQ(std::vector<int16_t>(out.begin(), out.end() - 1), c.expected);
        EXPECT_EQ(out.back(), SENTINEL);
        // After decoding, the predictor rests on the last sample and the step index on the case's
        // end index; Reset must bring both back to 0.
        EXPECT_EQ(decoder.m_nPredictor, c.expected.back());
        EXPECT_EQ(decoder.m_nStepIndex, c.nEndIndex);
        decoder.Reset();
        EXPECT_EQ(decoder.m_nPredictor, 0);
        EXPECT_EQ(decoder.m_nStepIndex, 0);
    }
}

TEST(AdpcmDecoder, NeverWritesBeyondTheRoom)
{
    std::vector<uint8_t> data(IMA_V1_DATA);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 37 + 11);
    const std::vector<uint8_t> block = Variant1Block(100, 20, data);

    CADPCM_Decoder full;
    std::vector<int16_t> whole(2 * IMA_V1_DATA);
    // The whole block at full room gives the 640 bytes that every case below must match on its
    // prefix.
    ASSERT_EQ(full.Decode(block.data(), IMA_V1_DATA, whole.data(), 640, ADPCM_HEADER_VARIANT1), 640);

    struct Case
    {
        int nDataBytes;
        int nRoomBytes;
        int nVariant;
        int nExpected;
    };
    // Bytes written are four per whole data byte that fits both the count and the room: room 200
    // takes 50 bytes, and room 203 still gives 200. Room 3 gives 0, and so do zero or negative
    // counts, a negative room and variant 2.
    const Case cases[] = {
        {IMA_V1_DATA, 640, ADPCM_HEADER_VARIANT1, 640},
        {IMA_V1_DATA, 200, ADPCM_HEADER_VARIANT1, 200}, // 50 data bytes
        {IMA_V1_DATA, 203, ADPCM_HEADER_VARIANT1, 200}, // a partial byte's room stays unwritten
        {10, 640, ADPCM_HEADER_VARIANT1, 40},
        {IMA_V1_DATA, 3, ADPCM_HEADER_VARIANT1, 0},
        {0, 640, ADPCM_HEADER_VARIANT1, 0},
        {-1, 640, ADPCM_HEADER_VARIANT1, 0},
        {IMA_V1_DATA, -4, ADPCM_HEADER_VARIANT1, 0},
        {IMA_V1_DATA, 640, 2, 0}, // no such header
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.nDataBytes << " data bytes, room " << c.nRoomBytes << ", variant "
                                        << c.nVariant);
        CADPCM_Decoder decoder;
        // Half the room in slots plus one sentinel slot; a negative room counts as zero and leaves
        // the single sentinel slot.
        std::vector<int16_t> out(static_cast<size_t>(std::max(c.nRoomBytes, 0)) / 2 + 1, SENTINEL);
        ASSERT_EQ(decoder.Decode(block.data(), c.nDataBytes, out.data(), c.nRoomBytes, c.nVariant), c.nExpected);
        const size_t nSamples = static_cast<size_t>(c.nExpected) / 2;
        // A short room truncates the decode; it never changes a sample.
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + nSamples, whole.begin()));
        EXPECT_TRUE(std::all_of(out.begin() + nSamples, out.end(), [](int16_t s) { return s == SENTINEL; }));
    }
}

class AdpcmReference : public testing::TestWithParam<int>
{
};

// Every block decodes on its own to ffmpeg's samples for it; the blocks go in
// reverse so that nothing from an earlier block can help.
TEST_P(AdpcmReference, EveryBlockMatchesFfmpeg)
{
    const int nVariant = GetParam();
    const int nHeader = nVariant == ADPCM_HEADER_VARIANT0 ? IMA_V0_HEADER : IMA_V1_HEADER;
    const int nData = nVariant == ADPCM_HEADER_VARIANT0 ? IMA_V0_DATA : IMA_V1_DATA;
    const std::string name = "ima_v" + std::to_string(nVariant);
    const std::vector<uint8_t> blocks = ReadRef((name + ".blocks").c_str());
    const std::vector<int16_t> pcm = ReadPcmRef((name + ".pcm").c_str());
    const size_t nBlockSize = static_cast<size_t>(nHeader + nData);
    const size_t nBlocks = blocks.size() / nBlockSize;
    // Fewer than 11 whole blocks fails, and the message names the path it looked in.
    ASSERT_GT(nBlocks, 10u) << "no reference at " << TestDataFile("audio_refs", (name + ".blocks").c_str());
    ASSERT_EQ(blocks.size() % nBlockSize, 0u);
    // The PCM must hold two samples per data byte for every block.
    ASSERT_GE(pcm.size(), nBlocks * nData * 2);

    CADPCM_Decoder decoder;
    std::vector<int16_t> out(static_cast<size_t>(nData) * 2);
    for (size_t k = nBlocks; k-- > 0;)
    {
        // The room is exactly one block's output, so the call must fill it.
        ASSERT_EQ(decoder.Decode(&blocks[k * nBlockSize], nData, out.data(), 4 * nData, nVariant), 4 * nData);
        // Block k's reference samples start at k * nData * 2 in the PCM.
        const auto ref = pcm.begin() + static_cast<std::ptrdiff_t>(k * out.size());
        const auto diff = std::mismatch(out.begin(), out.end(), ref);
        // On a mismatch the message gives the block, the sample offset and both values.
        ASSERT_TRUE(diff.first == out.end()) << "block " << k << " sample " << (diff.first - out.begin()) << ": got "
                                             << *diff.first << ", ffmpeg " << *diff.second;
    }
}

INSTANTIATE_TEST_SUITE_P(BothHeaders, AdpcmReference, testing::Values(ADPCM_HEADER_VARIANT0, ADPCM_HEADER_VARIANT1),
                         [](const testing::TestParamInfo<int>& variant)
                         { return "Variant" + std::to_string(variant.param); });

TEST(G723Decoder, CodecIdAndInitialFlags)
{
    Cls_R2G723d24 decoder;
    Cls_R2AdoDec& base = decoder;
    // These are read through the base class; a fresh decoder reports neither empty input nor full
    // output.
    EXPECT_EQ(base.GetCodecId(), 0x41333237);
    EXPECT_EQ(base.IsInputEmpty(), 0);
    EXPECT_EQ(base.IsOutputFull(), 0);
}

// From the reset state both predictors give 0 and Y is YL / 64 = 544, so the
// first sample of each code is 4 x its reconstruction at that step size,
// worked by hand (code 0's and 7's log levels fall below zero: no difference).
TEST(G723Decoder, FirstSampleFromTheResetState)
{
    // Indexed by code: codes 1 to 3 and their mirrors 6 to 4 give the same size with opposite
    // sign.
    const int16_t expected[8] = {0, 16, 36, 60, -60, -36, -16, 0};
    for (int nCode = 0; nCode < 8; ++nCode)
    {
        SCOPED_TRACE(testing::Message() << "code " << nCode);
        const std::vector<uint8_t> input = PackCodes({nCode, nCode, nCode});
        Cls_R2G723d24 decoder;
        // One byte with room for a single sample, so only the first code is decoded, straight from
        // the reset state.
        EXPECT_EQ(DecodeG723(decoder, input.data(), 1, 2), std::vector<int16_t> {expected[nCode]});
        // Two more bytes move the state off reset, so the check after Reset shows that Reset
        // restores it.
        DecodeG723(decoder, input.data(), 2, G723_ROOM_BYTES);
        decoder.Reset();
        EXPECT_EQ(DecodeG723(decoder, input.data(), 1, 2), std::vector<int16_t> {expected[nCode]});
    }
}

TEST(G723Decoder, WholeCodesPerInput)
{
    const uint8_t input[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    struct Case
    {
        int nBytes;
        int nSamples;
    };
    // Samples are the whole 3-bit codes, floor(8n / 3): 3 bytes give 8, 4 give 10, 8 give 21 and 1
    // gives 2. Zero and negative counts give none.
    const Case cases[] = {{3, 8}, {4, 10}, {8, 21}, {1, 2}, {0, 0}, {-5, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.nBytes << " bytes");
        Cls_R2G723d24 decoder;
        std::vector<int16_t> out(G723_ROOM_BYTES / 2 + 1, SENTINEL);
        decoder.SetInput(input, c.nBytes);
        decoder.SetOutput(out.data(), G723_ROOM_BYTES);
        EXPECT_EQ(decoder.Decode(), 2 * c.nSamples);
        // The slot after the last whole code keeps the sentinel, so a partial code is never
        // written.
        EXPECT_EQ(out[static_cast<size_t>(c.nSamples)], SENTINEL);
        // Input counts as consumed even with spare bits left, and 4096 bytes of room are never
        // reached here; a new SetInput clears the empty flag.
        EXPECT_EQ(decoder.IsInputEmpty(), 1);
        EXPECT_EQ(decoder.IsOutputFull(), 0);
        decoder.SetInput(input, 3);
        EXPECT_EQ(decoder.IsInputEmpty(), 0);
    }
}

// Four bytes hold ten codes and two spare bits; the next input starts afresh.
TEST(G723Decoder, NextInputDropsTheSpareBits)
{
    const std::vector<int> codes = {3, 5, 1, 7, 2, 6, 0, 4, 3, 2, 1, 6, 5, 3, 7, 0, 2, 4};
    // The first ten codes fill bits 0 to 29 of four bytes and leave bits 30 and 31 spare.
    std::vector<uint8_t> framed = PackCodes(std::vector<int>(codes.begin(), codes.begin() + 10));
    ASSERT_EQ(framed.size(), 4u);
    framed[3] |= 0xC0; // spare bits that would make a code of their own if kept
    const std::vector<uint8_t> second = PackCodes(std::vector<int>(codes.begin() + 10, codes.end()));
    framed.insert(framed.end(), second.begin(), second.end());

    Cls_R2G723d24 split;
    // Fed as a 4-byte input and then a 3-byte one, giving 10 and 8 samples.
    std::vector<int16_t> got = DecodeG723(split, framed.data(), 4, G723_ROOM_BYTES);
    ASSERT_EQ(got.size(), 10u);
    const std::vector<int16_t> rest = DecodeG723(split, framed.data() + 4, 3, G723_ROOM_BYTES);
    ASSERT_EQ(rest.size(), 8u);
    got.insert(got.end(), rest.begin(), rest.end());

    Cls_R2G723d24 whole;
    const std::vector<uint8_t> packed = PackCodes(codes);
    // The reference packs all 18 codes into 7 bytes with no gap (56 bits, 18 whole codes) and
    // decodes them in one call. The equality shows that the predictor state carries across inputs
    // while the two spare bits are dropped.
    EXPECT_EQ(got,
              DecodeG723(whole, packed.data(), static_cast<int>(packed.size()), 2 * static_cast<int>(codes.size())));
}

// The audio output hands 4096 bytes of room per frame; the rest of the input
// waits for the next room, with the state and reservoir carried over.
TEST(G723Decoder, OutputFullAtTheRoom)
{
    // 1000 bytes hold 8000 / 3 = 2666 whole codes, more than one room of 2048 samples.
    std::vector<uint8_t> input(1000);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<uint8_t>(i * 73 + 5);

    Cls_R2G723d24 decoder;
    std::vector<int16_t> out(G723_ROOM_BYTES / 2 + 1, SENTINEL);
    decoder.SetInput(input.data(), static_cast<int>(input.size()));
    decoder.SetOutput(out.data(), G723_ROOM_BYTES);
    EXPECT_EQ(decoder.Decode(), G723_ROOM_BYTES);
    EXPECT_EQ(decoder.IsOutputFull(), 1);
    EXPECT_EQ(decoder.IsInputEmpty(), 0);
    EXPECT_EQ(out.back(), SENTINEL);
    out.pop_back();

    std::vector<int16_t> more(G723_ROOM_BYTES / 2);
    // A new output clears the full flag, and the same input carries on from where it stopped.
    decoder.SetOutput(more.data(), G723_ROOM_BYTES);
    EXPECT_EQ(decoder.IsOutputFull(), 0);
    const int nMore = decoder.Decode();
    // The remaining 2666 - 2048 = 618 samples, 1236 bytes.
    EXPECT_EQ(nMore, 2 * (1000 * 8 / 3 - 2048));
    EXPECT_EQ(decoder.IsOutputFull(), 0);
    EXPECT_EQ(decoder.IsInputEmpty(), 1);
    out.insert(out.end(), more.begin(), more.begin() + nMore / 2);

    Cls_R2G723d24 once;
    // The two rooms joined must equal one decode given 8192 bytes of room.
    EXPECT_EQ(out, DecodeG723(once, input.data(), static_cast<int>(input.size()), 2 * G723_ROOM_BYTES));

    // An odd room: the last byte would take only half a sample.
    Cls_R2G723d24 odd;
    std::vector<int16_t> small(3, SENTINEL);
    odd.SetInput(input.data(), static_cast<int>(input.size()));
    // A 5-byte room holds two whole samples; the fifth byte stays unwritten, and the room still
    // counts as full.
    odd.SetOutput(small.data(), 5);
    EXPECT_EQ(odd.Decode(), 4);
    EXPECT_EQ(odd.IsOutputFull(), 1);
    EXPECT_EQ(small[2], SENTINEL);
}

TEST(G723Decoder, ResetStartsAfresh)
{
    std::vector<uint8_t> input(300);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<uint8_t>(i * 151 + 3);
    Cls_R2G723d24 fresh;
    const std::vector<int16_t> first = DecodeG723(fresh, input.data(), 150, G723_ROOM_BYTES);

    Cls_R2G723d24 reused;
    // A different half of the input moves the state before Reset.
    DecodeG723(reused, input.data() + 150, 150, G723_ROOM_BYTES);
    reused.Reset();
    EXPECT_EQ(DecodeG723(reused, input.data(), 150, G723_ROOM_BYTES), first);
}

// A run of the largest code drives the 14-bit reconstruction past what x4
// fits in 16 bits: the samples stop at full scale instead of wrapping to the
// other sign.
TEST(G723Decoder, FullScaleSaturates)
{
    struct Case
    {
        int nCode;
        int16_t nLimit;
    };
    // Code 3 takes the largest positive step and code 4 its negative mirror, as in the reset-state
    // table above.
    const Case cases[] = {{3, 32767}, {4, -32768}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "code " << c.nCode);
        // 400 codes fit in 150 bytes, and the room below holds exactly 400 samples.
        const std::vector<uint8_t> input = PackCodes(std::vector<int>(400, c.nCode));
        Cls_R2G723d24 decoder;
        const std::vector<int16_t> out = DecodeG723(decoder, input.data(), static_cast<int>(input.size()), 800);
        ASSERT_EQ(out.size(), 400u);
        // Every sample keeps the code's sign, with zero counting as non-positive, so a wrap fails;
        // the limit must also be reached at least once.
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [&](int16_t s) { return (s > 0) == (c.nLimit > 0); }));
        EXPECT_GT(std::count(out.begin(), out.end(), c.nLimit), 0);
    }
}

// ffmpeg's G.726 arithmetic is not bit-exact with the reference, so the
// comparison is by signal-to-noise ratio over the whole stream, fed in
// 48-byte frames the way the audio output feeds it.
TEST(G723Decoder, AgreesWithFfmpeg)
{
    // 48 bytes hold exactly 128 codes, so no frame leaves spare bits to drop.
    constexpr size_t FRAME_BYTES = 48;
    constexpr double MIN_SNR_DB = 35.0;
    const std::vector<uint8_t> stream = ReadRef("g723.bin");
    const std::vector<int16_t> pcm = ReadPcmRef("g723.pcm");
    ASSERT_GT(stream.size(), 3000u) << "no reference at " << TestDataFile("audio_refs", "g723.bin");
    // A length divisible by 3 keeps the last, shorter frame to whole codes too.
    ASSERT_EQ(stream.size() % 3, 0u);

    Cls_R2G723d24 decoder;
    std::vector<int16_t> out;
    for (size_t nPos = 0; nPos < stream.size(); nPos += FRAME_BYTES)
    {
        const int nBytes = static_cast<int>(std::min(FRAME_BYTES, stream.size() - nPos));
        const std::vector<int16_t> frame = DecodeG723(decoder, &stream[nPos], nBytes, G723_ROOM_BYTES);
        EXPECT_EQ(frame.size(), static_cast<size_t>(nBytes) * 8 / 3);
        out.insert(out.end(), frame.begin(), frame.end());
    }
    ASSERT_EQ(out.size(), pcm.size());

    double dSignal = 0;
    double dNoise = 0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double dRef = pcm[i];
        dSignal += dRef * dRef;
        dNoise += (dRef - out[i]) * (dRef - out[i]);
    }
    // Zero noise would make the ratio infinite, and the test then fails with a prompt to tighten
    // the tolerance.
    ASSERT_GT(dNoise, 0.0) << "bit-exact with ffmpeg: the tolerance is worth tightening";
    // 35 dB means the difference carries about 1/3162 of the reference's energy.
    const double dSnr = 10 * std::log10(dSignal / dNoise);
    std::printf("G.723 against ffmpeg: %.2f dB SNR over %zu samples\n", dSnr, out.size());
    EXPECT_GE(dSnr, MIN_SNR_DB);
}

// The A-law decoder against G.711's table and the Linux ffmpeg's pcm_alaw
// decode of a stream made by tools/fixtures/audio_refs.py.
#include "tessaly_hd/core/alaw.h"
#include "tests/support/test_data.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace
{

// Pairs bytes as little-endian 16-bit samples, low byte first, and drops an odd trailing byte
// because size / 2 rounds down. For example, bytes 0x00, 0x82 form 0x8200, which the cast to
// int16_t turns into -32256.
std::vector<int16_t> Samples(const std::vector<uint8_t>& bytes)
{
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return samples;
}

// Each positive entry and its negative differ only in the code's top bit (0xD5 and 0x55 give 8 and
// -8). A failing code is printed in hex.
TEST(ALAW, CodesAtTheEndsOfTheTableDecodeAsG711Gives)
{
    struct Case
    {
        uint8_t nCode;
        int16_t nSample;
    };
    // The smallest and largest magnitudes of each sign, and the first code of
    // two segments (leading one and shift).
    const Case cases[] = {{0xD5, 8},   {0x55, -8},   {0xAA, 32256}, {0x2A, -32256},
                          {0xC5, 264}, {0x45, -264}, {0xF5, 528},   {0x75, -528}};
    for (const Case& c : cases)
        EXPECT_EQ(ALAW::ALawToLinear(c.nCode), c.nSample) << std::hex << int {c.nCode};
}

// The first 256 bytes of alaw.bin must be the codes 0 to 255 in order, because expected[nCode] is
// used as that code's reference sample. The bytes after them are checked as an ordinary stream.
TEST(ALAW, EveryCodeAndAStreamDecodeAsTheLinuxFfmpegDoes)
{
    const std::vector<uint8_t> codes = ReadWholeFile(TestDataFile("audio_refs", "alaw.bin"));
    const std::vector<int16_t> expected = Samples(ReadWholeFile(TestDataFile("audio_refs", "alaw.pcm")));
    // The message names the fixture's path, so a short or absent reference can be traced.
    ASSERT_GT(codes.size(), 256u) << "no reference at " << TestDataFile("audio_refs", "alaw.bin");
    // Each code byte yields one sample, so the .pcm fixture must hold exactly twice as many bytes
    // as the .bin.
    ASSERT_EQ(expected.size(), codes.size());

    for (int nCode = 0; nCode < 256; ++nCode)
        EXPECT_EQ(ALAW::ALawToLinear(static_cast<uint8_t>(nCode)), expected[nCode]) << nCode;

    std::vector<int16_t> decoded(codes.size());
    // Capacity and result are both counted in bytes, two per code. For example, 300 codes get 600
    // bytes of room and must return 600.
    ASSERT_EQ(ALAW::Decode(codes.data(), static_cast<int>(codes.size()), decoded.data(),
                           static_cast<int>(decoded.size() * 2)),
              static_cast<int>(codes.size() * 2));
    EXPECT_EQ(decoded, expected);
}

// The result for each kind of argument, and that a refused call writes nothing.
TEST(ALAW, DecodeRefusesWhatDoesNotFitAndWritesNothingThen)
{
    // Code 0xD5 decodes to 8 (see the table test), so every written sample can be told apart from
    // the 0x7777 fill.
    const std::vector<uint8_t> input(400, 0xD5);
    constexpr int16_t UNTOUCHED = 0x7777;
    struct Case
    {
        const char* pszWhat;
        bool bInput;
        int nLength;
        bool bOutput;
        int nCapacity;
        int nResult;
    };
    // 320 codes need 640 bytes, so 321 codes need 642. An odd capacity of 641 still fits 640 and
    // leaves its last byte unused. A null pointer or a length of zero or below gives NO_INPUT, and
    // a null output or zero capacity gives NO_OUTPUT. INT_MAX / 2 + 1 doubled is INT_MAX + 1.
    const Case cases[] = {
        {"a frame that fits exactly", true, 320, true, 640, 640},
        {"one byte more than fits", true, 321, true, 640, ALAW_OUTPUT_TOO_SMALL},
        {"an odd capacity one short", true, 320, true, 639, ALAW_OUTPUT_TOO_SMALL},
        {"an odd capacity with room", true, 320, true, 641, 640},
        {"no input", false, 10, true, 640, ALAW_NO_INPUT},
        {"an empty input", true, 0, true, 640, ALAW_NO_INPUT},
        {"a negative length", true, -5, true, 640, ALAW_NO_INPUT},
        {"no output", true, 10, false, 640, ALAW_NO_OUTPUT},
        {"no capacity", true, 10, true, 0, ALAW_NO_OUTPUT},
        // Twice this length overflows an int: it must still be refused.
        {"a length whose double overflows", true, INT_MAX / 2 + 1, true, 640, ALAW_OUTPUT_TOO_SMALL},
    };
    for (const Case& c : cases)
    {
        // A fresh sentinel buffer for each case keeps one case's writes from hiding another's.
        std::vector<int16_t> output(400, UNTOUCHED);
        const int nResult = ALAW::Decode(c.bInput ? input.data() : nullptr, c.nLength,
                                         c.bOutput ? output.data() : nullptr, c.nCapacity);
        EXPECT_EQ(nResult, c.nResult) << c.pszWhat;
        // A result that is not positive counts as nothing written. Otherwise the byte count halves
        // into samples, so 640 means 320 samples of 8.
        const size_t nWritten = nResult > 0 ? static_cast<size_t>(nResult / 2) : 0;
        for (size_t i = 0; i < output.size(); ++i)
        {
            // Samples below the written count must be 8 and the rest must be untouched. The break
            // reports only the first wrong sample of each case.
            if (output[i] != (i < nWritten ? 8 : UNTOUCHED))
            {
                ADD_FAILURE() << c.pszWhat << ": sample " << i << " is " << output[i];
                break;
            }
        }
    }
}

} // namespace

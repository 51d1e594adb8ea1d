/*
 * Tests the backup-format helpers: reading frame magics, classifying frame headers into
 * FRAME_FIELDS and a padded length, swapping payload byte pairs, finding the BK info header in
 * plain and self-playing files, the BK info helpers, and decoding string fields. HeaderBytes
 * builds 32-byte frame headers for the parameterised ClassifyFrameHeader cases. MemorySource is an
 * in-memory IByteSource that counts reads, so the header-search tests can check both what is found
 * and how many reads it took. Classification cases start io from kBefore and nPadded from 0xDEAD,
 * so any value the code leaves untouched comes out as those.
 */
#include "shared/core/backup_format.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The buffer limit passed to ClassifyFrameHeader. A padded length equal to it is accepted
// ("generic_payload_max_fits"), and one past it is refused with -2
// ("PNCc_kept_beyond_buffer_refused" keeps kMaxPadded + 32).
constexpr uint32_t kMaxPadded = 2 * 1024 * 1024;

// Builds a 32-byte frame header byte by byte.
class HeaderBytes
{
public:
    // Copies the magic in host byte order into bytes 0 to 3; every other byte stays zero until a
    // setter writes it.
    explicit HeaderBytes(uint32_t nMagic) { std::memcpy(m_bytes, &nMagic, 4); }
    // Has no bounds check, so nOffset must be below 32. Returns *this so the setters chain.
    HeaderBytes& U8(int nOffset, uint8_t nValue)
    {
        m_bytes[nOffset] = nValue;
        return *this;
    }
    // Little-endian, low byte first: Le16(12, 3) writes 03 00 at offsets 12 and 13.
    HeaderBytes& Le16(int nOffset, uint16_t nValue) { return U8(nOffset, nValue & 0xFF).U8(nOffset + 1, nValue >> 8); }
    // Built from two Le16 calls, so Le32(8, 1000) writes E8 03 00 00 at offsets 8 to 11.
    HeaderBytes& Le32(int nOffset, uint32_t nValue)
    {
        return Le16(nOffset, nValue & 0xFFFF).Le16(nOffset + 2, nValue >> 16);
    }
    // The low 32 bits go first, at nOffset, and the high 32 bits at nOffset + 4.
    HeaderBytes& Le64(int nOffset, uint64_t nValue)
    {
        return Le32(nOffset, static_cast<uint32_t>(nValue)).Le32(nOffset + 4, static_cast<uint32_t>(nValue >> 32));
    }
    // Big-endian, high byte first: Be16(12, 0x0010) writes 00 10, which is the form the "BADJ"
    // cases use.
    HeaderBytes& Be16(int nOffset, uint16_t nValue) { return U8(nOffset, nValue >> 8).U8(nOffset + 1, nValue & 0xFF); }
    // Be32(4, 0x01020304) writes 01 02 03 04 at offsets 4 to 7.
    HeaderBytes& Be32(int nOffset, uint32_t nValue)
    {
        return Be16(nOffset, nValue >> 16).Be16(nOffset + 2, nValue & 0xFFFF);
    }
    const uint8_t* Data() const { return m_bytes; }

private:
    // Zero-initialised, so a field that no case sets reads as 0.
    uint8_t m_bytes[32] = {};
};

// Each magic constant must equal ReadFrameMagic of its four file bytes and must be accepted by
// IsFrameMagic.
TEST(FrameMagic, EveryMagicIsBuiltFromItsFileBytes)
{
    struct Case
    {
        uint8_t bytes[4];
        uint32_t nMagic;
    };
    const Case cases[] = {
        {{'A', 'N', 'B', 'S'}, FRAME_MAGIC_ANBS},         {{'C', 'N', 'B', 'S'}, FRAME_MAGIC_CNBS},
        {{'D', 'N', 'C', 'S'}, FRAME_MAGIC_DNCS},         {{'M', 'N', 'C', 'S'}, FRAME_MAGIC_MNCS},
        {{'P', 'N', 'C', 'S'}, FRAME_MAGIC_PNCS},         {{'@', 'N', 'D', 'S'}, FRAME_MAGIC_40NDS},
        {{'P', 'N', 'D', 'S'}, FRAME_MAGIC_PNDS},         {{'`', 'N', 'D', 'S'}, FRAME_MAGIC_60NDS},
        {{'`', 'N', 'E', 'S'}, FRAME_MAGIC_60NES},        {{'V', 'T', 'R', 'L'}, FRAME_MAGIC_VTRL},
        {{0x00, 0x00, 0x01, 0xF7}, FRAME_MAGIC_START_F7}, {{'p', 'N', 'D', 'S'}, FRAME_MAGIC_70NDS},
        {{'P', 'N', 'C', 'c'}, FRAME_MAGIC_PNC63},        {{'`', 'N', 'C', 'c'}, FRAME_MAGIC_60NC63},
        {{'N', 'D', 'A', 'V'}, FRAME_MAGIC_NDAV},         {{'N', 'D', 'A', 'v'}, FRAME_MAGIC_NDA76},
        {{'N', 'D', 'A', '`'}, FRAME_MAGIC_NDA60},        {{'N', 'D', 'A', 'p'}, FRAME_MAGIC_NDA70},
        {{0x00, 0x00, 0x01, 0xF2}, FRAME_MAGIC_START_F2}, {{0x00, 0x00, 0x01, 0xF3}, FRAME_MAGIC_START_F3},
        {{0x00, 0x00, 0x01, 0xF5}, FRAME_MAGIC_START_F5}, {{'B', 'A', 'D', 'J'}, FRAME_MAGIC_BADJ},
    };
    for (const Case& c : cases)
    {
        // The four bytes are streamed as a string, so a failure names the magic.
        EXPECT_EQ(ReadFrameMagic(c.bytes), c.nMagic) << std::string(c.bytes, c.bytes + 4);
        EXPECT_TRUE(IsFrameMagic(c.nMagic)) << std::string(c.bytes, c.bytes + 4);
    }
    // These include the "BKSd" info ID and all-zero bytes; none of them may pass as a frame magic.
    const uint8_t notFrames[][4] = {{'N', 'D', 'A', 'P'}, {'B', 'K', 'S', 'd'}, {0, 0, 1, 0xF4}, {0, 0, 0, 0}};
    for (const auto& bytes : notFrames)
        EXPECT_FALSE(IsFrameMagic(ReadFrameMagic(bytes))) << std::string(bytes, bytes + 4);

    // The info and trailer IDs are read with the same function as frame magics.
    const uint8_t ids[][4] = {{'B', 'K', 'S', 'd'}, {'B', 'K', 'S', 'T'}, {'B', 'K', 'C', 'D'}};
    EXPECT_EQ(ReadFrameMagic(ids[0]), BK_INFO_V2_MAGIC);
    EXPECT_EQ(ReadFrameMagic(ids[1]), BK_INFO_V1_MAGIC);
    EXPECT_EQ(ReadFrameMagic(ids[2]), BK_TRAILER_MAGIC);
}

// The values io holds before a header is classified; a field the layout
// leaves as it was must come out with these.
const FRAME_FIELDS kBefore = {99, 77, 55, 44, 12.5f, 0x1234, true};

// One classification case: a header, an input padded length, and the expected result, padded
// length and fields.
struct ClassifyCase
{
    const char* pszName;
    HeaderBytes header;
    // Passed as ClassifyFrameHeader's second argument. Layouts that keep the padding return it as
    // nPadded (for example PNCc type 0 with 160 gives 160). It is still checked against
    // kMaxPadded.
    uint32_t nKept;
    // 0 for an accepted header, -2 for a refused one.
    int nResult;
    // 0xDEAD here means the call must leave nPadded untouched.
    uint32_t nPadded;
    FRAME_FIELDS expected;
};

// Gives gtest a readable name for each parameter in failure output.
std::ostream& operator<<(std::ostream& os, const ClassifyCase& c)
{
    return os << c.pszName;
}

// Empty fixture that exists only so TEST_P can take ClassifyCase parameters.
class ClassifyFrameHeaderTest : public ::testing::TestWithParam<ClassifyCase>
{
};

TEST_P(ClassifyFrameHeaderTest, FillsFieldsAndPaddedLength)
{
    const ClassifyCase& c = GetParam();
    FRAME_FIELDS io = kBefore;
    uint32_t nPadded = 0xDEAD;
    // An ASSERT, so a wrong result stops the test before the field checks. For refused cases,
    // comparing against 0xDEAD and kBefore shows that nothing was written.
    ASSERT_EQ(ClassifyFrameHeader(c.header.Data(), c.nKept, kMaxPadded, io, nPadded), c.nResult);
    EXPECT_EQ(nPadded, c.nPadded);
    EXPECT_EQ(io.nFrameType, c.expected.nFrameType);
    EXPECT_EQ(io.nPayloadLength, c.expected.nPayloadLength);
    EXPECT_EQ(io.nChannel, c.expected.nChannel);
    EXPECT_EQ(io.nTime, c.expected.nTime);
    // A float comparison, because derived rates such as 12.5 and 15 are compared here.
    EXPECT_FLOAT_EQ(io.fFramesPerSecond, c.expected.fFramesPerSecond);
    EXPECT_EQ(io.nTimeStamp, c.expected.nTimeStamp);
    EXPECT_EQ(io.bHasTimeStamp, c.expected.bHasTimeStamp);
}

// Worked examples. In "generic_channel_always_0" the payload of 100 rounds up to 128, a multiple
// of 32, and channel byte 5 still reads as 0. In "PNCc_audio_one_block_more" a type-3 payload of
// 64 pads to 96. In "NDAp_64_byte_units_with_stamp" Le16(12, 3) gives 3 × 64 = 192. In
// "NDA`_32_byte_units" the same count gives 96. In "BADJ_units_of_4" Be16 0x0010 gives 16 × 4 =
// 64. F5 type 0 keeps both the padding and kBefore's payload of 77.
const ClassifyCase kClassifyCases[] = {
    // Generic layouts: channel always 0, padded = rounded payload.
    {"generic_channel_always_0",
     HeaderBytes(FRAME_MAGIC_ANBS).Le32(8, 1000).U8(12, 1).U8(14, 5).Le32(20, 100).U8(28, 25),
     0,
     0,
     128,
     {1, 100, 0, 1000, 25.0f, 0x1234, false}},
    {"generic_multiple_of_32_stays",
     HeaderBytes(FRAME_MAGIC_START_F7).Le32(8, 7).U8(12, 2).Le32(20, 64).U8(28, 30),
     0,
     0,
     64,
     {2, 64, 0, 7, 30.0f, 0x1234, false}},
    {"pNDS_always_30_fps",
     HeaderBytes(FRAME_MAGIC_70NDS).Le32(8, 5).U8(12, 3).Le32(20, 1).U8(28, 7),
     0,
     0,
     32,
     {3, 1, 0, 5, 30.0f, 0x1234, false}},
    {"generic_huge_payload_refused", HeaderBytes(FRAME_MAGIC_VTRL).U8(12, 1).Le32(20, 0x7FFFFFF0), 0, -2, 0xDEAD,
     kBefore},
    {"generic_payload_max_fits",
     HeaderBytes(FRAME_MAGIC_VTRL).U8(12, 1).Le32(20, kMaxPadded),
     0,
     0,
     kMaxPadded,
     {1, static_cast<int32_t>(kMaxPadded), 0, 0, 0.0f, 0x1234, false}},

    // Channel byte: padding by frame type.
    {"PNCc_audio_one_block_more",
     HeaderBytes(FRAME_MAGIC_PNC63).Le32(8, 9).U8(12, 3).U8(14, 4).Le32(20, 64).U8(28, 8),
     0,
     0,
     96,
     {3, 64, 4, 9, 8.0f, 0x1234, false}},
    {"PNCc_video_rounded",
     HeaderBytes(FRAME_MAGIC_PNC63).U8(12, 1).U8(14, 2).Le32(20, 64).U8(28, 30),
     0,
     0,
     64,
     {1, 64, 2, 0, 30.0f, 0x1234, false}},
    {"`NCc_p_frame_rounded",
     HeaderBytes(FRAME_MAGIC_60NC63).U8(12, 2).U8(14, 19).Le32(20, 65),
     0,
     0,
     96,
     {2, 65, 19, 0, 0.0f, 0x1234, false}},
    {"PNCc_type_0_keeps_padding",
     HeaderBytes(FRAME_MAGIC_PNC63).U8(12, 0).Le32(20, 10),
     160,
     0,
     160,
     {0, 10, 0, 0, 0.0f, 0x1234, false}},
    {"PNCc_type_4_keeps_padding_and_clamps",
     HeaderBytes(FRAME_MAGIC_PNC63).U8(12, 4).U8(14, 25).Le32(20, 500),
     64,
     0,
     64,
     {4, 64, 25, 0, 0.0f, 0x1234, false}},
    {"PNCc_kept_beyond_buffer_refused", HeaderBytes(FRAME_MAGIC_PNC63).U8(12, 0), kMaxPadded + 32, -2, 0xDEAD, kBefore},

    // Type byte 5.
    {"NDAV_audio_unpadded",
     HeaderBytes(FRAME_MAGIC_NDAV).U8(4, 3).U8(5, 2).Le32(12, 50).U8(21, 1),
     0,
     0,
     50,
     {3, 50, 3, 1199145600, 30.0f, 0x1234, false}},
    {"NDAv_audio_rounded",
     HeaderBytes(FRAME_MAGIC_NDA76).U8(5, 2).Le32(12, 50).U8(21, 1),
     0,
     0,
     64,
     {3, 50, 0, 1199145600, 30.0f, 0x1234, false}},
    {"NDAV_25_base",
     HeaderBytes(FRAME_MAGIC_NDAV).U8(5, 0).Le32(8, 100).Le32(12, 33).U8(20, 0x08).U8(21, 1),
     0,
     0,
     64,
     {1, 33, 0, 1199145700, 25.0f, 0x1234, false}},
    {"NDAV_30_base_interval_2",
     HeaderBytes(FRAME_MAGIC_NDAV).U8(5, 1).Le32(12, 32).U8(20, 0).U8(21, 2),
     0,
     0,
     32,
     {2, 32, 0, 1199145600, 15.0f, 0x1234, false}},
    {"NDAV_interval_0_keeps_rate",
     HeaderBytes(FRAME_MAGIC_NDAV).U8(5, 0).Le32(12, 32).U8(20, 0x08),
     0,
     0,
     32,
     {1, 32, 0, 1199145600, 12.5f, 0x1234, false}},
    {"NDAv_type_above_3_keeps_padding",
     HeaderBytes(FRAME_MAGIC_NDA76).U8(5, 3).Le32(12, 10),
     96,
     0,
     96,
     {4, 10, 0, 1199145600, 12.5f, 0x1234, false}},

    // Packed.
    {"NDAp_64_byte_units_with_stamp",
     HeaderBytes(FRAME_MAGIC_NDA70)
         .Le32(4, 1700000000)
         .U8(8, 0x13)
         .U8(9, 15)
         .Le16(12, 3)
         .Le32(16, 150)
         .Le64(24, 0x0123456789ABCDEFull),
     0,
     0,
     192,
     {1, 150, 3, 1700000000, 15.0f, 0x0123456789ABCDEFull, true}},
    {"NDAp_payload_clamped_to_padding",
     HeaderBytes(FRAME_MAGIC_NDA70).U8(8, 0x20).Le16(12, 2).Le32(16, 5000),
     0,
     0,
     128,
     {2, 128, 0, 0, 0.0f, 0, true}},
    {"NDAp_padding_beyond_buffer_refused", HeaderBytes(FRAME_MAGIC_NDA70).U8(8, 0x10).Le16(12, 0xFFFF), 0, -2, 0xDEAD,
     kBefore},
    {"NDA`_32_byte_units",
     HeaderBytes(FRAME_MAGIC_NDA60).Le32(4, 3).U8(8, 0x3F).U8(9, 0).Le16(12, 3).Le32(16, 90),
     0,
     0,
     96,
     {3, 90, 15, 3, 0.0f, 0x1234, false}},

    // Start codes.
    {"F2_payload_is_padding_60_base",
     HeaderBytes(FRAME_MAGIC_START_F2).Le32(4, 11).U8(8, 0x21).U8(9, 2).Le16(12, 4),
     0,
     0,
     128,
     {2, 128, 1, 11, 30.0f, 0x1234, false}},
    {"F3_50_base",
     HeaderBytes(FRAME_MAGIC_START_F3).U8(8, 0x10).U8(9, 2).Le16(12, 1).U8(16, 0x10),
     0,
     0,
     32,
     {1, 32, 0, 0, 25.0f, 0x1234, false}},
    {"F5_video_one_block_more",
     HeaderBytes(FRAME_MAGIC_START_F5).U8(8, 0x12).U8(9, 0).Le32(12, 64),
     0,
     0,
     96,
     {1, 96, 2, 0, 12.5f, 0x1234, false}},
    {"F5_audio_unchanged",
     HeaderBytes(FRAME_MAGIC_START_F5).U8(8, 0x30).U8(9, 1).Le32(12, 50),
     0,
     0,
     50,
     {3, 50, 0, 0, 60.0f, 0x1234, false}},
    {"F5_type_0_keeps_padding_and_payload",
     HeaderBytes(FRAME_MAGIC_START_F5).U8(8, 0x05).Le32(12, 999),
     160,
     0,
     160,
     {0, 77, 5, 0, 12.5f, 0x1234, false}},
    {"F5_type_0_kept_payload_clamped",
     HeaderBytes(FRAME_MAGIC_START_F5).U8(8, 0x00),
     32,
     0,
     32,
     {0, 32, 0, 0, 12.5f, 0x1234, false}},
    {"F5_type_above_3_kept",
     HeaderBytes(FRAME_MAGIC_START_F5).U8(8, 0x40).Le32(12, 999),
     224,
     0,
     224,
     {4, 224, 0, 0, 12.5f, 0x1234, false}},
    {"F5_huge_length_refused", HeaderBytes(FRAME_MAGIC_START_F5).U8(8, 0x10).Le32(12, 0xFFFFFFFF), 0, -2, 0xDEAD,
     kBefore},

    // "BADJ": big-endian, 4-byte units, no rounding.
    {"BADJ_units_of_4",
     HeaderBytes(FRAME_MAGIC_BADJ).Be32(4, 0x01020304).U8(8, 0x21).U8(9, 30).Be16(12, 0x0010),
     0,
     0,
     64,
     {2, 64, 1, 0x01020304, 30.0f, 0x1234, false}},
    {"BADJ_not_rounded",
     HeaderBytes(FRAME_MAGIC_BADJ).U8(8, 0x30).Be16(12, 5),
     0,
     0,
     20,
     {3, 20, 0, 0, 0.0f, 0x1234, false}},

    {"unknown_magic", HeaderBytes(MakeMagic('N', 'D', 'A', 'P')).Le32(20, 64), 0, -2, 0xDEAD, kBefore},
};

// gtest names allow only letters, digits and underscores, so characters such as the backtick in
// "`NCc_p_frame_rounded" become '_'.
INSTANTIATE_TEST_SUITE_P(Layouts, ClassifyFrameHeaderTest, ::testing::ValuesIn(kClassifyCases),
                         [](const ::testing::TestParamInfo<ClassifyCase>& param)
                         {
                             std::string name = param.param.pszName;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// Only these two magics are checked: "BADJ" needs the second half and NDA70 does not.
TEST(ClassifyFrameHeader, NeedsSecondHalfOnlyForBadj)
{
    EXPECT_TRUE(NeedsSecondHeaderHalf(HeaderBytes(FRAME_MAGIC_BADJ).Data()));
    EXPECT_FALSE(NeedsSecondHeaderHalf(HeaderBytes(FRAME_MAGIC_NDA70).Data()));
}

// Classification reports channel byte 20 as read, even though it is out of range. The range is
// judged separately by IsChannelInRange, which accepts 0 through MAX_CHANNELS - 1 and rejects -1.
TEST(ClassifyFrameHeader, ChannelReportedAsReadAndTestedByHelper)
{
    FRAME_FIELDS io = kBefore;
    uint32_t nPadded = 0;
    ASSERT_EQ(ClassifyFrameHeader(HeaderBytes(FRAME_MAGIC_PNC63).U8(12, 1).U8(14, 20).Le32(20, 32).Data(), 0,
                                  kMaxPadded, io, nPadded),
              FRAME_HEADER_OK);
    EXPECT_EQ(io.nChannel, 20);
    EXPECT_FALSE(IsChannelInRange(io.nChannel));
    EXPECT_TRUE(IsChannelInRange(MAX_CHANNELS - 1));
    EXPECT_TRUE(IsChannelInRange(0));
    EXPECT_FALSE(IsChannelInRange(-1));
}

// --------------------------------------------------------------------------

struct SwapCase
{
    const char* pszName;
    std::vector<uint8_t> payload;
    bool bSwapped;
    std::vector<uint8_t> expected;
};

// In "recorder_example" each byte pair is swapped. An odd last byte stays in place. When byte 3 is
// 0x0A, or the payload is shorter than four bytes, nothing is swapped and false is returned.
TEST(SwapPayloadWords, SwapsPairsWithinThePayloadOnly)
{
    const SwapCase cases[] = {
        {"recorder_example", {0x00, 0x00, 0xB0, 0x01, 0x11, 0x22}, true, {0x00, 0x00, 0x01, 0xB0, 0x22, 0x11}},
        {"odd_last_byte_stays", {0x01, 0x02, 0x03, 0x09, 0x05}, true, {0x02, 0x01, 0x09, 0x03, 0x05}},
        {"byte3_is_10", {0x01, 0x02, 0x03, 0x0A}, false, {0x01, 0x02, 0x03, 0x0A}},
        {"three_bytes", {0x01, 0x02, 0x03}, false, {0x01, 0x02, 0x03}},
        {"empty", {}, false, {}},
    };
    for (const SwapCase& c : cases)
    {
        // The payload sits in a larger buffer: bytes past its length are guards.
        std::vector<uint8_t> buffer = c.payload;
        // Guard bytes after the payload must survive. With odd length 5, the final 0x05 is not
        // swapped with the guard 0xAA.
        buffer.push_back(0xAA);
        buffer.push_back(0xBB);
        EXPECT_EQ(SwapPayloadWords(buffer.data(), static_cast<uint32_t>(c.payload.size())), c.bSwapped) << c.pszName;
        std::vector<uint8_t> expected = c.expected;
        expected.push_back(0xAA);
        expected.push_back(0xBB);
        EXPECT_EQ(buffer, expected) << c.pszName;
    }
}

// --------------------------------------------------------------------------

class MemorySource : public IByteSource
{
public:
    // Starts zero-filled, so every byte that no Put call writes reads as 0.
    explicit MemorySource(size_t nSize) : m_bytes(nSize, 0) {}

    // Every call is counted, including calls at or past the end, which return 0.
    uint32_t ReadAt(uint64_t nPos, void* pBuf, uint32_t nCount) override
    {
        ++m_nReads;
        if (nPos >= m_bytes.size())
            return 0;
        // Near the end the read is cut short: with size 100, nPos 90 and nCount 32, 10 bytes are
        // read.
        const uint64_t nAvail = m_bytes.size() - nPos;
        const uint32_t nRead = nAvail < nCount ? static_cast<uint32_t>(nAvail) : nCount;
        std::memcpy(pBuf, m_bytes.data() + nPos, nRead);
        return nRead;
    }
    uint64_t GetSize() override { return m_bytes.size(); }

    // Has no bounds check, so nPos + nSize must lie within the size given to the constructor.
    void Put(uint64_t nPos, const void* pData, size_t nSize) { std::memcpy(m_bytes.data() + nPos, pData, nSize); }
    // Writes in host byte order, matching how the code under test reads the 32-bit IDs and fields.
    void PutDword(uint64_t nPos, uint32_t nValue) { Put(nPos, &nValue, 4); }

    // The number of ReadAt calls so far, used to cap reads in ReadsTheSearchWindowInOneGo.
    int Reads() const { return m_nReads; }

private:
    std::vector<uint8_t> m_bytes;
    int m_nReads = 0;
};

// A "BKSd" header with the given version and a device code to recognise it
// by. Fields go straight into the source: i686 GCC 12 at -O2 dropped stores
// to a local record that was then copied in, when inlined here.
void PutV2(MemorySource& source, uint64_t nPos, uint32_t nVersion, uint32_t nDeviceCode)
{
    source.PutDword(nPos + offsetof(BK_INFO_V2, ID), BK_INFO_V2_MAGIC);
    source.PutDword(nPos + offsetof(BK_INFO_V2, BKVer), nVersion);
    source.PutDword(nPos + offsetof(BK_INFO_V2, DeviceCode), nDeviceCode);
    // The record's last byte, to see that all of it was read.
    source.Put(nPos + sizeof(BK_INFO_V2) - 1, "\x5A", 1);
}

// Same as PutV2 but without a version field. The marker in the last byte is checked through
// InfoV1.Reserved2[15].
void PutV1(MemorySource& source, uint64_t nPos, uint32_t nDeviceCode)
{
    source.PutDword(nPos + offsetof(BK_INFO_V1, ID), BK_INFO_V1_MAGIC);
    source.PutDword(nPos + offsetof(BK_INFO_V1, DeviceCode), nDeviceCode);
    source.Put(nPos + sizeof(BK_INFO_V1) - 1, "\x5A", 1);
}

// Writes "MZ" at offset 0, which TellsSelfPlayingFromPlain shows makes the search treat the file
// as self-playing.
MemorySource MakeExe(size_t nSize)
{
    MemorySource source(nSize);
    source.Put(0, "MZ", 2);
    return source;
}

// One search case. nOffset and nDeviceCode are checked only when a header is found.
struct LocateCase
{
    const char* pszName;
    MemorySource source;
    uint64_t nLimit;
    HEADER_LOCATE_RESULT nResult;
    uint64_t nOffset;
    uint32_t nDeviceCode;
};

// Device code 133 tells a found V2 apart from the V1 records, which use 61.
MemorySource ExeWithV2(size_t nSize, uint64_t nPos, uint32_t nVersion)
{
    MemorySource source = MakeExe(nSize);
    PutV2(source, nPos, nVersion, 133);
    return source;
}

// By these cases, the self-playing search starts at 0x200000 and steps in 32-byte blocks, so
// 0x2FFFE0 is on the grid and 0x200010 is not. It stops below the limit, so a header at 0x300000
// is found only when the limit is raised. kBig leaves file past that point.
std::vector<LocateCase> MakeLocateCases()
{
    const size_t kBig = 0x310000;
    std::vector<LocateCase> cases;
    cases.push_back({"exe_v2_at_search_start", ExeWithV2(kBig, 0x200000, 1), EXE_DATA_SEARCH_LIMIT, HEADER_LOCATE_V2,
                     0x200000, 133});
    cases.push_back({"exe_v2_in_last_block_below_limit", ExeWithV2(kBig, 0x2FFFE0, 1), EXE_DATA_SEARCH_LIMIT,
                     HEADER_LOCATE_V2, 0x2FFFE0, 133});
    // A header starting exactly at the limit is not taken.
    cases.push_back({"exe_v2_at_limit_not_found", ExeWithV2(kBig, 0x300000, 1), EXE_DATA_SEARCH_LIMIT,
                     HEADER_LOCATE_NOT_FOUND, 0, 0});
    cases.push_back({"exe_v2_at_limit_found_with_larger_limit", ExeWithV2(kBig, 0x300000, 1), 0x500000,
                     HEADER_LOCATE_V2, 0x300000, 133});
    // 0x200010 lies 16 bytes into a block, so it is never examined.
    cases.push_back({"exe_v2_off_grid_not_found", ExeWithV2(kBig, 0x200010, 1), EXE_DATA_SEARCH_LIMIT,
                     HEADER_LOCATE_NOT_FOUND, 0, 0});
    {
        // The V2 of version 2 is passed over, and the V1 further on at 0x200400 is returned.
        MemorySource source = ExeWithV2(kBig, 0x200000, 2);
        PutV1(source, 0x200400, 61);
        cases.push_back(
            {"exe_bkver_2_then_v1", std::move(source), EXE_DATA_SEARCH_LIMIT, HEADER_LOCATE_V1, 0x200400, 61});
    }
    {
        // A V1 that comes before a V2 of version 1 still loses to it.
        MemorySource source = ExeWithV2(kBig, 0x200400, 1);
        PutV1(source, 0x200000, 61);
        cases.push_back(
            {"exe_v2_searched_first", std::move(source), EXE_DATA_SEARCH_LIMIT, HEADER_LOCATE_V2, 0x200400, 133});
    }
    // Without a V1 behind it, a V2 of version 2 gives not-found rather than being taken.
    cases.push_back({"exe_bkver_2_alone_not_found", ExeWithV2(kBig, 0x200000, 2), EXE_DATA_SEARCH_LIMIT,
                     HEADER_LOCATE_NOT_FOUND, 0, 0});
    {
        // The header's rest runs past the end of the file.
        MemorySource source = MakeExe(0x200000 + 32 + 100);
        // The file ends 132 bytes after the magic, so reading the rest of the record fails. In a
        // self-playing file that is a read failure, not a short zero-filled header.
        source.PutDword(0x200000, BK_INFO_V2_MAGIC);
        source.PutDword(0x200004, 1);
        cases.push_back({"exe_short_v2_remainder_fails", std::move(source), EXE_DATA_SEARCH_LIMIT,
                         HEADER_LOCATE_READ_FAILED, 0, 0});
    }
    {
        MemorySource source = MakeExe(0x200000 + 32 + 100);
        source.PutDword(0x200000, BK_INFO_V1_MAGIC);
        cases.push_back({"exe_short_v1_remainder_fails", std::move(source), EXE_DATA_SEARCH_LIMIT,
                         HEADER_LOCATE_READ_FAILED, 0, 0});
    }
    {
        // The block that ends the file is never examined.
        MemorySource source = MakeExe(0x200040);
        source.PutDword(0x200020, BK_INFO_V1_MAGIC);
        cases.push_back({"exe_last_block_of_file_not_taken", std::move(source), EXE_DATA_SEARCH_LIMIT,
                         HEADER_LOCATE_NOT_FOUND, 0, 0});
    }
    // A file that ends before the search start fails to read, rather than reporting not-found.
    cases.push_back({"exe_shorter_than_search_start_fails", MakeExe(0x1000), EXE_DATA_SEARCH_LIMIT,
                     HEADER_LOCATE_READ_FAILED, 0, 0});
    // The file ends 16 bytes into the block at 0x200020.
    cases.push_back(
        {"exe_ending_mid_block_fails", MakeExe(0x200030), EXE_DATA_SEARCH_LIMIT, HEADER_LOCATE_READ_FAILED, 0, 0});
    {
        // A plain file (no "MZ") is read at offset 0, and its V1 magic selects V1.
        MemorySource source(4096);
        PutV1(source, 0, 52);
        cases.push_back({"plain_v1", std::move(source), EXE_DATA_SEARCH_LIMIT, HEADER_LOCATE_V1, 0, 52});
    }
    {
        MemorySource source(4096);
        PutV2(source, 0, 7, 124);
        // Overwriting the ID still yields V2 with device code 124, because in a plain file
        // anything that is not a V1 ID is read as V2.
        source.Put(0, "XXXX", 4);
        cases.push_back(
            {"plain_any_id_read_as_v2", std::move(source), EXE_DATA_SEARCH_LIMIT, HEADER_LOCATE_V2, 0, 124});
    }
    return cases;
}

TEST(LocateBackupHeader, FindsHeaderByTheSearchRules)
{
    for (LocateCase& c : MakeLocateCases())
    {
        BK_HEADER_LOCATION loc;
        // The limit is passed explicitly, so the "at limit" cases can move it.
        LocateBackupHeader(c.source, loc, c.nLimit);
        EXPECT_EQ(loc.nResult, c.nResult) << c.pszName;
        if (loc.nResult == HEADER_LOCATE_V2)
        {
            EXPECT_EQ(loc.nHeaderOffset, c.nOffset) << c.pszName;
            // nPositionAfter is the header offset plus the full record size.
            EXPECT_EQ(loc.nPositionAfter, c.nOffset + sizeof(BK_INFO_V2)) << c.pszName;
            EXPECT_EQ(loc.InfoV2.DeviceCode, c.nDeviceCode) << c.pszName;
            // Where PutV2's marker byte lands, which shows the whole record was read.
            EXPECT_EQ(loc.InfoV2.Reserved2[19], 0x5A) << c.pszName;
            // The ID of the record that was not chosen stays zero.
            EXPECT_EQ(loc.InfoV1.ID, 0u) << c.pszName;
        }
        else if (loc.nResult == HEADER_LOCATE_V1)
        {
            EXPECT_EQ(loc.nHeaderOffset, c.nOffset) << c.pszName;
            EXPECT_EQ(loc.nPositionAfter, c.nOffset + sizeof(BK_INFO_V1)) << c.pszName;
            EXPECT_EQ(loc.InfoV1.DeviceCode, c.nDeviceCode) << c.pszName;
            EXPECT_EQ(loc.InfoV1.Reserved2[15], 0x5A) << c.pszName;
            EXPECT_EQ(loc.InfoV2.ID, 0u) << c.pszName;
        }
        else
        {
            EXPECT_EQ(loc.InfoV2.ID, 0u) << c.pszName;
            EXPECT_EQ(loc.InfoV1.ID, 0u) << c.pszName;
        }
    }
}

// The high-definition viewer's search: "BKSd" only, any BKVer, never "BKST";
// and why a search failed, which it reports in different ways.
TEST(LocateBackupHeader, V2OnlySearchAndItsReasons)
{
    // kBig lies below the 0x500000 limit used here, so an empty search reaches the file's end.
    const size_t kBig = 0x310000;
    struct V2_ONLY_CASE
    {
        const char* pszName;
        MemorySource source;
        HEADER_LOCATE_RESULT nResult;
        uint64_t nOffset;
        bool bReachedFileEnd;
        bool bHeaderCut;
    };
    std::vector<V2_ONLY_CASE> cases;
    // With HEADER_VERSIONS_V2_ONLY, any BKVer is taken, including 2.
    cases.push_back({"bkver_2_taken", ExeWithV2(kBig, 0x200000, 2), HEADER_LOCATE_V2, 0x200000, false, false});
    cases.push_back(
        {"last_block_below_limit", ExeWithV2(0x500400, 0x4FFFE0, 7), HEADER_LOCATE_V2, 0x4FFFE0, false, false});
    // The file runs past the limit, so a failed search reports no file end.
    cases.push_back({"at_limit_refused", ExeWithV2(0x500400, 0x500000, 1), HEADER_LOCATE_NOT_FOUND, 0, false, false});
    {
        MemorySource source = MakeExe(kBig);
        PutV1(source, 0x200000, 61);
        cases.push_back({"v1_never_searched", std::move(source), HEADER_LOCATE_NOT_FOUND, 0, true, false});
    }
    // The search runs out of file before the limit: not found, with bReachedFileEnd set.
    cases.push_back({"file_end_before_limit", MakeExe(0x300000), HEADER_LOCATE_NOT_FOUND, 0, true, false});
    // Ending 10 bytes into a block counts as a read failure, with neither flag set.
    cases.push_back({"short_last_block", MakeExe(0x300000 + 10), HEADER_LOCATE_READ_FAILED, 0, false, false});
    {
        MemorySource source = MakeExe(0x200000 + 32 + 100);
        source.PutDword(0x200000, BK_INFO_V2_MAGIC);
        // The magic is found but the record runs past the end, so bHeaderCut tells this failure
        // apart from "short_last_block".
        cases.push_back({"header_cut", std::move(source), HEADER_LOCATE_READ_FAILED, 0, false, true});
    }
    {
        MemorySource source(4096);
        PutV1(source, 0, 52);
        // In a plain file, a V1 ID is still read as V2 when only V2 is searched.
        cases.push_back({"plain_bkst_read_as_v2", std::move(source), HEADER_LOCATE_V2, 0, false, false});
    }
    for (V2_ONLY_CASE& c : cases)
    {
        BK_HEADER_LOCATION loc;
        LocateBackupHeader(c.source, loc, 0x500000, HEADER_VERSIONS_V2_ONLY);
        EXPECT_EQ(loc.nResult, c.nResult) << c.pszName;
        EXPECT_EQ(loc.nHeaderOffset, c.nOffset) << c.pszName;
        EXPECT_EQ(loc.bReachedFileEnd, c.bReachedFileEnd) << c.pszName;
        EXPECT_EQ(loc.bHeaderCut, c.bHeaderCut) << c.pszName;
        EXPECT_EQ(loc.InfoV1.ID, 0u) << c.pszName;
    }
}

// The search window is read in one go, however far the header lies in it:
// the "MZ" probe, the window of each version searched, and the rest of the
// header found.
TEST(LocateBackupHeader, ReadsTheSearchWindowInOneGo)
{
    struct Case
    {
        const char* pszName;
        MemorySource source;
        HEADER_LOCATE_RESULT nResult;
        int nMaxReads;
    };
    // A V2 of version 2 at 0x200400 is a decoy. The real V1 sits in the last block below the
    // limit, and finding it may take up to five reads.
    MemorySource v1AfterDecoy = ExeWithV2(0x310000, 0x200400, 2);
    PutV1(v1AfterDecoy, 0x2FFFE0, 9);
    Case cases[] = {
        {"V2 in the last block", ExeWithV2(0x310000, 0x2FFFE0, 1), HEADER_LOCATE_V2, 3},
        {"V1 behind a V2 of another version", std::move(v1AfterDecoy), HEADER_LOCATE_V1, 5},
        {"none", MakeExe(0x310000), HEADER_LOCATE_NOT_FOUND, 3},
    };
    for (Case& c : cases)
    {
        BK_HEADER_LOCATION loc;
        // Uses the default limit and version set.
        LocateBackupHeader(c.source, loc);
        EXPECT_EQ(loc.nResult, c.nResult) << c.pszName;
        // An upper bound on ReadAt calls, so reading the window block by block would fail this
        // check.
        EXPECT_LE(c.source.Reads(), c.nMaxReads) << c.pszName;
    }
}

TEST(LocateBackupHeader, TellsSelfPlayingFromPlain)
{
    MemorySource exe = ExeWithV2(0x210000, 0x200000, 1);
    MemorySource plain(100);
    BK_HEADER_LOCATION loc;
    LocateBackupHeader(exe, loc);
    EXPECT_TRUE(loc.bSelfPlaying);
    // The same loc is reused, so bSelfPlaying must be reset for the plain file.
    LocateBackupHeader(plain, loc);
    EXPECT_FALSE(loc.bSelfPlaying);
}

TEST(LocateBackupHeader, ShortPlainFileIsZeroFilled)
{
    MemorySource source(100);
    uint8_t filler[100];
    std::memset(filler, 0xEE, sizeof(filler));
    source.Put(0, filler, sizeof(filler));

    BK_HEADER_LOCATION loc;
    // 0xCC fill exposes any byte of loc that the search leaves unwritten.
    std::memset(&loc, 0xCC, sizeof(loc));
    LocateBackupHeader(source, loc);
    ASSERT_EQ(loc.nResult, HEADER_LOCATE_V2);
    // For a short plain file, nPositionAfter is the file size of 100, not sizeof(BK_INFO_V2).
    EXPECT_EQ(loc.nPositionAfter, 100u);
    const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(&loc.InfoV2);
    for (size_t i = 0; i < sizeof(BK_INFO_V2); ++i)
        ASSERT_EQ(pBytes[i], i < 100 ? 0xEE : 0x00) << "byte " << i;
}

TEST(LocateBackupHeader, ShortPlainV1IsAccepted)
{
    // A 40-byte file, shorter than a V1 record, is still accepted by its magic. The device code is
    // read from offset 8.
    MemorySource source(40);
    source.PutDword(0, BK_INFO_V1_MAGIC);
    source.PutDword(8, 81);
    BK_HEADER_LOCATION loc;
    LocateBackupHeader(source, loc);
    ASSERT_EQ(loc.nResult, HEADER_LOCATE_V1);
    EXPECT_EQ(loc.InfoV1.DeviceCode, 81u);
    EXPECT_EQ(loc.InfoV1.ModelName[0], 0);
}

// --------------------------------------------------------------------------

TEST(BkInfo, InitClearsEveryByte)
{
    BK_INFO_V2 info;
    // 0xAB fill shows any byte that InitBkInfoV2 leaves set.
    std::memset(&info, 0xAB, sizeof(info));
    InitBkInfoV2(info);
    const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(&info);
    for (size_t i = 0; i < sizeof(info); ++i)
        ASSERT_EQ(pBytes[i], 0) << "byte " << i;
}

TEST(BkInfo, DataStartSignednessByVersion)
{
    BK_INFO_V2 v2;
    InitBkInfoV2(v2);
    // V2's DataStart is read unsigned, so 0x80000000 stays 0x80000000.
    v2.DataStart = 0x80000000u;
    EXPECT_EQ(GetDataStart(v2), 0x80000000ull);

    BK_INFO_V1 v1 = {};
    // V1's DataStart is signed, so -32 sign-extends to 0xFFFFFFFFFFFFFFE0.
    v1.DataStart = -32;
    EXPECT_EQ(GetDataStart(v1), 0xFFFFFFFFFFFFFFE0ull);
}

TEST(BkInfo, TrailerNeedsItsMagic)
{
    // The first four bytes are little-endian 0x00201000, followed by the "BKCD" magic. A lowercase
    // final letter is refused.
    const uint8_t good[8] = {0x00, 0x10, 0x20, 0x00, 'B', 'K', 'C', 'D'};
    const uint8_t bad[8] = {0x00, 0x10, 0x20, 0x00, 'B', 'K', 'C', 'd'};
    uint64_t nEnd = 7;
    EXPECT_TRUE(ParseExeTrailer(good, nEnd));
    EXPECT_EQ(nEnd, 0x201000u);
    nEnd = 7;
    EXPECT_FALSE(ParseExeTrailer(bad, nEnd));
    // On refusal, nEnd keeps the value it had before the call.
    EXPECT_EQ(nEnd, 7u);
}

TEST(BkInfo, DataEndStaysWithinTheFileAndAfterTheStart)
{
    struct Case
    {
        uint64_t nTrailerEnd, nFileSize, nDataStart;
        bool bAccepted;
        uint64_t nEnd;
    } const cases[] = {
        {0x300000, 0x300008, 0x200300, true, 0x300000}, // the usual: just before the trailer
        {0x900000, 0x300008, 0x200300, true, 0x300008}, // beyond the file: cut to its length
        {0x200300, 0x300008, 0x200300, true, 0x200300}, // no frames, but a consistent backup
        {0x2002FF, 0x300008, 0x200300, false, 0},       // ends before it starts
    };
    for (const Case& c : cases)
    {
        uint64_t nEnd = 0;
        // The end is the trailer end cut to the file size, and it may equal the data start but not
        // fall below it. nEnd is checked only for accepted cases.
        EXPECT_EQ(c.bAccepted, ResolveDataEnd(c.nTrailerEnd, c.nFileSize, c.nDataStart, nEnd)) << c.nTrailerEnd;
        if (c.bAccepted)
        {
            EXPECT_EQ(c.nEnd, nEnd) << c.nTrailerEnd;
        }
    }
}

TEST(BkInfo, LogNames)
{
    // Types 0 and 1 share one name.
    EXPECT_STREQ(GetBkTypeName(0), "BK_DEVICE");
    EXPECT_STREQ(GetBkTypeName(1), "BK_DEVICE");
    EXPECT_STREQ(GetBkTypeName(BK_NETWORK), "BK_NETWORK");
    EXPECT_STREQ(GetBkTypeName(BK_ODD), "BK_ODD");
    // BK_SINGLE_CHANNEL has no log name, and neither does string format 4, so both return null.
    EXPECT_EQ(GetBkTypeName(BK_SINGLE_CHANNEL), nullptr);
    EXPECT_STREQ(GetStringFormatName(FMT_UTF32), "FMT_UTF32");
    EXPECT_EQ(GetStringFormatName(4), nullptr);
}

// --------------------------------------------------------------------------

struct TextCase
{
    const char* pszName;
    std::vector<uint8_t> field;
    uint32_t nFormat;
    std::u16string expected;
};

TEST(DecodeBkString, DecodesByFormatWithinTheField)
{
    // ANSI maps each byte to the same code unit (0xE9 becomes U+00E9). Bad UTF-8 gives U+FFFD,
    // once per byte of an overlong pair. UTF-16 is read little-endian and an odd last byte is
    // dropped. UTF-32 is read as UTF-16, so 'G' is followed by a zero unit and decoding stops.
    // Unknown formats give an empty string.
    const TextCase cases[] = {
        {"ansi_stops_at_zero", {'C', 'a', 'm', '1', 0, 'x', 'y'}, FMT_ANSI, u"Cam1"},
        {"ansi_byte_per_unit", {'A', 0xE9, 0x81, 0x40}, FMT_ANSI, u"A\u00E9\u0081\u0040"},
        {"ansi_without_zero_stays_in_field", {'a', 'b', 'c'}, FMT_ANSI, u"abc"},
        {"utf8", {'C', 'a', 'f', 0xC3, 0xA9, 0, 'z'}, FMT_UTF8, u"Caf\u00E9"},
        {"utf8_three_byte", {0xE6, 0x97, 0xA5, 'x'}, FMT_UTF8, u"\u65E5x"},
        {"utf8_four_byte_as_surrogates", {0xF0, 0x9F, 0x98, 0x80}, FMT_UTF8, u"\U0001F600"},
        {"utf8_cut_by_field_end", {'a', 0xE6, 0x97}, FMT_UTF8, u"a\uFFFD"},
        {"utf8_cut_by_zero", {'a', 0xE6, 0x00, 'b'}, FMT_UTF8, u"a\uFFFD"},
        {"utf8_stray_continuation", {0x80, 'a'}, FMT_UTF8, u"\uFFFDa"},
        {"utf8_overlong", {0xC0, 0x80, 'a'}, FMT_UTF8, u"\uFFFD\uFFFDa"},
        {"utf16", {'A', 0, 'B', 0, 0, 0, 'C', 0}, FMT_UTF16, u"AB"},
        {"utf16_non_ascii", {0xE5, 0x65, 0x2C, 0x67}, FMT_UTF16, u"\u65E5\u672C"},
        {"utf16_odd_field_size", {'A', 0, 'B', 0, 'C'}, FMT_UTF16, u"AB"},
        {"utf32_read_as_utf16", {'G', 0, 0, 0, '4', 0, 0, 0}, FMT_UTF32, u"G"},
        {"format_4_empty", {'A', 0, 'B', 0}, 4, u""},
        {"format_huge_empty", {'A'}, 0xFFFFFFFF, u""},
    };
    for (const TextCase& c : cases)
    {
        // Exactly the field's bytes on the heap, so a read past it is caught.
        std::unique_ptr<uint8_t[]> field(new uint8_t[c.field.size()]);
        std::memcpy(field.get(), c.field.data(), c.field.size());
        // The field size is passed, so decoding without a zero must stop at the field's end.
        EXPECT_EQ(DecodeBkString(field.get(), c.field.size(), c.nFormat), c.expected) << c.pszName;
    }
}

TEST(DecodeBkString, FullFieldWithoutZeroIsTaken)
{
    // A field full of 'x' with no zero decodes in full. UTF-16 yields half as many units as there
    // are bytes.
    for (uint32_t nFormat : {FMT_ANSI, FMT_UTF8, FMT_UTF16})
    {
        std::unique_ptr<uint8_t[]> field(new uint8_t[BK_CHANNEL_NAME_SIZE]);
        std::memset(field.get(), 'x', BK_CHANNEL_NAME_SIZE);
        const size_t nExpected = nFormat == FMT_UTF16 ? BK_CHANNEL_NAME_SIZE / 2 : BK_CHANNEL_NAME_SIZE;
        EXPECT_EQ(DecodeBkString(field.get(), BK_CHANNEL_NAME_SIZE, nFormat).size(), nExpected) << nFormat;
    }
}

} // namespace

/*
 * Checks how a device type and channel count come from a record's device code and model-name
 * prefix, along with the code table behind that lookup, the per-code name and division counts, and
 * the per-type traits tables. DeriveDeviceType is called both with loose fields (self-playing
 * flag, header version, code, model bytes, string format) and with a BK_INFO_V1 or BK_INFO_V2
 * record, and it returns a DEVICE_MATCH. The traits tests walk every type below DEVTYPE_COUNT and
 * compare each column with a set of types written out here. They then check audio formats, the
 * audio span inside a payload and the fallback for out-of-range types.
 */
#include "orvend_viewer/core/device_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

namespace
{

// One derivation case: the inputs DeriveDeviceType takes, then the match flag, type and channel
// count it must return.
struct DeriveCase
{
    const char* pszName;
    bool bSelfPlaying;
    bool bHeaderV2;
    uint32_t nDeviceCode;
    std::string model; // the ModelName field's bytes (zero-padded to 32)
    uint32_t nFormat;
    bool bMatched;
    int nType;
    uint32_t nChannels;
};

// UTF-16LE or UTF-32LE bytes of an ASCII string.
std::string Wide(const char* psz, int nUnitSize)
{
    // Each ASCII character is followed by nUnitSize - 1 zero bytes: H9 at unit size 2 gives H, 0,
    // 9, 0.
    std::string bytes;
    for (; *psz; ++psz)
    {
        bytes.push_back(*psz);
        bytes.append(nUnitSize - 1, '\0');
    }
    return bytes;
}

TEST(DeriveDeviceType, ByCodeThenModelPrefix)
{
    // A self-playing record tries its code first (61 gives 3, not the l8 prefix's 5) and falls
    // back on the prefix for an unknown code. A plain record needs a prefix it knows. V1 and V2
    // give different channel counts for some codes and prefixes. The prefix matches in all-lower
    // or all-upper case, so Si fails. UTF-16 names match, but UTF-32 and format 4 never do. A
    // failed match leaves type 0 with 8 channels.
    const DeriveCase cases[] = {
        {"exe_v2_code_133", true, true, 133, "", FMT_ANSI, true, 21, 16},
        {"exe_v1_code_133", true, false, 133, "", FMT_ANSI, true, 21, 8},
        {"exe_v2_code_120_four_channels", true, true, 120, "", FMT_ANSI, true, 20, 4},
        {"exe_code_before_prefix", true, true, 61, "l8", FMT_ANSI, true, 3, 8},
        {"plain_prefix_only", false, true, 61, "l8", FMT_ANSI, true, 5, 8},
        {"plain_known_code_no_prefix", false, true, 133, "", FMT_ANSI, false, 0, 8},
        {"exe_unknown_code_falls_back", true, true, 9999, "p6-16", FMT_ANSI, true, 2, 8},
        {"exe_unknown_code_unknown_model", true, true, 9999, "zz", FMT_ANSI, false, 0, 8},
        {"a9_v1_not_recognised", false, false, 0, "A9", FMT_ANSI, false, 0, 8},
        {"a9_v2_nine_channels", false, true, 0, "A9", FMT_ANSI, true, 21, 9},
        {"a6_v2_sixteen_channels", false, true, 0, "a6", FMT_ANSI, true, 21, 16},
        {"s8_v2_four_channels", false, true, 0, "s8", FMT_UTF8, true, 20, 4},
        {"s8_v1_count_unchanged", false, false, 0, "S8", FMT_ANSI, true, 20, 8},
        {"f6_v2_sixteen_channels", false, true, 0, "F6", FMT_ANSI, true, 19, 16},
        {"SI_1101", false, true, 1101, "SI", FMT_ANSI, true, 7, 8},
        {"si_1100", false, false, 1100, "si-cam", FMT_ANSI, true, 6, 8},
        {"SI_other_code_matches_without_type", false, true, 42, "SI", FMT_ANSI, true, 0, 8},
        {"Si_mixed_case", false, true, 1100, "Si", FMT_ANSI, false, 0, 8},
        {"gX_not_recognised", false, true, 0, "gX", FMT_ANSI, false, 0, 8},
        {"g4_lower", false, true, 0, "g4", FMT_ANSI, true, 1, 8},
        {"G6_upper", false, true, 0, "G6", FMT_ANSI, true, 1, 8},
        {"G4_with_more", false, true, 0, "G4xx", FMT_ANSI, true, 1, 8},
        {"one_character", false, true, 0, "g", FMT_ANSI, false, 0, 8},
        {"utf16_h9", false, true, 0, Wide("H9", 2), FMT_UTF16, true, 3, 8},
        {"utf32_never", false, true, 0, Wide("G4", 4), FMT_UTF32, false, 0, 8},
        {"format_4_never", false, true, 0, "G4", 4, false, 0, 8},
    };
    for (const DeriveCase& c : cases)
    {
        // A zeroed buffer of the field's full size with the case's bytes at its front, so shorter
        // names stay zero-padded.
        uint8_t model[BK_MODEL_NAME_SIZE] = {};
        std::memcpy(model, c.model.data(), c.model.size());
        const DEVICE_MATCH match =
            DeriveDeviceType(c.bSelfPlaying, c.bHeaderV2, c.nDeviceCode, model, sizeof(model), c.nFormat);
        EXPECT_EQ(match.bMatched, c.bMatched) << c.pszName;
        EXPECT_EQ(match.nType, c.nType) << c.pszName;
        EXPECT_EQ(match.nChannelCount, c.nChannels) << c.pszName;
    }
}

TEST(DeriveDeviceType, ReadsTheRecordOfEitherVersion)
{
    BK_INFO_V2 v2;
    InitBkInfoV2(v2);
    // Code 1300 and prefix d8 point to different types: with the self-playing flag the code wins
    // and bByCode is set, and without it the prefix decides.
    v2.DeviceCode = 1300;
    std::memcpy(v2.ModelName, "d8", 2);
    EXPECT_EQ(DeriveDeviceType(v2, true).nType, DEVTYPE_NETCAM_1300);
    EXPECT_TRUE(DeriveDeviceType(v2, true).bByCode);
    EXPECT_EQ(DeriveDeviceType(v2, false).nType, DEVTYPE_H264_ADPCM_HDR16);
    EXPECT_FALSE(DeriveDeviceType(v2, false).bByCode);

    BK_INFO_V1 v1 = {};
    v1.DeviceCode = 137;
    v1.StringFormat = FMT_UTF16;
    // UTF-16 bytes of a4; the self-playing lookup still matches code 137 with 8 channels, while
    // the plain path finds no match.
    std::memcpy(v1.ModelName, "a\0004\0", 4); // V2 only: no match in a V1 record
    EXPECT_EQ(DeriveDeviceType(v1, true).nChannelCount, 8u);
    EXPECT_EQ(DeriveDeviceType(v1, true).nType, DEVTYPE_CHANNEL_ADPCM_7600);
    EXPECT_FALSE(DeriveDeviceType(v1, false).bMatched);
}

TEST(DeviceCodeTable, SampleOfEveryGroup)
{
    struct Case
    {
        uint32_t nCode;
        int nType;
        uint8_t nV2;
        uint8_t nV1;
    };
    // Each row holds the code, type, V2 channel count and V1 channel count; codes such as 123, 138
    // and 139 differ between the two counts.
    const Case cases[] = {
        {11, 1, 8, 8},    {44, 1, 8, 8},     {22, 2, 8, 8},     {101, 3, 8, 8},    {79, 3, 8, 8},     {53, 4, 8, 8},
        {87, 5, 8, 8},    {110, 19, 16, 16}, {111, 19, 8, 8},   {123, 20, 4, 8},   {124, 20, 8, 8},   {138, 21, 9, 8},
        {139, 21, 16, 8}, {1100, 6, 8, 8},   {1101, 7, 8, 8},   {1200, 8, 8, 8},   {1204, 12, 8, 8},  {1700, 18, 8, 8},
        {1800, 23, 8, 8}, {2200, 27, 8, 8},  {20000, 17, 8, 8}, {23000, 22, 8, 8}, {25000, 22, 8, 8},
    };
    for (const Case& c : cases)
    {
        const DEVICE_CODE_ENTRY* pEntry = FindDeviceCode(c.nCode);
        ASSERT_NE(pEntry, nullptr) << c.nCode;
        EXPECT_EQ(pEntry->nType, c.nType) << c.nCode;
        EXPECT_EQ(pEntry->nChannelsV2, c.nV2) << c.nCode;
        EXPECT_EQ(pEntry->nChannelsV1, c.nV1) << c.nCode;
    }
    // Codes between groups, zero and the largest value find no entry.
    for (uint32_t nCode : {0u, 14u, 10000u, 1205u, 0xFFFFFFFFu})
        EXPECT_EQ(FindDeviceCode(nCode), nullptr) << nCode;
}

TEST(DeviceCodeTable, NamesKeptAndInitialDivision)
{
    struct Case
    {
        uint32_t nCode;
        uint32_t nNamesKept;
        uint32_t nDivision;
    };
    // Codes outside every group, such as 0 and 99999, give 16 names kept and a division of 16.
    const Case cases[] = {
        {111, 8, 16},  {11, 4, 4},    {12, 9, 9},    {13, 16, 16},   {21, 8, 9},    {52, 8, 9},      {53, 4, 4},
        {110, 16, 16}, {1101, 4, 4},  {1200, 16, 4}, {1500, 16, 16}, {1700, 16, 4}, {20000, 16, 20}, {24000, 4, 4},
        {25000, 8, 9}, {10001, 9, 9}, {10003, 8, 9}, {10011, 4, 4},  {0, 16, 16},   {99999, 16, 16},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetNamesKept(c.nCode), c.nNamesKept) << c.nCode;
        EXPECT_EQ(GetInitialDivision(c.nCode), c.nDivision) << c.nCode;
    }
}

bool In(int nType, std::initializer_list<int> types)
{
    for (int t : types)
        if (t == nType)
            return true;
    return false;
}

bool IsCamera(int t)
{
    // Types 6 to 16, 18 and 23 to 27: below, these get the single-channel view, the 15-picture
    // ring and no sound.
    return (t >= 6 && t <= 16) || t == 18 || (t >= 23 && t <= 27);
}

// Each column is checked against the type sets as the format describes
// them, so a row shifted or a column mixed up in the table shows here.
TEST(DeviceTraits, EveryColumnMatchesItsTypeSet)
{
    for (int t = 0; t < DEVTYPE_COUNT; ++t)
    {
        SCOPED_TRACE(GetDeviceTypeName(t));
        const DEVICE_TRAITS& traits = GetDeviceTraits(t);
        const VIDEO_TRAITS& v = traits.video;
        const DISPLAY_TRAITS& d = traits.display;

        EXPECT_EQ(traits.nType, t);
        // Type 0 has no codec, types 1 and 2 use MPEG-4, and every other type uses H.264.
        EXPECT_EQ(v.nCodec, t == 0 ? VIDEO_CODEC_NONE : In(t, {1, 2}) ? VIDEO_CODEC_MPEG4 : VIDEO_CODEC_H264);
        EXPECT_EQ(v.nFrameHeaderRead, t == 4 ? 16u : 32u);
        EXPECT_EQ(v.bSwapPayloadWords, t == 1);
        EXPECT_EQ(v.bDeinterlace, In(t, {1, 2, 3, 4, 5, 17, 19, 21}));
        EXPECT_EQ(v.bCannedParameterSets, In(t, {3, 19}));
        EXPECT_EQ(v.nCameraHeader, In(t, {6, 7}) ? CAMERA_HEADER_SIZE : 0u);
        EXPECT_EQ(v.bReopenOnFailure, In(t, {6, 7}));
        EXPECT_EQ(v.bFlipBottomUp, In(t, {1, 2}));
        EXPECT_EQ(v.bCrop480x272, t == 22);

        // Types 6 to 27, except 17, 19 and 21, decode at 1920 by 1100; type 21 decodes at 960 by
        // 576 and the rest at 720 by 576.
        const bool bLarge = (t >= 6 && t <= 27) && !In(t, {17, 19, 21});
        EXPECT_EQ(d.nDecodeWidth, bLarge ? 1920 : t == 21 ? 960 : 720);
        EXPECT_EQ(d.nDecodeHeight, bLarge ? 1100 : 576);
        EXPECT_EQ(d.nPictureRing, (IsCamera(t) || t == 20) ? 15u : 50u);
        EXPECT_EQ(d.nPlayModel, In(t, {19, 20, 21}) ? PLAY_MODEL_PER_CHANNEL : PLAY_MODEL_RING);
        EXPECT_EQ(d.nView, IsCamera(t) ? VIEW_SINGLE_CHANNEL : VIEW_GRID);
        EXPECT_EQ(d.nCaption, (t >= 6 && t <= 12) ? CAPTION_TITLE_ONLY : CAPTION_CHANNEL_TIME_TITLE);
        EXPECT_EQ(d.bCaptionFonts, t != 22);
        EXPECT_EQ(d.bPacedByTimeStamp, t == 21);

        // Types without sound are 0, every camera type and 22; only type 17 goes through wave out.
        const bool bSilent = t == 0 || IsCamera(t) || t == 22;
        EXPECT_EQ(traits.audio.nCodec == AUDIO_CODEC_NONE, bSilent);
        EXPECT_EQ(traits.audio.bThroughWaveOut, t == 17);
    }
}

TEST(DeviceTraits, PerChannelDecoderSizes)
{
    struct Case
    {
        int nType;
        int nWidth;
        int nHeight;
    };
    // Per-channel decode sizes for the three per-channel play types, apart from the display decode
    // size checked above.
    for (const Case& c : {Case {19, 704, 480}, Case {20, 1920, 1100}, Case {21, 960, 576}})
    {
        EXPECT_EQ(GetDeviceTraits(c.nType).display.nChannelDecodeWidth, c.nWidth) << c.nType;
        EXPECT_EQ(GetDeviceTraits(c.nType).display.nChannelDecodeHeight, c.nHeight) << c.nType;
    }
}

TEST(DeviceTraits, AudioFormats)
{
    struct Case
    {
        int nType;
        AUDIO_CODEC nCodec;
        uint32_t nRate;
        uint32_t nBits;
    };
    // Type 21 alone runs at 7600 Hz, the G.723 types at 15800 and the rest at 8000; all are 16-bit
    // except type 1's 8-bit PCM.
    const Case cases[] = {
        {1, AUDIO_CODEC_PCM8, 8000, 8},       {2, AUDIO_CODEC_G723_24, 15800, 16},
        {3, AUDIO_CODEC_G723_24, 15800, 16},  {4, AUDIO_CODEC_ADPCM_V0, 8000, 16},
        {5, AUDIO_CODEC_ADPCM_V1, 8000, 16},  {17, AUDIO_CODEC_PCM16, 8000, 16},
        {19, AUDIO_CODEC_G723_24, 15800, 16}, {20, AUDIO_CODEC_ADPCM_V1, 8000, 16},
        {21, AUDIO_CODEC_ADPCM_V1, 7600, 16},
    };
    for (const Case& c : cases)
    {
        const AUDIO_TRAITS& audio = GetDeviceTraits(c.nType).audio;
        EXPECT_EQ(audio.nCodec, c.nCodec) << c.nType;
        EXPECT_EQ(audio.nSampleRate, c.nRate) << c.nType;
        EXPECT_EQ(audio.nBitsPerSample, c.nBits) << c.nType;
    }
}

TEST(DeviceTraits, AudioSpanStaysInsideThePayload)
{
    struct Case
    {
        int nType;
        uint32_t nPayload;
        bool bAny;
        uint32_t nOffset;
        uint32_t nSize;
    };
    // The span never runs past the payload: type 5 takes at most 160 bytes from offset 0 (100 for
    // a 100-byte payload), and type 1 takes everything after 32 bytes. A payload with nothing past
    // its prefix, an empty payload or a camera type gives none.
    const Case cases[] = {
        {1, 2048, true, 32, 2016},                        // 8-bit PCM behind a 32-byte prefix
        {1, 100, true, 32, 68},                           // a short payload gives what it holds
        {1, 32, false, 0, 0},      {4, 100, true, 8, 84}, // ADPCM variant 0: length - 16 from byte 8
        {4, 16, false, 0, 0},      {5, 300, true, 0, 160}, {5, 100, true, 0, 100}, {2, 480, true, 0, 480},
        {17, 1024, true, 0, 1024}, {21, 0, false, 0, 0},   {6, 500, false, 0, 0}, // cameras have no sound
    };
    for (const Case& c : cases)
    {
        uint32_t nOffset = 0;
        uint32_t nSize = 0;
        EXPECT_EQ(GetAudioSpan(GetDeviceTraits(c.nType).audio, c.nPayload, nOffset, nSize), c.bAny)
            << c.nType << "/" << c.nPayload;
        // Offset and size are checked only when the call reports sound.
        if (c.bAny)
        {
            EXPECT_EQ(nOffset, c.nOffset) << c.nType << "/" << c.nPayload;
            EXPECT_EQ(nSize, c.nSize) << c.nType << "/" << c.nPayload;
        }
    }
}

TEST(DeviceTraits, OutOfRangeTypesGetTheIdleTraits)
{
    for (int t : {-1, DEVTYPE_COUNT, 1000})
    {
        // Compared by address: every out-of-range type gets the very same traits object as
        // DEVTYPE_NONE, and its name as well.
        EXPECT_EQ(&GetDeviceTraits(t), &GetDeviceTraits(DEVTYPE_NONE)) << t;
        EXPECT_STREQ(GetDeviceTypeName(t), "DEVTYPE_NONE") << t;
    }
    EXPECT_STREQ(GetDeviceTypeName(DEVTYPE_CHANNEL_ADPCM_7600), "DEVTYPE_CHANNEL_ADPCM_7600");
}

} // namespace

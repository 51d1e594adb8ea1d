/*
 * Turns a backup header's device code and model name into a device type and channel count, and
 * gives each type its fixed video, audio and display traits. DeriveDeviceType tries the code table
 * first, and only for self-playing backups. Otherwise, or when the code is not listed, it matches
 * the decoded model name against two-letter prefixes. GetDeviceTraits and GetDeviceTypeName index
 * per-type tables, and any value outside 1 to DEVTYPE_COUNT-1 falls back to entry 0. GetNamesKept
 * and GetInitialDivision look codes up in small value groups, and GetAudioSpan uses the audio
 * traits to cut the sound bytes out of a frame payload.
 */
#include "orvend_viewer/core/device_types.h"

#include <string>

namespace
{

// Indexed by device type through GetDeviceTypeName, in the same order as kTraits, so a type added
// to one table needs its row at the same position in the other.
const char* const kTypeNames[DEVTYPE_COUNT] = {
    "DEVTYPE_NONE",
    "DEVTYPE_MPEG4_PCM",
    "DEVTYPE_MPEG4_G723",
    "DEVTYPE_H264_G723",
    "DEVTYPE_H264_ADPCM_HDR16",
    "DEVTYPE_H264_ADPCM",
    "DEVTYPE_NETCAM_1100",
    "DEVTYPE_NETCAM_1101",
    "DEVTYPE_NETCAM_1200",
    "DEVTYPE_NETCAM_1201",
    "DEVTYPE_NETCAM_1202",
    "DEVTYPE_NETCAM_1203",
    "DEVTYPE_NETCAM_1204",
    "DEVTYPE_NETCAM_1300",
    "DEVTYPE_NETCAM_1400",
    "DEVTYPE_NETCAM_1500",
    "DEVTYPE_NETCAM_1600",
    "DEVTYPE_DVR_20000",
    "DEVTYPE_NETCAM_1700",
    "DEVTYPE_CHANNEL_G723",
    "DEVTYPE_CHANNEL_ADPCM",
    "DEVTYPE_CHANNEL_ADPCM_7600",
    "DEVTYPE_DVR_23000",
    "DEVTYPE_NETCAM_1800",
    "DEVTYPE_NETCAM_1900",
    "DEVTYPE_NETCAM_2000",
    "DEVTYPE_NETCAM_2100",
    "DEVTYPE_NETCAM_2200",
};

// Searched front to back by FindDeviceCode, and each code appears once. Codes 24000 and 25000
// share the 23000 type. Codes such as 10000, which appear only in the group tables below, get no
// type by code and fall through to the prefix match.
const DEVICE_CODE_ENTRY kDeviceCodes[] = {
    {11, DEVTYPE_MPEG4_PCM, 8, 8},
    {41, DEVTYPE_MPEG4_PCM, 8, 8},
    {42, DEVTYPE_MPEG4_PCM, 8, 8},
    {45, DEVTYPE_MPEG4_PCM, 8, 8},
    {91, DEVTYPE_MPEG4_PCM, 8, 8},
    {12, DEVTYPE_MPEG4_PCM, 8, 8},
    {43, DEVTYPE_MPEG4_PCM, 8, 8},
    {13, DEVTYPE_MPEG4_PCM, 8, 8},
    {44, DEVTYPE_MPEG4_PCM, 8, 8},
    {21, DEVTYPE_MPEG4_G723, 8, 8},
    {22, DEVTYPE_MPEG4_G723, 8, 8},
    {61, DEVTYPE_H264_G723, 8, 8},
    {64, DEVTYPE_H264_G723, 8, 8},
    {71, DEVTYPE_H264_G723, 8, 8},
    {74, DEVTYPE_H264_G723, 8, 8},
    {77, DEVTYPE_H264_G723, 8, 8},
    {101, DEVTYPE_H264_G723, 8, 8},
    {62, DEVTYPE_H264_G723, 8, 8},
    {65, DEVTYPE_H264_G723, 8, 8},
    {72, DEVTYPE_H264_G723, 8, 8},
    {75, DEVTYPE_H264_G723, 8, 8},
    {78, DEVTYPE_H264_G723, 8, 8},
    {63, DEVTYPE_H264_G723, 8, 8},
    {66, DEVTYPE_H264_G723, 8, 8},
    {73, DEVTYPE_H264_G723, 8, 8},
    {76, DEVTYPE_H264_G723, 8, 8},
    {79, DEVTYPE_H264_G723, 8, 8},
    {51, DEVTYPE_H264_ADPCM_HDR16, 8, 8},
    {52, DEVTYPE_H264_ADPCM_HDR16, 8, 8},
    {53, DEVTYPE_H264_ADPCM_HDR16, 8, 8},
    {81, DEVTYPE_H264_ADPCM, 8, 8},
    {84, DEVTYPE_H264_ADPCM, 8, 8},
    {85, DEVTYPE_H264_ADPCM, 8, 8},
    {82, DEVTYPE_H264_ADPCM, 8, 8},
    {86, DEVTYPE_H264_ADPCM, 8, 8},
    {83, DEVTYPE_H264_ADPCM, 8, 8},
    {87, DEVTYPE_H264_ADPCM, 8, 8},
    {110, DEVTYPE_CHANNEL_G723, 16, 16},
    {111, DEVTYPE_CHANNEL_G723, 8, 8},
    {120, DEVTYPE_CHANNEL_ADPCM, 4, 8},
    {123, DEVTYPE_CHANNEL_ADPCM, 4, 8},
    {124, DEVTYPE_CHANNEL_ADPCM, 8, 8},
    {131, DEVTYPE_CHANNEL_ADPCM_7600, 4, 8},
    {134, DEVTYPE_CHANNEL_ADPCM_7600, 4, 8},
    {137, DEVTYPE_CHANNEL_ADPCM_7600, 4, 8},
    {132, DEVTYPE_CHANNEL_ADPCM_7600, 9, 8},
    {135, DEVTYPE_CHANNEL_ADPCM_7600, 9, 8},
    {138, DEVTYPE_CHANNEL_ADPCM_7600, 9, 8},
    {133, DEVTYPE_CHANNEL_ADPCM_7600, 16, 8},
    {136, DEVTYPE_CHANNEL_ADPCM_7600, 16, 8},
    {139, DEVTYPE_CHANNEL_ADPCM_7600, 16, 8},
    {1100, DEVTYPE_NETCAM_1100, 8, 8},
    {1101, DEVTYPE_NETCAM_1101, 8, 8},
    {1200, DEVTYPE_NETCAM_1200, 8, 8},
    {1201, DEVTYPE_NETCAM_1201, 8, 8},
    {1202, DEVTYPE_NETCAM_1202, 8, 8},
    {1203, DEVTYPE_NETCAM_1203, 8, 8},
    {1204, DEVTYPE_NETCAM_1204, 8, 8},
    {1300, DEVTYPE_NETCAM_1300, 8, 8},
    {1400, DEVTYPE_NETCAM_1400, 8, 8},
    {1500, DEVTYPE_NETCAM_1500, 8, 8},
    {1600, DEVTYPE_NETCAM_1600, 8, 8},
    {1700, DEVTYPE_NETCAM_1700, 8, 8},
    {1800, DEVTYPE_NETCAM_1800, 8, 8},
    {1900, DEVTYPE_NETCAM_1900, 8, 8},
    {2000, DEVTYPE_NETCAM_2000, 8, 8},
    {2100, DEVTYPE_NETCAM_2100, 8, 8},
    {2200, DEVTYPE_NETCAM_2200, 8, 8},
    {20000, DEVTYPE_DVR_20000, 8, 8},
    {23000, DEVTYPE_DVR_23000, 8, 8},
    {24000, DEVTYPE_DVR_23000, 8, 8},
    {25000, DEVTYPE_DVR_23000, 8, 8},
};

// The "si" prefix is shared by two cameras that only the device code tells apart.
constexpr uint32_t SI_CODE_1100 = 1100;
// Only these two codes give the "si" prefix a type. Any other code still marks the match as made
// but leaves the type at DEVTYPE_NONE.
constexpr uint32_t SI_CODE_1101 = 1101;

struct MODEL_PREFIX_ENTRY
{
    // Two letters plus the terminator. Only the first two characters are compared.
    char szPrefix[3];    // lower-case form; the upper-case form matches too
    DeviceType nType;    // DEVTYPE_NONE: the "si" rule picks it by device code
    // In every row of kModelPrefixes the V1 count is 0, so a V1 header never sets a channel count
    // through a prefix.
    uint8_t nChannelsV2; // 0: the channel count is not set
    uint8_t nChannelsV1;
    // Set on the three "a" rows. A V1 header with such a name skips the row, and since no later
    // row shares the prefix, the name matches nothing.
    bool bV2Only;
};

// MatchModelPrefix stops at the first usable row. For example, "A9..." under a V2 header gives
// DEVTYPE_CHANNEL_ADPCM_7600 with 9 channels.
const MODEL_PREFIX_ENTRY kModelPrefixes[] = {
    {"g4", DEVTYPE_MPEG4_PCM, 0, 0, false},
    {"g9", DEVTYPE_MPEG4_PCM, 0, 0, false},
    {"g6", DEVTYPE_MPEG4_PCM, 0, 0, false},
    {"p8", DEVTYPE_MPEG4_G723, 0, 0, false},
    {"p6", DEVTYPE_MPEG4_G723, 0, 0, false},
    {"h4", DEVTYPE_H264_G723, 0, 0, false},
    {"h9", DEVTYPE_H264_G723, 0, 0, false},
    {"h6", DEVTYPE_H264_G723, 0, 0, false},
    {"d4", DEVTYPE_H264_ADPCM_HDR16, 0, 0, false},
    {"d8", DEVTYPE_H264_ADPCM_HDR16, 0, 0, false},
    {"d6", DEVTYPE_H264_ADPCM_HDR16, 0, 0, false},
    {"l4", DEVTYPE_H264_ADPCM, 0, 0, false},
    {"l8", DEVTYPE_H264_ADPCM, 0, 0, false},
    {"l6", DEVTYPE_H264_ADPCM, 0, 0, false},
    {"s4", DEVTYPE_CHANNEL_ADPCM, 4, 0, false},
    {"s8", DEVTYPE_CHANNEL_ADPCM, 4, 0, false},
    {"f6", DEVTYPE_CHANNEL_G723, 16, 0, false},
    {"a4", DEVTYPE_CHANNEL_ADPCM_7600, 4, 0, true},
    {"a9", DEVTYPE_CHANNEL_ADPCM_7600, 9, 0, true},
    {"a6", DEVTYPE_CHANNEL_ADPCM_7600, 16, 0, true},
    {"si", DEVTYPE_NONE, 0, 0, false},
};

// Per-code tables of the main window's open sequence; codes outside them
// keep 16 names and start with 16 windows.
constexpr uint32_t DEFAULT_NAMES_KEPT = 16;
constexpr uint32_t DEFAULT_DIVISION = 16;

// A code's value is the group it is listed in. For example, GetNamesKept(21) gives 8, while
// GetInitialDivision(21) gives 9. A code such as 110 is listed in neither and gets 16 from both.
const uint32_t kNamesKept4[] = {
    11,  41,  42,  45,  53,  61,  64,   71,   74,    77,    81,    84,    85,    91,
    101, 120, 123, 131, 134, 137, 1100, 1101, 10000, 10005, 10008, 10011, 24000,
};
const uint32_t kNamesKept8[] = {21, 52, 82, 86, 111, 124, 10003, 10009, 25000};
const uint32_t kNamesKept9[] = {12, 43, 62, 65, 72, 75, 78, 132, 135, 138, 10001, 10006};

const uint32_t kDivision4[] = {
    11,  41,  42,   45,   53,   61,   64,   71,   74,   77,   81,   84,   85,    91,    101,   120,   123,   131,
    134, 137, 1100, 1101, 1200, 1201, 1202, 1203, 1204, 1300, 1400, 1700, 10000, 10005, 10008, 10011, 24000,
};
const uint32_t kDivision9[] = {
    12, 21, 43, 52, 62, 65, 72, 75, 78, 82, 86, 124, 132, 135, 138, 10001, 10003, 10006, 10009, 25000,
};
const uint32_t kDivision20[] = {20000};

// pCodes points into one of the static arrays above and owns nothing. nCodes is that array's
// length.
struct CODE_GROUP
{
    uint32_t nValue;
    const uint32_t* pCodes;
    size_t nCodes;
};

// Taking the array by reference makes N its true length, so a group's count cannot drift from its
// list.
template <size_t N> constexpr CODE_GROUP Group(uint32_t nValue, const uint32_t (&codes)[N])
{
    return CODE_GROUP {nValue, codes, N};
}

const CODE_GROUP kNamesKept[] = {Group(4, kNamesKept4), Group(8, kNamesKept8), Group(9, kNamesKept9)};
const CODE_GROUP kDivisions[] = {Group(4, kDivision4), Group(9, kDivision9), Group(20, kDivision20)};

// Groups are scanned in array order and the first group holding the code wins. A code found
// nowhere returns nDefault.
template <size_t N> uint32_t LookUpGroup(const CODE_GROUP (&groups)[N], uint32_t nCode, uint32_t nDefault)
{
    for (const CODE_GROUP& group : groups)
        for (size_t i = 0; i < group.nCodes; ++i)
            if (group.pCodes[i] == nCode)
                return group.nValue;
    return nDefault;
}

// Traits, in parts that several types share. Columns as in the records:
// video: codec, header read, swap, deinterlace, canned sets, camera header, reopen, flip, crop.
constexpr VIDEO_TRAITS kVideoNone = {VIDEO_CODEC_NONE, 32, false, false, false, 0, false, false, false};
constexpr VIDEO_TRAITS kVideoMpeg4Swapped = {VIDEO_CODEC_MPEG4, 32, true, true, false, 0, false, true, false};
constexpr VIDEO_TRAITS kVideoMpeg4 = {VIDEO_CODEC_MPEG4, 32, false, true, false, 0, false, true, false};
constexpr VIDEO_TRAITS kVideoH264Canned = {VIDEO_CODEC_H264, 32, false, true, true, 0, false, false, false};
constexpr VIDEO_TRAITS kVideoH264HalfHeaders = {
    VIDEO_CODEC_H264, FRAME_HEADER_HALF_SIZE, false, true, false, 0, false, false, false};
constexpr VIDEO_TRAITS kVideoH264Interlaced = {VIDEO_CODEC_H264, 32, false, true, false, 0, false, false, false};
// The only video set with a nonzero camera header size and the reopen flag.
constexpr VIDEO_TRAITS kVideoCamera = {VIDEO_CODEC_H264,   32,   false, false, false,
                                       CAMERA_HEADER_SIZE, true, false, false};
constexpr VIDEO_TRAITS kVideoH264 = {VIDEO_CODEC_H264, 32, false, false, false, 0, false, false, false};
constexpr VIDEO_TRAITS kVideoH264Cropped = {VIDEO_CODEC_H264, 32, false, false, false, 0, false, false, true};

// audio: codec, payload offset, fixed size, length less, rate, bits, through CWaveOut.
constexpr AUDIO_TRAITS kAudioNone = {AUDIO_CODEC_NONE, 0, 0, 0, 0, 0, false};
// A fixed 2016-byte block after a 32-byte offset. A 3000-byte payload gives 2016 bytes at offset
// 32, and a 1000-byte payload gives only the 968 bytes that follow the offset.
constexpr AUDIO_TRAITS kAudioPcm8 = {AUDIO_CODEC_PCM8, 32, 2016, 0, 8000, 8, false};
// No offset, no fixed size and nothing held back, so GetAudioSpan hands over the whole payload.
constexpr AUDIO_TRAITS kAudioG723 = {AUDIO_CODEC_G723_24, 0, 0, 0, 15800, 16, false};
// The variant-0 block sits behind an 8-byte prefix, and 8 bytes at the end are not sound.
constexpr AUDIO_TRAITS kAudioAdpcmV0 = {AUDIO_CODEC_ADPCM_V0, 8, 0, 16, 8000, 16, false};
// Fixed 160-byte blocks. The At7600 set differs only in its rate.
constexpr AUDIO_TRAITS kAudioAdpcmV1 = {AUDIO_CODEC_ADPCM_V1, 0, 160, 0, 8000, 16, false};
constexpr AUDIO_TRAITS kAudioAdpcmV1At7600 = {AUDIO_CODEC_ADPCM_V1, 0, 160, 0, 7600, 16, false};
// The only audio set with the CWaveOut flag, and DEVTYPE_DVR_20000 alone uses it.
constexpr AUDIO_TRAITS kAudioPcm16WaveOut = {AUDIO_CODEC_PCM16, 0, 0, 0, 8000, 16, true};

// display: decode size, ring, play model, channel decoder size, stamp pacing, view, caption, fonts,
// UTC stamps.
constexpr DISPLAY_TRAITS kDisplayDvr = {
    720, 576, 50, PLAY_MODEL_RING, 0, 0, false, VIEW_GRID, CAPTION_CHANNEL_TIME_TITLE, true, false};
// The camera sets differ from each other only in the caption mode.
constexpr DISPLAY_TRAITS kDisplayCameraTitle = {
    1920, 1100, 15, PLAY_MODEL_RING, 0, 0, false, VIEW_SINGLE_CHANNEL, CAPTION_TITLE_ONLY, true, true};
constexpr DISPLAY_TRAITS kDisplayCamera = {
    1920, 1100, 15, PLAY_MODEL_RING, 0, 0, false, VIEW_SINGLE_CHANNEL, CAPTION_CHANNEL_TIME_TITLE, true, true};
constexpr DISPLAY_TRAITS kDisplayChannelG723 = {
    720, 576, 50, PLAY_MODEL_PER_CHANNEL, 704, 480, false, VIEW_GRID, CAPTION_CHANNEL_TIME_TITLE, true, false};
constexpr DISPLAY_TRAITS kDisplayChannelAdpcm = {
    1920, 1100, 15, PLAY_MODEL_PER_CHANNEL, 1920, 1100, false, VIEW_GRID, CAPTION_CHANNEL_TIME_TITLE, true, false};
constexpr DISPLAY_TRAITS kDisplayChannel7600 = {
    960, 576, 50, PLAY_MODEL_PER_CHANNEL, 960, 576, true, VIEW_GRID, CAPTION_CHANNEL_TIME_TITLE, true, false};
constexpr DISPLAY_TRAITS kDisplayDvr23000 = {
    1920, 1100, 50, PLAY_MODEL_RING, 0, 0, false, VIEW_GRID, CAPTION_CHANNEL_TIME_TITLE, false, false};

// GetDeviceTraits returns row 0 (no video and no audio codec) for any type outside the table.
const DEVICE_TRAITS kTraits[DEVTYPE_COUNT] = {
    {DEVTYPE_NONE, kVideoNone, kAudioNone, kDisplayDvr},
    {DEVTYPE_MPEG4_PCM, kVideoMpeg4Swapped, kAudioPcm8, kDisplayDvr},
    {DEVTYPE_MPEG4_G723, kVideoMpeg4, kAudioG723, kDisplayDvr},
    {DEVTYPE_H264_G723, kVideoH264Canned, kAudioG723, kDisplayDvr},
    {DEVTYPE_H264_ADPCM_HDR16, kVideoH264HalfHeaders, kAudioAdpcmV0, kDisplayDvr},
    {DEVTYPE_H264_ADPCM, kVideoH264Interlaced, kAudioAdpcmV1, kDisplayDvr},
    {DEVTYPE_NETCAM_1100, kVideoCamera, kAudioNone, kDisplayCameraTitle},
    {DEVTYPE_NETCAM_1101, kVideoCamera, kAudioNone, kDisplayCameraTitle},
    {DEVTYPE_NETCAM_1200, kVideoH264, kAudioNone, kDisplayCameraTitle},
    {DEVTYPE_NETCAM_1201, kVideoH264, kAudioNone, kDisplayCameraTitle},
    {DEVTYPE_NETCAM_1202, kVideoH264, kAudioNone, kDisplayCameraTitle},
    {DEVTYPE_NETCAM_1203, kVideoH264, kAudioNone, kDisplayCameraTitle},
    {DEVTYPE_NETCAM_1204, kVideoH264, kAudioNone, kDisplayCameraTitle},
    {DEVTYPE_NETCAM_1300, kVideoH264, kAudioNone, kDisplayCamera},
    {DEVTYPE_NETCAM_1400, kVideoH264, kAudioNone, kDisplayCamera},
    {DEVTYPE_NETCAM_1500, kVideoH264, kAudioNone, kDisplayCamera},
    {DEVTYPE_NETCAM_1600, kVideoH264, kAudioNone, kDisplayCamera},
    {DEVTYPE_DVR_20000, kVideoH264Interlaced, kAudioPcm16WaveOut, kDisplayDvr},
    {DEVTYPE_NETCAM_1700, kVideoH264, kAudioNone, kDisplayCamera},
    {DEVTYPE_CHANNEL_G723, kVideoH264Canned, kAudioG723, kDisplayChannelG723},
    {DEVTYPE_CHANNEL_ADPCM, kVideoH264, kAudioAdpcmV1, kDisplayChannelAdpcm},
    {DEVTYPE_CHANNEL_ADPCM_7600, kVideoH264Interlaced, kAudioAdpcmV1At7600, kDisplayChannel7600},
    {DEVTYPE_DVR_23000, kVideoH264Cropped, kAudioNone, kDisplayDvr23000},
    {DEVTYPE_NETCAM_1800, kVideoH264, kAudioNone, kDisplayCamera},
    {DEVTYPE_NETCAM_1900, kVideoH264, kAudioNone, kDisplayCamera},
    {DEVTYPE_NETCAM_2000, kVideoH264, kAudioNone, kDisplayCamera},
    {DEVTYPE_NETCAM_2100, kVideoH264, kAudioNone, kDisplayCamera},
    {DEVTYPE_NETCAM_2200, kVideoH264, kAudioNone, kDisplayCamera},
};

// ASCII letters only. Every other UTF-16 unit passes AsciiUpper unchanged.
bool IsAsciiLower(char16_t c)
{
    return c >= u'a' && c <= u'z';
}

char16_t AsciiUpper(char16_t c)
{
    return IsAsciiLower(c) ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// Exactly the lower-case or the upper-case form: "Si" or "gX" match nothing.
bool PrefixMatches(const std::u16string& model, const char* pszPrefix)
{
    // Empty and one-character names match no prefix.
    if (model.size() < 2)
        return false;
    // The unsigned char cast keeps each prefix byte in 0 to 255 before it widens to char16_t.
    const char16_t lower0 = static_cast<unsigned char>(pszPrefix[0]);
    const char16_t lower1 = static_cast<unsigned char>(pszPrefix[1]);
    return (model[0] == lower0 && model[1] == lower1) ||
           (model[0] == AsciiUpper(lower0) && model[1] == AsciiUpper(lower1));
}

// Fills match only from the first prefix row that fits. When none fits, match keeps the values
// DeriveDeviceType started it with.
void MatchModelPrefix(bool bHeaderV2, uint32_t nDeviceCode, const std::u16string& model, DEVICE_MATCH& match)
{
    for (const MODEL_PREFIX_ENTRY& entry : kModelPrefixes)
    {
        if (!PrefixMatches(model, entry.szPrefix))
            continue;
        // Skipping here goes on to the later rows rather than ending the search.
        if (entry.bV2Only && !bHeaderV2)
            continue;
        match.bMatched = true;
        // A row with DEVTYPE_NONE is the "si" rule, which picks the type from the device code
        // instead of the row.
        if (entry.nType != DEVTYPE_NONE)
            match.nType = entry.nType;
        else if (nDeviceCode == SI_CODE_1100)
            match.nType = DEVTYPE_NETCAM_1100;
        else if (nDeviceCode == SI_CODE_1101)
            match.nType = DEVTYPE_NETCAM_1101;
        const uint8_t nChannels = bHeaderV2 ? entry.nChannelsV2 : entry.nChannelsV1;
        // A zero count keeps the count already in match, which starts as DEFAULT_CHANNEL_COUNT.
        if (nChannels != 0)
            match.nChannelCount = nChannels;
        return;
    }
}

} // namespace

// Zero, negative and too-large values all give the DEVTYPE_NONE name.
const char* GetDeviceTypeName(int nDeviceType)
{
    return kTypeNames[(nDeviceType > 0 && nDeviceType < DEVTYPE_COUNT) ? nDeviceType : 0];
}

// Returns a pointer into the static table, valid for the whole run, or nullptr when the code is
// not listed.
const DEVICE_CODE_ENTRY* FindDeviceCode(uint32_t nDeviceCode)
{
    for (const DEVICE_CODE_ENTRY& entry : kDeviceCodes)
        if (entry.nDeviceCode == nDeviceCode)
            return &entry;
    return nullptr;
}

// A listed code on a self-playing backup decides everything, and the model name is then not read.
// bByCode is true only on that path.
DEVICE_MATCH DeriveDeviceType(bool bSelfPlaying, bool bHeaderV2, uint32_t nDeviceCode, const uint8_t* pModelName,
                              size_t nModelNameSize, uint32_t nStringFormat)
{
    // No match, no type and the default channel count, which is what the caller gets when neither
    // the code nor the name matches.
    DEVICE_MATCH match = {false, false, DEVTYPE_NONE, DEFAULT_CHANNEL_COUNT};
    if (bSelfPlaying)
    {
        if (const DEVICE_CODE_ENTRY* pEntry = FindDeviceCode(nDeviceCode))
        {
            match.bMatched = true;
            match.bByCode = true;
            match.nType = pEntry->nType;
            // The count comes from the entry even when it differs between header versions. For
            // example, code 120 gives 4 under one version and 8 under the other.
            match.nChannelCount = bHeaderV2 ? pEntry->nChannelsV2 : pEntry->nChannelsV1;
            return match;
        }
    }
    // A FMT_UTF32 name decodes as UTF-16 to one character, so it never matches.
    MatchModelPrefix(bHeaderV2, nDeviceCode, DecodeBkString(pModelName, nModelNameSize, nStringFormat), match);
    return match;
}

// Passes the whole fixed ModelName array, so the decoded name can be no longer than its size.
DEVICE_MATCH DeriveDeviceType(const BK_INFO_V2& info, bool bSelfPlaying)
{
    return DeriveDeviceType(bSelfPlaying, true, info.DeviceCode, info.ModelName, sizeof(info.ModelName),
                            info.StringFormat);
}

DEVICE_MATCH DeriveDeviceType(const BK_INFO_V1& info, bool bSelfPlaying)
{
    return DeriveDeviceType(bSelfPlaying, false, info.DeviceCode, info.ModelName, sizeof(info.ModelName),
                            info.StringFormat);
}

uint32_t GetNamesKept(uint32_t nDeviceCode)
{
    return LookUpGroup(kNamesKept, nDeviceCode, DEFAULT_NAMES_KEPT);
}

uint32_t GetInitialDivision(uint32_t nDeviceCode)
{
    return LookUpGroup(kDivisions, nDeviceCode, DEFAULT_DIVISION);
}

// Out-of-range types get the DEVTYPE_NONE row, whose audio codec makes GetAudioSpan return false.
const DEVICE_TRAITS& GetDeviceTraits(int nDeviceType)
{
    return kTraits[(nDeviceType > 0 && nDeviceType < DEVTYPE_COUNT) ? nDeviceType : 0];
}

// The span starts at nPayloadOffset. Its size is nFixedSize, or the payload length less
// nLengthLess when no fixed size is set, cut to the bytes after the offset. The result is true
// only when the size is nonzero.
bool GetAudioSpan(const AUDIO_TRAITS& audio, uint32_t nPayloadLength, uint32_t& nOffset, uint32_t& nSize)
{
    // Requiring the offset to lie inside the payload also keeps the subtraction that gives
    // nAvailable from wrapping.
    if (audio.nCodec == AUDIO_CODEC_NONE || audio.nPayloadOffset >= nPayloadLength)
        return false;
    uint32_t nWanted = audio.nFixedSize;
    if (nWanted == 0)
        nWanted = nPayloadLength > audio.nLengthLess ? nPayloadLength - audio.nLengthLess : 0;
    const uint32_t nAvailable = nPayloadLength - audio.nPayloadOffset;
    nOffset = audio.nPayloadOffset;
    nSize = nWanted < nAvailable ? nWanted : nAvailable;
    return nSize != 0;
}

// Device types: what a backup's DeviceCode or model-name prefix selects, and
// the one table of per-type traits that the engine and the display read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shared/core/backup_format.h"

enum DeviceType : int
{
    DEVTYPE_NONE = 0, // no device recognised; also the idle display
    DEVTYPE_MPEG4_PCM = 1,
    DEVTYPE_MPEG4_G723 = 2,
    DEVTYPE_H264_G723 = 3,
    DEVTYPE_H264_ADPCM_HDR16 = 4,
    DEVTYPE_H264_ADPCM = 5,
    DEVTYPE_NETCAM_1100 = 6,
    DEVTYPE_NETCAM_1101 = 7,
    DEVTYPE_NETCAM_1200 = 8,
    DEVTYPE_NETCAM_1201 = 9,
    DEVTYPE_NETCAM_1202 = 10,
    DEVTYPE_NETCAM_1203 = 11,
    DEVTYPE_NETCAM_1204 = 12,
    DEVTYPE_NETCAM_1300 = 13,
    DEVTYPE_NETCAM_1400 = 14,
    DEVTYPE_NETCAM_1500 = 15,
    DEVTYPE_NETCAM_1600 = 16,
    DEVTYPE_DVR_20000 = 17,
    DEVTYPE_NETCAM_1700 = 18,
    DEVTYPE_CHANNEL_G723 = 19,
    DEVTYPE_CHANNEL_ADPCM = 20,
    DEVTYPE_CHANNEL_ADPCM_7600 = 21,
    DEVTYPE_DVR_23000 = 22,
    DEVTYPE_NETCAM_1800 = 23,
    DEVTYPE_NETCAM_1900 = 24,
    DEVTYPE_NETCAM_2000 = 25,
    DEVTYPE_NETCAM_2100 = 26,
    DEVTYPE_NETCAM_2200 = 27,
};

constexpr int DEVTYPE_COUNT = 28; // table size: DEVTYPE_NONE .. DEVTYPE_NETCAM_2200

// The reader's channel count before a code or prefix sets one.
constexpr uint32_t DEFAULT_CHANNEL_COUNT = 8;

// "DEVTYPE_..." for a type, "DEVTYPE_NONE" for anything out of range.
const char* GetDeviceTypeName(int nDeviceType);

// ---------------------------------------------------------------------------
// Derivation

struct DEVICE_CODE_ENTRY
{
    uint32_t nDeviceCode;
    DeviceType nType;
    uint8_t nChannelsV2; // channel count with a BK_INFO_V2 header
    uint8_t nChannelsV1; // channel count with a BK_INFO_V1 header
};

// Null when the code is not in the table.
const DEVICE_CODE_ENTRY* FindDeviceCode(uint32_t nDeviceCode);

struct DEVICE_MATCH
{
    bool bMatched;          // false: "Can Not Find Device" for the reader
    bool bByCode;           // matched in the device-code table (the reader logs the model)
    DeviceType nType;       // may stay DEVTYPE_NONE on a match: see the "SI" prefix
    uint32_t nChannelCount; // DEFAULT_CHANNEL_COUNT unless the code or prefix sets one
};

// A self-playing backup is looked up by DeviceCode first, then by the first
// two characters of ModelName; a plain backup by the model name only.
DEVICE_MATCH DeriveDeviceType(bool bSelfPlaying, bool bHeaderV2, uint32_t nDeviceCode, const uint8_t* pModelName,
                              size_t nModelNameSize, uint32_t nStringFormat);
DEVICE_MATCH DeriveDeviceType(const BK_INFO_V2& info, bool bSelfPlaying);
DEVICE_MATCH DeriveDeviceType(const BK_INFO_V1& info, bool bSelfPlaying);

// Channel titles the main window keeps at open (the others are cleared): 4, 8, 9 or 16.
uint32_t GetNamesKept(uint32_t nDeviceCode);
// Division the main window starts with: 4, 9, 16 or 20 windows.
uint32_t GetInitialDivision(uint32_t nDeviceCode);

// ---------------------------------------------------------------------------
// Traits by type

enum VIDEO_CODEC
{
    VIDEO_CODEC_NONE, // no decoders are made
    VIDEO_CODEC_MPEG4,
    VIDEO_CODEC_H264,
};

enum AUDIO_CODEC
{
    AUDIO_CODEC_NONE,     // no sound device is opened
    AUDIO_CODEC_PCM8,     // 8-bit linear PCM, copied
    AUDIO_CODEC_PCM16,    // 16-bit linear PCM, copied
    AUDIO_CODEC_G723_24,  // G.723 at 24 kbit/s
    AUDIO_CODEC_ADPCM_V0, // IMA ADPCM, block header variant 0
    AUDIO_CODEC_ADPCM_V1, // IMA ADPCM, block header variant 1
};

enum PLAY_MODEL
{
    PLAY_MODEL_RING,        // reader, decode and display threads over rings
    PLAY_MODEL_PER_CHANNEL, // one reader feeding 20 channel threads
};

enum VIEW_RULE
{
    VIEW_GRID,           // all channels, a double click shows one alone
    VIEW_SINGLE_CHANNEL, // one channel full size, double clicks ignored
};

enum CAPTION_STYLE
{
    CAPTION_CHANNEL_TIME_TITLE, // "CH%-2d" with date and time, then the title
    CAPTION_TITLE_ONLY,
};

// IP cameras put this header in front of the H.264 data of each payload.
constexpr uint32_t CAMERA_HEADER_SIZE = 159;

struct VIDEO_TRAITS
{
    VIDEO_CODEC nCodec;
    uint32_t nFrameHeaderRead; // bytes read per header step: 32, or 16 for "BADJ"
    bool bSwapPayloadWords;    // SwapPayloadWords on every payload
    bool bDeinterlace;         // above 300 lines (in the decoder bank)
    bool bCannedParameterSets; // put in front of key frames whose video standard changed (bank)
    uint32_t nCameraHeader;    // bytes skipped at the payload start
    bool bReopenOnFailure;     // the decoder is reopened after a failed frame
    bool bFlipBottomUp;        // the decoder delivers bottom-up rows
    bool bCrop480x272;         // a 480 x 272 picture is handed on as 480 x 264
};

struct AUDIO_TRAITS
{
    AUDIO_CODEC nCodec;
    uint32_t nPayloadOffset; // where the audio data starts in the payload
    uint32_t nFixedSize;     // bytes taken; 0: the payload length less nLengthLess
    uint32_t nLengthLess;
    uint32_t nSampleRate; // output PCM, one channel
    uint32_t nBitsPerSample;
    bool bThroughWaveOut; // played through the CWaveOut block queue
};

struct DISPLAY_TRAITS
{
    int nDecodeWidth; // decoders' first buffers, the display ring and the picture surface
    int nDecodeHeight;
    uint32_t nPictureRing; // decoded pictures in the ring model's display ring
    PLAY_MODEL nPlayModel;
    int nChannelDecodeWidth; // per-channel model: size each channel decoder is opened with
    int nChannelDecodeHeight;
    bool bPacedByTimeStamp; // the per-channel model paces by the "NDAp" microsecond stamps
    VIEW_RULE nView;
    CAPTION_STYLE nCaption;
    bool bCaptionFonts; // false: captions use the context's default font
    bool bStampsUtc;    // stamps are UTC seconds (cameras), not the recorder's own wall clock
};

struct DEVICE_TRAITS
{
    DeviceType nType;
    VIDEO_TRAITS video;
    AUDIO_TRAITS audio;
    DISPLAY_TRAITS display;
};

// The traits of a type; DEVTYPE_NONE's for anything out of range.
const DEVICE_TRAITS& GetDeviceTraits(int nDeviceType);

// Where the audio of a payload lies, cut to the payload; false when none of it does.
bool GetAudioSpan(const AUDIO_TRAITS& audio, uint32_t nPayloadLength, uint32_t& nOffset, uint32_t& nSize);

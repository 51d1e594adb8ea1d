// Backup file format: header records, frame-header classification, header
// location and text fields. Pure code: no windows.h, no exceptions, nothing
// allocated except by DecodeBkString.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The records below are read from disk with memcpy; both targets (x86 and
// i686) are little-endian like the format itself.
#if defined(__BYTE_ORDER__)
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "backup records are little-endian on disk");
#endif

// A magic as the little-endian dword that its four file bytes form.
constexpr uint32_t MakeMagic(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    return static_cast<uint32_t>(b0) | (static_cast<uint32_t>(b1) << 8) | (static_cast<uint32_t>(b2) << 16) |
           (static_cast<uint32_t>(b3) << 24);
}

// The header begins with one block of this size; frame headers have it too.
constexpr uint32_t FILE_HEADER_SIZE = 32;
// Device type 4 reads frame headers in two halves and resynchronises on them.
constexpr uint32_t FRAME_HEADER_HALF_SIZE = 16;

// A self-playing backup carries a viewer program in front of the data; the
// recorders append the header on a 32-byte grid in this window.
constexpr uint64_t EXE_DATA_SEARCH_START = 0x200000;
constexpr uint64_t EXE_DATA_SEARCH_LIMIT = 0x300000;
constexpr uint32_t EXE_DATA_SEARCH_STEP = 32;

constexpr uint32_t BK_INFO_V2_MAGIC = MakeMagic(0x42, 0x4B, 0x53, 0x64); // "BKSd"
constexpr uint32_t BK_INFO_V1_MAGIC = MakeMagic(0x42, 0x4B, 0x53, 0x54); // "BKST"
constexpr uint32_t BK_TRAILER_MAGIC = MakeMagic(0x42, 0x4B, 0x43, 0x44); // "BKCD"
constexpr uint32_t EXE_IMAGE_MAGIC_SIZE = 2;                             // "MZ"

// The only BKVer that a self-playing backup's "BKSd" header is accepted with.
constexpr uint32_t BK_INFO_V2_VERSION = 1;

constexpr int MAX_CHANNELS = 20;

// The 22 frame magics. A lower-case letter or a sign in the magic is spelled
// by its hex code, so that "NDAV" and "NDAv" keep distinct names.
constexpr uint32_t FRAME_MAGIC_ANBS = MakeMagic(0x41, 0x4E, 0x42, 0x53);     // "ANBS"
constexpr uint32_t FRAME_MAGIC_CNBS = MakeMagic(0x43, 0x4E, 0x42, 0x53);     // "CNBS"
constexpr uint32_t FRAME_MAGIC_DNCS = MakeMagic(0x44, 0x4E, 0x43, 0x53);     // "DNCS"
constexpr uint32_t FRAME_MAGIC_MNCS = MakeMagic(0x4D, 0x4E, 0x43, 0x53);     // "MNCS"
constexpr uint32_t FRAME_MAGIC_PNCS = MakeMagic(0x50, 0x4E, 0x43, 0x53);     // "PNCS"
constexpr uint32_t FRAME_MAGIC_40NDS = MakeMagic(0x40, 0x4E, 0x44, 0x53);    // "@NDS"
constexpr uint32_t FRAME_MAGIC_PNDS = MakeMagic(0x50, 0x4E, 0x44, 0x53);     // "PNDS"
constexpr uint32_t FRAME_MAGIC_60NDS = MakeMagic(0x60, 0x4E, 0x44, 0x53);    // "`NDS"
constexpr uint32_t FRAME_MAGIC_60NES = MakeMagic(0x60, 0x4E, 0x45, 0x53);    // "`NES"
constexpr uint32_t FRAME_MAGIC_VTRL = MakeMagic(0x56, 0x54, 0x52, 0x4C);     // "VTRL"
constexpr uint32_t FRAME_MAGIC_START_F7 = MakeMagic(0x00, 0x00, 0x01, 0xF7); // 00 00 01 F7
constexpr uint32_t FRAME_MAGIC_70NDS = MakeMagic(0x70, 0x4E, 0x44, 0x53);    // "pNDS"
constexpr uint32_t FRAME_MAGIC_PNC63 = MakeMagic(0x50, 0x4E, 0x43, 0x63);    // "PNCc"
constexpr uint32_t FRAME_MAGIC_60NC63 = MakeMagic(0x60, 0x4E, 0x43, 0x63);   // "`NCc"
constexpr uint32_t FRAME_MAGIC_NDAV = MakeMagic(0x4E, 0x44, 0x41, 0x56);     // "NDAV"
constexpr uint32_t FRAME_MAGIC_NDA76 = MakeMagic(0x4E, 0x44, 0x41, 0x76);    // "NDAv"
constexpr uint32_t FRAME_MAGIC_NDA60 = MakeMagic(0x4E, 0x44, 0x41, 0x60);    // "NDA`"
constexpr uint32_t FRAME_MAGIC_NDA70 = MakeMagic(0x4E, 0x44, 0x41, 0x70);    // "NDAp"
constexpr uint32_t FRAME_MAGIC_START_F2 = MakeMagic(0x00, 0x00, 0x01, 0xF2); // 00 00 01 F2
constexpr uint32_t FRAME_MAGIC_START_F3 = MakeMagic(0x00, 0x00, 0x01, 0xF3); // 00 00 01 F3
constexpr uint32_t FRAME_MAGIC_START_F5 = MakeMagic(0x00, 0x00, 0x01, 0xF5); // 00 00 01 F5
constexpr uint32_t FRAME_MAGIC_BADJ = MakeMagic(0x42, 0x41, 0x44, 0x4A);     // "BADJ"

// Frame types; every value above FRAME_TYPE_P counts as audio.
constexpr int32_t FRAME_TYPE_I = 1;
constexpr int32_t FRAME_TYPE_P = 2;
constexpr int32_t FRAME_TYPE_AUDIO = 3;

// BKTYPE values. Recorders write 0 or 1 for a backup made on the recorder
// itself; both read as BK_DEVICE.
enum BK_TYPE : uint32_t
{
    BK_DEVICE = 0,
    BK_NETWORK = 2,
    BK_ODD = 3,
    BK_SINGLE_CHANNEL = 4,
};

// StringFormat values of the text fields.
enum BK_STRING_FORMAT : uint32_t
{
    FMT_ANSI = 0,
    FMT_UTF8 = 1,
    FMT_UTF16 = 2,
    FMT_UTF32 = 3, // read as UTF-16, as the recorders' own viewers do
};

constexpr uint32_t BK_CHANNEL_NAME_SIZE = 32;
constexpr uint32_t BK_MODEL_NAME_SIZE = 32;
constexpr uint32_t BK_PASSWORD_DIGEST_SIZE = 32;
constexpr uint32_t BK_PASSWORD_TEXT_SIZE = 16;

#pragma pack(push, 1)
struct BK_INFO_V2
{
    uint32_t ID; // BK_INFO_V2_MAGIC
    uint32_t BKVer;
    uint32_t FW;
    uint32_t DeviceCode;
    uint32_t alignbyte;
    uint32_t BKTYPE;
    uint32_t ChannelMask; // bit n: channel n + 1; read for BK_SINGLE_CHANNEL only
    uint32_t DataStart;   // unsigned absolute offset of the first frame header
    uint8_t Reserved1[8];
    uint32_t StringFormat;
    uint8_t PasswordDigest[BK_PASSWORD_DIGEST_SIZE];
    uint8_t ModelName[BK_MODEL_NAME_SIZE];
    uint8_t ChannelName[MAX_CHANNELS][BK_CHANNEL_NAME_SIZE];
    uint8_t Reserved2[20];
};

struct BK_INFO_V1
{
    uint32_t ID; // BK_INFO_V1_MAGIC
    uint32_t FW;
    uint32_t DeviceCode;
    uint32_t alignbyte;
    uint32_t BKTYPE;
    uint8_t Reserved1[4];
    int32_t DataStart; // signed: sign-extended to 64 bits
    uint32_t StringFormat;
    uint8_t PasswordText[BK_PASSWORD_TEXT_SIZE];
    uint8_t ModelName[BK_MODEL_NAME_SIZE];
    uint8_t ChannelName[MAX_CHANNELS][BK_CHANNEL_NAME_SIZE];
    uint8_t Reserved2[16];
};

// The last 8 bytes of a BK_ODD backup.
struct BK_EXE_TRAILER
{
    uint32_t EndOffset;
    uint32_t Magic; // BK_TRAILER_MAGIC
};
#pragma pack(pop)

static_assert(sizeof(BK_INFO_V2) == 768, "BK_INFO_V2 is 768 bytes on disk");
static_assert(offsetof(BK_INFO_V2, BKTYPE) == 20, "BK_INFO_V2 layout");
static_assert(offsetof(BK_INFO_V2, DataStart) == 28, "BK_INFO_V2 layout");
static_assert(offsetof(BK_INFO_V2, StringFormat) == 40, "BK_INFO_V2 layout");
static_assert(offsetof(BK_INFO_V2, PasswordDigest) == 44, "BK_INFO_V2 layout");
static_assert(offsetof(BK_INFO_V2, ModelName) == 76, "BK_INFO_V2 layout");
static_assert(offsetof(BK_INFO_V2, ChannelName) == 108, "BK_INFO_V2 layout");
static_assert(offsetof(BK_INFO_V2, Reserved2) == 748, "BK_INFO_V2 layout");

static_assert(sizeof(BK_INFO_V1) == 736, "BK_INFO_V1 is 736 bytes on disk");
static_assert(offsetof(BK_INFO_V1, DeviceCode) == 8, "BK_INFO_V1 layout");
static_assert(offsetof(BK_INFO_V1, BKTYPE) == 16, "BK_INFO_V1 layout");
static_assert(offsetof(BK_INFO_V1, DataStart) == 24, "BK_INFO_V1 layout");
static_assert(offsetof(BK_INFO_V1, StringFormat) == 28, "BK_INFO_V1 layout");
static_assert(offsetof(BK_INFO_V1, PasswordText) == 32, "BK_INFO_V1 layout");
static_assert(offsetof(BK_INFO_V1, ModelName) == 48, "BK_INFO_V1 layout");
static_assert(offsetof(BK_INFO_V1, ChannelName) == 80, "BK_INFO_V1 layout");
static_assert(offsetof(BK_INFO_V1, Reserved2) == 720, "BK_INFO_V1 layout");

static_assert(sizeof(BK_EXE_TRAILER) == 8, "BK_EXE_TRAILER is 8 bytes on disk");

// Clears the fixed fields, the channel names and the reserved tail.
void InitBkInfoV2(BK_INFO_V2& info);

inline uint64_t GetDataStart(const BK_INFO_V2& info)
{
    return info.DataStart;
}

// V1 stores a signed offset; a negative one becomes a huge offset past any
// file, so the reader simply finds no frames there.
inline uint64_t GetDataStart(const BK_INFO_V1& info)
{
    return static_cast<uint64_t>(static_cast<int64_t>(info.DataStart));
}

// True when the 8 bytes are a trailer with the "BKCD" magic; nEnd gets its end offset.
bool ParseExeTrailer(const uint8_t* pTrailer, uint64_t& nEnd);

// The end of the data that a trailer's end offset allows. An end beyond the
// file is cut to the file's length (nothing past it could be read anyway); an
// end before the data start leaves no data and refuses the backup (false).
bool ResolveDataEnd(uint64_t nTrailerEnd, uint64_t nFileSize, uint64_t nDataStart, uint64_t& nEnd);

// Log names: "BK_DEVICE", "BK_NETWORK", "BK_ODD" or null (no log line);
// "FMT_ANSI" .. "FMT_UTF32" or null.
const char* GetBkTypeName(uint32_t nBkType);
const char* GetStringFormatName(uint32_t nStringFormat);

// ---------------------------------------------------------------------------
// Frame headers

constexpr int FRAME_HEADER_OK = 0;
constexpr int FRAME_HEADER_UNKNOWN = -2;

// What a frame header yields. Fields that a layout does not carry keep the
// value they had, as the reader's records carry them from frame to frame.
struct FRAME_FIELDS
{
    int32_t nFrameType;
    int32_t nPayloadLength; // never above the padded length after a recognised header
    int32_t nChannel;       // as read; may be >= MAX_CHANNELS (see IsChannelInRange)
    int32_t nTime;          // recorder seconds since 1970
    float fFramesPerSecond;
    uint64_t nTimeStamp; // microseconds; only "NDAp" carries one
    bool bHasTimeStamp;  // set by every recognised header: whether this one carried a time stamp
};

inline uint32_t ReadFrameMagic(const uint8_t* pHeader)
{
    return MakeMagic(pHeader[0], pHeader[1], pHeader[2], pHeader[3]);
}

bool IsFrameMagic(uint32_t nMagic);

// Device type 4 reads the first half of a header; on "BADJ" it must read the
// second half before classifying.
inline bool NeedsSecondHeaderHalf(const uint8_t* pHeader)
{
    return ReadFrameMagic(pHeader) == FRAME_MAGIC_BADJ;
}

inline bool IsChannelInRange(int32_t nChannel)
{
    return nChannel >= 0 && nChannel < MAX_CHANNELS;
}

// Classifies the 32 header bytes at pHeader. nKeptPadded is the padded length
// of the header classified before by the same reader (used by the "kept"
// rules); nMaxPadded is the largest padded payload the caller's buffer takes.
// Returns FRAME_HEADER_OK with io and nPadded filled, or FRAME_HEADER_UNKNOWN
// (unknown magic, or a padded length above nMaxPadded) with nothing touched.
int ClassifyFrameHeader(const uint8_t* pHeader, uint32_t nKeptPadded, uint32_t nMaxPadded, FRAME_FIELDS& io,
                        uint32_t& nPadded);

// Device type 1 stores some payloads with each 16-bit word byte-swapped: those
// at least 4 bytes long whose byte 3 is below 10. Swaps byte pairs within
// nPayloadLength (an odd last byte stays) and returns whether it swapped.
bool SwapPayloadWords(uint8_t* pPayload, uint32_t nPayloadLength);

// ---------------------------------------------------------------------------
// Locating the header

class IByteSource
{
public:
    virtual ~IByteSource() = default;
    // Reads up to nCount bytes at nPos; returns how many were read.
    virtual uint32_t ReadAt(uint64_t nPos, void* pBuf, uint32_t nCount) = 0;
    virtual uint64_t GetSize() = 0;
};

enum HEADER_LOCATE_RESULT
{
    HEADER_LOCATE_V2,
    HEADER_LOCATE_V1,
    HEADER_LOCATE_NOT_FOUND,   // "File format does not fit ..." for the caller
    HEADER_LOCATE_READ_FAILED, // "File Read Fail" for the caller
};

// Which header versions a viewer reads. The high-definition viewer knows
// BK_INFO_V2 only: it takes the first "BKSd" block whatever its BKVer, never
// searches for "BKST", and reads a plain file's first bytes as BK_INFO_V2.
enum BK_HEADER_VERSIONS
{
    HEADER_VERSIONS_V2_AND_V1,
    HEADER_VERSIONS_V2_ONLY,
};

struct BK_HEADER_LOCATION
{
    HEADER_LOCATE_RESULT nResult;
    bool bSelfPlaying; // the file begins with "MZ"
    // Why a self-playing search ended without a header: the position after a
    // block met the end of the file before it passed the limit (NOT_FOUND), or
    // a "BKSd" block was found but the rest of its header was cut (READ_FAILED).
    // The high-definition viewer tells these apart from the limit and from a
    // short block; the multi-device viewer does not.
    bool bReachedFileEnd;
    bool bHeaderCut;
    uint64_t nHeaderOffset;  // where the header record starts
    uint64_t nPositionAfter; // where the header read ended: the reader goes on from here
    BK_INFO_V2 InfoV2;       // filled for HEADER_LOCATE_V2, else cleared
    BK_INFO_V1 InfoV1;       // filled for HEADER_LOCATE_V1, else cleared
};

// Finds and reads the backup header. A self-playing backup is searched from
// EXE_DATA_SEARCH_START on a 32-byte grid for blocks that end at or below
// nSearchLimit. A plain backup shorter than a header is read with the missing
// bytes as zeros.
void LocateBackupHeader(IByteSource& source, BK_HEADER_LOCATION& out, uint64_t nSearchLimit = EXE_DATA_SEARCH_LIMIT,
                        BK_HEADER_VERSIONS nVersions = HEADER_VERSIONS_V2_AND_V1);

// ---------------------------------------------------------------------------
// Text fields

// Decodes a fixed-size text field by StringFormat, never reading past
// nFieldSize: FMT_ANSI one code unit per byte (the window layer converts
// through the code page), FMT_UTF8 as UTF-8, FMT_UTF16 and FMT_UTF32 as
// UTF-16LE; each up to its first zero. Any other format gives an empty string.
std::u16string DecodeBkString(const uint8_t* pField, size_t nFieldSize, uint32_t nStringFormat);

// The high-definition viewer's records of a backup: one parsed "NDAp" frame
// (FRAME_DESC) and the summary of an open backup (BK_FILE_INFO), with the
// pure rules its reader applies to them. No windows.h: the reader's file
// access lives in tessaly_hd/engine.
#pragma once

#include "shared/core/backup_format.h"

#include <cstddef>
#include <cstdint>

// The largest padded payload read as a frame; a caller's frame buffer holds
// at least this many bytes. A header announcing more is data, not a frame.
constexpr uint32_t MAX_FRAME_SIZE = 0x200000;

// This viewer searches a self-playing backup further than the multi-device
// viewer: its own program part is larger.
constexpr uint64_t HD_EXE_DATA_SEARCH_LIMIT = 0x500000;

constexpr int HD_MAX_CHANNELS = 16;

// "NDAp" lengths count in units of this many bytes.
constexpr uint32_t NDAP_LENGTH_UNIT = 64;

constexpr int HD_FILE_PATH_SIZE = 260;

// Parse_Header's results.
constexpr int NDAP_HEADER_OK = 0;
constexpr int NDAP_HEADER_OTHER = -1;

struct FRAME_DESC
{
    uint8_t* pData;       // caller's buffer of at least MAX_FRAME_SIZE bytes: the payload from its first byte
    int32_t FrameType;    // FRAME_TYPE_I, FRAME_TYPE_P or FRAME_TYPE_AUDIO; other values pass through
    int32_t PrevLength;   // padded payload length of the record before, in bytes
    uint32_t DataLength;  // payload bytes in use; never above the padded length read (the reader refuses such records)
    int32_t HeaderOffset; // file offset of the header, low 32 bits (the reader keeps all 64)
    uint32_t Channel;     // 0-based, 0 to 15
    uint32_t Time;        // recorder seconds since 1970
    float FrameRate;
    uint32_t Reserved1; // never written by the reader
    uint32_t Reserved2;
    uint64_t TimeMs; // the header's microsecond stamp / 1000
    uint32_t Extra;  // header byte 21, as it is
};

struct BK_FILE_INFO
{
    wchar_t FilePath[HD_FILE_PATH_SIZE];
    int32_t ChannelCount; // written by the receiver of the backup information, not the reader
    uint32_t DeviceCode;
    uint32_t BKTYPE;
    uint32_t ChannelMask;
    uint32_t StringFormat;
    uint8_t PasswordDigest[BK_PASSWORD_DIGEST_SIZE];
    uint8_t ModelName[BK_MODEL_NAME_SIZE];
    uint32_t DataStart;
    uint64_t EndPosition;
    uint64_t FileSize;
    uint32_t FirstKeyTime;
    uint32_t LastKeyTime;
    // MAX_CHANNELS names of BK_CHANNEL_NAME_SIZE bytes inside the reader's own
    // header copy: valid while that reader lives and is not opened again.
    const uint8_t (*pChannelName)[BK_CHANNEL_NAME_SIZE];
};

// The records' sizes are fixed for the 32-bit program that hands them
// between its threads and windows; a 64-bit host build only tests logic.
#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(FRAME_DESC) == 56, "FRAME_DESC is 56 bytes");
static_assert(offsetof(FRAME_DESC, TimeMs) == 40, "FRAME_DESC layout");
static_assert(sizeof(BK_FILE_INFO) == 640, "BK_FILE_INFO is 640 bytes");
static_assert(offsetof(BK_FILE_INFO, ChannelCount) == 520, "BK_FILE_INFO layout");
static_assert(offsetof(BK_FILE_INFO, PasswordDigest) == 540, "BK_FILE_INFO layout");
static_assert(offsetof(BK_FILE_INFO, DataStart) == 604, "BK_FILE_INFO layout");
static_assert(offsetof(BK_FILE_INFO, EndPosition) == 608, "BK_FILE_INFO layout");
static_assert(offsetof(BK_FILE_INFO, FirstKeyTime) == 624, "BK_FILE_INFO layout");
static_assert(offsetof(BK_FILE_INFO, pChannelName) == 632, "BK_FILE_INFO layout");
#endif

// Fills `frame` (all but pData) from the 32 header bytes at pHeader, read at
// nHeaderOffset; nPadded gets the number of bytes that follow the header.
// NDAP_HEADER_OTHER for any other magic, with nPadded 0 and `frame` untouched.
int ParseNdapHeader(const uint8_t* pHeader, uint64_t nHeaderOffset, FRAME_DESC& frame, uint32_t& nPadded);

// Whether a parsed record can be read into a frame buffer and handed on: its
// padded length fits the buffer, the payload in use lies inside what is read,
// and the record ends at or before nFileSize. Anything else is data to step
// over: a decoder must never be handed bytes the reader did not read.
bool IsReadableRecord(uint64_t nHeaderOffset, uint32_t nPadded, uint32_t nDataLength, uint64_t nFileSize);

// Records lie on a 32-byte grid counted from the data start, wherever that
// starts. Positions below the data start give the data start.
uint64_t GridDown(uint64_t nPos, uint64_t nDataStart);
uint64_t GridUp(uint64_t nPos, uint64_t nDataStart);

// Whether key-frame time t lies within one second of the reference time.
bool IsWithinOneSecond(uint32_t t, uint32_t nReference);

// The records that carry frames and pictures through the multi-device
// viewer's engine. The buffers behind them belong to the record's owner (a
// ring slot, the reader slot, the export loop), never to the record, except
// in FRAME_ITEM, which owns a copy of its payload.
#pragma once

#include <cstddef>
#include <cstdint>

// Every frame buffer handed to the reader holds this much: the 32-byte header
// and the largest padded payload the reader will take.
constexpr uint32_t FRAME_BUFFER_SIZE = 0x200000;

// One frame as the reader parsed it; the buffer holds its header and padded payload.
struct FRAME_INFO
{
    uint8_t* pBuffer;
    int32_t nFrameType;
    int32_t nPayloadLength; // without the header and the padding
    int64_t nHeaderOffset;  // file offset of the frame header
    uint64_t nTimeStamp;    // microseconds, from "NDAp" headers only; others leave it alone
    int32_t nChannel;       // 0 .. MAX_CHANNELS - 1
    int32_t nTime;          // recorder seconds since 1970
    float fFramesPerSecond;
    int32_t bFilled; // published by the ring reader for display
    int32_t nReserved;
};

// One decoded BGRA picture, or in the ring model one audio frame passed through.
struct PICTURE_INFO
{
    uint8_t* pPixels;
    const void* pDecoderPicture; // where the decoder put the pixels: its own buffer, or pPixels itself
    int32_t nChannel;
    int32_t nAudioLength;
    int32_t nTime; // 0: no caption time
    int32_t nFrameType;
    int32_t nConstant; // always PICTURE_INFO_CONSTANT
    int32_t nWidth;
    int32_t nHeight;
    int32_t bFilled;
    int64_t nPosition; // header offset of the source frame
    int32_t nReserved;
    float fFramesPerSecond; // the rate the source frame's record carries
    // The pixels were made at the size the display asked for (its channel
    // window's), top-down, and not at the picture's own size.
    int32_t bShownSize;
};

constexpr int32_t PICTURE_INFO_CONSTANT = 2;

// A queued copy of a frame that owns its payload (without the header) and the
// file position the reader stood at before reading it.
struct FRAME_ITEM
{
    uint8_t* pBuffer; // owned block from NewFrameItemPayload: the padded payload, then zeroed slack
    int32_t nFrameType;
    int32_t nPayloadLength;
    int64_t nHeaderOffset;
    uint64_t nTimeStamp;
    int32_t nChannel;
    int32_t nTime;
    float fFramesPerSecond;
    int32_t bFilled;
    int32_t nReserved;
    uint64_t nReadPosition;
    int32_t nReserved2;
};

// The video decoders' bitstream readers may read this far past the end of a
// payload, so every item's payload block carries this many zeroed bytes more.
constexpr uint32_t FRAME_ITEM_SLACK = 64;

// A new picture: frame type 1, the constant 2, everything else 0.
void InitPictureInfo(PICTURE_INFO& picture);

// Every field 0, the buffer null.
void InitFrameItem(FRAME_ITEM& item);
// A cleared item, or null when memory ran out. Free it with FreeFrameItem.
FRAME_ITEM* NewFrameItem();
// A payload block of nPayloadSize bytes followed by FRAME_ITEM_SLACK zeroed
// bytes, or null when memory ran out. FreeFrameItem frees it with the item.
uint8_t* NewFrameItemPayload(size_t nPayloadSize);

// Copies nRecordSize - nHeaderSize bytes from behind the source's header into
// the item's buffer, which must hold that many, and the source's other fields.
// The payload length is kept within the bytes copied, so a reader of the item
// never goes past them. The caller checks nHeaderSize <= nRecordSize and that
// the source buffer holds nRecordSize bytes.
void CopyFrameItem(FRAME_ITEM& item, const FRAME_INFO& source, uint32_t nRecordSize, uint32_t nHeaderSize,
                   uint64_t nReadPosition, int32_t nReserved);
void SetFrameItemRate(FRAME_ITEM& item, int nRate);
// Frees the payload block and the item; a null item is ignored. Returns 0.
int FreeFrameItem(FRAME_ITEM* pItem);

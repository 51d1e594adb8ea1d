// One decoded picture of a high-definition channel, as the channel hands it
// to its tile's draw callback. The record and its pixels belong to the
// channel, which refills them for every picture.
#pragma once

#include <cstddef>
#include <cstdint>

struct PICTURE_DESC
{
    uint8_t* pPixels;      // YUYV 4:2:2 rows of Width x 2 bytes, one after the other
    uint32_t Reserved0;    // 0
    uint32_t Channel;      // 0-based channel of the frame
    uint32_t DataLength;   // bytes at pPixels: 2 x (Width rounded up to 32) x Height
    uint32_t Time;         // the frame's recorder seconds since 1970
    int32_t FrameType;     // the frame's type
    int32_t BytesPerPixel; // 2
    int32_t Width;
    int32_t Height;
    uint32_t FrameReserved; // the frame's first reserved field
    int32_t HeaderOffset;   // the frame's header offset, low 32 bits
    uint32_t Reserved1;     // 0
};

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(PICTURE_DESC) == 48, "PICTURE_DESC is 48 bytes");
#endif

// A tile's draw callback: pPicture null shows the tile's idle picture.
// *pStatus gets -2 when drawing failed. Called on the channel's decode
// thread for every picture, and on the engine's caller's thread for the idle
// picture and for a paused channel going full size.
using PFN_DRAW_FRAME = int (*)(void* pWindow, PICTURE_DESC* pPicture, int* pStatus);

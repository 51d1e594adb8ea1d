// What the channel tile tests draw: a tile's window style, a bright 64 x 32
// YUYV picture, and a picture description of YUYV pixels (of that size unless
// told).
#pragma once

#include "tessaly_hd/core/picture_desc.h"

#include <windows.h>

#include <cstdint>
#include <vector>

constexpr DWORD kTileStyle = 0x50800008; // child, visible, thin border

inline std::vector<uint8_t> BrightPixels()
{
    std::vector<uint8_t> pixels(64 * 2 * 32);
    for (size_t i = 0; i < pixels.size(); i += 2)
    {
        pixels[i] = 235;
        pixels[i + 1] = 128;
    }
    return pixels;
}

inline PICTURE_DESC PictureOf(std::vector<uint8_t>& pixels, int nWidth = 64, int nHeight = 32)
{
    PICTURE_DESC picture {};
    picture.pPixels = pixels.data();
    picture.DataLength = static_cast<uint32_t>(pixels.size());
    picture.Width = nWidth;
    picture.Height = nHeight;
    return picture;
}

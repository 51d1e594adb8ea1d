// Pictures for the compressor's tests and benchmark, and what is needed to
// check what it wrote: a varied test picture, its packing into the input
// bitmaps the compressor takes, a decoder of the MS Video 1 pictures it
// writes and the peak signal-to-noise ratio of a decoded picture.
#pragma once

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace compressor_pictures {

// A picture as the eye sees it: top row first, B G R X bytes a pixel.
struct Picture
{
    int nWidth = 0;
    int nHeight = 0;
    std::vector<uint8_t> vBgrx;
    const uint8_t* Pixel(int x, int y) const { return &vBgrx[(static_cast<size_t>(y) * nWidth + x) * 4]; }
};

inline uint32_t Hash(uint32_t n)
{
    n ^= n >> 16;
    n *= 0x7FEB352Du;
    n ^= n >> 15;
    n *= 0x846CA68Bu;
    return n ^ (n >> 16);
}

// 0 up to 255 and back down again, for gradients that drift without edges.
inline int Triangle(int n)
{
    n %= 510;
    return n < 256 ? n : 510 - n;
}

// Picture nFrame of a varied sequence: a drifting colour gradient, a textured
// band whose grain changes every second (25 pictures), a moving disc and
// stripes of several widths, so that flat, smooth and detailed blocks all
// occur and no two neighbouring pictures are alike. The top left corner
// is dark and the bottom right light, so a picture written upside down or
// mirrored cannot pass for the source.
inline Picture MakePicture(int nWidth, int nHeight, int nFrame)
{
    Picture picture;
    picture.nWidth = nWidth;
    picture.nHeight = nHeight;
    picture.vBgrx.resize(static_cast<size_t>(nWidth) * nHeight * 4);
    const int nDiscX = (nFrame * 7) % nWidth;
    const int nDiscY = nHeight / 2 + static_cast<int>(nHeight / 4 * std::sin(nFrame * 0.2));
    const int nRadius = nHeight / 6 + 1;
    const uint32_t nGrain = static_cast<uint32_t>(nFrame / 25) * 7919u;
    for (int y = 0; y < nHeight; ++y) {
        for (int x = 0; x < nWidth; ++x) {
            uint8_t* pPixel = &picture.vBgrx[(static_cast<size_t>(y) * nWidth + x) * 4];
            int red = 255 * (x + y) / (nWidth + nHeight);
            int green = Triangle(y * 255 / nHeight + nFrame * 3);
            int blue = Triangle(x * 255 / nWidth + nFrame * 5);
            if (y > nHeight / 8 && y < nHeight / 4) {
                // Textured band: grain on a mid grey.
                const int grain = static_cast<int>(Hash(static_cast<uint32_t>(y * nWidth + x) + nGrain) & 0x3F);
                red = green = blue = 96 + grain;
            } else if (y > nHeight * 3 / 4 && y < nHeight * 7 / 8) {
                // Stripes 1, 2, 4 and 8 pixels wide across the width.
                const int width = 1 << ((x * 4) / nWidth);
                const bool bDark = ((x / width) & 1) != 0;
                red = green = blue = bDark ? 30 : 220;
            }
            const int dx = x - nDiscX;
            const int dy = y - nDiscY;
            if (dx * dx + dy * dy < nRadius * nRadius) {
                red = 240;
                green = 200;
                blue = 20;
            }
            pPixel[0] = static_cast<uint8_t>(blue);
            pPixel[1] = static_cast<uint8_t>(green);
            pPixel[2] = static_cast<uint8_t>(red);
            pPixel[3] = 0;
        }
    }
    return picture;
}

// The input bitmap layouts the compressor takes.
enum InputKind
{
    kBgrx32,    // BI_RGB, 32 bits
    kBgr24,     // BI_RGB, 24 bits
    kRgb555,    // BI_RGB, 16 bits (5:5:5)
    kRgb565,    // BI_BITFIELDS, 16 bits (5:6:5)
};

// A header with room for the three colour masks of BI_BITFIELDS.
struct DibHeader
{
    BITMAPINFOHEADER header {};
    DWORD masks[3] = {0, 0, 0};
};

inline int BitsOf(InputKind nKind)
{
    return nKind == kBgrx32 ? 32 : nKind == kBgr24 ? 24 : 16;
}

inline int DibStride(int nWidth, int nBits)
{
    return (nWidth * nBits + 31) / 32 * 4;
}

inline DibHeader MakeHeader(InputKind nKind, int nWidth, int nHeight, bool bTopDown)
{
    DibHeader dib;
    dib.header.biSize = sizeof(BITMAPINFOHEADER);
    dib.header.biWidth = nWidth;
    dib.header.biHeight = bTopDown ? -nHeight : nHeight;
    dib.header.biPlanes = 1;
    dib.header.biBitCount = static_cast<WORD>(BitsOf(nKind));
    dib.header.biCompression = nKind == kRgb565 ? BI_BITFIELDS : BI_RGB;
    dib.header.biSizeImage = static_cast<DWORD>(DibStride(nWidth, BitsOf(nKind)) * nHeight);
    if (nKind == kRgb565) {
        dib.masks[0] = 0xF800;
        dib.masks[1] = 0x07E0;
        dib.masks[2] = 0x001F;
    }
    return dib;
}

// The picture's pixels as the bitmap the header describes holds them.
inline std::vector<uint8_t> PackBits(const Picture& picture, InputKind nKind, bool bTopDown)
{
    const int nStride = DibStride(picture.nWidth, BitsOf(nKind));
    std::vector<uint8_t> vBits(static_cast<size_t>(nStride) * picture.nHeight, 0);
    for (int y = 0; y < picture.nHeight; ++y) {
        uint8_t* pRow = &vBits[static_cast<size_t>(bTopDown ? y : picture.nHeight - 1 - y) * nStride];
        for (int x = 0; x < picture.nWidth; ++x) {
            const uint8_t* p = picture.Pixel(x, y);
            switch (nKind) {
            case kBgrx32:
                std::memcpy(pRow + x * 4, p, 4);
                break;
            case kBgr24:
                std::memcpy(pRow + x * 3, p, 3);
                break;
            case kRgb555: {
                const uint16_t n = static_cast<uint16_t>((p[2] >> 3) << 10 | (p[1] >> 3) << 5 | (p[0] >> 3));
                std::memcpy(pRow + x * 2, &n, 2);
                break;
            }
            case kRgb565: {
                const uint16_t n = static_cast<uint16_t>((p[2] >> 3) << 11 | (p[1] >> 2) << 5 | (p[0] >> 3));
                std::memcpy(pRow + x * 2, &n, 2);
                break;
            }
            }
        }
    }
    return vBits;
}

// Decodes an MS Video 1 picture (16-bit colours, blocks coded from the
// bottom block row up) onto the previous picture in vPixels: RGB 5:5:5,
// top row first. False when the data ends early or does not end where the
// last block does.
inline bool DecodeVideo1(const uint8_t* pData, size_t nSize, int nWidth, int nHeight, std::vector<uint16_t>& vPixels)
{
    vPixels.resize(static_cast<size_t>(nWidth) * nHeight);
    size_t nPos = 0;
    auto read16 = [&](uint16_t& n) {
        if (nPos + 2 > nSize)
            return false;
        n = static_cast<uint16_t>(pData[nPos] | pData[nPos + 1] << 8);
        nPos += 2;
        return true;
    };
    int nSkip = 0;
    for (int by = nHeight / 4 - 1; by >= 0; --by) {
        for (int bx = 0; bx < nWidth / 4; ++bx) {
            if (nSkip > 0) {
                --nSkip;
                continue;
            }
            uint16_t nFlags;
            if (!read16(nFlags))
                return false;
            const int nHigh = nFlags >> 8;
            if ((nHigh & 0xFC) == 0x84) {
                nSkip = ((nHigh - 0x84) << 8) + (nFlags & 0xFF) - 1;
                continue;
            }
            // Row j of the block counts from its bottom row.
            auto pixel = [&](int i, int j) -> uint16_t& {
                return vPixels[static_cast<size_t>(by * 4 + 3 - j) * nWidth + bx * 4 + i];
            };
            if (nHigh >= 0x80) {
                for (int j = 0; j < 4; ++j)
                    for (int i = 0; i < 4; ++i)
                        pixel(i, j) = nFlags & 0x7FFF;
                continue;
            }
            uint16_t colours[8];
            if (!read16(colours[0]) || !read16(colours[1]))
                return false;
            const bool bEight = (colours[0] & 0x8000) != 0;
            if (bEight)
                for (int c = 2; c < 8; ++c)
                    if (!read16(colours[c]))
                        return false;
            for (int j = 0; j < 4; ++j) {
                for (int i = 0; i < 4; ++i) {
                    const int nFirst = (nFlags >> (i + j * 4)) & 1 ? 0 : 1;
                    const int nIndex = bEight ? nFirst + (i & 2) + (j & 2) * 2 : nFirst;
                    pixel(i, j) = colours[nIndex] & 0x7FFF;
                }
            }
        }
    }
    uint16_t nEnd;
    return nSkip == 0 && read16(nEnd) && nEnd == 0 && nPos == nSize;
}

// The RGB 5:5:5 picture widened to 8 bits a channel.
inline Picture FromRgb555(const std::vector<uint16_t>& vPixels, int nWidth, int nHeight)
{
    Picture picture;
    picture.nWidth = nWidth;
    picture.nHeight = nHeight;
    picture.vBgrx.resize(vPixels.size() * 4);
    for (size_t i = 0; i < vPixels.size(); ++i) {
        const int channels[3] = {vPixels[i] & 0x1F, (vPixels[i] >> 5) & 0x1F, (vPixels[i] >> 10) & 0x1F};
        for (int c = 0; c < 3; ++c)
            picture.vBgrx[i * 4 + c] = static_cast<uint8_t>(channels[c] << 3 | channels[c] >> 2);
        picture.vBgrx[i * 4 + 3] = 0;
    }
    return picture;
}

// Peak signal-to-noise ratio over the three colour channels, in dB.
inline double Psnr(const Picture& a, const Picture& b)
{
    if (a.nWidth != b.nWidth || a.nHeight != b.nHeight)
        return 0.0;
    double dSquares = 0.0;
    for (size_t i = 0; i < a.vBgrx.size(); i += 4)
        for (int c = 0; c < 3; ++c) {
            const double d = static_cast<double>(a.vBgrx[i + c]) - b.vBgrx[i + c];
            dSquares += d * d;
        }
    const double dMean = dSquares / (static_cast<double>(a.nWidth) * a.nHeight * 3);
    return dMean == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / dMean);
}

} // namespace compressor_pictures

/*
 * Writes the 54-byte file and information headers of a bottom-up 24-bit BMP into the caller's
 * array, each field little-endian through PutU16 and PutU32, after checking that the row-padded
 * image and the headers fit the 32-bit size fields.
 */
#include "shared/core/bmp_headers.h"

#include <algorithm>
#include <iterator>

namespace
{

void PutU16(uint8_t* p, uint32_t nValue)
{
    p[0] = static_cast<uint8_t>(nValue);
    p[1] = static_cast<uint8_t>(nValue >> 8);
}

void PutU32(uint8_t* p, uint32_t nValue)
{
    PutU16(p, nValue & 0xFFFF);
    PutU16(p + 2, nValue >> 16);
}

} // namespace

uint64_t BmpStride(int32_t nWidth)
{
    // Three bytes per pixel, rounded up to a multiple of 4: a width of 5 gives 15 + 3 = 18, masked
    // down to 16.
    return nWidth > 0 ? (uint64_t(nWidth) * 3 + 3) & ~uint64_t(3) : 0;
}

bool BuildBmpHeaders(int32_t nWidth, int32_t nHeight, uint8_t (&headers)[BMP_HEADERS_SIZE])
{
    if (nWidth <= 0 || nHeight <= 0)
        return false;
    const uint64_t nImageSize = BmpStride(nWidth) * uint64_t(nHeight);
    // The file size written at offset 2 adds the headers to the image, so the image must leave
    // room for them below UINT32_MAX.
    if (nImageSize > UINT32_MAX - BMP_HEADERS_SIZE)
        return false;
    // Zeroing leaves compression, resolution and colour counts at 0, meaning uncompressed.
    std::fill(std::begin(headers), std::end(headers), uint8_t(0));
    headers[0] = 'B';
    headers[1] = 'M';
    PutU32(headers + 2, static_cast<uint32_t>(BMP_HEADERS_SIZE + nImageSize));
    PutU32(headers + 10, BMP_HEADERS_SIZE);
    PutU32(headers + 14, 40);
    PutU32(headers + 18, static_cast<uint32_t>(nWidth));
    PutU32(headers + 22, static_cast<uint32_t>(nHeight));
    PutU16(headers + 26, 1);
    PutU16(headers + 28, 24);
    PutU32(headers + 34, static_cast<uint32_t>(nImageSize));
    return true;
}

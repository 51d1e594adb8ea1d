// The headers of a still image file: a bottom-up 24-bit BMP.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t BMP_HEADERS_SIZE = 54;

// Bytes per 24-bit row, padded to 4.
uint64_t BmpStride(int32_t nWidth);
// The file and information headers of a bottom-up 24-bit image; false when
// the size is empty or the file would pass 4 GiB.
bool BuildBmpHeaders(int32_t nWidth, int32_t nHeight, uint8_t (&headers)[BMP_HEADERS_SIZE]);

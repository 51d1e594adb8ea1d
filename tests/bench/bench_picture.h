// A decoded picture's stand-in for the drawing benchmarks: gradients and
// blocks, top-down BGRA rows.
#pragma once

#include <cstdint>
#include <vector>

inline std::vector<uint8_t> MakeBenchPicture(int nWidth, int nHeight)
{
    std::vector<uint8_t> pixels(size_t(nWidth) * nHeight * 4);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
        {
            uint8_t* p = &pixels[(size_t(y) * nWidth + x) * 4];
            p[0] = static_cast<uint8_t>(x * 255 / nWidth);
            p[1] = static_cast<uint8_t>(y * 255 / nHeight);
            p[2] = static_cast<uint8_t>(((x / 32) ^ (y / 32)) & 1 ? 220 : 30);
            p[3] = 0xFF;
        }
    return pixels;
}

/*
 * Copies each even row of a plane unchanged and rebuilds the odd row below it from five original
 * rows, weighted -1, 4, 2, 4, -1 and divided by eight with rounding. DeinterlacePlane walks the
 * plane in row pairs and calls FilterRow for each odd row.
 */
#include "tessaly_hd/core/vertical_deinterlace.h"

#include <cstddef>
#include <cstring>

namespace
{

uint8_t Clip(int nValue)
{
    // The filter sum leaves 0..255: rows 255, 0, 0, 0, 255 give (-510 + 4) >> 3 = -64, which
    // becomes 0.
    return static_cast<uint8_t>(nValue < 0 ? 0 : nValue > 255 ? 255 : nValue);
}

// One odd row from the five rows around it (the outer ones with weight -1).
void FilterRow(uint8_t* pOut, const uint8_t* pAbove2, const uint8_t* pAbove1, const uint8_t* pRow,
               const uint8_t* pBelow1, const uint8_t* pBelow2, int nWidth)
{
    for (int x = 0; x < nWidth; ++x)
    {
        const int nSum = -pAbove2[x] + 4 * pAbove1[x] + 2 * pRow[x] + 4 * pBelow1[x] - pBelow2[x];
        // The weights sum to 8, so a flat area of 100 stays (800 + 4) >> 3 = 100.
        pOut[x] = Clip((nSum + 4) >> 3);
    }
}

} // namespace

bool DeinterlacePlane(const uint8_t* pSource, int nSourceStride, uint8_t* pDestination, int nDestinationStride,
                      int nWidth, int nHeight)
{
    // With an even height, every even row y has a row y + 1 below it to write.
    if (!pSource || !pDestination || nWidth <= 0 || nHeight <= 0 || nWidth % 2 != 0 || nHeight % 2 != 0)
        return false;
    auto source = [&](int y) { return pSource + static_cast<ptrdiff_t>(y) * nSourceStride; };
    auto destination = [&](int y) { return pDestination + static_cast<ptrdiff_t>(y) * nDestinationStride; };
    // Beyond the top the first row stands in, beyond the bottom the last.
    auto clamped = [&](int y) { return source(y < 0 ? 0 : y >= nHeight ? nHeight - 1 : y); };
    for (int y = 0; y < nHeight; y += 2)
    {
        std::memcpy(destination(y), source(y), static_cast<size_t>(nWidth));
        // At y = nHeight - 2, rows y + 2 and y + 3 both read the last row.
        FilterRow(destination(y + 1), clamped(y - 1), clamped(y), clamped(y + 1), clamped(y + 2), clamped(y + 3),
                  nWidth);
    }
    return true;
}

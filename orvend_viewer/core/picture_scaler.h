// The GDI draw mode's scaler, which the AVI export's canvas and preview use
// too: a picture of four bytes a pixel (BGRA, each byte scaled alike)
// resized to its channel window, with bilinear weights where it is enlarged
// and by area where it is reduced, so that a picture in a small grid cell
// stays as smooth as one shown alone. GDI's own smoothing
// stretch costs tens of milliseconds per picture under Wine, more the larger
// the window; this costs a few, and the result goes to the window 1:1.
//
// Fixed point with weights that add up exactly, so that an area of one
// colour keeps that colour to the last bit. Free of Windows headers.
//
// One scaler per channel window (and two per exported file): its weight
// tables and row buffer are made for the last pair of sizes and kept while
// the sizes stay. Not thread-safe;
// each drawing thread uses its own channel's scaler under that channel's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CPictureScaler
{
public:
    // Scales an nSrcWidth x nSrcHeight picture whose rows lie nSrcStride
    // bytes apart (negative: the picture is read from its last row up) into
    // nDstWidth x nDstHeight with rows nDstStride bytes apart. False, with
    // nothing written, for an empty size on either side or when memory ran out.
    bool Scale(const uint8_t* pSrc, int32_t nSrcWidth, int32_t nSrcHeight, ptrdiff_t nSrcStride, uint8_t* pDst,
               int32_t nDstWidth, int32_t nDstHeight, ptrdiff_t nDstStride);

    // The weights of one output pixel along one axis add up to this.
    static constexpr int32_t WEIGHT_ONE = 1 << 14;

private:
    // For each output position along one axis, nTaps consecutive source
    // positions from first[i] on, with their weights (some may be 0).
    struct AXIS
    {
        int32_t nSrc = 0;
        int32_t nDst = 0;
        int nTaps = 0;
        std::vector<int32_t> first;  // nDst
        std::vector<int32_t> weight; // nDst x nTaps, each group adding up to WEIGHT_ONE
    };
    static void BuildAxis(AXIS& axis, int32_t nSrc, int32_t nDst);

    // The two passes. The first takes bytes to values with 6 more bits, the
    // second takes those back to bytes; across gathers each output pixel's
    // neighbours, down weighs whole rows.
    void AcrossBytes(const uint8_t* pRow, uint16_t* pOut) const;
    void AcrossWords(const uint16_t* pRow, uint8_t* pOut) const;
    void DownBytes(const uint8_t* pSrc, ptrdiff_t nSrcStride, size_t nValues, int32_t y, uint16_t* pOut) const;
    void DownWords(size_t nValues, int32_t y, uint8_t* pOut) const;

    AXIS m_x;
    AXIS m_y;
    // The picture between the passes.
    std::vector<uint16_t> m_rows;
};

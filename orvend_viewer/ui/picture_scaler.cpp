#include "orvend_viewer/ui/picture_scaler.h"

#include <algorithm>
#include <new>

namespace {

constexpr int kBytesPerPixel = 4;
// The pass across keeps 6 bits below the byte: weights of 14 bits, less 8.
constexpr int kAcrossShift = 8;
constexpr int kDownShift = 20;

} // namespace

void CPictureScaler::BuildAxis(AXIS& axis, int32_t nSrc, int32_t nDst)
{
    if (axis.nSrc == nSrc && axis.nDst == nDst)
        return;
    axis.nSrc = nSrc;
    axis.nDst = nDst;
    // Enlarged: two neighbours, weighted by distance from the output pixel's
    // centre. Reduced: every source pixel the output pixel covers, weighted
    // by how much of it is covered, so no source pixel is skipped.
    axis.nTaps = nSrc == nDst ? 1 : nSrc < nDst ? 2 : (nSrc + nDst - 1) / nDst + 1;
    const int nTaps = axis.nTaps;
    axis.index.assign(size_t(nDst) * nTaps, 0);
    axis.weight.assign(size_t(nDst) * nTaps, 0);

    for (int32_t i = 0; i < nDst; ++i) {
        int32_t* pIndex = &axis.index[size_t(i) * nTaps];
        int32_t* pWeight = &axis.weight[size_t(i) * nTaps];
        if (nSrc == nDst) {
            pIndex[0] = i;
            pWeight[0] = WEIGHT_ONE;
        } else if (nSrc < nDst) {
            // The centre of output pixel i in source pixels is
            // (2i + 1) * nSrc / (2 * nDst) - 1/2, kept as a fraction.
            const int64_t nNum = int64_t(2 * i + 1) * nSrc - nDst;
            const int64_t nDen = int64_t(2) * nDst;
            int32_t nFirst = 0;
            int32_t nSecond = 0;
            if (nNum > 0) {
                nFirst = static_cast<int32_t>(nNum / nDen);
                nSecond = static_cast<int32_t>(((nNum % nDen) * WEIGHT_ONE + nDen / 2) / nDen);
            }
            if (nFirst >= nSrc - 1) {
                nFirst = nSrc - 1;
                nSecond = 0;
            }
            pIndex[0] = nFirst;
            pIndex[1] = std::min(nFirst + 1, nSrc - 1);
            pWeight[0] = WEIGHT_ONE - nSecond;
            pWeight[1] = nSecond;
        } else {
            // Output pixel i covers [i * nSrc, (i + 1) * nSrc) and source
            // pixel j covers [j * nDst, (j + 1) * nDst), in 1/nDst source
            // pixels. Weights are differences of rounded running sums, so
            // they add up to WEIGHT_ONE exactly.
            const int64_t nStart = int64_t(i) * nSrc;
            const int64_t nEnd = nStart + nSrc;
            const int32_t nFirst = static_cast<int32_t>(nStart / nDst);
            const int32_t nLast = static_cast<int32_t>((nEnd - 1) / nDst);
            int32_t nSumBefore = 0;
            int t = 0;
            for (int32_t j = nFirst; j <= nLast && t < nTaps; ++j, ++t) {
                const int64_t nCovered = std::min<int64_t>(nEnd, int64_t(j + 1) * nDst) - nStart;
                const int32_t nSum = static_cast<int32_t>((nCovered * WEIGHT_ONE + nSrc / 2) / nSrc);
                pIndex[t] = j;
                pWeight[t] = nSum - nSumBefore;
                nSumBefore = nSum;
            }
            for (; t < nTaps; ++t)
                pIndex[t] = nLast;
        }
    }
}

bool CPictureScaler::Scale(const uint8_t* pSrc, int32_t nSrcWidth, int32_t nSrcHeight, ptrdiff_t nSrcStride,
                           uint8_t* pDst, int32_t nDstWidth, int32_t nDstHeight, ptrdiff_t nDstStride)
{
    if (!pSrc || !pDst || nSrcWidth <= 0 || nSrcHeight <= 0 || nDstWidth <= 0 || nDstHeight <= 0)
        return false;
    const size_t nRowValues = size_t(nDstWidth) * kBytesPerPixel;
    // The drawing threads call this: running out of memory drops the picture.
    try {
        BuildAxis(m_x, nSrcWidth, nDstWidth);
        BuildAxis(m_y, nSrcHeight, nDstHeight);
        m_rows.resize(nRowValues * size_t(nSrcHeight));
    } catch (const std::bad_alloc&) {
        m_x = AXIS();
        m_y = AXIS();
        m_rows = std::vector<uint16_t>();
        return false;
    }

    // Across first, every source row once; then down, output row by output row.
    const int nTapsX = m_x.nTaps;
    for (int32_t y = 0; y < nSrcHeight; ++y) {
        const uint8_t* pRow = pSrc + ptrdiff_t(y) * nSrcStride;
        uint16_t* pOut = &m_rows[nRowValues * size_t(y)];
        for (int32_t x = 0; x < nDstWidth; ++x) {
            const int32_t* pIndex = &m_x.index[size_t(x) * nTapsX];
            const int32_t* pWeight = &m_x.weight[size_t(x) * nTapsX];
            int32_t nSum[kBytesPerPixel] = {0, 0, 0, 0};
            for (int t = 0; t < nTapsX; ++t) {
                const uint8_t* pPixel = pRow + size_t(pIndex[t]) * kBytesPerPixel;
                for (int c = 0; c < kBytesPerPixel; ++c)
                    nSum[c] += pWeight[t] * pPixel[c];
            }
            for (int c = 0; c < kBytesPerPixel; ++c)
                pOut[size_t(x) * kBytesPerPixel + c] =
                    static_cast<uint16_t>((nSum[c] + (1 << (kAcrossShift - 1))) >> kAcrossShift);
        }
    }

    const int nTapsY = m_y.nTaps;
    for (int32_t y = 0; y < nDstHeight; ++y) {
        const int32_t* pIndex = &m_y.index[size_t(y) * nTapsY];
        const int32_t* pWeight = &m_y.weight[size_t(y) * nTapsY];
        uint8_t* pOut = pDst + ptrdiff_t(y) * nDstStride;
        if (nTapsY == 2) {
            // The common case of an enlarged picture, kept simple enough for
            // the compiler to run several values at once.
            const uint16_t* pA = &m_rows[nRowValues * size_t(pIndex[0])];
            const uint16_t* pB = &m_rows[nRowValues * size_t(pIndex[1])];
            const int32_t nA = pWeight[0];
            const int32_t nB = pWeight[1];
            for (size_t k = 0; k < nRowValues; ++k)
                pOut[k] = static_cast<uint8_t>((nA * pA[k] + nB * pB[k] + (1 << (kDownShift - 1))) >> kDownShift);
            continue;
        }
        for (size_t k = 0; k < nRowValues; ++k) {
            int32_t nSum = 0;
            for (int t = 0; t < nTapsY; ++t)
                nSum += pWeight[t] * m_rows[nRowValues * size_t(pIndex[t]) + k];
            pOut[k] = static_cast<uint8_t>((nSum + (1 << (kDownShift - 1))) >> kDownShift);
        }
    }
    return true;
}

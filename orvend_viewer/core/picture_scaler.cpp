#include "orvend_viewer/core/picture_scaler.h"

#include <algorithm>
#include <new>

// Every processor the programs run on has SSE2 (Windows itself requires it);
// the 32-bit build turns it on for this file.
#ifndef __SSE2__
#error "the picture scaler needs SSE2"
#endif
#include <emmintrin.h>

namespace
{

constexpr int kBytesPerPixel = 4;
// The first pass keeps 6 bits below the byte (weights of 14 bits, less 8);
// the second takes the weights' 14 bits and those 6 off again.
constexpr int kFirstShift = 8;
constexpr int kSecondShift = 20;

// Weights w0 and w1 in every pair of 16-bit lanes, for _mm_madd_epi16 over
// values of two neighbours interleaved.
inline __m128i WeightPair(int32_t w0, int32_t w1)
{
    return _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(w1) << 16) | static_cast<uint16_t>(w0)));
}

// Four 16-bit values of one pixel and four of its right neighbour, in the
// low and high halves, to (b0, b1, g0, g1, r0, r1, a0, a1).
inline __m128i Interleave(__m128i pair)
{
    return _mm_unpacklo_epi16(pair, _mm_srli_si128(pair, 8));
}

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
    int nTaps = nSrc == nDst ? 1 : nSrc < nDst ? 2 : (nSrc + nDst - 1) / nDst + 1;
    nTaps = std::min<int>(nTaps, nSrc);
    axis.nTaps = nTaps;
    axis.first.assign(size_t(nDst), 0);
    axis.weight.assign(size_t(nDst) * nTaps, 0);

    for (int32_t i = 0; i < nDst; ++i)
    {
        int32_t* pWeight = &axis.weight[size_t(i) * nTaps];
        // The taps of output pixel i are the source positions from `first`
        // on; they never pass the last one, so a tap and its neighbour can be
        // read together.
        const auto place = [&](int32_t nPos, int32_t nWeight, int32_t nFirst) { pWeight[nPos - nFirst] += nWeight; };
        if (nSrc == nDst)
        {
            axis.first[i] = i;
            pWeight[0] = WEIGHT_ONE;
        }
        else if (nSrc < nDst)
        {
            // The centre of output pixel i in source pixels is
            // (2i + 1) * nSrc / (2 * nDst) - 1/2, kept as a fraction.
            const int64_t nNum = int64_t(2 * i + 1) * nSrc - nDst;
            const int64_t nDen = int64_t(2) * nDst;
            int32_t nLeft = 0;
            int32_t nRightWeight = 0;
            if (nNum > 0)
            {
                nLeft = static_cast<int32_t>(nNum / nDen);
                nRightWeight = static_cast<int32_t>(((nNum % nDen) * WEIGHT_ONE + nDen / 2) / nDen);
            }
            if (nLeft >= nSrc - 1)
            {
                nLeft = nSrc - 1;
                nRightWeight = 0;
            }
            const int32_t nFirst = std::min(nLeft, nSrc - nTaps);
            axis.first[i] = nFirst;
            place(nLeft, WEIGHT_ONE - nRightWeight, nFirst);
            if (nRightWeight)
                place(nLeft + 1, nRightWeight, nFirst);
        }
        else
        {
            // Output pixel i covers [i * nSrc, (i + 1) * nSrc) and source
            // pixel j covers [j * nDst, (j + 1) * nDst), in 1/nDst source
            // pixels. Weights are differences of rounded running sums, so
            // they add up to WEIGHT_ONE exactly.
            const int64_t nStart = int64_t(i) * nSrc;
            const int64_t nEnd = nStart + nSrc;
            const int32_t nLow = static_cast<int32_t>(nStart / nDst);
            const int32_t nHigh = static_cast<int32_t>((nEnd - 1) / nDst);
            const int32_t nFirst = std::min(nLow, nSrc - nTaps);
            axis.first[i] = nFirst;
            int32_t nSumBefore = 0;
            for (int32_t j = nLow; j <= nHigh; ++j)
            {
                const int64_t nCovered = std::min<int64_t>(nEnd, int64_t(j + 1) * nDst) - nStart;
                const int32_t nSum = static_cast<int32_t>((nCovered * WEIGHT_ONE + nSrc / 2) / nSrc);
                place(j, nSum - nSumBefore, nFirst);
                nSumBefore = nSum;
            }
        }
    }
}

bool CPictureScaler::Scale(const uint8_t* pSrc, int32_t nSrcWidth, int32_t nSrcHeight, ptrdiff_t nSrcStride,
                           uint8_t* pDst, int32_t nDstWidth, int32_t nDstHeight, ptrdiff_t nDstStride)
{
    if (!pSrc || !pDst || nSrcWidth <= 0 || nSrcHeight <= 0 || nDstWidth <= 0 || nDstHeight <= 0)
        return false;
    // Across is the dear direction (each output pixel gathers its own
    // source pixels); down runs over whole rows. So a picture reduced in
    // height is first scaled down, and across only on the rows that remain.
    const bool bDownFirst = nDstHeight < nSrcHeight;
    const size_t nMidWidth = size_t(bDownFirst ? nSrcWidth : nDstWidth);
    const size_t nMidRows = size_t(bDownFirst ? nDstHeight : nSrcHeight);
    const size_t nMidValues = nMidWidth * kBytesPerPixel;
    // The drawing threads call this: running out of memory drops the picture.
    try
    {
        BuildAxis(m_x, nSrcWidth, nDstWidth);
        BuildAxis(m_y, nSrcHeight, nDstHeight);
        m_rows.resize(nMidValues * nMidRows);
    }
    catch (const std::bad_alloc&)
    {
        m_x = AXIS();
        m_y = AXIS();
        m_rows = std::vector<uint16_t>();
        return false;
    }

    if (bDownFirst)
    {
        for (int32_t y = 0; y < nDstHeight; ++y)
            DownBytes(pSrc, nSrcStride, nMidValues, y, &m_rows[nMidValues * size_t(y)]);
        for (int32_t y = 0; y < nDstHeight; ++y)
            AcrossWords(&m_rows[nMidValues * size_t(y)], pDst + ptrdiff_t(y) * nDstStride);
    }
    else
    {
        for (int32_t y = 0; y < nSrcHeight; ++y)
            AcrossBytes(pSrc + ptrdiff_t(y) * nSrcStride, &m_rows[nMidValues * size_t(y)]);
        for (int32_t y = 0; y < nDstHeight; ++y)
            DownWords(nMidValues, y, pDst + ptrdiff_t(y) * nDstStride);
    }
    return true;
}

void CPictureScaler::AcrossBytes(const uint8_t* pRow, uint16_t* pOut) const
{
    const int nTaps = m_x.nTaps;
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(1 << (kFirstShift - 1));
    for (int32_t x = 0; x < m_x.nDst; ++x)
    {
        const uint8_t* pPixel = pRow + size_t(m_x.first[x]) * kBytesPerPixel;
        const int32_t* pWeight = &m_x.weight[size_t(x) * nTaps];
        __m128i sum = round;
        int t = 0;
        for (; t + 1 < nTaps; t += 2)
        {
            const __m128i pair =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pPixel + t * kBytesPerPixel)), zero);
            sum = _mm_add_epi32(sum, _mm_madd_epi16(Interleave(pair), WeightPair(pWeight[t], pWeight[t + 1])));
        }
        if (t < nTaps)
        {
            int32_t nPixel;
            std::copy(pPixel + t * kBytesPerPixel, pPixel + (t + 1) * kBytesPerPixel,
                      reinterpret_cast<uint8_t*>(&nPixel));
            const __m128i one = _mm_unpacklo_epi8(_mm_cvtsi32_si128(nPixel), zero);
            sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpacklo_epi16(one, zero), WeightPair(pWeight[t], 0)));
        }
        const __m128i words = _mm_packs_epi32(_mm_srai_epi32(sum, kFirstShift), zero);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pOut + size_t(x) * kBytesPerPixel), words);
    }
}

void CPictureScaler::AcrossWords(const uint16_t* pRow, uint8_t* pOut) const
{
    const int nTaps = m_x.nTaps;
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(1 << (kSecondShift - 1));
    for (int32_t x = 0; x < m_x.nDst; ++x)
    {
        const uint16_t* pPixel = pRow + size_t(m_x.first[x]) * kBytesPerPixel;
        const int32_t* pWeight = &m_x.weight[size_t(x) * nTaps];
        __m128i sum = round;
        int t = 0;
        for (; t + 1 < nTaps; t += 2)
        {
            const __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pPixel + t * kBytesPerPixel));
            sum = _mm_add_epi32(sum, _mm_madd_epi16(Interleave(pair), WeightPair(pWeight[t], pWeight[t + 1])));
        }
        if (t < nTaps)
        {
            const __m128i one = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pPixel + t * kBytesPerPixel));
            sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpacklo_epi16(one, zero), WeightPair(pWeight[t], 0)));
        }
        const __m128i words = _mm_packs_epi32(_mm_srai_epi32(sum, kSecondShift), zero);
        const int32_t nPixel = _mm_cvtsi128_si32(_mm_packus_epi16(words, zero));
        std::copy(reinterpret_cast<const uint8_t*>(&nPixel), reinterpret_cast<const uint8_t*>(&nPixel) + 4,
                  pOut + size_t(x) * kBytesPerPixel);
    }
}

void CPictureScaler::DownBytes(const uint8_t* pSrc, ptrdiff_t nSrcStride, size_t nValues, int32_t y,
                               uint16_t* pOut) const
{
    const int nTaps = m_y.nTaps;
    const int32_t* pWeight = &m_y.weight[size_t(y) * nTaps];
    const uint8_t* pFirst = pSrc + ptrdiff_t(m_y.first[y]) * nSrcStride;
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(1 << (kFirstShift - 1));
    size_t k = 0;
    for (; k + 8 <= nValues; k += 8)
    {
        __m128i low = round;
        __m128i high = round;
        for (int t = 0; t < nTaps; t += 2)
        {
            const bool bPair = t + 1 < nTaps;
            const __m128i a = _mm_unpacklo_epi8(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pFirst + ptrdiff_t(t) * nSrcStride + k)), zero);
            const __m128i b = bPair ? _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(
                                                            pFirst + ptrdiff_t(t + 1) * nSrcStride + k)),
                                                        zero)
                                    : zero;
            const __m128i weights = WeightPair(pWeight[t], bPair ? pWeight[t + 1] : 0);
            low = _mm_add_epi32(low, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), weights));
            high = _mm_add_epi32(high, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), weights));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut + k),
                         _mm_packs_epi32(_mm_srai_epi32(low, kFirstShift), _mm_srai_epi32(high, kFirstShift)));
    }
    for (; k < nValues; ++k)
    {
        int32_t nSum = 1 << (kFirstShift - 1);
        for (int t = 0; t < nTaps; ++t)
            nSum += pWeight[t] * pFirst[ptrdiff_t(t) * nSrcStride + ptrdiff_t(k)];
        pOut[k] = static_cast<uint16_t>(nSum >> kFirstShift);
    }
}

void CPictureScaler::DownWords(size_t nValues, int32_t y, uint8_t* pOut) const
{
    const int nTaps = m_y.nTaps;
    const int32_t* pWeight = &m_y.weight[size_t(y) * nTaps];
    const uint16_t* pFirst = &m_rows[nValues * size_t(m_y.first[y])];
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(1 << (kSecondShift - 1));
    size_t k = 0;
    for (; k + 8 <= nValues; k += 8)
    {
        __m128i low = round;
        __m128i high = round;
        for (int t = 0; t < nTaps; t += 2)
        {
            const bool bPair = t + 1 < nTaps;
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pFirst + nValues * size_t(t) + k));
            const __m128i b =
                bPair ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(pFirst + nValues * size_t(t + 1) + k)) : zero;
            const __m128i weights = WeightPair(pWeight[t], bPair ? pWeight[t + 1] : 0);
            low = _mm_add_epi32(low, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), weights));
            high = _mm_add_epi32(high, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), weights));
        }
        const __m128i words = _mm_packs_epi32(_mm_srai_epi32(low, kSecondShift), _mm_srai_epi32(high, kSecondShift));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pOut + k), _mm_packus_epi16(words, zero));
    }
    for (; k < nValues; ++k)
    {
        int32_t nSum = 1 << (kSecondShift - 1);
        for (int t = 0; t < nTaps; ++t)
            nSum += pWeight[t] * pFirst[nValues * size_t(t) + k];
        pOut[k] = static_cast<uint8_t>(nSum >> kSecondShift);
    }
}

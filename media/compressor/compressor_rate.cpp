#include "media/compressor/compressor_rate.h"

#include <algorithm>

void CBlockBudget::Start(uint32_t nBytesPerFrame, int nQuality)
{
    m_nBytesPerFrame = nBytesPerFrame;
    m_nQuality = nQuality;
    m_dBalance = 0.0;
    m_dKeptBlockBytes = 10.0;
}

uint32_t CBlockBudget::QualityThreshold(int nQuality)
{
    const int nClamped = std::clamp(nQuality, 0, 10000);
    // At quality 0 a block within about 4.5 of 31 steps of its mean in every
    // channel is flattened; 7500 keeps all but the smoothest gradients.
    return static_cast<uint32_t>(10000 - nClamped) * 16 / 10;
}

uint32_t CBlockBudget::ChooseThreshold(std::vector<uint32_t>& vDetail)
{
    if (!HasBudget())
        return QualityThreshold(m_nQuality);
    const size_t nBlocks = vDetail.size();
    if (nBlocks == 0)
        return 0;

    const double dBudget = m_nBytesPerFrame;
    const double dTarget = dBudget + std::clamp(m_dBalance / kCatchUpFrames, -dBudget / 2, dBudget);
    // Kept blocks cost more than flat ones; how many of them fit the target.
    const double dExtra = std::max(m_dKeptBlockBytes - kFlatBlockBytes, 0.5);
    const double dKeep = (dTarget - kEndBytes - kFlatBlockBytes * nBlocks) / dExtra;
    if (dKeep >= static_cast<double>(nBlocks))
        return 0;
    // Flatten the least detailed blocks first; below the format's floor
    // (every block one colour) the picture can only be flattened entirely.
    const size_t nKeep = dKeep <= 0 ? 0 : static_cast<size_t>(dKeep);
    const size_t nFlatten = nBlocks - nKeep;
    auto nth = vDetail.begin() + (nFlatten - 1);
    std::nth_element(vDetail.begin(), nth, vDetail.end());
    return *nth;
}

void CBlockBudget::Account(size_t nFlattened, size_t nBlocks, size_t nBytes)
{
    if (!HasBudget())
        return;
    const double dLimit = static_cast<double>(m_nBytesPerFrame) * kCatchUpFrames;
    m_dBalance = std::clamp(m_dBalance + m_nBytesPerFrame - static_cast<double>(nBytes), -dLimit, dLimit);
    if (nFlattened < nBlocks) {
        const double dKept = static_cast<double>(nBlocks - nFlattened);
        const double dMeasured = (static_cast<double>(nBytes) - kFlatBlockBytes * nFlattened - kEndBytes) / dKept;
        // Half the way to what was measured: one odd picture does not swing it.
        m_dKeptBlockBytes = std::clamp((m_dKeptBlockBytes + dMeasured) / 2, kFlatBlockBytes, 22.0);
    }
}

namespace {

// The three 5-bit channels of an RGB 5:5:5 pixel.
inline void Channels(uint16_t nPixel, int channels[3])
{
    channels[0] = (nPixel >> 10) & 0x1F;
    channels[1] = (nPixel >> 5) & 0x1F;
    channels[2] = nPixel & 0x1F;
}

} // namespace

uint32_t BlockDetail(const uint16_t* pFirstRow, ptrdiff_t nPixelStride)
{
    int sums[3] = {0, 0, 0};
    int squares = 0;
    for (int y = 0; y < 4; ++y) {
        const uint16_t* pRow = pFirstRow + y * nPixelStride;
        for (int x = 0; x < 4; ++x) {
            int channels[3];
            Channels(pRow[x], channels);
            for (int c = 0; c < 3; ++c) {
                sums[c] += channels[c];
                squares += channels[c] * channels[c];
            }
        }
    }
    // 16 x sum of squared distances = 16 x sum of squares - sum^2, exactly.
    int nDetail = 16 * squares;
    for (int c = 0; c < 3; ++c)
        nDetail -= sums[c] * sums[c];
    return static_cast<uint32_t>(nDetail);
}

void FlattenBlock(uint16_t* pFirstRow, ptrdiff_t nPixelStride)
{
    int sums[3] = {0, 0, 0};
    for (int y = 0; y < 4; ++y) {
        const uint16_t* pRow = pFirstRow + y * nPixelStride;
        for (int x = 0; x < 4; ++x) {
            int channels[3];
            Channels(pRow[x], channels);
            for (int c = 0; c < 3; ++c)
                sums[c] += channels[c];
        }
    }
    const uint16_t nMean =
        static_cast<uint16_t>(((sums[0] + 8) / 16) << 10 | ((sums[1] + 8) / 16) << 5 | ((sums[2] + 8) / 16));
    for (int y = 0; y < 4; ++y) {
        uint16_t* pRow = pFirstRow + y * nPixelStride;
        for (int x = 0; x < 4; ++x)
            pRow[x] = nMean;
    }
}

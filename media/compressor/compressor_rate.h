// How hard an MS Video 1 picture is simplified before it is coded. The
// format's encoder has no quality setting of its own: every 4x4 block costs 2
// bytes as one colour, 6 as two colours and 20 as two colours in each
// quarter. A block whose pixels are already one colour is always coded in 2
// bytes, so flattening the least detailed blocks to their mean colour is the
// one lever on a picture's size: the quality or the data rate sets how many.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CBlockBudget
{
public:
    // A budget of nBytesPerFrame (0: none, the quality 0..10000 alone
    // decides), for a new sequence of pictures.
    void Start(uint32_t nBytesPerFrame, int nQuality);
    bool HasBudget() const { return m_nBytesPerFrame != 0; }

    // The detail (sum of squared distances from the block's mean colour,
    // see BlockDetail) up to which a block of the next picture is flattened.
    // vDetail holds every block's detail and is reordered.
    uint32_t ChooseThreshold(std::vector<uint32_t>& vDetail);
    // What the picture coded with that threshold cost.
    void Account(size_t nFlattened, size_t nBlocks, size_t nBytes);

    // The threshold a quality gives when no data rate is asked for: 10000
    // keeps every block as it is, lower qualities flatten blocks whose
    // pixels stray further from their mean.
    static uint32_t QualityThreshold(int nQuality);

private:
    // A picture makes up for what the earlier ones over- or under-spent over
    // this many pictures, so one detailed picture does not blur the next one.
    static constexpr int kCatchUpFrames = 8;
    // What a block costs as one colour, and what the end of a picture costs.
    static constexpr double kFlatBlockBytes = 2.0;
    static constexpr double kEndBytes = 4.0;

    uint32_t m_nBytesPerFrame = 0;
    int m_nQuality = 10000;
    // Bytes of the budget not yet spent (negative: overspent), kept within
    // kCatchUpFrames pictures' budget.
    double m_dBalance = 0.0;
    // What a block that was not flattened cost on average in the last picture.
    double m_dKeptBlockBytes = 10.0;
};

// The detail of one 4x4 block of 5-bit channels: the sum over its 16 pixels
// and 3 channels of the squared distance from the block's mean, times 16.
uint32_t BlockDetail(const uint16_t* pFirstRow, ptrdiff_t nPixelStride);
// Sets the block's 16 pixels to its mean colour.
void FlattenBlock(uint16_t* pFirstRow, ptrdiff_t nPixelStride);

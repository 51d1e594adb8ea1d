// How the MS Video 1 compressor chooses which blocks to flatten: by the
// quality alone, or to spend a budget of bytes per picture.
#include "media/compressor/compressor_rate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{

// A picture's block details: a few flat blocks, then ever more detailed ones.
std::vector<uint32_t> Details(size_t nBlocks)
{
    std::vector<uint32_t> v(nBlocks);
    for (size_t i = 0; i < nBlocks; ++i)
        v[i] = static_cast<uint32_t>(i * 37 % nBlocks) * 16;
    return v;
}

size_t FlattenedBy(const std::vector<uint32_t>& vDetail, uint32_t nThreshold)
{
    return nThreshold == 0 ? 0
                           : static_cast<size_t>(std::count_if(vDetail.begin(), vDetail.end(),
                                                               [&](uint32_t n) { return n <= nThreshold; }));
}

TEST(BlockBudget, QualityAloneSetsTheThresholdWithoutABudget)
{
    EXPECT_EQ(0u, CBlockBudget::QualityThreshold(10000));
    EXPECT_LT(CBlockBudget::QualityThreshold(7500), CBlockBudget::QualityThreshold(5000));
    EXPECT_LT(CBlockBudget::QualityThreshold(5000), CBlockBudget::QualityThreshold(0));
    // Out of range is taken as the nearest end.
    EXPECT_EQ(CBlockBudget::QualityThreshold(0), CBlockBudget::QualityThreshold(-5));
    EXPECT_EQ(0u, CBlockBudget::QualityThreshold(20000));

    CBlockBudget budget;
    budget.Start(0, 5000);
    std::vector<uint32_t> vDetail = Details(1000);
    EXPECT_FALSE(budget.HasBudget());
    EXPECT_EQ(CBlockBudget::QualityThreshold(5000), budget.ChooseThreshold(vDetail));
}

// Blocks kept cost 10 bytes at first guess, flat ones 2: the number kept is
// what the budget leaves after every block's 2 bytes and the end code.
TEST(BlockBudget, FlattensAsManyBlocksAsTheBudgetNeeds)
{
    struct Case
    {
        const char* name;
        uint32_t nBytesPerFrame;
        size_t nWantFlattened;
    };
    const Case cases[] = {
        {"room for every block", 20000, 0},
        {"room for half the blocks", 2 * 1000 + 4 + 8 * 500, 500},
        {"below the floor: every block flat", 1000, 1000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CBlockBudget budget;
        budget.Start(c.nBytesPerFrame, 10000);
        const std::vector<uint32_t> vDetail = Details(1000);
        std::vector<uint32_t> vOrder = vDetail;
        const uint32_t nThreshold = budget.ChooseThreshold(vOrder);
        EXPECT_EQ(c.nWantFlattened, FlattenedBy(vDetail, nThreshold));
    }
}

// What pictures really cost steers the next ones: overspending flattens more
// of the next picture, and the cost a kept block is measured at is used.
TEST(BlockBudget, LearnsFromWhatPicturesCost)
{
    const std::vector<uint32_t> vDetail = Details(1000);
    const uint32_t kBudget = 2 * 1000 + 4 + 8 * 500;
    auto flattenedAfter = [&](size_t nSpent)
    {
        CBlockBudget budget;
        budget.Start(kBudget, 10000);
        std::vector<uint32_t> vOrder = vDetail;
        budget.ChooseThreshold(vOrder);
        budget.Account(500, 1000, nSpent);
        vOrder = vDetail;
        return FlattenedBy(vDetail, budget.ChooseThreshold(vOrder));
    };
    const size_t nOnBudget = flattenedAfter(kBudget);
    EXPECT_GT(flattenedAfter(kBudget * 2), nOnBudget);
    EXPECT_LT(flattenedAfter(kBudget / 2), nOnBudget);
}

TEST(BlockBudget, BlockDetailAndFlattening)
{
    // A 4x4 block in a row of 6 pixels: half black, half white (5-bit).
    constexpr ptrdiff_t kStride = 6;
    uint16_t pixels[4 * kStride] = {};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            pixels[y * kStride + x] = x < 2 ? 0 : 0x7FFF;
    pixels[5] = 0x1234; // beside the block: untouched
    // Each channel: 8 pixels 31 from a mean of 15.5, so 16 x 16 x 15.5^2 x 3.
    EXPECT_EQ(16u * 16u * 3u * 961u / 4u, BlockDetail(pixels, kStride));
    FlattenBlock(pixels, kStride);
    EXPECT_EQ(0u, BlockDetail(pixels, kStride));
    // The mean 15.5 rounds up to 16 in every channel.
    EXPECT_EQ(static_cast<uint16_t>(16 << 10 | 16 << 5 | 16), pixels[0]);
    EXPECT_EQ(0x1234, pixels[5]);
}

} // namespace

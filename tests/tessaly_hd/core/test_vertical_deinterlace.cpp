// The vertical deinterlacing filter on tiny planes whose every output row is
// worked out by hand: (-a + 4b + 2c + 4d - e + 4) / 8 over the five rows
// around an odd row, the outermost row standing in beyond an edge.
#include "tessaly_hd/core/vertical_deinterlace.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

constexpr int WIDTH = 2;
constexpr int HEIGHT = 6;
// Each row one byte wider than the plane: the byte behind it must stay.
constexpr int STRIDE = WIDTH + 1;
constexpr uint8_t PADDING = 0xEE;

std::vector<uint8_t> Plane(const std::vector<uint8_t>& rows)
{
    std::vector<uint8_t> plane(rows.size() * STRIDE, PADDING);
    for (size_t y = 0; y < rows.size(); ++y)
        for (int x = 0; x < WIDTH; ++x)
            plane[y * STRIDE + x] = rows[y];
    return plane;
}

TEST(VerticalDeinterlace, OddRowsAreFilteredEvenRowsKept)
{
    struct Case
    {
        const char* pszWhat;
        std::vector<uint8_t> rows;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        // Row 1: (-10 + 40 + 400 + 120 - 40 + 4) >> 3; row 3: (-200 + 120 + 80 + 1000 - 0 + 4) >> 3;
        // row 5 with the last row below: (-40 + 1000 + 0 + 0 - 0 + 4) >> 3.
        {"rounding and both edges", {10, 200, 30, 40, 250, 0}, {10, 64, 30, 125, 250, 120}},
        // Row 3: (1020 + 510 + 1020 + 4) >> 3 = 319, clipped.
        {"clipped above", {0, 0, 255, 255, 255, 0}, {0, 96, 255, 255, 255, 96}},
        // Rows 1 and 5 come out negative, clipped to 0.
        {"clipped below", {0, 0, 0, 255, 0, 0}, {0, 0, 0, 64, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> source = Plane(c.rows);
        const std::vector<uint8_t> sourceBefore = source;
        std::vector<uint8_t> destination(source.size(), 0x5A);
        for (size_t y = 0; y < c.rows.size(); ++y)
            destination[y * STRIDE + WIDTH] = PADDING;
        ASSERT_TRUE(DeinterlacePlane(source.data(), STRIDE, destination.data(), STRIDE, WIDTH, HEIGHT)) << c.pszWhat;
        EXPECT_EQ(destination, Plane(c.expected)) << c.pszWhat;
        EXPECT_EQ(source, sourceBefore) << c.pszWhat;
    }
}

TEST(VerticalDeinterlace, RefusesSizesAndPointersItCannotFilter)
{
    std::vector<uint8_t> source(64, 1);
    std::vector<uint8_t> destination(64, 0);
    struct Case
    {
        int nWidth;
        int nHeight;
        bool bPointers;
    };
    const Case cases[] = {{0, 4, true}, {4, 0, true}, {3, 4, true}, {4, 3, true}, {-2, 4, true}, {4, 4, false}};
    for (const Case& c : cases)
    {
        EXPECT_FALSE(
            DeinterlacePlane(c.bPointers ? source.data() : nullptr, 8, destination.data(), 8, c.nWidth, c.nHeight))
            << c.nWidth << "x" << c.nHeight;
    }
    EXPECT_EQ(destination, std::vector<uint8_t>(64, 0));
}

} // namespace

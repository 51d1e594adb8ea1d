#include "media/compressor/video1_coder.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{

// Bytes of each way to code a block.
constexpr int kFillBytes = 2;
constexpr int kTwoColourBytes = 6;
constexpr int kEightColourBytes = 18;
constexpr int kBlockCodeMax = kEightColourBytes;
constexpr uint16_t kSkipPrefix = 0x8400;
constexpr int kSkipsMax = 0x3FF;
// A fill colour with red 1 would read as a skip code.
constexpr int kForbiddenFillRed = 1;

// A block's 16 pixels, pixel i + 4 * j at column i of row j counted from the
// block's bottom row (the order of the format's flag bits), as 5-bit channels.
struct BLOCK
{
    int c[16][3];
};

struct COLOUR
{
    int c[3];
    uint16_t Word() const { return static_cast<uint16_t>(c[0] << 10 | c[1] << 5 | c[2]); }
};

// Channel sums and sums of squares of a set of pixels.
struct MOMENTS
{
    int n = 0;
    int sum[3] = {0, 0, 0};
    int squares[3] = {0, 0, 0};

    void Add(const int* p)
    {
        ++n;
        for (int k = 0; k < 3; ++k)
        {
            sum[k] += p[k];
            squares[k] += p[k] * p[k];
        }
    }
    MOMENTS operator-(const MOMENTS& o) const
    {
        MOMENTS r;
        r.n = n - o.n;
        for (int k = 0; k < 3; ++k)
        {
            r.sum[k] = sum[k] - o.sum[k];
            r.squares[k] = squares[k] - o.squares[k];
        }
        return r;
    }
    // The set's rounded mean, which no other colour of whole steps beats,
    // and the squared error it leaves.
    int Fit(COLOUR& colour) const
    {
        if (n == 0)
            return 0;
        int nError = 0;
        for (int k = 0; k < 3; ++k)
        {
            const int m = (sum[k] + n / 2) / n;
            colour.c[k] = m;
            nError += squares[k] - 2 * m * sum[k] + n * m * m;
        }
        return nError;
    }
};

int Distance(const int* a, const int* b)
{
    int d = 0;
    for (int k = 0; k < 3; ++k)
        d += (a[k] - b[k]) * (a[k] - b[k]);
    return d;
}

// Two colours for the whole block. uMask bit i set: pixel i takes colour 1.
struct TWO_COLOURS
{
    COLOUR colour[2];
    uint32_t uMask;
    int nError;
};

int SplitError(const BLOCK& block, uint32_t uMask, const MOMENTS& all, COLOUR colour[2])
{
    MOMENTS one;
    for (int i = 0; i < 16; ++i)
        if (uMask >> i & 1)
            one.Add(block.c[i]);
    const MOMENTS zero = all - one;
    int nError = zero.Fit(colour[0]) + one.Fit(colour[1]);
    if (zero.n == 0)
        colour[0] = colour[1];
    if (one.n == 0)
        colour[1] = colour[0];
    return nError;
}

TWO_COLOURS FitTwoColours(const BLOCK& block, const MOMENTS& all)
{
    // The main axis of the block's colours, by a few power steps on their
    // covariance (times 16^2, in integers until the steps).
    double cov[3][3];
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
        {
            int s = 0;
            for (int i = 0; i < 16; ++i)
                s += block.c[i][a] * block.c[i][b];
            cov[a][b] = 16.0 * s - static_cast<double>(all.sum[a]) * all.sum[b];
        }
    int nWidest = 0;
    for (int k = 1; k < 3; ++k)
        if (cov[k][k] > cov[nWidest][nWidest])
            nWidest = k;
    double axis[3] = {cov[nWidest][0], cov[nWidest][1], cov[nWidest][2]};
    for (int step = 0; step < 4; ++step)
    {
        double next[3];
        double dLargest = 0;
        for (int a = 0; a < 3; ++a)
        {
            next[a] = cov[a][0] * axis[0] + cov[a][1] * axis[1] + cov[a][2] * axis[2];
            dLargest = std::max(dLargest, next[a] < 0 ? -next[a] : next[a]);
        }
        if (dLargest == 0)
            break;
        for (int a = 0; a < 3; ++a)
            axis[a] = next[a] / dLargest;
    }

    // The pixels in order along the axis; every cut of that order is a split.
    int order[16];
    double along[16];
    for (int i = 0; i < 16; ++i)
    {
        along[i] = axis[0] * block.c[i][0] + axis[1] * block.c[i][1] + axis[2] * block.c[i][2];
        int j = i;
        for (; j > 0 && along[order[j - 1]] > along[i]; --j)
            order[j] = order[j - 1];
        order[j] = i;
    }
    TWO_COLOURS best;
    best.nError = -1;
    MOMENTS below;
    uint32_t uBelow = 0;
    for (int cut = 1; cut < 16; ++cut)
    {
        below.Add(block.c[order[cut - 1]]);
        uBelow |= 1u << order[cut - 1];
        COLOUR colour[2];
        const int nError = below.Fit(colour[0]) + (all - below).Fit(colour[1]);
        if (best.nError < 0 || nError < best.nError)
        {
            best.nError = nError;
            best.uMask = ~uBelow & 0xFFFF;
            best.colour[0] = colour[0];
            best.colour[1] = colour[1];
        }
    }

    // Each pixel to the nearer colour, and the colours to their pixels'
    // means again, while the error falls.
    for (int step = 0; step < 4 && best.nError > 0; ++step)
    {
        uint32_t uMask = 0;
        for (int i = 0; i < 16; ++i)
            if (Distance(block.c[i], best.colour[1].c) < Distance(block.c[i], best.colour[0].c))
                uMask |= 1u << i;
        if (uMask == best.uMask)
            break;
        COLOUR colour[2];
        const int nError = SplitError(block, uMask, all, colour);
        if (nError >= best.nError)
            break;
        best = {{colour[0], colour[1]}, uMask, nError};
    }
    return best;
}

// Two colours for each quarter, by trying every split of its four pixels.
// Quarter q holds columns 2 (q & 1) + {0, 1} of rows 2 (q >> 1) + {0, 1};
// colour[2 q + g] is its colour g. uMask bit i set: pixel i takes colour 1
// of its quarter; the quarter's last pixel always does.
struct EIGHT_COLOURS
{
    COLOUR colour[8];
    uint32_t uMask;
    int nError;
};

EIGHT_COLOURS FitEightColours(const BLOCK& block)
{
    EIGHT_COLOURS result;
    result.uMask = 0;
    result.nError = 0;
    for (int q = 0; q < 4; ++q)
    {
        const int nFirst = (q & 1) * 2 + (q >> 1) * 8;
        const int pixels[4] = {nFirst, nFirst + 1, nFirst + 4, nFirst + 5};
        MOMENTS all;
        for (int p : pixels)
            all.Add(block.c[p]);
        int nBest = -1;
        for (int split = 0; split < 8; ++split)
        {
            MOMENTS zero;
            for (int p = 0; p < 3; ++p)
                if (!(split >> p & 1))
                    zero.Add(block.c[pixels[p]]);
            COLOUR colour[2];
            const MOMENTS one = all - zero;
            const int nError = zero.Fit(colour[0]) + one.Fit(colour[1]);
            if (nBest < 0 || nError < nBest)
            {
                nBest = nError;
                result.colour[2 * q + 1] = colour[1];
                result.colour[2 * q] = zero.n == 0 ? colour[1] : colour[0];
                uint32_t uQuarter = 1u << pixels[3];
                for (int p = 0; p < 3; ++p)
                    if (split >> p & 1)
                        uQuarter |= 1u << pixels[p];
                result.uMask = (result.uMask & ~(0x33u << nFirst)) | uQuarter;
            }
        }
        result.nError += nBest;
    }
    return result;
}

void PutWord(uint8_t*& p, uint16_t n)
{
    p[0] = static_cast<uint8_t>(n);
    p[1] = static_cast<uint8_t>(n >> 8);
    p += 2;
}

} // namespace

bool CVideo1Coder::Open(int nWidth, int nRows)
{
    if (nWidth <= 0 || nRows <= 0 || nWidth % 4 != 0 || nRows % 4 != 0)
        return false;
    m_nWidth = nWidth;
    m_nRows = nRows;
    m_vShown.assign(static_cast<size_t>(nWidth) * nRows, 0);
    return true;
}

size_t CVideo1Coder::MaxCodeBytes() const
{
    // Every block at its largest, a skip code before each, and the end code.
    const size_t nBlocks = static_cast<size_t>(m_nWidth / 4) * (m_nRows / 4);
    return nBlocks * (kBlockCodeMax + 2) + 4;
}

size_t CVideo1Coder::Encode(const uint16_t* pTopRow, ptrdiff_t nStride, bool bKey, uint8_t* pOutput, size_t nCapacity,
                            bool* pbKey)
{
    if (m_vShown.empty() || nCapacity < MaxCodeBytes())
        return 0;
    uint8_t* p = pOutput;
    int nSkips = 0;
    bool bSkipped = false;
    for (int nBottom = m_nRows - 1; nBottom >= 3; nBottom -= 4)
    {
        for (int x = 0; x < m_nWidth; x += 4)
        {
            BLOCK block;
            MOMENTS all;
            for (int j = 0; j < 4; ++j)
            {
                const uint16_t* pRow = pTopRow + (nBottom - j) * nStride + x;
                for (int i = 0; i < 4; ++i)
                {
                    int* c = block.c[i + 4 * j];
                    c[0] = pRow[i] >> 10 & 0x1F;
                    c[1] = pRow[i] >> 5 & 0x1F;
                    c[2] = pRow[i] & 0x1F;
                    all.Add(c);
                }
            }

            // A mode is worth trying only while its bytes alone do not
            // already cost more than the best so far.
            enum
            {
                SKIP,
                FILL,
                TWO,
                EIGHT
            } nMode = SKIP;
            int nBestScore = 1 << 30;
            if (!bKey)
            {
                int nError = 0;
                for (int j = 0; j < 4; ++j)
                {
                    const uint16_t* pShown = &m_vShown[static_cast<size_t>(nBottom - j) * m_nWidth + x];
                    for (int i = 0; i < 4; ++i)
                    {
                        const int shown[3] = {pShown[i] >> 10 & 0x1F, pShown[i] >> 5 & 0x1F, pShown[i] & 0x1F};
                        nError += Distance(block.c[i + 4 * j], shown);
                    }
                }
                nBestScore = nError / kErrorPerByte;
            }
            COLOUR fill;
            if (kFillBytes < nBestScore)
            {
                all.Fit(fill);
                if (fill.c[0] == kForbiddenFillRed)
                    fill.c[0] = 0;
                int nError = 0;
                for (const int* c : block.c)
                    nError += Distance(c, fill.c);
                const int nScore = nError / kErrorPerByte + kFillBytes;
                if (nScore < nBestScore)
                {
                    nBestScore = nScore;
                    nMode = FILL;
                }
            }
            TWO_COLOURS two;
            if (kTwoColourBytes < nBestScore)
            {
                two = FitTwoColours(block, all);
                const int nScore = two.nError / kErrorPerByte + kTwoColourBytes;
                if (nScore < nBestScore)
                {
                    nBestScore = nScore;
                    nMode = TWO;
                }
            }
            EIGHT_COLOURS eight;
            if (kEightColourBytes < nBestScore)
            {
                eight = FitEightColours(block);
                const int nScore = eight.nError / kErrorPerByte + kEightColourBytes;
                if (nScore < nBestScore)
                {
                    nBestScore = nScore;
                    nMode = EIGHT;
                }
            }

            if (nMode == SKIP)
            {
                ++nSkips;
                bSkipped = true;
            }
            if ((nMode != SKIP && nSkips > 0) || nSkips == kSkipsMax)
            {
                PutWord(p, static_cast<uint16_t>(kSkipPrefix | nSkips));
                nSkips = 0;
            }
            uint16_t shown[16];
            switch (nMode)
            {
            case SKIP:
                continue;
            case FILL:
                PutWord(p, static_cast<uint16_t>(fill.Word() | 0x8000));
                std::fill(shown, shown + 16, fill.Word());
                break;
            case TWO:
                // The last pixel's flag must be clear (colour 1), or the
                // flags would read as a one-colour code.
                if (!(two.uMask >> 15 & 1))
                {
                    std::swap(two.colour[0], two.colour[1]);
                    two.uMask ^= 0xFFFF;
                }
                // A set flag bit shows colour 0.
                PutWord(p, static_cast<uint16_t>(~two.uMask & 0xFFFF));
                PutWord(p, two.colour[0].Word());
                PutWord(p, two.colour[1].Word());
                for (int i = 0; i < 16; ++i)
                    shown[i] = two.colour[two.uMask >> i & 1].Word();
                break;
            case EIGHT:
                PutWord(p, static_cast<uint16_t>(~eight.uMask & 0xFFFF));
                // Colour 0's top bit tells the decoder it reads eight colours.
                PutWord(p, static_cast<uint16_t>(eight.colour[0].Word() | 0x8000));
                for (int n = 1; n < 8; ++n)
                    PutWord(p, eight.colour[n].Word());
                for (int i = 0; i < 16; ++i)
                {
                    const int q = (i & 3) / 2 + (i / 8) * 2;
                    shown[i] = eight.colour[2 * q + (eight.uMask >> i & 1)].Word();
                }
                break;
            }
            for (int j = 0; j < 4; ++j)
                std::memcpy(&m_vShown[static_cast<size_t>(nBottom - j) * m_nWidth + x], shown + 4 * j,
                            4 * sizeof(uint16_t));
        }
    }
    if (nSkips > 0)
        PutWord(p, static_cast<uint16_t>(kSkipPrefix | nSkips));
    PutWord(p, 0);
    *pbKey = !bSkipped;
    return static_cast<size_t>(p - pOutput);
}

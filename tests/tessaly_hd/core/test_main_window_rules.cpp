// The main window's arithmetic: its place on screens of several sizes, the
// picture area and grid cells, the pages of channels each grid shows, and the
// checks on what messages and a second instance hand in.
#include "tessaly_hd/core/main_window_rules.h"
#include "tessaly_hd/core/play_mode.h"
#include "tessaly_hd/core/play_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

TEST(MainWindowRules, WindowSizeFollowsTheScreen)
{
    struct CASE
    {
        int nScreenWidth;
        int nScreenHeight;
        HD_RECT expected;
    };
    const CASE cases[] = {
        {1920, 1080, {320, 180, 1600, 900}},
        {1366, 768, {43, 24, 1323, 744}},
        {1280, 800, {128, 16, 1152, 784}}, // not wider than 1280
        {1281, 720, {155, 0, 1125, 728}},  // not higher than 720, nor than 768: at the top edge
        {1280, 1024, {128, 128, 1152, 896}},
        {1024, 768, {27, 0, 997, 728}}, // at the top edge
        {1600, 768, {160, 24, 1440, 744}},
        {1280, 768, {155, 0, 1125, 728}}, // neither wider than 1280 nor higher than 768
        {800, 600, {-85, 0, 885, 728}},   // smaller than the window: truncated toward zero
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.nScreenWidth) + "x" + std::to_string(c.nScreenHeight));
        const HD_RECT rc = HdWindowRect(c.nScreenWidth, c.nScreenHeight);
        EXPECT_EQ(c.expected.left, rc.left);
        EXPECT_EQ(c.expected.top, rc.top);
        EXPECT_EQ(c.expected.right, rc.right);
        EXPECT_EQ(c.expected.bottom, rc.bottom);
    }
}

TEST(MainWindowRules, PictureAreaAndCellsByWindowMode)
{
    const HD_RECT client {0, 0, 1280, 720};
    EXPECT_TRUE((HD_RECT {200, 30, 1278, 660}) == HdPictureArea(client, WINDOW_MODE_NORMAL));
    EXPECT_TRUE((HD_RECT {200, 30, 1278, 660}) == HdPictureArea(client, WINDOW_MODE_MAXIMIZED));
    EXPECT_TRUE(client == HdPictureArea(client, WINDOW_MODE_FULLSCREEN));

    // 1078 x 630 in a 3 x 3 grid: cells of 359 x 210, the last pixel column empty.
    const HD_RECT area = HdPictureArea(client, WINDOW_MODE_NORMAL);
    EXPECT_TRUE((HD_RECT {200, 30, 559, 240}) == HdCellRect(area, LAYOUT_9, 0));
    EXPECT_TRUE((HD_RECT {918, 450, 1277, 660}) == HdCellRect(area, LAYOUT_9, 8));
    EXPECT_TRUE((HD_RECT {200, 30, 1278, 660}) == HdCellRect(area, LAYOUT_1, 0));
    // Full screen lays the grid out from the client's corner.
    EXPECT_TRUE((HD_RECT {960, 540, 1280, 720}) == HdCellRect(client, LAYOUT_16, 15));

    const int grids[][2] = {{1, 1}, {4, 2}, {9, 3}, {16, 4}, {0, 1}, {5, 1}, {-4, 1}, {32, 1}};
    for (const auto& g : grids)
        EXPECT_EQ(g[1], HdGridSize(g[0])) << g[0];
    for (int nLayout = -1; nLayout <= 17; ++nLayout)
        EXPECT_EQ(nLayout == 1 || nLayout == 4 || nLayout == 9 || nLayout == 16, IsHdLayout(nLayout)) << nLayout;
}

std::vector<int> Cells(const HD_PAGE& page, int nLayout)
{
    return std::vector<int>(page.nCellChannel, page.nCellChannel + nLayout);
}

TEST(MainWindowRules, PagesStepThroughTheChannelsAndWrap)
{
    struct CASE
    {
        const char* pszWhat;
        int nChannels;
        int nLayout;
        std::vector<int> firsts; // the pages NextPage goes through from 0, back to 0
    };
    const CASE cases[] = {
        {"16 channels in 2 x 2", 16, 4, {0, 4, 8, 12, 0}},
        {"16 channels in 3 x 3", 16, 9, {0, 9, 0}},
        {"9 channels in 2 x 2", 9, 4, {0, 4, 8, 0}},
        {"one tile", 4, 1, {0, 1, 2, 3, 0}},
        {"the whole grid", 16, 16, {0, 0}},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        for (size_t i = 0; i + 1 < c.firsts.size(); ++i)
            EXPECT_EQ(c.firsts[i + 1], HdNextPage(c.firsts[i], c.nChannels, c.nLayout));
    }

    EXPECT_EQ((std::vector<int> {8, 0, 1, 2}), Cells(HdPageTiles(8, 9, 4), 4));
    EXPECT_EQ((std::vector<int> {9, 10, 11, 12, 13, 14, 15, 0, 1}), Cells(HdPageTiles(9, 16, 9), 9));
    EXPECT_EQ((std::vector<int> {5}), Cells(HdPageTiles(5, 16, 1), 1));
    // A grid larger than the channels served shows each once, the rest empty;
    // a first channel that is not served starts at 0.
    EXPECT_EQ((std::vector<int> {0, -1, -1, -1}), Cells(HdPageTiles(0, 1, 4), 4));
    EXPECT_EQ((std::vector<int> {0, 1, 2, 3}), Cells(HdPageTiles(12, 4, 4), 4));
    const HD_PAGE page = HdPageTiles(8, 9, 4);
    for (int t = 0; t < HD_MAX_CHANNELS; ++t)
        EXPECT_EQ(t == 8 || t == 0 || t == 1 || t == 2, page.bVisible[t]) << t;
}

TEST(MainWindowRules, TheGridChangeKeepsTheChannelOnScreen)
{
    struct CASE
    {
        int a;
        int nChannels;
        int nLayout;
        int nFirst;
    };
    const CASE cases[] = {
        {5, 16, 4, 4},  {12, 16, 9, 9}, // pages 9..15, 0, 1
        {8, 9, 4, 8},                   // the wrapping page 8, 0, 1, 2: not a page at the ninth tile
        {3, 9, 9, 0},   {15, 16, 16, 0}, {2, 4, 1, 2}, {40, 16, 4, 0}, // outside the channels: the first page
        {-1, 16, 4, 0},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(c.nFirst, HdFirstChannelOfPage(c.a, c.nChannels, c.nLayout))
            << c.a << " " << c.nChannels << " " << c.nLayout;

    // Every channel of every engine channel count stays visible in every
    // grid the left panel offers for it.
    for (int n : {1, 4, 9, 16})
    {
        for (int nLayout : {1, 4, 9, 16})
        {
            if (nLayout > n)
                continue;
            for (int a = 0; a < n; ++a)
            {
                const HD_PAGE page = HdPageTiles(HdFirstChannelOfPage(a, n, nLayout), n, nLayout);
                EXPECT_TRUE(page.bVisible[a]) << "channel " << a << " of " << n << " in layout " << nLayout;
                for (int t = n; t < HD_MAX_CHANNELS; ++t)
                    EXPECT_FALSE(page.bVisible[t]) << "tile " << t << " is not served";
            }
        }
    }
}

TEST(MainWindowRules, ChannelIndexesFromMessagesAreChecked)
{
    EXPECT_TRUE(IsHdChannelIndex(0, 4));
    EXPECT_TRUE(IsHdChannelIndex(8, 9));
    EXPECT_FALSE(IsHdChannelIndex(9, 9));
    EXPECT_FALSE(IsHdChannelIndex(99, 16));
    EXPECT_FALSE(IsHdChannelIndex(-1, 16));
    EXPECT_FALSE(IsHdChannelIndex(16, 32));
}

TEST(MainWindowRules, SeeksStayInsideTheData)
{
    const uint64_t cases[][3] = {
        // position, data start, target
        {4096, 4096, 4096},
        {5000, 4096, 4992},
        {784, 784, 784}, // a data start off the 32-byte grid is not rounded below itself
        {790, 784, 784},
        {0, 784, 784},
        {1073741824, 4096, 1073741824},
        {0x100000021ull, 800, 0x100000020ull},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c[2], HdSeekTarget(c[0], c[1])) << c[0] << " from " << c[1];
}

// Start Pos and End Pos as the window asks them, through the engine's scaling
// of the shown position to a file position: the end of every backup is its
// last bytes, however large the file.
TEST(MainWindowRules, GoToTargetsReachTheEndsOfBackupsOfEverySize)
{
    constexpr uint64_t GIB = UINT64_C(1) << 30;
    constexpr uint64_t DATA_START = 4096;
    const uint64_t sizes[] = {GIB / 2, GIB + GIB / 2, 3 * GIB, 5 * GIB};
    for (uint64_t nSize : sizes)
    {
        SCOPED_TRACE(std::to_string(nSize) + " bytes");
        const POSITION_SCALE scale = GetPositionScale(nSize);
        BK_FILE_INFO info {};
        info.DataStart = DATA_START;
        info.FileSize = nSize;
        // What the engine reports: a large file's end is the end of the shown range.
        info.EndPosition = scale.bLarge ? LARGE_FILE_RANGE : nSize;

        const uint64_t nStart = HdGoToTarget(PLAYMODE_START_POS, info);
        EXPECT_EQ(DATA_START, nStart);
        EXPECT_EQ(DATA_START, ScalePositionUp(nStart, scale, DATA_START, nSize));

        const uint64_t nEnd = HdGoToTarget(PLAYMODE_END_POS, info);
        EXPECT_EQ(0u, nEnd % 32);
        ASSERT_TRUE(IsSeekAccepted(static_cast<int64_t>(nEnd), DATA_START, nSize));
        const uint64_t nFileTarget = ScalePositionUp(nEnd, scale, DATA_START, nSize);
        EXPECT_LE(nFileTarget, nSize);
        EXPECT_GE(nFileTarget, nSize - 32) << "the go-to-end lands " << (nSize - nFileTarget) << " bytes short";
    }
}

std::u16string Path(size_t nChars)
{
    std::u16string path = u"C:\\";
    while (path.size() < nChars)
        path += static_cast<char16_t>(u'a' + path.size() % 26);
    return path;
}

TEST(MainWindowRules, SecondInstancePathIsTakenOnlyWhole)
{
    // The sender's buffer: 260 characters, the path and zeros after it.
    std::vector<char16_t> buffer(HD_MAX_PATH_CHARS, u'\0');
    const std::u16string longest = Path(259);
    std::memcpy(buffer.data(), longest.data(), longest.size() * 2);
    std::u16string out;
    ASSERT_TRUE(HdCopyDataPath(buffer.data(), buffer.size() * 2, out));
    EXPECT_EQ(longest, out);

    // Exactly as long as the path and its terminator, in a buffer of its own
    // on the heap: a read past it is a sanitizer error.
    const std::u16string shortPath = u"C:\\b.exe";
    std::unique_ptr<char16_t[]> exact(new char16_t[shortPath.size() + 1]);
    std::memcpy(exact.get(), shortPath.c_str(), (shortPath.size() + 1) * 2);
    ASSERT_TRUE(HdCopyDataPath(exact.get(), (shortPath.size() + 1) * 2, out));
    EXPECT_EQ(shortPath, out);

    struct REFUSED
    {
        const char* pszWhat;
        size_t nBytes;
    };
    // No terminator anywhere in the sender's bytes: each case is the
    // unterminated path cut to nBytes, on the heap without a byte more.
    const REFUSED refused[] = {
        {"odd size", 9},
        {"unterminated", 8},
        {"unterminated, full length", HD_MAX_PATH_CHARS * 2},
        {"oversize", HD_MAX_PATH_CHARS * 2 + 2},
        {"empty", 0},
    };
    const std::u16string unterminated = Path(HD_MAX_PATH_CHARS + 1);
    for (const REFUSED& r : refused)
    {
        SCOPED_TRACE(r.pszWhat);
        std::unique_ptr<unsigned char[]> bytes(new unsigned char[r.nBytes + 1]);
        std::memcpy(bytes.get(), unterminated.data(), r.nBytes);
        std::u16string kept = u"kept";
        EXPECT_FALSE(HdCopyDataPath(bytes.get(), r.nBytes, kept));
        EXPECT_EQ(u"kept", kept);
    }
    // A terminator in the oversized buffer does not make it acceptable, and
    // an empty path opens nothing.
    std::vector<char16_t> big(HD_MAX_PATH_CHARS + 1, u'\0');
    big[0] = u'C';
    EXPECT_FALSE(HdCopyDataPath(big.data(), big.size() * 2, out));
    std::vector<char16_t> zeros(HD_MAX_PATH_CHARS, u'\0');
    EXPECT_FALSE(HdCopyDataPath(zeros.data(), zeros.size() * 2, out));
    EXPECT_FALSE(HdCopyDataPath(nullptr, 520, out));
}

TEST(MainWindowRules, OutputFoldersAndCaptureNames)
{
    std::vector<std::u16string> folders;
    ASSERT_TRUE(HdDocumentsFolders(u"C:\\users\\me\\Documents", u"CMS|Capture", folders));
    EXPECT_EQ(
        (std::vector<std::u16string> {u"C:\\users\\me\\Documents\\CMS", u"C:\\users\\me\\Documents\\CMS\\Capture"}),
        folders);

    // A Documents folder so deep that "CMS\Mpg" no longer fits: nothing to
    // make, and the folder list stays as it was.
    folders = {u"untouched"};
    EXPECT_FALSE(HdDocumentsFolders(Path(252), u"CMS|Mpg", folders));
    EXPECT_EQ((std::vector<std::u16string> {u"untouched"}), folders);
    EXPECT_TRUE(HdDocumentsFolders(Path(251), u"CMS|Mpg", folders)); // 251 + 4 + 4 = 259 characters
    EXPECT_EQ(259u, folders.back().size());

    const std::u16string name = HdCaptureFileName(HD_LOCAL_TIME {2012, 1, 5, 14, 3, 7, 45});
    EXPECT_EQ(u"Viewer_2012_01_05_14_03_07_0045.bmp", name);
    std::u16string path;
    ASSERT_TRUE(HdJoinPath(u"C:\\Documents\\CMS\\Capture", name, path));
    EXPECT_EQ(u"C:\\Documents\\CMS\\Capture\\Viewer_2012_01_05_14_03_07_0045.bmp", path);
    // The name would be cut: no file of a wrong name is written.
    path = u"kept";
    EXPECT_FALSE(HdJoinPath(Path(240), name, path));
    EXPECT_EQ(u"kept", path);
}

} // namespace

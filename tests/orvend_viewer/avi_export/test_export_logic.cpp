// The Make AVI export's decisions: the output file names, each device type's
// canvas, the caption and its font, the progress percentage, the frame rate
// and the bit-rate list.
#include "orvend_viewer/avi_export/export_logic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace
{

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

RECORDER_TIME Fields(int32_t y, int32_t mo, int32_t d, int32_t h, int32_t mi, int32_t s)
{
    RECORDER_TIME t {};
    t.nYear = y;
    t.nMonth = mo;
    t.nDay = d;
    t.nHour = h;
    t.nMinute = mi;
    t.nSecond = s;
    return t;
}

TEST(ExportNames, BaseNameLosesOnlyAFinalExeSuffix)
{
    struct Case
    {
        const wchar_t* pName;
        const wchar_t* pBase;
    };
    const Case cases[] = {
        {L"backup.exe", L"backup"},
        // Trimming every trailing '.', 'e' and 'x' would make this "movi".
        {L"movie.exe", L"movie"},
        {L"Lobby.EXE", L"Lobby"},
        {L"yard.Exe", L"yard"},
        // Any other extension stays: only the self-playing suffix is the program's.
        {L"main_plain.rmv", L"main_plain.rmv"},
        // Only the last suffix, and only when it is whole.
        {L"a.exe.exe", L"a.exe"},
        {L"box", L"box"},
        {L"exe", L"exe"},
        {L".exe", L""},
        {L"taxe", L"taxe"},
        {L"x.exe ", L"x.exe "},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(c.pBase), ExportBaseName(c.pName)) << Narrow(c.pName);
}

TEST(ExportNames, FileNameCarriesChannelStartMomentAndPart)
{
    const RECORDER_TIME start = Fields(2024, 5, 6, 7, 8, 9);
    const std::wstring strFolder = L"C:\\users\\me\\Documents\\CMS\\Mpg";
    struct Case
    {
        const wchar_t* pFolder;
        int32_t nChannel;
        int32_t nPart;
        const wchar_t* pExpected;
    };
    const Case cases[] = {
        {strFolder.c_str(), 3, 0, L"C:\\users\\me\\Documents\\CMS\\Mpg\\backup_CH03_20240506070809_(000).avi"},
        {strFolder.c_str(), 3, 1, L"C:\\users\\me\\Documents\\CMS\\Mpg\\backup_CH03_20240506070809_(001).avi"},
        {strFolder.c_str(), 12, 0, L"C:\\users\\me\\Documents\\CMS\\Mpg\\backup_CH12_20240506070809_(000).avi"},
        {strFolder.c_str(), 16, 123, L"C:\\users\\me\\Documents\\CMS\\Mpg\\backup_CH16_20240506070809_(123).avi"},
        // No Documents folder: the file goes to the current folder.
        {L"", 1, 0, L"backup_CH01_20240506070809_(000).avi"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(c.pExpected), ExportFileName(c.pFolder, L"backup", c.nChannel, start, c.nPart));
}

// The file functions cut a path at EXPORT_PATH_MAX characters: the base name
// gives way, so that every channel and part keeps its own whole name ending
// in ".avi"; a folder that leaves no room for the rest gets no name at all.
TEST(ExportNames, LongPathsShortenTheBaseNameOrGetNoName)
{
    const RECORDER_TIME start = Fields(2024, 5, 6, 7, 8, 9);
    const std::wstring strTail = L"_CH01_20240506070809_(000).avi"; // 30 characters, as every channel's
    const std::wstring strDeep = L"C:\\" + std::wstring(200, L'd');
    const size_t nRoom = EXPORT_PATH_MAX - (strDeep.size() + 1) - strTail.size(); // for the base in strDeep
    const std::wstring strDeepest = L"C:\\" + std::wstring(EXPORT_PATH_MAX - 3 - 1 - strTail.size(), L'd');
    // The cut would fall inside a character outside the basic plane (a surrogate pair).
    const size_t nRoomBare = EXPORT_PATH_MAX - strTail.size();
    const std::wstring strPairs = std::wstring(nRoomBare - 1, L'p') + L"\xD83D\xDCF7\xD83D\xDCF7";
    struct Case
    {
        const char* pszName;
        std::wstring strFolder;
        std::wstring strBase;
        size_t nBaseKept; // characters of the base name in the path; npos: no name
    };
    const Case cases[] = {
        {"fits", strDeep, std::wstring(nRoom - 10, L'b'), nRoom - 10},
        {"just_fits", strDeep, std::wstring(nRoom, L'b'), nRoom},
        {"one_over", strDeep, std::wstring(nRoom + 1, L'b'), nRoom},
        {"long_base_and_folder", strDeep, std::wstring(84, L'b'), nRoom},
        {"long_base_no_folder", L"", std::wstring(400, L'b'), nRoomBare},
        {"pair_not_split", L"", strPairs, nRoomBare - 1},
        {"folder_leaves_only_the_tail", strDeepest, L"backup", 0},
        {"folder_too_deep", strDeepest + L"d", L"backup", std::wstring::npos},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        std::wstring strPrevious;
        for (int32_t nChannel : {1, 2, 16})
        {
            for (int32_t nPart : {0, 1})
            {
                const std::wstring strPath = ExportFileName(c.strFolder, c.strBase, nChannel, start, nPart);
                if (c.nBaseKept == std::wstring::npos)
                {
                    EXPECT_EQ(L"", strPath);
                    continue;
                }
                ASSERT_LE(strPath.size(), EXPORT_PATH_MAX);
                const std::wstring strHead = c.strFolder.empty() ? L"" : c.strFolder + L"\\";
                const std::wstring strName = strPath.substr(strHead.size());
                EXPECT_EQ(strHead, strPath.substr(0, strHead.size()));
                EXPECT_EQ(c.strBase.substr(0, c.nBaseKept), strName.substr(0, c.nBaseKept));
                // The channel's and the part's own tail, whole: the names differ and end in ".avi".
                EXPECT_EQ(strName, c.strBase.substr(0, c.nBaseKept) + ExportFileName(L"", L"", nChannel, start, nPart));
                EXPECT_EQ(L".avi", strPath.substr(strPath.size() - 4));
                EXPECT_NE(strPrevious, strPath);
                strPrevious = strPath;
            }
        }
    }
}

TEST(ExportCanvas, EachDeviceTypeHasItsLayout)
{
    struct Case
    {
        int nType;
        bool bDrawn;
        int32_t nWidth;
        int32_t nHeight;
        bool bReversed;
        bool bCaption;
        EXPORT_SIZE decoder;
    };
    // The picture the key frame decoded: 1280 x 720.
    const Case cases[] = {
        {0, false, 0, 0, false, false, {720, 576}},       {1, true, 720, 480, false, true, {720, 576}},
        {2, true, 720, 480, false, true, {720, 576}},     {3, true, 720, 480, true, true, {720, 576}},
        {4, true, 720, 480, true, true, {720, 576}},      {5, true, 720, 480, true, true, {720, 576}},
        {6, true, 1280, 720, true, false, {1920, 1100}},  {13, true, 1280, 720, true, false, {1920, 1100}},
        {16, true, 1280, 720, true, false, {1920, 1100}}, {17, true, 720, 480, true, true, {720, 576}},
        {18, true, 1280, 720, true, false, {1920, 1100}}, {19, true, 720, 480, true, true, {720, 576}},
        {20, true, 1920, 1080, true, true, {720, 576}},   {21, true, 960, 576, true, true, {720, 576}},
        {22, true, 1280, 720, true, false, {1920, 1100}}, {27, true, 1280, 720, true, false, {1920, 1100}},
        {28, false, 0, 0, false, false, {720, 576}},      {-1, false, 0, 0, false, false, {720, 576}},
    };
    for (const Case& c : cases)
    {
        const EXPORT_CANVAS canvas = ExportCanvas(c.nType, 1280, 720);
        EXPECT_EQ(c.bDrawn, canvas.bDrawn) << c.nType;
        const EXPORT_SIZE decoder = ExportDecoderSize(c.nType);
        EXPECT_EQ(c.decoder.nWidth, decoder.nWidth) << c.nType;
        EXPECT_EQ(c.decoder.nHeight, decoder.nHeight) << c.nType;
        if (!c.bDrawn)
            continue;
        EXPECT_EQ(c.nWidth, canvas.canvas.nWidth) << c.nType;
        EXPECT_EQ(c.nHeight, canvas.canvas.nHeight) << c.nType;
        EXPECT_EQ(c.bReversed, canvas.bRowsReversed) << c.nType;
        EXPECT_EQ(c.bCaption, canvas.bCaption) << c.nType;
        // The preview shows the whole canvas.
        EXPECT_EQ(c.nWidth, canvas.preview.nWidth) << c.nType;
        EXPECT_EQ(c.nHeight, canvas.preview.nHeight) << c.nType;
        // Every canvas fits the export's one pixel buffer.
        EXPECT_LE(static_cast<uint64_t>(canvas.canvas.nWidth) * canvas.canvas.nHeight * 4, EXPORT_PIXEL_BUFFER_SIZE);
    }
}

TEST(ExportCanvas, CameraWithoutAPictureHasNoCanvas)
{
    // The key frame gave no picture: a zero-sized bitmap would be refused by
    // GDI and the writer alike, so the file gets no canvas.
    EXPECT_FALSE(ExportCanvas(13, 0, 0).bDrawn);
    EXPECT_FALSE(ExportCanvas(13, 704, 0).bDrawn);
    // The recorder types keep their fixed canvas.
    EXPECT_TRUE(ExportCanvas(5, 0, 0).bDrawn);
}

TEST(ExportCaption, TextAndFont)
{
    EXPECT_EQ(L"CH3  2024/03/01 12:00:05", ExportCaption(2, Fields(2024, 3, 1, 12, 0, 5)));
    EXPECT_EQ(L"CH16 1999/12/31 23:59:59", ExportCaption(15, Fields(1999, 12, 31, 23, 59, 59)));
    EXPECT_EQ(L"CH1  1970/01/01 00:00:00", ExportCaption(0, Fields(1970, 1, 1, 0, 0, 0)));

    struct Case
    {
        int32_t nWidth;
        int32_t nHeight;
    };
    const Case fonts[] = {{0, 12}, {352, 12}, {704, 12}, {960, 12}, {961, 40}, {1280, 40}, {1920, 40}};
    for (const Case& c : fonts)
        EXPECT_EQ(c.nHeight, ExportCaptionFontHeight(c.nWidth)) << c.nWidth;

    // Four black copies around the red one, the red one last so it is on top.
    int nBlack = 0;
    for (int i = 0; i < CAPTION_PASS_COUNT; ++i)
    {
        const CAPTION_PASS& pass = kCaptionPasses[i];
        if (pass.bRed)
        {
            EXPECT_EQ(CAPTION_PASS_COUNT - 1, i);
            EXPECT_EQ(5, pass.x);
            EXPECT_EQ(5, pass.y);
        }
        else
        {
            ++nBlack;
            EXPECT_EQ(1, std::abs(pass.x - 5));
            EXPECT_EQ(1, std::abs(pass.y - 5));
        }
    }
    EXPECT_EQ(4, nBlack);
}

TEST(ExportProgress, PercentOfTheByteRange)
{
    constexpr uint64_t k4GiB = UINT64_C(0x100000000);
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    struct Case
    {
        uint64_t nPos;
        uint64_t nStart;
        uint64_t nEnd;
        uint32_t nPercent;
    };
    const Case cases[] = {
        {1000, 1000, 2000, 0},
        {1500, 1000, 2000, 50},
        {1999, 1000, 2000, 99},
        {2000, 1000, 2000, 100},
        // The last frame may lie beyond the end offset.
        {2100, 1000, 2000, 110},
        // Truncated, not rounded.
        {1, 0, 3, 33},
        {2, 0, 3, 66},
        // Before the start (no unsigned wrap into a huge figure), and an empty range.
        {999, 1000, 2000, 0},
        {1000, 1000, 1000, 0},
        {5, 1000, 10, 0},
        // Offsets beyond 4 GiB keep their high halves.
        {k4GiB + 500, k4GiB, k4GiB + 1000, 50},
        {3 * k4GiB, k4GiB, 5 * k4GiB, 50},
        // A range wider than 2^53 still gives whole percent, no overflow.
        {kMax / 2, 0, kMax, 50},
        {kMax, 0, kMax, 100},
        {kMax, 0, 1, UINT32_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.nPercent, ExportPercent(c.nPos, c.nStart, c.nEnd))
            << c.nPos << " in " << c.nStart << ".." << c.nEnd;
}

TEST(ExportSettings, FrameRateAndBitRateList)
{
    struct Case
    {
        float fRate;
        int32_t nRate;
    };
    const Case rates[] = {
        {25.0f, 25},
        {29.97f, 30},
        {7.5f, 8},
        {1.0f, 1},
        {0.2f, 1},
        {60.0f, 60},
        // No usable rate in the record.
        {0.0f, 25},
        {-5.0f, 25},
        {std::numeric_limits<float>::quiet_NaN(), 25},
        {std::numeric_limits<float>::infinity(), 25},
        {1.0e9f, 25},
    };
    for (const Case& c : rates)
        EXPECT_EQ(c.nRate, ExportFramesPerSecond(c.fRate)) << c.fRate;

    const wchar_t* const kTexts[BIT_RATE_COUNT] = {L"MAX", L"2048K", L"1024K", L"512K", L"256K", L"128K"};
    for (int i = 0; i < BIT_RATE_COUNT; ++i)
        EXPECT_STREQ(kTexts[i], BitRateText(i)) << i;
    EXPECT_EQ(nullptr, BitRateText(-1));
    EXPECT_EQ(nullptr, BitRateText(BIT_RATE_COUNT));
}

} // namespace

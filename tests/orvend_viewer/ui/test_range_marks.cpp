// The export range: the marks a click takes and their texts, the range the
// Make AVI button accepts, and the still-capture names, with the number
// formatting they share.
#include "orvend_viewer/ui/range_marks.h"
#include "orvend_viewer/ui/still_capture.h"
#include "shared/core/text_format.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

MARK_SOURCE Source(bool bChannelModel, int nDeviceType)
{
    MARK_SOURCE source {};
    source.bReaderOpen = true;
    source.bRun = true;
    source.bChannelModel = bChannelModel;
    source.nDeviceType = nDeviceType;
    source.nCurrentTime = 1234567890;
    source.nCurrentPos = UINT64_C(0x100001020);
    source.nShownTime = 951782400;
    source.nShownPos = 0x2040;
    return source;
}

const RECORDER_TIME kLocal {2024, 3, 5, 7, 8, 9, 2};

TEST(RangeMarks, ClockAndTextByModelAndDeviceType)
{
    struct Case
    {
        bool bChannelModel;
        int nDeviceType;
        uint64_t nMark;
        const wchar_t* pText;
    };
    const Case cases[] = {
        // Recorders: their own clock, no zone shift. The mark keeps the whole
        // position, also beyond 4 GiB.
        {false, 1, UINT64_C(0x100001020), L"2009/02/13 23:31:30"},
        {false, 17, UINT64_C(0x100001020), L"2009/02/13 23:31:30"},
        {false, 22, UINT64_C(0x100001020), L"2009/02/13 23:31:30"},
        // IP cameras: the computer's local time of the stamp.
        {false, 6, UINT64_C(0x100001020), L"2024/03/05 07:08:09"},
        {false, 18, UINT64_C(0x100001020), L"2024/03/05 07:08:09"},
        {false, 27, UINT64_C(0x100001020), L"2024/03/05 07:08:09"},
        // No device: the mark is taken, its text is empty.
        {false, 0, UINT64_C(0x100001020), L""},
        {false, 28, UINT64_C(0x100001020), L""},
        // Per-channel model: the picture on screen, recorder clock.
        {true, 20, 0x2040, L"2000/02/29 00:00:00"},
        {true, 5, 0x2040, L""},
    };
    for (const Case& c : cases)
    {
        const MARK_DECISION decision = DecideMark(Source(c.bChannelModel, c.nDeviceType));
        ASSERT_TRUE(decision.bSet) << c.nDeviceType;
        EXPECT_EQ(c.nMark, decision.nMark) << c.nDeviceType;
        EXPECT_EQ(Narrow(c.pText), Narrow(MarkText(decision.nClock, decision.nTime, kLocal))) << c.nDeviceType;
    }
}

// Every type's clock: cameras (types 6 to 16, 18, 23 to 27) stamp UTC, read in
// the local zone; the other recorders stamp their own clock; in the
// per-channel model only its own types (19 to 21) read one.
TEST(RangeMarks, EveryDeviceTypeReadsItsOwnClock)
{
    const auto isCamera = [](int n) { return (n >= 6 && n <= 16) || n == 18 || (n >= 23 && n <= 27); };
    for (int nType = 1; nType <= 27; ++nType)
    {
        const MARK_CLOCK nRing = DecideMark(Source(false, nType)).nClock;
        EXPECT_EQ(isCamera(nType) ? MARK_CLOCK_LOCAL : MARK_CLOCK_RECORDER, nRing) << nType;
        const MARK_CLOCK nChannel = DecideMark(Source(true, nType)).nClock;
        EXPECT_EQ(nType >= 19 && nType <= 21 ? MARK_CLOCK_RECORDER : MARK_CLOCK_NONE, nChannel) << nType;
    }
}

TEST(RangeMarks, NothingWithoutAPictureOrPlayback)
{
    MARK_SOURCE noReader = Source(false, 3);
    noReader.bReaderOpen = false;
    MARK_SOURCE stopped = Source(false, 3);
    stopped.bRun = false;
    MARK_SOURCE noTime = Source(false, 3);
    noTime.nCurrentTime = 0;
    MARK_SOURCE nothingShown = Source(true, 19);
    nothingShown.nShownPos = 0;
    // Rewound to the start of a per-channel backup: a place in the file, but
    // no time of the backup to show (it would read 1970/01/01 00:00:00).
    MARK_SOURCE shownWithoutTime = Source(true, 20);
    shownWithoutTime.nShownTime = 0;
    for (const MARK_SOURCE& source : {noReader, stopped, noTime, nothingShown, shownWithoutTime})
        EXPECT_FALSE(DecideMark(source).bSet)
            << source.bReaderOpen << source.bRun << source.nCurrentTime << source.nShownTime;

    // The ring model does not look at the shown position, nor the other model at the time.
    MARK_SOURCE ringWithoutShown = Source(false, 3);
    ringWithoutShown.nShownPos = 0;
    EXPECT_TRUE(DecideMark(ringWithoutShown).bSet);
    MARK_SOURCE channelWithoutTime = Source(true, 19);
    channelWithoutTime.nCurrentTime = 0;
    EXPECT_TRUE(DecideMark(channelWithoutTime).bSet);
}

TEST(RangeMarks, FailedLocalConversionShowsZeros)
{
    EXPECT_EQ("0000/00/00 00:00:00", Narrow(MarkText(MARK_CLOCK_LOCAL, 42, RECORDER_TIME {})));
}

TEST(ExportRange, MarksAndCheckBoxes)
{
    struct Case
    {
        bool bFromStart;
        bool bToEnd;
        uint64_t nStartMark;
        uint64_t nEndMark;
        uint64_t nRangeStart;
        uint64_t nRangeEnd;
        bool bValid;
        uint64_t nStart;
        uint64_t nEnd;
    };
    const Case cases[] = {
        {false, false, 100, 200, 32, 5000, true, 100, 200},
        {false, false, 200, 100, 32, 5000, false, 0, 0},
        {false, false, 200, 200, 32, 5000, false, 0, 0},
        {false, false, 0, 200, 32, 5000, false, 0, 0},
        {false, false, 100, 0, 32, 5000, false, 0, 0},
        // Both boxes need no mark: the whole data.
        {true, true, 0, 0, 32, 5000, true, 32, 5000},
        {true, false, 0, 300, 32, 5000, true, 32, 300},
        {true, false, 0, 0, 32, 5000, false, 0, 0},
        {false, true, 100, 0, 32, 5000, true, 100, 5000},
        // A box stands in for its mark even when that mark is set.
        {true, true, 400, 300, 32, 5000, true, 32, 5000},
        // Whatever chose the ends, an empty or inverted range exports nothing.
        {true, true, 0, 0, 64, 64, false, 0, 0},
        {true, false, 0, 16, 32, 5000, false, 0, 0},
        // Beyond 4 GiB the ends are whole positions: a range across the
        // boundary is in order, and one past it is not mistaken for its low bits.
        {false, true, 5000, 0, 32, UINT64_C(0x100000100), true, 5000, UINT64_C(0x100000100)},
        {false, false, 0xFFFFFF00u, UINT64_C(0x100000040), 32, UINT64_C(0x200000000), true, 0xFFFFFF00u,
         UINT64_C(0x100000040)},
        {false, false, UINT64_C(0x100000040), 0x1000, 32, UINT64_C(0x200000000), false, 0, 0},
        {false, false, UINT64_C(0x100000000), UINT64_C(0x100000020), 32, UINT64_C(0x200000000), true,
         UINT64_C(0x100000000), UINT64_C(0x100000020)},
    };
    for (const Case& c : cases)
    {
        const EXPORT_RANGE range =
            DecideExportRange(c.bFromStart, c.bToEnd, c.nStartMark, c.nEndMark, c.nRangeStart, c.nRangeEnd);
        const std::string what = std::to_string(c.bFromStart) + std::to_string(c.bToEnd) + " marks " +
                                 std::to_string(c.nStartMark) + ".." + std::to_string(c.nEndMark);
        EXPECT_EQ(c.bValid, range.bValid) << what;
        if (c.bValid)
        {
            EXPECT_EQ(c.nStart, range.nStart) << what;
            EXPECT_EQ(c.nEnd, range.nEnd) << what;
        }
    }
}

TEST(StillCapture, FoldersNameAndMessage)
{
    const CAPTURE_PATHS paths = BuildCapturePaths(L"C:\\Users\\op\\Documents", RECORDER_TIME {2024, 1, 2, 3, 4, 5, 2});
    EXPECT_EQ("C:\\Users\\op\\Documents\\CMS", Narrow(paths.strCmsFolder));
    EXPECT_EQ("C:\\Users\\op\\Documents\\CMS\\Capture", Narrow(paths.strCaptureFolder));
    EXPECT_EQ("C:\\Users\\op\\Documents\\CMS\\Capture\\Viewer_2024_01_02_03_04_05.bmp", Narrow(paths.strFile));

    const CAPTURE_MESSAGE saved = CaptureMessage(paths.strFile, true);
    EXPECT_EQ(Narrow(paths.strFile) + " Still image save", Narrow(saved.strText));
    EXPECT_FALSE(saved.bError);
    // A save that failed is not reported as a saved file.
    const CAPTURE_MESSAGE failed = CaptureMessage(paths.strFile, false);
    EXPECT_NE(saved.strText, failed.strText);
    EXPECT_TRUE(failed.bError);
}

TEST(TextFormat, ZeroPaddedDecimals)
{
    struct Case
    {
        int64_t nValue;
        int nWidth;
        const char* pText;
    };
    const Case cases[] = {
        {0, 4, "0000"},  {7, 2, "07"},    {2024, 4, "2024"},   {12345, 4, "12345"},
        {-1, 4, "-001"}, {-12, 2, "-12"}, {65535, 0, "65535"}, {INT64_MIN, 0, "-9223372036854775808"},
    };
    for (const Case& c : cases)
    {
        std::wstring text = L">";
        AppendDecimal(text, c.nValue, c.nWidth);
        EXPECT_EQ(std::string(">") + c.pText, Narrow(text)) << c.nValue << " width " << c.nWidth;
    }
}

} // namespace

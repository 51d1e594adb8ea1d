// The conversion dialog's decisions: the time lists and their texts, the
// range START accepts, the channel selection, file-name patterns from hostile
// names, where a repeated run may resume, the reader's frame decisions, the
// progress text and the error texts.
#include "tessaly_hd/core/conversion_rules.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

namespace
{

// Every case below is an offset from this second, so expected spans, texts and ranges read as
// small differences.
constexpr uint32_t kBase = 1709294400; // 2024/03/01 12:00:00

// Up to one day the list holds one entry per second, both ends included: ten hours is 36000
// seconds, so 36001 entries with step 1. A zero at either end, an end before the start, or an end
// past 0x7FFFFFFF gives an empty list, and the step still comes back as 1.
TEST(ConversionTimeList, OneEntryASecondAndEmptyForBackwardOrMissingTimes)
{
    struct Case
    {
        uint32_t nFirst, nLast, nCount, nStep;
    };
    const Case cases[] = {
        {kBase, kBase, 1, 1},             // first and last equal: one entry
        {kBase, kBase + 36000, 36001, 1}, // ten hours
        {kBase, kBase + 86400, 86401, 1}, // one day: still one entry a second
        {0, kBase, 0, 1},                 // no first key frame
        {kBase, 0, 0, 1},                 // no last key frame
        {kBase + 10, kBase, 0, 1},        // the clock ran backward
        {kBase, 0x80000000u, 0, 1},       // beyond what the calendar text shows
    };
    for (const Case& c : cases)
    {
        const TIME_LIST list = ConversionTimeList(c.nFirst, c.nLast);
        EXPECT_EQ(c.nCount, list.nCount) << c.nFirst << ".." << c.nLast;
        EXPECT_EQ(c.nStep, list.nStep) << c.nFirst << ".." << c.nLast;
        // The ends are read only from a non-empty list; with nCount 0 the index nCount - 1 would
        // wrap to 0xFFFFFFFF.
        if (c.nCount)
        {
            EXPECT_EQ(c.nFirst, ConversionTimeAt(list, 0));
            EXPECT_EQ(c.nLast, ConversionTimeAt(list, list.nCount - 1));
        }
    }
}

TEST(ConversionTimeList, ALongRangeStaysWithinTheLimitAndKeepsBothEnds)
{
    // These spans are one and two seconds past a day, three days and seventeen seconds, and the
    // widest span from kBase to 0x7FFFFFFF. Each must fit under CONVERSION_TIME_LIST_LIMIT and
    // still land on both ends exactly.
    const uint32_t ranges[] = {86401, 86402, 3 * 86400 + 17, 0x7FFFFFFFu - kBase};
    for (uint32_t nSpan : ranges)
    {
        const TIME_LIST list = ConversionTimeList(kBase, kBase + nSpan);
        // An assertion rather than an expectation, because the checks below index nCount - 2,
        // which needs at least two entries.
        ASSERT_GT(list.nCount, 1u) << nSpan;
        EXPECT_LE(list.nCount, CONVERSION_TIME_LIST_LIMIT) << nSpan;
        EXPECT_EQ(kBase, ConversionTimeAt(list, 0)) << nSpan;
        EXPECT_EQ(kBase + nSpan, ConversionTimeAt(list, list.nCount - 1)) << nSpan;
        // Rising all the way, the last step no longer than the others.
        EXPECT_LT(ConversionTimeAt(list, list.nCount - 2), kBase + nSpan) << nSpan;
        EXPECT_LE(kBase + nSpan - ConversionTimeAt(list, list.nCount - 2), list.nStep) << nSpan;
    }
}

TEST(ConversionTimeText, FormatsAndParsesBackOnTheRecorderScale)
{
    EXPECT_EQ(L"2024/03/01 12:00:00", ConversionTimeText(kBase));
    EXPECT_EQ(L"2000/02/29 23:59:59", ConversionTimeText(951868799));
    // The round trip covers second 1, the last second of a day, a leap-day second and 0x7FFFFFFF,
    // the top of the signed 32-bit range.
    const uint32_t seconds[] = {1, kBase, kBase + 86399, 951868799, 0x7FFFFFFFu};
    for (uint32_t n : seconds)
    {
        uint32_t nParsed = 0;
        ASSERT_TRUE(ParseConversionTime(ConversionTimeText(n), nParsed)) << n;
        EXPECT_EQ(n, nParsed);
    }
}

TEST(ConversionTimeText, TextsThatNameNoMomentAreRefused)
{
    const wchar_t* texts[] = {
        L"",                    // no entry selected
        L"2024/03/01",          // no time part
        L"2024/13/01 00:00:00", // month 13
        L"2023/02/29 00:00:00", // not a leap year
        L"2024/04/31 00:00:00",
        L"2024/03/01 24:00:00",
        L"1969/12/31 23:59:59", // before the scale
        L"2038/01/19 03:14:08", // after it
        L"abcd/ef/gh ij:kl:mn", // no numbers: year 0
        L"99999999999/03/01 00:00:00",
    };
    for (const wchar_t* text : texts)
    {
        // n starts at 7 so each refusal is seen to leave the output as it was rather than zero it.
        uint32_t n = 7;
        // Each wide character is narrowed to char for the failure message, which is enough for
        // these ASCII texts.
        EXPECT_FALSE(ParseConversionTime(text, n)) << std::string(text, text + std::wcslen(text));
        EXPECT_EQ(7u, n);
    }
    // A field that is no number counts as 0.
    uint32_t n = 0;
    // The minutes field "xx" reads as 0, giving 12:00:05 on kBase's day, which is kBase + 5.
    ASSERT_TRUE(ParseConversionTime(L"2024/03/01 12:xx:05", n));
    EXPECT_EQ(kBase + 5, n);
}

// A valid range needs both texts to parse and the start strictly before the end; nDuration is end
// minus start, 90 seconds here.
TEST(ConversionRange, StartMustLieBeforeTheEnd)
{
    const std::wstring a = ConversionTimeText(kBase);
    const std::wstring b = ConversionTimeText(kBase + 90);
    const TIME_RANGE ok = ParseConversionRange(a, b);
    EXPECT_TRUE(ok.bValid);
    EXPECT_EQ(kBase, ok.nStart);
    EXPECT_EQ(kBase + 90, ok.nEnd);
    EXPECT_EQ(90u, ok.nDuration);
    EXPECT_FALSE(ParseConversionRange(a, a).bValid);     // one-entry lists
    EXPECT_FALSE(ParseConversionRange(b, a).bValid);     // backward
    EXPECT_FALSE(ParseConversionRange(L"", L"").bValid); // empty lists
    EXPECT_FALSE(ParseConversionRange(a, L"").bValid);
}

// Bits 0 to 15 stand for the sixteen channel boxes. 0x8421 sets bits 0, 5, 10 and 15, four
// channels, and is accepted; 0x1F sets five and is refused as too many.
TEST(ConversionChannels, NoneOneToFourAndTooMany)
{
    EXPECT_EQ(CHANNEL_SELECTION_NONE, CheckChannelSelection(0));
    EXPECT_EQ(CHANNEL_SELECTION_OK, CheckChannelSelection(0x1));
    EXPECT_EQ(CHANNEL_SELECTION_OK, CheckChannelSelection(0x8421));
    EXPECT_EQ(CHANNEL_SELECTION_TOO_MANY, CheckChannelSelection(0x1F));
    EXPECT_EQ(CHANNEL_SELECTION_TOO_MANY, CheckChannelSelection(0xFFFF));
    // Bits beyond the sixteen boxes are no channel.
    EXPECT_EQ(CHANNEL_SELECTION_NONE, CheckChannelSelection(0xFFFF0000u));
}

// Only the first six fields show in a pattern, as 20240506_070809; the seventh, 0 here, does not
// appear.
const RECORDER_TIME kMoment {2024, 5, 6, 7, 8, 9, 0};

TEST(ConversionFilePattern, NamesTheChannelAndTheStartMoment)
{
    std::wstring pattern;
    ASSERT_TRUE(ConversionFilePattern(L"C:\\out", L"backup", 3, kMoment, pattern));
    // The pattern is the folder, a backslash, the title, _ch and the channel in two digits, the
    // start's date and time, then %d for the part number and .avi.
    EXPECT_EQ(L"C:\\out\\backup_ch03_20240506_070809_%d.avi", pattern);
}

TEST(ConversionFilePattern, PercentSignsInFolderAndTitleStayText)
{
    struct Case
    {
        const wchar_t* pszFolder;
        const wchar_t* pszTitle;
        const wchar_t* pszExpected;
    };
    // Every '%' of folder and title comes through unchanged, whether single, doubled or in a
    // printf-like run such as %08x; none is doubled or escaped.
    const Case cases[] = {
        {L"C:\\%s%n", L"cam%d", L"C:\\%s%n\\cam%d_ch16_20240506_070809_%d.avi"},
        {L"C:\\100%", L"%", L"C:\\100%\\%_ch16_20240506_070809_%d.avi"},
        {L"C:\\%%x", L"%08x%p%ls", L"C:\\%%x\\%08x%p%ls_ch16_20240506_070809_%d.avi"},
    };
    for (const Case& c : cases)
    {
        std::wstring pattern;
        ASSERT_TRUE(ConversionFilePattern(c.pszFolder, c.pszTitle, 16, kMoment, pattern));
        EXPECT_EQ(c.pszExpected, pattern);
        // The part number's field is the pattern's last "%d", behind the names.
        EXPECT_EQ(pattern.size() - 6, pattern.rfind(CONVERSION_PART_FIELD));
    }
}

TEST(ConversionFilePattern, ANameLongerThanThePathLimitIsRefused)
{
    // "\" + title + "_ch01_20240506_070809_" + the part's digits + ".avi".
    const std::wstring folder = L"C:\\" + std::wstring(100, L'f');
    // 27 is the fixed text around the title: 1 for the backslash, 6 for _ch01_, 8 for the date, 1
    // for _, 6 for the time, 1 for _ and 4 for .avi. With the part's digits in place of %d, the
    // name built from fits is exactly CONVERSION_MAX_PATH_CHARS long.
    const size_t nFixed = folder.size() + 27 + CONVERSION_PART_DIGITS;
    const std::wstring fits(CONVERSION_MAX_PATH_CHARS - nFixed, L't');
    std::wstring pattern = L"untouched";
    EXPECT_TRUE(ConversionFilePattern(folder, fits, 1, kMoment, pattern));
    pattern = L"untouched";
    // One character more is refused, and the refused call leaves pattern as it was.
    EXPECT_FALSE(ConversionFilePattern(folder, fits + L"t", 1, kMoment, pattern));
    EXPECT_EQ(L"untouched", pattern);
    // A '%' of the title is one character of the name like any other.
    EXPECT_TRUE(ConversionFilePattern(folder, fits.substr(1) + L"%", 1, kMoment, pattern));
    // Adding the '%' on top of the full-length title goes one over and is refused.
    EXPECT_FALSE(ConversionFilePattern(folder, fits + L"%", 1, kMoment, pattern));
    // A folder of 400 characters is over the limit before any title is added.
    EXPECT_FALSE(ConversionFilePattern(std::wstring(400, L'f'), L"b", 1, kMoment, pattern));
}

// RESUME_POINT is read as {file position, start second, channel mask}. A later run resumes at the
// position only when both its start and its mask match exactly.
TEST(ConversionResume, OnlyTheSameStartAndTheSameChannelsResume)
{
    const RESUME_POINT point {0x12340, kBase + 10, 0x3};
    struct Case
    {
        uint32_t nStart, nMask;
        uint64_t nExpected;
    };
    const Case cases[] = {
        {kBase + 10, 0x3, 0x12340},
        {kBase + 11, 0x3, 0}, // another start second
        {kBase + 10, 0x7, 0}, // a channel added: its frames before the point would be lost
        {kBase + 10, 0x1, 0}, // a channel left out
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.nExpected, ResumePositionFor(point, c.nStart, c.nMask)) << c.nStart << " " << c.nMask;
    // A stored position of 0 also gives 0, so zero is the answer both for no resume and for a
    // point at position 0.
    EXPECT_EQ(0u, ResumePositionFor(RESUME_POINT {0, kBase + 10, 0x3}, kBase + 10, 0x3));
}

TEST(ConversionReader, DecidesEachFrame)
{
    // This run takes channels 0 and 2 (mask 0x5), seconds kBase + 10 to kBase + 20, with no audio
    // and no known resume point. The last field, 0x200000, caps the payload, as the "payload over
    // a slot" case shows.
    const READ_RUN run {0x5, kBase + 10, kBase + 20, false, false, 0x200000};
    READ_RUN withAudio = run;
    withAudio.bAudio = true;
    READ_RUN resumed = run;
    resumed.bResumeKnown = true;
    struct Case
    {
        const char* pszWhat;
        READ_FRAME frame;
        const READ_RUN* pRun;
        READ_ACTION nAction;
        int32_t nSlot;
        bool bResume;
    };
    const Case cases[] = {
        {"key frame at the start", {0, kBase + 10, 1, 100, 128}, &run, READ_HAND, EXPORT_SLOT_I, true},
        {"other frame", {2, kBase + 12, 2, 100, 128}, &run, READ_HAND, EXPORT_SLOT_P, true},
        {"before the start", {0, kBase + 9, 1, 100, 128}, &run, READ_SKIP, 0, false},
        {"before the start, resumed", {0, kBase + 9, 1, 100, 128}, &resumed, READ_HAND, EXPORT_SLOT_I, false},
        {"channel not chosen", {1, kBase + 12, 1, 100, 128}, &run, READ_SKIP, 0, false},
        {"channel beyond the boxes", {40, kBase + 12, 1, 100, 128}, &run, READ_SKIP, 0, false},
        {"audio without In Audio", {0, kBase + 12, 3, 100, 128}, &run, READ_SKIP, 0, true},
        {"audio with In Audio", {0, kBase + 12, 3, 100, 128}, &withAudio, READ_HAND, EXPORT_SLOT_AUDIO, true},
        {"unknown frame type", {0, kBase + 12, 4, 100, 128}, &run, READ_SKIP, 0, true},
        {"two seconds past the end", {0, kBase + 22, 2, 100, 128}, &run, READ_HAND, EXPORT_SLOT_P, true},
        {"three seconds past the end", {2, kBase + 23, 2, 100, 128}, &run, READ_END_RUN, 0, true},
        {"payload over its record", {0, kBase + 12, 1, 129, 128}, &run, READ_SKIP, 0, true},
        {"payload over a slot", {0, kBase + 12, 1, 0x200001, 0x200040}, &run, READ_SKIP, 0, true},
    };
    for (const Case& c : cases)
    {
        const READ_DECISION d = DecideReadFrame(c.frame, *c.pRun);
        EXPECT_EQ(c.nAction, d.nAction) << c.pszWhat;
        // Skipped and ending frames carry 0 in the table, so the slot is compared only for handed
        // ones.
        if (c.nAction == READ_HAND)
        {
            EXPECT_EQ(c.nSlot, d.nSlotType) << c.pszWhat;
        }
        EXPECT_EQ(c.bResume, d.bResumeHere) << c.pszWhat;
    }
}

TEST(ConversionProgress, PercentAndItsText)
{
    // 30 seconds into an 80-second run gives 30 / 80 * 100 = 37.5.
    EXPECT_FLOAT_EQ(37.5f, ConversionPercent(kBase + 30, kBase, 80));
    EXPECT_EQ(L"37.50%", ConversionPercentText(37.5f));
    EXPECT_EQ(L"0.00%", ConversionPercentText(ConversionPercent(kBase, kBase, 80)));
    EXPECT_EQ(L"100.00%", ConversionPercentText(100.0f));
    // 1 / 32 is 3.125 percent, shown with two decimals as 3.13.
    EXPECT_EQ(L"3.13%", ConversionPercentText(ConversionPercent(kBase + 1, kBase, 32)));
    // A second past the end clamps to 100 rather than going over.
    EXPECT_FLOAT_EQ(100.0f, ConversionPercent(kBase + 81, kBase, 80));
    // A time before the start, taken as unsigned, is far past the end.
    EXPECT_FLOAT_EQ(100.0f, ConversionPercent(kBase - 1, kBase, 80));
    // A zero-length run reports 100 instead of dividing by zero.
    EXPECT_FLOAT_EQ(100.0f, ConversionPercent(kBase, kBase, 0));
}

TEST(ConversionSettings, ListsAndErrorTexts)
{
    // Resolution names run from index 0 to 4 and are null beyond.
    EXPECT_STREQ(L"DEFAULT", ExportResolutionName(0));
    EXPECT_STREQ(L"CIF", ExportResolutionName(4));
    EXPECT_EQ(nullptr, ExportResolutionName(5));
    EXPECT_EQ(1920, ExportResolution(1).nWidth);
    EXPECT_EQ(240, ExportResolution(4).nHeight);
    EXPECT_EQ(0, ExportResolution(-1).nWidth);    // no selection: the decoded size
    EXPECT_EQ(0x64697678u, ExportCodecFourcc(1)); // 'xvid'
    EXPECT_EQ(0x4356534Du, ExportCodecFourcc(0)); // 'MSVC'
    // A codec index of -1 falls back to the same code as index 0.
    EXPECT_EQ(0x4356534Du, ExportCodecFourcc(-1));
    // Codes 4 and 9 share one text carrying the code in four digits; codes 0 and 10 give an empty
    // text.
    EXPECT_EQ(L"This codec for avi conversion is not installed.", ConversionErrorText(3));
    EXPECT_EQ(L"You can not convert the avi conversion set (0004).", ConversionErrorText(4));
    EXPECT_EQ(L"You can not convert the avi conversion set (0009).", ConversionErrorText(9));
    EXPECT_EQ(L"", ConversionErrorText(0));
    EXPECT_EQ(L"", ConversionErrorText(10));
}

} // namespace

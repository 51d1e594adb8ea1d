// The main window's answer to an opened backup's information: the device-code
// table with its channel-mask rule, the first channel of a single-channel
// backup, the volume preset, the password mark, and texts taken from the
// header's fixed fields.
#include "tessaly_hd/core/backup_info_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// Most codes pick a row with a fixed channel count. For code 150, the highest of the mask's low 16
// bits sets the count, raised to at least 4. For example, 0x44 has bits 2 and 6, so 7 channels and
// layout 9; 0x800 (bit 11) gives 12 channels and layout 16; 0xFFFF0004 keeps only bit 2, so 3 is
// raised to 4. Code 133 follows the same mask rule: 0x100 gives 9. Codes below 120 are unknown and
// plan nothing.
TEST(BackupInfoRules, DeviceCodesGiveChannelsAndLayout)
{
    struct CASE
    {
        const char* pszWhat;
        uint32_t nCode;
        uint32_t nMask;
        bool bKnown;
        int nChannels;
        int nLayout;
    };
    const CASE cases[] = {
        {"4-channel row, first", 120, 0, true, 4, 4},
        {"4-channel row, last", 2000, 0xFFFF, true, 4, 4},
        {"8 channels lay out 9", 121, 0, true, 8, 9},
        {"8-channel row, 155", 155, 0x1, true, 8, 9},
        {"8-channel row, last", 2001, 0, true, 8, 9},
        {"16-channel row", 122, 0, true, 16, 16},
        {"16-channel row, 1000", 1000, 0x1, true, 16, 16},
        {"16-channel row, last", 2002, 0, true, 16, 16},
        {"one camera", 999, 0xFFFF, true, 1, 1},
        {"mask: channels 3 and 7", 150, 0x44, true, 7, 9},
        {"mask empty: at least 4", 150, 0, true, 4, 4},
        {"mask: channel 2 only, at least 4", 150, 0x2, true, 4, 4},
        {"mask: channel 5", 150, 0x10, true, 5, 9},
        {"mask ends at channel 12", 150, 0x800, true, 12, 16},
        {"mask: bit 15", 150, 0x8000, true, 16, 16},
        {"mask: bits above 15 ignored", 150, 0xFFFF0004, true, 4, 4},
        {"mask: bit 16 alone ignored", 150, 0x10000, true, 4, 4},
        {"133 has no row of its own", 133, 0x100, true, 9, 9},
        {"first known code, unlisted", 129, 0x7, true, 4, 4},
        {"just below the known codes", 119, 0xFFFF, false, 0, 0},
        {"code 0", 0, 0, false, 0, 0},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        const HD_CHANNEL_PLAN plan = PlanChannelsByDeviceCode(c.nCode, c.nMask);
        EXPECT_EQ(c.bKnown, plan.bKnown);
        EXPECT_EQ(c.nChannels, plan.nChannelCount);
        EXPECT_EQ(c.nLayout, plan.nLayout);
    }
}

TEST(BackupInfoRules, LayoutsForChannelCounts)
{
    // Each row is a channel count and the layout it gets, the smallest of 1, 4, 9 and 16 that
    // holds it. Counts above 16 stay at 16, and 0 gets 1.
    const int expected[][2] = {{0, 1}, {1, 1}, {2, 4}, {4, 4}, {5, 9}, {9, 9}, {10, 16}, {16, 16}, {20, 16}};
    for (const auto& row : expected)
        EXPECT_EQ(row[1], HdLayoutForChannels(row[0])) << row[0] << " channels";
}

// The expected result is the lowest set bit's index when it is below the engine's channel count,
// and otherwise the current channel. For example, 0x28 has bits 3 and 5, giving 3, while 0x10 with
// a 4-channel engine keeps 2.
TEST(BackupInfoRules, SingleChannelBackupShowsItsLowestChannelBelowTheEngineCount)
{
    struct CASE
    {
        uint32_t nMask;
        int nEngine;
        int nCurrent;
        int nExpected;
    };
    const CASE cases[] = {
        {0x8, 4, 2, 3},         // channel index 3
        {0x28, 16, 0, 3},       // the lowest of two
        {0x10, 4, 2, 2},        // only above the engine's count: the earlier one stays
        {0, 16, 5, 5},          // none at all
        {0x80000000, 16, 1, 1}, // a high bit is no channel of a 16-channel engine
        {0x1, 1, 7, 0},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(c.nExpected, FirstMaskedChannel(c.nMask, c.nEngine, c.nCurrent)) << std::hex << c.nMask;
}

// Codes next to the three loud ones (121, 125, 132, 134) are listed to show that only those exact
// codes preset the volume, not a range.
TEST(BackupInfoRules, VolumePresetOnlyForTheLoudRecorders)
{
    for (uint32_t nCode : {122u, 128u, 133u})
        EXPECT_TRUE(PresetsFirstOpenVolume(nCode)) << nCode;
    for (uint32_t nCode : {0u, 120u, 121u, 125u, 132u, 134u, 999u, 1000u})
        EXPECT_FALSE(PresetsFirstOpenVolume(nCode)) << nCode;
}

// An all-zero digest needs no password. A single set byte at the start, middle or end is enough to
// ask for one.
TEST(BackupInfoRules, AnySetDigestByteAsksForThePassword)
{
    uint8_t digest[BK_PASSWORD_DIGEST_SIZE] = {};
    EXPECT_FALSE(HdNeedsPassword(digest));
    // Each byte is tested on a cleared digest, so only that one byte can be the cause.
    for (size_t nByte : {size_t {0}, size_t {3}, size_t {BK_PASSWORD_DIGEST_SIZE - 1}})
    {
        std::memset(digest, 0, sizeof(digest));
        digest[nByte] = 0x01;
        EXPECT_TRUE(HdNeedsPassword(digest)) << "byte " << nByte;
    }
}

TEST(BackupInfoRules, ChannelNamesStayInsideTheirEntries)
{
    uint8_t names[HD_MAX_CHANNELS][BK_CHANNEL_NAME_SIZE] = {};
    std::memcpy(names[0], "Gate", 4);
    // A name filling its whole entry without a terminator must not run on
    // into the next channel's name.
    std::memset(names[1], 'A', BK_CHANNEL_NAME_SIZE);
    std::memcpy(names[2], "Next", 4);
    // UTF-16 little-endian "Hall".
    const uint8_t hall[] = {'H', 0, 'a', 0, 'l', 0, 'l', 0};
    std::memcpy(names[3], hall, sizeof(hall));

    EXPECT_EQ(u"Gate", HdChannelName(names, 0, FMT_ANSI));
    // The unterminated name must come back exactly BK_CHANNEL_NAME_SIZE letters long, without
    // "Next" from the following entry.
    EXPECT_EQ(std::u16string(BK_CHANNEL_NAME_SIZE, u'A'), HdChannelName(names, 1, FMT_ANSI));
    // FMT_UTF16 reads two bytes per character, low byte first, so the eight bytes give four
    // letters.
    EXPECT_EQ(u"Hall", HdChannelName(names, 3, FMT_UTF16));
    // An index below 0 or at HD_MAX_CHANNELS, or a null table, yields an empty name rather than a
    // read outside the table.
    EXPECT_EQ(u"", HdChannelName(names, -1, FMT_ANSI));
    EXPECT_EQ(u"", HdChannelName(names, HD_MAX_CHANNELS, FMT_ANSI));
    EXPECT_EQ(u"", HdChannelName(nullptr, 0, FMT_ANSI));
}

// The longest path kept is HD_FILE_PATH_SIZE - 1 characters plus a terminator. A longer path is
// cut to that length, so the 1000-character path comes back as HD_FILE_PATH_SIZE - 1 z's.
TEST(BackupInfoRules, FilePathsAreCutToTheFieldAndTerminated)
{
    struct CASE
    {
        const char* pszWhat;
        std::wstring path;
        std::wstring expected;
    };
    const std::wstring longest(HD_FILE_PATH_SIZE - 1, L'x');
    const CASE cases[] = {
        {"short", L"C:\\a.rmv", L"C:\\a.rmv"},
        {"empty", L"", L""},
        {"fills the field", longest, longest},
        {"one too long", longest + L"y", longest},
        {"far too long", std::wstring(1000, L'z'), std::wstring(HD_FILE_PATH_SIZE - 1, L'z')},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        // One slot beyond the field holds a '#' guard. A missing terminator would pull '#' into
        // the std::wstring, and a write past the field would overwrite the guard.
        wchar_t field[HD_FILE_PATH_SIZE + 1];
        std::wmemset(field, L'#', HD_FILE_PATH_SIZE + 1);
        // This binds the buffer's first HD_FILE_PATH_SIZE elements as the array type that
        // CopyHdFilePath takes, leaving the guard slot outside it.
        wchar_t(&dest)[HD_FILE_PATH_SIZE] = *reinterpret_cast<wchar_t(*)[HD_FILE_PATH_SIZE]>(field);
        CopyHdFilePath(dest, c.path.c_str());
        EXPECT_EQ(c.expected, std::wstring(field));
        EXPECT_EQ(L'#', field[HD_FILE_PATH_SIZE]) << "written past the field";
    }
    wchar_t field[HD_FILE_PATH_SIZE];
    std::wmemset(field, L'#', HD_FILE_PATH_SIZE);
    // A null source must still leave an empty, terminated string in the field.
    CopyHdFilePath(field, nullptr);
    EXPECT_EQ(L'\0', field[0]);
}

TEST(BackupInfoRules, ConsoleLineFormatsCountAndCode)
{
    wchar_t line[64];
    // The count is padded to two digits and the code to four: 8 becomes "08" and 121 becomes
    // "0121".
    std::swprintf(line, 64, HD_MAX_CHANNEL_LINE_FORMAT, 8, 121);
    EXPECT_EQ(std::wstring(L" MAX CH : 08 , DeviceType: 0121 \n"), line);
}

} // namespace

// The main window's smaller decisions: division cycling, the play-list entry
// after the end of the data, swallowed keys, the start path, the version caption, the
// single-view report, the sliders, and the commands an export refuses.
#include "orvend_viewer/res/resource.h"
#include "orvend_viewer/ui/division_cycle.h"
#include "orvend_viewer/ui/main_window_logic.h"
#include "orvend_viewer/ui/play_end.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

TEST(DivisionCycle, EachButtonPagesThroughItsGrid)
{
    struct Case
    {
        int nButton;
        int nFrom;
        int nTo;
    };
    const Case cases[] = {
        {IDC_BTN_DIV4, 0, 1},    {IDC_BTN_DIV4, 3, 4},   {IDC_BTN_DIV4, 4, 0},  {IDC_BTN_DIV4, 7, 0},
        {IDC_BTN_DIV4, 10, 0},   {IDC_BTN_DIV9, 5, 6},   {IDC_BTN_DIV9, 6, 7},  {IDC_BTN_DIV9, 7, 5},
        {IDC_BTN_DIV9, 2, 5},    {IDC_BTN_DIV16, 8, 9},  {IDC_BTN_DIV16, 9, 8}, {IDC_BTN_DIV16, 0, 8},
        {IDC_BTN_DIV20, 10, 10}, {IDC_BTN_DIV20, 3, 10}, {IDC_BTN_PLAY, 6, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.nTo, NextDivision(c.nButton, c.nFrom)) << c.nButton << " from " << c.nFrom;
}

TEST(PlayEnd, SuccessorIsFoundByTheExactPath)
{
    const std::vector<std::wstring> list = {L"C:\\b\\cam.exe", L"C:\\b\\cam.exe.old", L"C:\\b\\door.exe",
                                            L"C:\\b\\yard.exe"};
    struct Case
    {
        const wchar_t* pCurrent;
        int nFirst;
    };
    const Case cases[] = {
        // A longer path that begins with the current one is another backup:
        // after the first entry comes the second, not the third.
        {L"C:\\b\\cam.exe", 1},
        {L"C:\\b\\cam.exe.old", 2},
        {L"C:\\b\\door.exe", 3},
        // The last entry has no successor: playback stays paused at its end.
        {L"C:\\b\\yard.exe", -1},
        // The play list compares paths case-sensitively, and so does this.
        {L"C:\\B\\DOOR.EXE", 0},
        // A prefix of an entry is not that entry either.
        {L"C:\\b\\door", 0},
        // A path no longer listed starts over at the top.
        {L"D:\\gone.exe", 0},
    };
    for (const Case& c : cases)
    {
        const std::wstring strCurrent = c.pCurrent;
        EXPECT_EQ(c.nFirst, FindPlayEndSuccessor(list, strCurrent))
            << std::string(strCurrent.begin(), strCurrent.end());
    }

    EXPECT_EQ(-1, FindPlayEndSuccessor({}, L"C:\\b\\cam.exe"));
    EXPECT_EQ(-1, FindPlayEndSuccessor({L"C:\\self.exe"}, L"C:\\self.exe"));
    EXPECT_EQ(0, FindPlayEndSuccessor({L"C:\\other.exe"}, L"C:\\self.exe"));
}

TEST(MainKeys, KeysThatWouldCloseTheWindowAreSwallowed)
{
    struct Case
    {
        KEY_MESSAGE nMessage;
        uint32_t nKey;
        bool bSwallowed;
    };
    const Case cases[] = {
        {KEY_MESSAGE_DOWN, 0x1B, true},                                       // Esc
        {KEY_MESSAGE_UP, 0x1B, true},        {KEY_MESSAGE_DOWN, 0x0D, true},  // Enter
        {KEY_MESSAGE_DOWN, 0x2E, true},                                       // Delete
        {KEY_MESSAGE_UP, 0x03, true},                                         // Ctrl+Break
        {KEY_MESSAGE_SYS_DOWN, 0x73, true},                                   // Alt+F4
        {KEY_MESSAGE_DOWN, 0x73, false},                                      // F4 alone
        {KEY_MESSAGE_SYS_DOWN, 0x1B, false}, {KEY_MESSAGE_DOWN, 0x20, false}, // Space
        {KEY_MESSAGE_OTHER, 0x1B, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bSwallowed, IsSwallowedKey(c.nMessage, c.nKey)) << c.nMessage << " " << std::hex << c.nKey;
}

// Windows quotes a path that holds a space: the quotes are no part of it.
TEST(MainCommandLine, StartPathWithoutItsQuotes)
{
    const struct
    {
        const wchar_t* pszTail;
        const wchar_t* pszPath;
    } cases[] = {
        {L"\"C:\\CCTV backups\\Week 1\"", L"C:\\CCTV backups\\Week 1"},
        {L"\"C:\\CCTV backups\" ", L"C:\\CCTV backups"},
        {L"\"C:\\plain\"", L"C:\\plain"},
        {L"C:\\CCTV backups\\Week 1", L"C:\\CCTV backups\\Week 1"}, // unquoted: as it stands
        {L"C:\\plain", L"C:\\plain"},
        {L"", L""},
        {L"\"", L"\""},
        {L"\"\"", L""},
        {L"\"C:\\a\" \"C:\\b\"", L"\"C:\\a\" \"C:\\b\""}, // two arguments: not one quoted path
        {L"\"C:\\open quote", L"\"C:\\open quote"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(c.pszPath), StartPathFromCommandLine(c.pszTail));
}

TEST(MainVersion, CaptionFromTheFixedFileVersion)
{
    EXPECT_EQ(L"1.2.3.4", FormatFileVersion(0x00010002, 0x00030004));
    EXPECT_EQ(L"65535.0.10.65535", FormatFileVersion(0xFFFF0000, 0x000AFFFF));
    EXPECT_EQ(L"Ver 2.0.0.17", FormatVersionCaption(FormatFileVersion(0x00020000, 0x00000011)));
    // No version information: an empty version string.
    EXPECT_EQ(L"Ver ", FormatVersionCaption(L""));
}

TEST(MainSingleView, ReportValues)
{
    EXPECT_EQ(SINGLE_VIEW_GRID, ClassifySingleView(-1));
    EXPECT_EQ(SINGLE_VIEW_CHANNEL, ClassifySingleView(0));
    EXPECT_EQ(SINGLE_VIEW_CHANNEL, ClassifySingleView(19));
    EXPECT_EQ(SINGLE_VIEW_NONE, ClassifySingleView(20));
    EXPECT_EQ(SINGLE_VIEW_NONE, ClassifySingleView(-2));
}

TEST(MainSliders, SeekTargetTakesTheWholePositionFromTheControl)
{
    struct Case
    {
        uint64_t nControlPos;
        uint32_t nReported; // the message's low 32 bits
        uint64_t nTarget;
    };
    const Case cases[] = {
        // Below 4 GiB the message and the control agree; a record boundary.
        {0x1235F, 0x1235F, 0x12340},
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFE0u},
        // Beyond 4 GiB the control gives the high bits the message lacks.
        {UINT64_C(0x10000125F), 0x125F, UINT64_C(0x100001240)},
        {UINT64_C(0x2FFFFFFF0), 0xFFFFFFF0u, UINT64_C(0x2FFFFFFE0)},
        // The control moved on across a 4 GiB boundary before the message
        // was handled: the reported place is the nearest with its low bits.
        {UINT64_C(0x100000010), 0xFFFFFF00u, 0xFFFFFF00u},
        {UINT64_C(0xFFFFFF00), 0x40, UINT64_C(0x100000040)},
        // A message posted by hand with the control elsewhere in the same block.
        {0x5000, 0x1240, 0x1240},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.nTarget, SliderSeekTarget(c.nControlPos, c.nReported)) << std::hex << c.nControlPos;
}

TEST(MainSliders, ReleaseKeepsTheThumbWhileABackupIsOpen)
{
    struct Case
    {
        bool bReaderOpen;
        bool bPositionSlider;
        bool bSnapToStart;
        bool bResume;
    };
    const Case cases[] = {
        {false, true, true, false},
        {false, false, true, false}, // the volume slider's release too
        {true, true, false, true},
        {true, false, false, false},
    };
    for (const Case& c : cases)
    {
        const SLIDER_RELEASE release = DecideSliderRelease(c.bReaderOpen, c.bPositionSlider);
        EXPECT_EQ(c.bSnapToStart, release.bSnapToStart) << c.bReaderOpen << c.bPositionSlider;
        EXPECT_EQ(c.bResume, release.bResume) << c.bReaderOpen << c.bPositionSlider;
    }
}

TEST(MainSliders, Volume)
{
    EXPECT_EQ(0u, VolumeFromSlider(0));
    EXPECT_EQ(0x7FFF7FFFu, VolumeFromSlider(32767));
    EXPECT_EQ(0xFFFFFFFFu, VolumeFromSlider(65535));
    // Out of range never bleeds into the other channel.
    EXPECT_EQ(0xFFFFFFFFu, VolumeFromSlider(70000));
    EXPECT_EQ(0u, VolumeFromSlider(-5));
}

TEST(MainExport, CommandsThatWouldFreeTheRunningExportAreRefused)
{
    struct Case
    {
        MAIN_COMMAND nCommand;
        bool bRefused;
    };
    const Case cases[] = {
        {MAIN_COMMAND_OPEN_FILE, true}, {MAIN_COMMAND_OPEN_LISTED, true}, {MAIN_COMMAND_PLAY_END, true},
        {MAIN_COMMAND_MAKE_AVI, true},  {MAIN_COMMAND_QUIT, true},        {MAIN_COMMAND_PLAY_LIST, false},
        {MAIN_COMMAND_DIVISION, false}, {MAIN_COMMAND_MARK, false},       {MAIN_COMMAND_CAPTURE, false},
        {MAIN_COMMAND_SOUND, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.bRefused, IsRefusedDuringExport(c.nCommand, true)) << c.nCommand;
        EXPECT_FALSE(IsRefusedDuringExport(c.nCommand, false)) << c.nCommand;
    }
}

// The operator's own opens and quits wait for the run; reports and a second
// Make AVI do not outlive it.
TEST(MainExport, RefusedCommandsAreHeldOrDropped)
{
    struct Case
    {
        MAIN_COMMAND nCommand;
        EXPORT_GUARD nDuringRun;
    };
    const Case cases[] = {
        {MAIN_COMMAND_OPEN_FILE, EXPORT_GUARD_HOLD}, {MAIN_COMMAND_OPEN_LISTED, EXPORT_GUARD_HOLD},
        {MAIN_COMMAND_QUIT, EXPORT_GUARD_HOLD},      {MAIN_COMMAND_PLAY_END, EXPORT_GUARD_DROP},
        {MAIN_COMMAND_MAKE_AVI, EXPORT_GUARD_DROP},  {MAIN_COMMAND_PLAY_LIST, EXPORT_GUARD_RUN},
        {MAIN_COMMAND_DIVISION, EXPORT_GUARD_RUN},   {MAIN_COMMAND_MARK, EXPORT_GUARD_RUN},
        {MAIN_COMMAND_CAPTURE, EXPORT_GUARD_RUN},    {MAIN_COMMAND_SOUND, EXPORT_GUARD_RUN},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.nDuringRun, GuardDuringExport(c.nCommand, true)) << c.nCommand;
        EXPECT_EQ(EXPORT_GUARD_RUN, GuardDuringExport(c.nCommand, false)) << c.nCommand;
    }
}

} // namespace

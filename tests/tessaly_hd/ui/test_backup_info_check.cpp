// The main window's check of an opened backup's information: the channels
// and first grid it plans, the single-channel backup's first channel, the
// volume preset of a run's first backup, the password loop through the real
// dialog, and the accepted information kept as a copy that a later refused
// open cannot change.
#include "shared/core/password_check.h"
#include "tessaly_hd/ui/backup_info_check.h"
#include "tests/support/output_capture.h"
#include "tests/tessaly_hd/ui/hd_dialog_script.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using hd_dialog_test::CDialogScript;
using hd_dialog_test::Entry;

// Builds a record that Check accepts for known codes: a path, the device code, mask and type, ANSI
// names and a data range. Every other field, the password digest included, stays zeroed by the
// value-initialisation.
BK_FILE_INFO MakeInfo(uint32_t nDeviceCode, uint32_t nMask = 0, uint32_t nType = 0)
{
    BK_FILE_INFO info {};
    CopyHdFilePath(info.FilePath, L"C:\\backup.rmv");
    info.DeviceCode = nDeviceCode;
    info.ChannelMask = nMask;
    info.BKTYPE = nType;
    info.StringFormat = FMT_ANSI;
    info.DataStart = 4096;
    info.EndPosition = 1073741824;
    return info;
}

// Hashes the password's bytes without the terminator into the digest, which makes Check ask for it
// through the dialog.
void SetPassword(BK_FILE_INFO& info, const char* pszPassword)
{
    HashPassword(reinterpret_cast<const uint8_t*>(pszPassword), std::strlen(pszPassword), info.PasswordDigest);
}

// Each case sets the channel shown before, then checks the answer. For an accepted answer it also
// checks the planned channel count and grid, the count copied into the accepted record, and the
// first channel afterwards.
TEST(BackupInfoCheck, PlansChannelsLayoutAndFirstChannel)
{
    struct CASE
    {
        const char* pszWhat;
        uint32_t nCode;
        uint32_t nMask;
        uint32_t nType;
        int nFirstBefore;
        HD_BACKUP_ANSWER answer;
        int nChannels;
        int nLayout;
        int nFirstChannel;
    };
    // Worked single-channel cases: mask 0x8 has only bit 3, so channel 3 comes first. Code 120
    // plans 4 channels, so mask 0x10 (bit 4) names no channel of the grid, and the 2 set before
    // stays.
    const CASE cases[] = {
        {"8 channels on a 3 x 3 grid", 121, 0, 0, 2, HD_BACKUP_ACCEPTED, 8, 9, 0},
        {"mask channels 3 and 7", 150, 0x44, 0, 0, HD_BACKUP_ACCEPTED, 7, 9, 0},
        {"one camera", 999, 0, 0, 0, HD_BACKUP_ACCEPTED, 1, 1, 0},
        {"single channel: index 3 alone", 121, 0x8, BK_SINGLE_CHANNEL, 0, HD_BACKUP_ACCEPTED, 8, 1, 3},
        // Without a masked channel the grid serves, the channel shown before stays.
        {"single channel: no bit below the grid keeps the channel before", 120, 0x10, BK_SINGLE_CHANNEL, 2,
         HD_BACKUP_ACCEPTED, 4, 1, 2},
        {"single channel: no mask at all keeps the channel before", 121, 0, BK_SINGLE_CHANNEL, 5, HD_BACKUP_ACCEPTED, 8,
         1, 5},
        {"unknown device", 119, 0xFFFF, 0, 0, HD_BACKUP_UNKNOWN_DEVICE, 0, 0, 0},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        PassWord password;
        CBackupInfoCheck check(password);
        // Set directly, so that the single-channel cases show whether Check overwrites it or
        // leaves it.
        check.m_nFirstChannel = c.nFirstBefore;
        COutputCapture capture;
        EXPECT_EQ(c.answer, check.Check(MakeInfo(c.nCode, c.nMask, c.nType)));
        // A refused device leaves no accepted record and writes no debug line.
        if (c.answer != HD_BACKUP_ACCEPTED)
        {
            EXPECT_EQ(nullptr, check.GetAccepted());
            EXPECT_TRUE(capture.DebugLines().empty()) << "no console line for a refused device";
            continue;
        }
        ASSERT_NE(nullptr, check.GetAccepted());
        EXPECT_EQ(c.nChannels, check.m_plan.nChannelCount);
        EXPECT_EQ(c.nLayout, check.m_plan.nLayout);
        EXPECT_EQ(c.nChannels, check.GetAccepted()->ChannelCount);
        EXPECT_EQ(c.nFirstChannel, check.m_nFirstChannel);
        // No accepted case shows a message box.
        EXPECT_TRUE(capture.Boxes().empty());
    }
}

TEST(BackupInfoCheck, VolumeIsPresetOnlyByTheRunsFirstBackup)
{
    PassWord password;
    CBackupInfoCheck check(password);
    // Only the first Check on an object presets the volume, and in these cases only for code 122.
    // A later accepted Check clears the flag again, and a first backup of 121 never sets it.
    EXPECT_EQ(HD_BACKUP_ACCEPTED, check.Check(MakeInfo(122)));
    EXPECT_TRUE(check.m_bPresetVolume);
    EXPECT_EQ(HD_BACKUP_ACCEPTED, check.Check(MakeInfo(122)));
    EXPECT_FALSE(check.m_bPresetVolume) << "the second 122 backup leaves the volume to the user";

    CBackupInfoCheck other(password);
    EXPECT_EQ(HD_BACKUP_ACCEPTED, other.Check(MakeInfo(121)));
    EXPECT_FALSE(other.m_bPresetVolume);
    EXPECT_EQ(HD_BACKUP_ACCEPTED, other.Check(MakeInfo(133)));
    EXPECT_FALSE(other.m_bPresetVolume) << "not the run's first backup";
}

// Each entry answers one showing of the dialog with the typed text and the button pressed. Each
// wrong OK costs one "Invalid Password" box and another showing. Cancel gives
// HD_BACKUP_NO_PASSWORD even when the typed text is right. In "wrong twice, then right" the dialog
// shows three times with two boxes.
TEST(BackupInfoCheck, PasswordIsAskedUntilRightOrCancelled)
{
    struct CASE
    {
        const char* pszWhat;
        std::vector<Entry> entries;
        HD_BACKUP_ANSWER answer;
        int nBoxes;
    };
    const CASE cases[] = {
        {"right at once", {{L"1234", IDOK, {}}}, HD_BACKUP_ACCEPTED, 0},
        {"wrong twice, then right", {{L"4321", IDOK, {}}, {L"", IDOK, {}}, {L"1234", IDOK, {}}}, HD_BACKUP_ACCEPTED, 2},
        {"cancelled", {{L"1234", IDCANCEL, {}}}, HD_BACKUP_NO_PASSWORD, 0},
        {"wrong, then cancelled", {{L"12345", IDOK, {}}, {L"1234", IDCANCEL, {}}}, HD_BACKUP_NO_PASSWORD, 1},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        BK_FILE_INFO info = MakeInfo(120);
        SetPassword(info, "1234");
        PassWord password;
        CBackupInfoCheck check(password);
        COutputCapture capture;
        CDialogScript script(c.entries);
        EXPECT_EQ(c.answer, check.Check(info));
        EXPECT_FALSE(script.m_bTimedOut);
        // The dialog is shown exactly once per scripted entry, no more and no fewer.
        EXPECT_EQ(static_cast<int>(c.entries.size()), script.m_nShown);
        EXPECT_EQ(std::vector<std::wstring>(static_cast<size_t>(c.nBoxes), L"Invalid Password"), capture.Boxes());
        EXPECT_EQ(c.answer == HD_BACKUP_ACCEPTED, check.GetAccepted() != nullptr);
    }
}

// A digest whose only nonzero byte is its last one still makes Check ask, so the test is on the
// whole digest and not on a prefix.
TEST(BackupInfoCheck, DigestWithOnlyItsLastByteSetAsksForThePassword)
{
    BK_FILE_INFO info = MakeInfo(120);
    info.PasswordDigest[BK_PASSWORD_DIGEST_SIZE - 1] = 1;
    PassWord password;
    CBackupInfoCheck check(password);
    CDialogScript script({{L"1234", IDCANCEL, {}}});
    EXPECT_EQ(HD_BACKUP_NO_PASSWORD, check.Check(info));
    EXPECT_EQ(1, script.m_nShown);
}

TEST(BackupInfoCheck, AcceptedInformationIsACopyARefusedOpenLeavesAlone)
{
    // The engine's record and the header its names point into, refilled by
    // every open.
    uint8_t names[MAX_CHANNELS][BK_CHANNEL_NAME_SIZE] = {};
    // Name 0 is terminated; name 1 fills its whole field with no terminator.
    std::memcpy(names[0], "Gate", 4);
    std::memset(names[1], 'B', BK_CHANNEL_NAME_SIZE);
    BK_FILE_INFO engine = MakeInfo(121);
    // The names point into this buffer, which the later open overwrites.
    engine.pChannelName = names;
    // A path field without a terminator.
    std::wmemset(engine.FilePath, L'p', HD_FILE_PATH_SIZE);

    PassWord password;
    CBackupInfoCheck check(password);
    ASSERT_EQ(HD_BACKUP_ACCEPTED, check.Check(engine));

    // The next open reads a backup of an unknown device, then one whose
    // password is not given: both refused.
    std::memcpy(names[0], "Yard", 4);
    engine = MakeInfo(119);
    CopyHdFilePath(engine.FilePath, L"C:\\refused.rmv");
    EXPECT_EQ(HD_BACKUP_UNKNOWN_DEVICE, check.Check(engine));
    engine = MakeInfo(120);
    SetPassword(engine, "1234");
    {
        // Scoped, so the script ends before the accepted copy is read.
        CDialogScript script({{L"", IDCANCEL, {}}});
        EXPECT_EQ(HD_BACKUP_NO_PASSWORD, check.Check(engine));
    }

    const BK_FILE_INFO* pAccepted = check.GetAccepted();
    ASSERT_NE(nullptr, pAccepted);
    // Neither refusal replaced the record accepted first.
    EXPECT_EQ(121u, pAccepted->DeviceCode);
    EXPECT_EQ(8, pAccepted->ChannelCount);
    // The unterminated path comes back one character short, ending within its field.
    EXPECT_EQ(std::wstring(HD_FILE_PATH_SIZE - 1, L'p'), std::wstring(pAccepted->FilePath));
    EXPECT_EQ(u"Gate", HdChannelName(pAccepted->pChannelName, 0, pAccepted->StringFormat));
    // A name filling its field is read whole, all BK_CHANNEL_NAME_SIZE characters.
    EXPECT_EQ(std::u16string(BK_CHANNEL_NAME_SIZE, u'B'), HdChannelName(pAccepted->pChannelName, 1, FMT_ANSI));
    EXPECT_EQ(8, check.m_plan.nChannelCount);

    // Reset drops the accepted record and returns the first channel to 0.
    check.Reset();
    EXPECT_EQ(nullptr, check.GetAccepted());
    EXPECT_EQ(0, check.m_nFirstChannel);
}

} // namespace

/*
 * Tests of CFrameCtrl, the backup reader, run against fixture files and against backups the tests
 * write into the temporary folder. They cover the result of Open and the refusal text the window
 * would show for it, the debug lines it logs, the state each Open resets, forward and backward
 * reads, searches by type and channel, the bounded key frame search with its caller callback,
 * garbage runs, a data end set from a trailer, corrupt data starts, offsets above 4 GiB and
 * records around the read window. COutputCapture collects message boxes and debug lines, so tests
 * can check that the reader shows nothing itself. Reads are reduced to FrameSeen vectors so whole
 * sequences compare with one EXPECT_EQ.
 */
#include "afx/afx_module.h"
#include "afx/cfile.h"
#include "orvend_viewer/core/device_types.h"
#include "orvend_viewer/engine/frame_ctrl.h"
#include "orvend_viewer/ui/open_messages.h"
#include "tests/support/fixture_path.h"
#include "tests/support/output_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The refusal text expected for READER_FORMAT_MISMATCH, shared by the open and damage cases; it is
// compared as a whole wstring, so it must match character for character.
const std::wstring kFormatMismatch = L"File format does not fit or does not support the version of the backup files.";

// A reader's frame record with a buffer of its own.
struct FrameSlot
{
    // frame {} value-initialises every field before the body points pBuffer at the
    // FRAME_BUFFER_SIZE block, so no read sees a stale field.
    FrameSlot() : buffer(new uint8_t[FRAME_BUFFER_SIZE]), frame {} { frame.pBuffer = buffer.get(); }
    std::unique_ptr<uint8_t[]> buffer;
    FRAME_INFO frame;
};

// A record's identity for comparisons: where its header starts, its channel and its type; payload
// bytes are not compared.
struct FrameSeen
{
    int64_t nOffset;
    int nChannel;
    int nType;
    // Needed by EXPECT_EQ on vectors of FrameSeen; two reads agree only if they stop at the same
    // records in the same order.
    bool operator==(const FrameSeen& other) const
    {
        return nOffset == other.nOffset && nChannel == other.nChannel && nType == other.nType;
    }
};

// Lets gtest print a differing record as {offset, ch, type} instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const FrameSeen& seen)
{
    return out << "{" << seen.nOffset << ", ch " << seen.nChannel << ", type " << seen.nType << "}";
}

FrameSeen Seen(const FRAME_INFO& frame)
{
    // Copied out at once, because every read reuses the same FRAME_INFO and overwrites it.
    return {frame.nHeaderOffset, frame.nChannel, frame.nFrameType};
}

// Every record a read function hands out until the end.
template <typename READ> std::vector<FrameSeen> ReadAll(FRAME_INFO& frame, READ read)
{
    std::vector<FrameSeen> seen;
    // Any result other than FRAME_READ_OK ends the loop, so the end of the file and a failed read
    // both stop it.
    while (read(frame) == FRAME_READ_OK)
        seen.push_back(Seen(frame));
    return seen;
}

// Keeps order, so a filter of the forward read gives exactly what a search should return, record
// for record.
template <typename KEEP> std::vector<FrameSeen> Filter(const std::vector<FrameSeen>& all, KEEP keep)
{
    std::vector<FrameSeen> kept;
    for (const FrameSeen& seen : all)
        if (keep(seen))
            kept.push_back(seen);
    return kept;
}

struct OpenCase
{
    const wchar_t* pszFixture;
    READER_OPEN nResult;
    std::vector<std::wstring> boxes; // what the main window shows for the result
    // Null skips the debug line check.
    const wchar_t* pszLogLine;       // one line that must be among the debug lines
    // m_nDeviceType and m_nChannelCount after Open; refused opens keep 0 and 8, the values a new
    // reader starts with.
    int nDeviceType;
    int nChannelCount;
};

class FrameCtrlOpenTest : public ::testing::TestWithParam<OpenCase>
{
};

TEST_P(FrameCtrlOpenTest, ResultMessagesAndDevice)
{
    const OpenCase& c = GetParam();
    COutputCapture capture;
    CFrameCtrl reader(FixturePath(c.pszFixture));
    const READER_OPEN_RESULT opened = reader.Open();
    EXPECT_EQ(c.nResult, opened.nResult);
    // The result converts to true only for READER_OPENED.
    EXPECT_EQ(c.nResult == READER_OPENED, static_cast<bool>(opened));
    // The reader shows nothing itself; the window's text follows the result.
    EXPECT_TRUE(capture.Boxes().empty());
    std::vector<std::wstring> shown;
    // ReaderRefusalText gives null for results that need no box, so an opened backup expects an
    // empty list.
    if (const LPCWSTR pszText = ReaderRefusalText(opened.nResult))
        shown.push_back(pszText);
    EXPECT_EQ(c.boxes, shown);
    if (c.pszLogLine)
    {
        EXPECT_TRUE(capture.HasDebugLine(c.pszLogLine)) << "no debug line " << testing::PrintToString(c.pszLogLine);
    }
    EXPECT_EQ(c.nDeviceType, reader.m_nDeviceType);
    EXPECT_EQ(c.nChannelCount, reader.m_nChannelCount);
}

// main_exe.exe is opened twice so that two debug lines of the same Open are each checked; refused
// cases expect device 0 and 8 channels, as left by the constructor.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, FrameCtrlOpenTest,
    ::testing::Values(
        OpenCase {L"no_such_backup.rmv", READER_FILE_NOT_OPENED, {L"open fail"}, nullptr, 0, 8},
        OpenCase {L"main_exe.exe", READER_OPENED, {}, L"ID : [64534B42]\n", DEVTYPE_H264_ADPCM, 8},
        OpenCase {L"main_exe.exe", READER_OPENED, {}, L"BKTYPE : BK_ODD\n", DEVTYPE_H264_ADPCM, 8},
        OpenCase {L"main_ndap.rmv", READER_OPENED, {}, L"String Format : FMT_UTF8\n", DEVTYPE_CHANNEL_ADPCM, 4},
        OpenCase {L"dev_133_v1.exe", READER_OPENED, {}, L"FW : [10203]\n", DEVTYPE_CHANNEL_ADPCM_7600, 8},
        OpenCase {L"fault_exe_at_300000.exe", READER_FORMAT_MISMATCH, {kFormatMismatch}, nullptr, 0, 8},
        OpenCase {L"dev_unknown_exe.exe", READER_FORMAT_MISMATCH, {kFormatMismatch}, L"Can Not Find Device\n", 0, 8},
        OpenCase {L"dev_a9_v1.rmv", READER_FORMAT_MISMATCH, {kFormatMismatch}, L"Can Not Find Bkinfo\n", 0, 8},
        OpenCase {L"dev_gx.rmv", READER_FORMAT_MISMATCH, {kFormatMismatch}, nullptr, 0, 8},
        OpenCase {L"fault_truncated_header.exe", READER_READ_SHORT, {L"File Read Fail"}, L"File Read Fail", 0, 8}));

// A plain backup damaged at its start: the file as written, then changed.
struct DamageCase
{
    const char* pszWhat;
    // With 0 every byte is kept; e.g. 57 keeps bytes 0 to 56.
    size_t nKeep;      // bytes kept from the start; 0: all
    size_t nZeroBytes; // bytes zeroed from the start
    READER_OPEN nResult;
    const wchar_t* pszBox;
};

// Cuts at 57 and 767 bytes are refused as short reads, while a full-length file whose first 768
// bytes are zeroed is read but refused as not fitting the format.
TEST(FrameCtrlDamagedOpenTest, APlainBackupCutOrZeroedInItsHeaderSaysWhy)
{
    const DamageCase cases[] = {
        {"cut at 57 bytes", 57, 0, READER_READ_SHORT, L"File Read Fail"},
        {"cut at 767 bytes", 767, 0, READER_READ_SHORT, L"File Read Fail"},
        {"header zeroed", 0, 768, READER_FORMAT_MISMATCH, kFormatMismatch.c_str()},
    };
    std::vector<uint8_t> whole;
    {
        CFile file;
        ASSERT_TRUE(file.Open(FixturePath(L"main_plain.rmv"), CFile::modeRead | CFile::shareDenyNone));
        whole.resize(static_cast<size_t>(file.GetLength()));
        ASSERT_EQ(whole.size(), file.Read(whole.data(), static_cast<UINT>(whole.size())));
    }
    for (const DamageCase& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        // c.nKeep of 0 picks whole.end(), so the zeroed case keeps the file's full length.
        std::vector<uint8_t> damaged(whole.begin(), c.nKeep ? whole.begin() + c.nKeep : whole.end());
        // Zeroes after the cut; the cut cases zero nothing.
        std::fill(damaged.begin(), damaged.begin() + c.nZeroBytes, 0);
        wchar_t szFolder[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, szFolder);
        const std::wstring strPath = std::wstring(szFolder) + L"damaged_plain.rmv";
        {
            CFile file;
            ASSERT_TRUE(file.Open(strPath.c_str(), CFile::modeCreate | CFile::modeWrite));
            file.Write(damaged.data(), static_cast<UINT>(damaged.size()));
        }
        COutputCapture capture;
        // Declared outside the inner block, which ends the reader's life before its file is
        // deleted.
        READER_OPEN_RESULT opened {};
        {
            CFrameCtrl reader(strPath.c_str());
            opened = reader.Open();
        }
        ::DeleteFileW(strPath.c_str());
        EXPECT_EQ(c.nResult, opened.nResult);
        const LPCWSTR pszText = ReaderRefusalText(opened.nResult);
        // A null text is replaced by "(none)" so a result with no box fails with a readable value
        // instead of constructing a wstring from null.
        EXPECT_EQ(std::wstring(c.pszBox), pszText ? std::wstring(pszText) : std::wstring(L"(none)"));
        EXPECT_TRUE(capture.Boxes().empty()) << "the reader shows nothing itself";
    }
}

// The header's secret in the forms a debug line could carry it: the digest
// as hex either case, and the V1 text as stored.
std::vector<std::wstring> SecretForms(const CFrameCtrl& reader)
{
    // Every form the secret could take in a debug line, so a leak in either case or a shortened
    // form is found.
    std::vector<std::wstring> forms;
    if (reader.m_bHeaderV2)
    {
        std::wstring upper, lower;
        for (uint8_t b : reader.m_BkInfoV2.PasswordDigest)
        {
            wchar_t sz[3];
            // Size 3 fits two hex digits and the terminator for each byte.
            swprintf(sz, 3, L"%02X", b);
            upper += sz;
            swprintf(sz, 3, L"%02x", b);
            lower += sz;
        }
        // The 16-character prefixes cover the first 8 digest bytes, catching a log that prints
        // only the start of the digest.
        forms = {upper, lower, upper.substr(0, 16), lower.substr(0, 16)};
    }
    else
    {
        const char* pszText = reinterpret_cast<const char*>(reader.m_BkInfoV1.PasswordText);
        // strnlen bounds the length to the field, so an unterminated field is not read past; each
        // byte widens to one wchar_t.
        forms.push_back(std::wstring(pszText, pszText + strnlen(pszText, sizeof(reader.m_BkInfoV1.PasswordText))));
    }
    return forms;
}

// Each open must log whether a password is set; when one is, no debug line may contain any form of
// it.
TEST(FrameCtrlTest, OpenLogsWhetherAPasswordIsSetButNeverIt)
{
    const struct
    {
        const wchar_t* pszFixture;
        const wchar_t* pszLine;
    } cases[] = {
        {L"main_exe.exe", L"Password : [set]\n"},   // V2 digest of "1234"
        {L"magic_dncs.rmv", L"Password : [set]\n"}, // V2, UTF-16 texts
        {L"magic_cnbs.rmv", L"Password : [set]\n"}, // V1 plain text
        {L"main_plain.rmv", L"Password : [none]\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.pszFixture));
        COutputCapture capture;
        CFrameCtrl reader(FixturePath(c.pszFixture));
        ASSERT_TRUE(reader.Open());
        EXPECT_TRUE(capture.HasDebugLine(c.pszLine));
        // A backup without a password has no secret to look for.
        if (std::wstring(c.pszLine).find(L"none") != std::wstring::npos)
            continue;
        for (const std::wstring& secret : SecretForms(reader))
        {
            // An empty form would be found at position 0 of every line, so it stops the case here
            // with a clear cause.
            ASSERT_FALSE(secret.empty());
            for (const std::wstring& line : capture.DebugLines())
                EXPECT_EQ(std::wstring::npos, line.find(secret)) << "debug line " << testing::PrintToString(line);
        }
    }
}

// A new reader starts at device 0, 8 channels and no last record; a second Open after a read and a
// hand-set data end must clear those and start reading again at m_nDataStart.
TEST(FrameCtrlTest, EveryOpenStartsFromAClearState)
{
    COutputCapture capture;
    CFrameCtrl reader(FixturePath(L"main_ndap.rmv"));
    EXPECT_EQ(0, reader.m_nDeviceType);
    EXPECT_EQ(8, reader.m_nChannelCount);
    EXPECT_EQ(0u, reader.m_nLastRecordSize);
    ASSERT_TRUE(reader.Open());
    EXPECT_EQ(4, reader.m_nChannelCount);
    // GetFileName gives the bare name, without the folder FixturePath adds.
    EXPECT_STREQ(L"main_ndap.rmv", reader.GetFileName());

    FrameSlot slot;
    ASSERT_EQ(FRAME_READ_OK, reader.ReadNextFrame(slot.frame));
    reader.m_bDataEndSet = 1;
    reader.m_nDataEnd = 100;
    ASSERT_TRUE(reader.Open());
    EXPECT_EQ(0, reader.m_bDataEndSet);
    EXPECT_EQ(0u, reader.m_nLastRecordSize);
    EXPECT_EQ(0u, reader.m_nPaddedLength);
    // Reading starts again after the header.
    ASSERT_EQ(FRAME_READ_OK, reader.ReadNextFrame(slot.frame));
    // The first record after the reopen begins exactly at m_nDataStart, not behind the record read
    // before.
    EXPECT_EQ(static_cast<int64_t>(reader.m_nDataStart), slot.frame.nHeaderOffset);
}

class FrameCtrlReadTest : public ::testing::Test
{
protected:
    void OpenFixture(const wchar_t* pszName)
    {
        // reset destroys the previous reader, so each OpenFixture starts with a fresh one at the
        // start of the file.
        m_pReader.reset(new CFrameCtrl(FixturePath(pszName)));
        ASSERT_TRUE(m_pReader->Open());
    }

    std::vector<FrameSeen> ReadForward()
    {
        // Reads from wherever the reader stands into m_slot.frame until the first result that is
        // not FRAME_READ_OK.
        return ReadAll(m_slot.frame, [this](FRAME_INFO& f) { return m_pReader->ReadNextFrame(f); });
    }

    // Declared first, so the capture is built before any reader and destroyed after it, collecting
    // every line the reader logs.
    COutputCapture m_capture;
    std::unique_ptr<CFrameCtrl> m_pReader;
    FrameSlot m_slot;
};

// A backward step starts before the record last returned: after three reads the steps give records
// 1 and 0, then the end.
TEST_F(FrameCtrlReadTest, BackwardStepsReturnTheRecordsBeforeTheLast)
{
    OpenFixture(L"main_plain.rmv");
    FRAME_INFO& frame = m_slot.frame;
    ASSERT_EQ(FRAME_READ_OK, m_pReader->ReadNextFrame(frame));
    EXPECT_EQ(FRAME_READ_END, m_pReader->ReadPrevFrame(frame)) << "nothing lies before the first record";

    OpenFixture(L"main_plain.rmv");
    std::vector<FrameSeen> forward;
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_EQ(FRAME_READ_OK, m_pReader->ReadNextFrame(frame));
        forward.push_back(Seen(frame));
    }
    ASSERT_EQ(FRAME_READ_OK, m_pReader->ReadPrevFrame(frame));
    EXPECT_EQ(forward[1], Seen(frame));
    ASSERT_EQ(FRAME_READ_OK, m_pReader->ReadPrevFrame(frame));
    EXPECT_EQ(forward[0], Seen(frame));
    EXPECT_EQ(FRAME_READ_END, m_pReader->ReadPrevFrame(frame));
}

TEST_F(FrameCtrlReadTest, SearchesFindWhatTheForwardReadHolds)
{
    OpenFixture(L"main_plain.rmv");
    const std::vector<FrameSeen> all = ReadForward();
    ASSERT_GT(all.size(), 100u);
    const auto isVideo = [](const FrameSeen& s) { return s.nType == FRAME_TYPE_I || s.nType == FRAME_TYPE_P; };
    ASSERT_FALSE(Filter(all, [](const FrameSeen& s) { return s.nChannel == 3 && s.nType == FRAME_TYPE_AUDIO; }).empty())
        << "the fixture must hold audio of channel 3 for the channel search to skip";

    FRAME_INFO& frame = m_slot.frame;
    OpenFixture(L"main_plain.rmv");
    EXPECT_EQ(Filter(all, [](const FrameSeen& s) { return s.nType == FRAME_TYPE_I; }),
              ReadAll(frame, [this](FRAME_INFO& f) { return m_pReader->ReadNextKeyFrame(f); }));
    // After the key frame search runs out, m_nLastResult keeps FRAME_READ_END.
    EXPECT_EQ(FRAME_READ_END, m_pReader->m_nLastResult);

    OpenFixture(L"main_plain.rmv");
    EXPECT_EQ(Filter(all, [&](const FrameSeen& s) { return s.nChannel == 3 && isVideo(s); }),
              ReadAll(frame, [this](FRAME_INFO& f) { return m_pReader->ReadNextChannelFrame(f, 3); }));

    OpenFixture(L"main_plain.rmv");
    EXPECT_EQ(Filter(all, [](const FrameSeen& s) { return s.nChannel == 2 && s.nType == FRAME_TYPE_I; }),
              ReadAll(frame, [this](FRAME_INFO& f) { return m_pReader->ReadNextChannelKeyFrame(f, 2); }));

    // Backward, from the end of the last record: everything before it, reversed.
    std::vector<FrameSeen> before(all.begin(), all.end() - 1);
    std::reverse(before.begin(), before.end());
    const auto seekToEnd = [&]()
    {
        OpenFixture(L"main_plain.rmv");
        ReadForward();
        // After ReadForward m_nLastRecordSize is the size of the last record, so this seeks to
        // that record's end.
        m_pReader->Seek(all.back().nOffset + m_pReader->m_nLastRecordSize, CFile::begin);
    };
    seekToEnd();
    EXPECT_EQ(Filter(before, [](const FrameSeen& s) { return s.nType == FRAME_TYPE_I; }),
              ReadAll(frame, [this](FRAME_INFO& f) { return m_pReader->ReadPrevKeyFrame(f); }));
    seekToEnd();
    EXPECT_EQ(Filter(before, [&](const FrameSeen& s) { return s.nChannel == 1 && isVideo(s); }),
              ReadAll(frame, [this](FRAME_INFO& f) { return m_pReader->ReadPrevChannelFrame(f, 1); }));
}

// The export's search for a channel's key frame within its range: it ends at
// the range's end (the reader standing at the first record beyond it, so the
// rest of the file is not read), and asks its caller along the way, whose
// "no" ends it too.
TEST_F(FrameCtrlReadTest, BoundedKeyFrameSearchStopsAtTheRangesEnd)
{
    OpenFixture(L"main_plain.rmv");
    const std::vector<FrameSeen> all = ReadForward();
    const std::vector<FrameSeen> keys =
        Filter(all, [](const FrameSeen& s) { return s.nChannel == 2 && s.nType == FRAME_TYPE_I; });
    ASSERT_GE(keys.size(), 2u);
    // Indexes in the forward read of the channel's first two key frames.
    const size_t nFirstKey = std::find(all.begin(), all.end(), keys[0]) - all.begin();
    const size_t nSecondKey = std::find(all.begin(), all.end(), keys[1]) - all.begin();
    // The gap must hold more than two question intervals, so every case, including the range
    // cases, is asked at least once.
    ASSERT_GT(nSecondKey - nFirstKey, size_t(2 * KEY_SEARCH_ASK_EVERY)) << "the search must pass many records";
    // Starting right after the first key frame keeps the search from returning it.
    const int64_t nAfterFirst = all[nFirstKey + 1].nOffset;
    const int64_t nEndOfFile = static_cast<int64_t>(m_pReader->GetLength());
    // Where the reader stands after a full forward read; a range reaching the end of the file
    // leaves it there too.
    const int64_t nAfterLast = static_cast<int64_t>(m_pReader->GetPosition());

    struct Case
    {
        const char* pszName;
        int nChannel;
        int64_t nStart;
        int64_t nEnd;
        int nAnswersBeforeNo; // the caller's "yes" answers before a "no"; -1: always "yes"
        int nResult;
        int64_t nStandsAt; // the reader's position after the search; -1: behind the key frame found
    };
    // With 0 yes answers the first question ends the search, so the reader stands after
    // KEY_SEARCH_ASK_EVERY records from nAfterFirst, at all[nFirstKey + 1 + KEY_SEARCH_ASK_EVERY].
    const Case cases[] = {
        // No key frame of the channel between its two key frames: the search
        // stops at the second one, which lies beyond the range.
        {"none_in_range", 2, nAfterFirst, keys[1].nOffset, -1, FRAME_READ_END, keys[1].nOffset},
        // A record that begins before the end is read through.
        {"range_ends_inside_the_record_before", 2, nAfterFirst, all[nSecondKey - 1].nOffset + 1, -1, FRAME_READ_END,
         keys[1].nOffset},
        {"key_frame_at_the_last_place", 2, nAfterFirst, keys[1].nOffset + 1, -1, FRAME_READ_OK, -1},
        // A channel the backup does not have: stopped by the range, not by the end of the file.
        {"channel_not_in_backup", 15, nAfterFirst, keys[1].nOffset, -1, FRAME_READ_END, keys[1].nOffset},
        {"range_to_the_end_of_the_file", 15, nAfterFirst, nEndOfFile, -1, FRAME_READ_END, nAfterLast},
        // The caller says stop: the search ends at the next question.
        {"caller_stops", 2, nAfterFirst, keys[1].nOffset, 0, FRAME_READ_END,
         all[nFirstKey + 1 + KEY_SEARCH_ASK_EVERY].nOffset},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        OpenFixture(L"main_plain.rmv");
        m_pReader->Seek(c.nStart, CFile::begin);
        int nAsked = 0;
        // The callback answers yes while nAsked is below nAnswersBeforeNo; a negative value
        // answers yes every time.
        const int nResult = m_pReader->ReadNextChannelKeyFrame(m_slot.frame, c.nChannel, static_cast<uint64_t>(c.nEnd),
                                                               [&]
                                                               {
                                                                   const bool bYes = c.nAnswersBeforeNo < 0 ||
                                                                                     nAsked < c.nAnswersBeforeNo;
                                                                   ++nAsked;
                                                                   return bYes;
                                                               });
        EXPECT_EQ(c.nResult, nResult);
        // With the end one byte past the second key frame's start, that frame begins inside the
        // range and is the one returned.
        if (c.nResult == FRAME_READ_OK)
            EXPECT_EQ(keys[1], Seen(m_slot.frame));
        else
            EXPECT_EQ(c.nStandsAt, static_cast<int64_t>(m_pReader->GetPosition()));
        EXPECT_GT(nAsked, 0) << "every case passes more records than the search reads between questions";
    }
}

TEST_F(FrameCtrlReadTest, ForgettingTheLastRecordAfterASeek)
{
    OpenFixture(L"main_plain.rmv");
    const std::vector<FrameSeen> all = ReadForward();
    ASSERT_GT(all.size(), 20u);

    // After a seek to the start of record 10, the next backward step must give
    // record 9, not step back by the size of a record read before the seek.
    m_pReader->Seek(all[10].nOffset, CFile::begin);
    m_pReader->ForgetLastRecord();
    ASSERT_EQ(FRAME_READ_OK, m_pReader->ReadPrevFrame(m_slot.frame));
    // Record 9 comes back because the forgotten size leaves the reader stepping back from the seek
    // position itself.
    EXPECT_EQ(all[9], Seen(m_slot.frame));
}

// The two fixtures differ only by one unit in the length of their garbage run: one run stays
// within the limit and is scanned past, the longer ends the read early.
TEST_F(FrameCtrlReadTest, GarbageRunLimitEndsTheReadAndResetsTheCount)
{
    OpenFixture(L"fault_garbage_163840.rmv");
    const std::vector<FrameSeen> within = ReadForward();

    OpenFixture(L"fault_garbage_163841.rmv");
    const std::vector<FrameSeen> beyond = ReadForward();
    ASSERT_LT(beyond.size(), within.size());
    // The unknown header count is back at 0 once the longer run has ended the read.
    EXPECT_EQ(0, g_nUnknownHeaderRun.load());
    // The records before the garbage are the same in both; the record right
    // after the longer run is found by the next read, with the count started again.
    EXPECT_EQ(std::vector<FrameSeen>(within.begin(), within.begin() + beyond.size()), beyond);
    ASSERT_EQ(FRAME_READ_OK, m_pReader->ReadNextFrame(m_slot.frame));
    // The garbage is counted in 32-byte units, so the next record lies more than 163841 * 32 bytes
    // behind the last one read.
    EXPECT_GT(m_slot.frame.nHeaderOffset, beyond.back().nOffset + 163841 * 32);
}

TEST_F(FrameCtrlReadTest, DataEndInsideARecordEndsTheRead)
{
    OpenFixture(L"fault_trailer_mid_record.exe");
    uint8_t trailer[8];
    // The last 8 bytes hold the trailer ParseExeTrailer reads the data end from.
    ASSERT_NE(CFile::SEEK_FAILED, m_pReader->Seek(-8, CFile::end));
    ASSERT_EQ(8u, m_pReader->ReadData(trailer, sizeof(trailer)));
    uint64_t nEnd = 0;
    ASSERT_TRUE(ParseExeTrailer(trailer, nEnd));
    m_pReader->m_nDataEnd = nEnd;
    m_pReader->m_bDataEndSet = 1;
    // Reading restarts at the data start with the hand-set end in force.
    m_pReader->Seek(static_cast<LONGLONG>(m_pReader->m_nDataStart), CFile::begin);

    const std::vector<FrameSeen> read = ReadForward();
    ASSERT_FALSE(read.empty());
    const uint64_t nLastEnd = static_cast<uint64_t>(read.back().nOffset) + m_pReader->m_nLastRecordSize;
    EXPECT_LE(nLastEnd, nEnd);
    // The record that straddles the end was read and refused; the reader
    // stands behind the last record it returned, where backward reading
    // goes on from.
    EXPECT_EQ(nLastEnd, m_pReader->Seek(0, CFile::current));
    ASSERT_EQ(FRAME_READ_OK, m_pReader->ReadPrevFrame(m_slot.frame));
    // The backward step skips the last returned record, so it gives the one before it.
    EXPECT_EQ(read[read.size() - 2], Seen(m_slot.frame));
}

// Data starts inside the header, at zero or negative in a V1 header all leave m_nDataStart at the
// header's end, so backward reads stop at the first record.
TEST_F(FrameCtrlReadTest, ACorruptDataStartCannotSendBackwardReadsIntoTheHeader)
{
    for (const wchar_t* pszName :
         {L"fault_datastart_inside_header.rmv", L"fault_datastart_zero.rmv", L"fault_datastart_negative_v1.rmv"})
    {
        SCOPED_TRACE(testing::PrintToString(pszName));
        OpenFixture(pszName);
        const uint64_t nHeaderEnd = m_pReader->m_bHeaderV2 ? sizeof(BK_INFO_V2) : sizeof(BK_INFO_V1);
        EXPECT_EQ(nHeaderEnd, m_pReader->m_nDataStart);
        const std::vector<FrameSeen> all = ReadForward();
        ASSERT_GT(all.size(), 2u);
        m_pReader->Seek(all[1].nOffset, CFile::begin);
        m_pReader->ForgetLastRecord();
        ASSERT_EQ(FRAME_READ_OK, m_pReader->ReadPrevFrame(m_slot.frame));
        EXPECT_EQ(all[0], Seen(m_slot.frame));
        // Nothing is returned from inside the header; the step after record 0 is the end.
        EXPECT_EQ(FRAME_READ_END, m_pReader->ReadPrevFrame(m_slot.frame));
    }
}

// A plain backup the test writes into the temporary folder: a version 2
// header, the records behind it left to each fixture.
class WrittenBackupTest : public ::testing::Test
{
protected:
    // Writes a version 2 header whose DataStart points right behind it; the process id in the name
    // keeps parallel runs of the tests from sharing a file.
    void CreateWithHeader(const wchar_t* pszStem, CFile& file)
    {
        WCHAR szDir[MAX_PATH];
        ASSERT_NE(0u, ::GetTempPathW(MAX_PATH, szDir));
        m_strPath.Format(L"%s%s_%lu.rmv", szDir, pszStem, ::GetCurrentProcessId());
        ASSERT_TRUE(file.Open(m_strPath, CFile::modeCreate | CFile::modeWrite));
        BK_INFO_V2 info;
        InitBkInfoV2(info);
        info.ID = BK_INFO_V2_MAGIC;
        info.BKVer = 1;
        info.DataStart = sizeof(BK_INFO_V2);
        std::memcpy(info.ModelName, "L4", 2);
        ASSERT_EQ(sizeof(info), file.Write(&info, sizeof(info)));
    }

    // Runs even after a failed test, so no written backup is left in the temporary folder.
    void TearDown() override { ::DeleteFileW(m_strPath); }

    CString m_strPath;
};

// A plain backup larger than 4 GiB: a header, filler records of 2 MiB whose
// payloads are holes of the sparse file, then three frames of channel 1.
class LargeBackupTest : public WrittenBackupTest
{
protected:
    // 0xFFFF is the largest count the 16-bit units field holds.
    static constexpr uint32_t FILLER_UNITS = 0xFFFF; // "NDA`" units of 32 bytes: just under 2 MiB
    // 32 + 65535 * 32 = 2,097,152 bytes, exactly 2 MiB per filler record.
    static constexpr uint64_t FILLER_RECORD = 32 + FILLER_UNITS * 32ULL;

    void SetUp() override
    {
        CFile file;
        ASSERT_NO_FATAL_FAILURE(CreateWithHeader(L"large_backup", file));

        uint64_t nPos = sizeof(BK_INFO_V2);
        // Filler starts stop once past 4 GiB + 64 MiB, about 2080 records, so the three frames lie
        // above 4 GiB.
        while (nPos < (4ULL << 30) + (64 << 20))
        {
            // Only the header is written; the seek to the next header leaves the payload
            // unwritten.
            WriteHeader(file, nPos, 0, FRAME_TYPE_P, FILLER_UNITS, 0);
            nPos += FILLER_RECORD;
        }
        for (int i = 0; i < 3; ++i)
        {
            m_nFrameOffsets.push_back(nPos);
            // A 60-byte payload in 2 units, so the record is 32 + 64 = 96 bytes and its last 4
            // bytes are padding.
            WriteHeader(file, nPos, 1, i == 0 ? FRAME_TYPE_I : FRAME_TYPE_P, 2, 60);
            uint8_t payload[64];
            std::memset(payload, 0xA0 + i, sizeof(payload));
            ASSERT_EQ(sizeof(payload), file.Write(payload, sizeof(payload)));
            nPos += 32 + 64;
        }
    }

    static void WriteHeader(CFile& file, uint64_t nPos, int nChannel, int nType, uint16_t nUnits, uint32_t nPayload)
    {
        uint8_t header[32] = {'N', 'D', 'A', '`'};
        // Type in the high four bits, channel in the low four.
        header[8] = static_cast<uint8_t>((nType << 4) | nChannel);
        header[9] = 25;
        // Units at bytes 12 and 13, payload length at bytes 16 to 19, copied in host byte order.
        std::memcpy(header + 12, &nUnits, 2);
        std::memcpy(header + 16, &nPayload, 4);
        // The seek must land exactly on nPos, or the header would be written at the wrong offset.
        ASSERT_EQ(nPos, file.Seek(static_cast<LONGLONG>(nPos), CFile::begin));
        ASSERT_EQ(sizeof(header), file.Write(header, sizeof(header)));
    }

    std::vector<uint64_t> m_nFrameOffsets;
};

TEST_F(LargeBackupTest, RecordsBeyondFourGibibytesReadBothWays)
{
    COutputCapture capture;
    CFrameCtrl reader(m_strPath);
    ASSERT_TRUE(reader.Open());
    FrameSlot slot;
    FRAME_INFO& frame = slot.frame;

    ASSERT_EQ(FRAME_READ_OK, reader.ReadNextChannelKeyFrame(frame, 1));
    // Compared as 64-bit values, so an offset cut to 32 bits would show.
    EXPECT_EQ(static_cast<int64_t>(m_nFrameOffsets[0]), frame.nHeaderOffset);
    EXPECT_EQ(60, frame.nPayloadLength);
    // The payload follows the 32-byte header in the buffer; 0xA0 is the first frame's fill.
    EXPECT_EQ(0xA0, frame.pBuffer[32]);
    ASSERT_EQ(FRAME_READ_OK, reader.ReadNextFrame(frame));
    ASSERT_EQ(FRAME_READ_OK, reader.ReadNextFrame(frame));
    EXPECT_EQ(static_cast<int64_t>(m_nFrameOffsets[2]), frame.nHeaderOffset);
    EXPECT_EQ(0xA2, frame.pBuffer[32 + 59]);
    EXPECT_EQ(FRAME_READ_END, reader.ReadNextFrame(frame));

    ASSERT_EQ(FRAME_READ_OK, reader.ReadPrevFrame(frame));
    EXPECT_EQ(static_cast<int64_t>(m_nFrameOffsets[1]), frame.nHeaderOffset);
    ASSERT_EQ(FRAME_READ_OK, reader.ReadPrevFrame(frame));
    EXPECT_EQ(static_cast<int64_t>(m_nFrameOffsets[0]), frame.nHeaderOffset);
    ASSERT_EQ(FRAME_READ_OK, reader.ReadPrevFrame(frame));
    // The third backward step crosses into the filler and returns the last filler record, one 2
    // MiB record below the first frame.
    EXPECT_EQ(static_cast<int64_t>(m_nFrameOffsets[0] - FILLER_RECORD), frame.nHeaderOffset);
}

// A plain backup of records around and above the reader's window: key
// pictures of a high-rate 1080p recording pass it, sound and small pictures
// lie between them. Each payload is filled with its record's number.
class FrameCtrlLargeRecordTest : public WrittenBackupTest
{
protected:
    void SetUp() override
    {
        CFile file;
        ASSERT_NO_FATAL_FAILURE(CreateWithHeader(L"large_records", file));

        const uint32_t kMiB = 1 << 20;
        const uint32_t payloads[] = {
            100,
            kMiB * 3 / 2,
            300,
            READ_WINDOW_SIZE + 32,
            64,
            MAX_PAYLOAD,
            kMiB + kMiB / 10,
            2000,
            READ_WINDOW_SIZE - 32,
            kMiB * 6 / 5,
            500,
            kMiB * 17 / 10,
            kMiB * 17 / 10,
            40,
        };
        for (uint32_t nPayload : payloads)
        {
            // Record i is filled with 0x20 + i, so each payload shows which record it came from.
            const uint8_t nFill = static_cast<uint8_t>(0x20 + m_nPayloads.size());
            // Rounds up to 32-byte units; e.g. 100 bytes give 4 units, 128 bytes on disk.
            const uint16_t nUnits = static_cast<uint16_t>((nPayload + 31) / 32);
            uint8_t header[32] = {'N', 'D', 'A', '`'};
            // Payloads above 100000 bytes are written as key frames; the channel cycles through 0
            // to 3.
            const bool bKey = nPayload > 100000;
            header[8] = static_cast<uint8_t>((bKey ? FRAME_TYPE_I : FRAME_TYPE_P) << 4 | (m_nPayloads.size() % 4));
            header[9] = 30;
            std::memcpy(header + 12, &nUnits, 2);
            std::memcpy(header + 16, &nPayload, 4);
            ASSERT_EQ(sizeof(header), file.Write(header, sizeof(header)));
            const std::vector<uint8_t> payload(nUnits * 32u, nFill);
            ASSERT_EQ(payload.size(), file.Write(payload.data(), static_cast<UINT>(payload.size())));
            m_nPayloads.push_back(nPayload);
        }
        // The end of the last record, where a forward read stops.
        m_nFileSize = file.GetLength();
    }

    // 65535 * 32 = 2,097,120 bytes, the largest payload whose unit count fits the 16-bit field.
    static constexpr uint32_t MAX_PAYLOAD = 0xFFFF * 32; // the largest padded length a frame buffer holds

    std::vector<uint32_t> m_nPayloads;
    uint64_t m_nFileSize = 0;
};

TEST_F(FrameCtrlLargeRecordTest, BackwardReadGivesTheForwardRecordsReversedFromAboutOneReadOfTheFile)
{
    struct Record
    {
        FrameSeen seen;
        int nPayloadLength;
        uint8_t nFirst, nLast; // the payload's first and last byte in use
        bool operator==(const Record& o) const
        {
            return seen == o.seen && nPayloadLength == o.nPayloadLength && nFirst == o.nFirst && nLast == o.nLast;
        }
    };
    const auto record = [](const FRAME_INFO& frame)
    {
        const uint8_t* pPayload = frame.pBuffer + FILE_HEADER_SIZE;
        // The payload starts at FILE_HEADER_SIZE; its last byte in use is at nPayloadLength - 1,
        // before the padding.
        return Record {Seen(frame), frame.nPayloadLength, pPayload[0], pPayload[frame.nPayloadLength - 1]};
    };

    COutputCapture capture;
    CFrameCtrl reader(m_strPath);
    ASSERT_TRUE(reader.Open());
    FrameSlot slot;
    std::vector<Record> forward;
    while (reader.ReadNextFrame(slot.frame) == FRAME_READ_OK)
        forward.push_back(record(slot.frame));
    ASSERT_EQ(m_nPayloads.size(), forward.size());
    for (size_t i = 0; i < forward.size(); ++i)
    {
        EXPECT_EQ(static_cast<int>(m_nPayloads[i]), forward[i].nPayloadLength) << "record " << i;
        EXPECT_EQ(0x20 + i, forward[i].nFirst) << "record " << i;
        EXPECT_EQ(0x20 + i, forward[i].nLast) << "record " << i;
    }

    // Backward from the end of the last record, every record back to the first.
    ASSERT_EQ(m_nFileSize, reader.Seek(0, CFile::current));
    // Forgetting the last record makes the first backward step return the last record itself, so
    // the reversed backward list must equal the forward list in full.
    reader.ForgetLastRecord();
    const uint64_t nFillsBefore = reader.GetWindowFills();
    const uint64_t nBytesBefore = reader.GetBytesFromFile();
    std::vector<Record> backward;
    while (reader.ReadPrevFrame(slot.frame) == FRAME_READ_OK)
        backward.push_back(record(slot.frame));
    std::reverse(backward.begin(), backward.end());
    EXPECT_TRUE(forward == backward) << "the backward read handed out " << backward.size() << " records";

    // Each part of the file is read about once: a window filled again for
    // every step of the scan through a record would read the file thousands
    // of times over.
    const uint64_t nWindows = m_nFileSize / READ_WINDOW_SIZE + 1;
    EXPECT_LE(reader.GetWindowFills() - nFillsBefore, 2 * nWindows);
    EXPECT_LE(reader.GetBytesFromFile() - nBytesBefore, 3 * m_nFileSize);
}

// AfxGetModuleFileName must name the running test program; it must open while running and start
// with the executable signature 'M' 'Z'.
TEST(ModuleFileTest, TheRunningProgramOpensItself)
{
    const CString strPath = AfxGetModuleFileName();
    ASSERT_FALSE(strPath.IsEmpty());
    CFile file;
    ASSERT_TRUE(file.Open(strPath, CFile::modeRead | CFile::shareDenyNone));
    char mz[2] = {};
    ASSERT_EQ(2u, file.Read(mz, 2));
    EXPECT_EQ('M', mz[0]);
    EXPECT_EQ('Z', mz[1]);
}

} // namespace

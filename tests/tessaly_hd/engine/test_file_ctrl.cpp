// The high-definition viewer's reader against the fixture writer's backups:
// each fixture's NAME.hd.txt lists what the reader must hand out, record by
// record, forward and backward, and the key times its search must find.
#include "shared/core/sha256.h"
#include "tessaly_hd/engine/file_ctrl.h"
#include "tests/support/bmp_file.h"
#include "tests/support/fixture_path.h"
#include "tests/support/output_capture.h"
#include "tests/support/test_data.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

const std::wstring kFormatMismatch = L"File format does not fit or does not support the version of the backup files.";
const std::wstring kHeaderCutLine = L"[FAILE] File Read sizeof(BK_INFO_V2) - FILE_HEADER_SIZE\n";

std::wstring HdFixture(const wchar_t* pszName)
{
    return TestDataPath("fixtures") + pszName;
}

std::wstring HdFixture(const std::string& name)
{
    return HdFixture(std::wstring(name.begin(), name.end()).c_str());
}

struct LISTED_RECORD
{
    uint64_t nOffset = 0;
    int nType = 0;
    uint32_t nChannel = 0;
    uint32_t nTime = 0;
    uint64_t nTimeMs = 0;
    uint32_t nDataLength = 0;
    uint32_t nPadded = 0;
    int32_t nPrevLength = 0;
    uint32_t nExtra = 0;
    float fFrameRate = 0;
    bool bForward = false;
    bool bBackward = false;
    std::string strSha256;
};

struct LISTING
{
    uint64_t nFileSize = 0;
    uint32_t nDataStart = 0;
    uint32_t nDeviceCode = 0;
    uint32_t nBkType = 0;
    uint32_t nChannelMask = 0;
    uint32_t nStringFormat = 0;
    uint32_t nFirstKeyTime = 0;
    uint32_t nLastKeyTime = 0;
    std::vector<LISTED_RECORD> records;

    std::vector<LISTED_RECORD> Forward() const { return Select(true); }
    std::vector<LISTED_RECORD> Backward() const
    {
        std::vector<LISTED_RECORD> backward = Select(false);
        return {backward.rbegin(), backward.rend()};
    }
    // Where a backward reading from the end of the file starts: the end, on
    // the grid counted from the data start.
    uint64_t EndOnGrid() const
    {
        return nFileSize <= nDataStart ? nDataStart : nDataStart + (nFileSize - nDataStart) / 32 * 32;
    }

private:
    std::vector<LISTED_RECORD> Select(bool bForward) const
    {
        std::vector<LISTED_RECORD> selected;
        for (const LISTED_RECORD& record : records)
            if (bForward ? record.bForward : record.bBackward)
                selected.push_back(record);
        return selected;
    }
};

LISTING ReadListing(const std::string& name)
{
    LISTING listing;
    FILE* pFile = std::fopen(TestDataFile("fixtures", name + ".hd.txt").c_str(), "r");
    if (!pFile)
    {
        ADD_FAILURE() << "no listing for " << name;
        return listing;
    }
    char line[512];
    while (std::fgets(line, sizeof(line), pFile))
    {
        unsigned long long nSize = 0, nOffset = 0, nTimeMs = 0;
        LISTED_RECORD r;
        char sha[80] = {};
        int nForward = 0, nBackward = 0;
        if (std::sscanf(line, "file %llu %u %u %u %u %u %u %u", &nSize, &listing.nDataStart, &listing.nDeviceCode,
                        &listing.nBkType, &listing.nChannelMask, &listing.nStringFormat, &listing.nFirstKeyTime,
                        &listing.nLastKeyTime) == 8)
            listing.nFileSize = nSize;
        else if (std::sscanf(line, "rec %llu %d %u %u %llu %u %u %d %u %f %d %d %79s", &nOffset, &r.nType, &r.nChannel,
                             &r.nTime, &nTimeMs, &r.nDataLength, &r.nPadded, &r.nPrevLength, &r.nExtra, &r.fFrameRate,
                             &nForward, &nBackward, sha) == 13)
        {
            r.nOffset = nOffset;
            r.nTimeMs = nTimeMs;
            r.bForward = nForward != 0;
            r.bBackward = nBackward != 0;
            r.strSha256 = sha;
            listing.records.push_back(r);
        }
        else
            ADD_FAILURE() << name << ": unreadable listing line " << line;
    }
    std::fclose(pFile);
    return listing;
}

std::string Sha256Hex(const uint8_t* pData, size_t nLength)
{
    SHA256_CONTEXT ctx;
    Sha256Init(ctx);
    Sha256Update(ctx, pData, nLength);
    uint8_t digest[32];
    Sha256Final(ctx, digest);
    std::string hex;
    char byte[3];
    for (uint8_t b : digest)
    {
        std::snprintf(byte, sizeof(byte), "%02x", b);
        hex += byte;
    }
    return hex;
}

// A frame record with a buffer of its own.
struct FrameSlot
{
    FrameSlot() : buffer(new uint8_t[MAX_FRAME_SIZE]), frame {} { frame.pData = buffer.get(); }
    std::unique_ptr<uint8_t[]> buffer;
    FRAME_DESC frame;
};

// What one read handed out, against the listed record.
void ExpectRecord(const CFileCtrl& reader, const FRAME_DESC& frame, const LISTED_RECORD& r, const std::string& where)
{
    EXPECT_EQ(reader.Get_LastHeaderOffset(), r.nOffset) << where;
    EXPECT_EQ(frame.HeaderOffset, static_cast<int32_t>(static_cast<uint32_t>(r.nOffset))) << where;
    EXPECT_EQ(frame.FrameType, r.nType) << where;
    EXPECT_EQ(frame.Channel, r.nChannel) << where;
    EXPECT_EQ(frame.Time, r.nTime) << where;
    EXPECT_EQ(frame.TimeMs, r.nTimeMs) << where;
    EXPECT_EQ(frame.DataLength, r.nDataLength) << where;
    EXPECT_EQ(frame.PrevLength, r.nPrevLength) << where;
    EXPECT_EQ(frame.Extra, r.nExtra) << where;
    EXPECT_EQ(frame.FrameRate, r.fFrameRate) << where;
    EXPECT_EQ(frame.Reserved1, 0u) << where;
    EXPECT_EQ(frame.Reserved2, 0u) << where;
    EXPECT_EQ(Sha256Hex(frame.pData, frame.DataLength), r.strSha256) << where;
}

// A reader on a backup, its header read and the file at the data start;
// bSearch as Get_FileInfo takes it.
testing::AssertionResult OpenBackup(CFileCtrl& reader, const std::wstring& path, BOOL bSearch = FALSE)
{
    if (!reader.Open_File(path.c_str()))
        return testing::AssertionFailure() << "the file does not open";
    const int nHeader = reader.Read_Header();
    if (nHeader != 1)
        return testing::AssertionFailure() << "Read_Header gave " << nHeader;
    const int nInfo = reader.Get_FileInfo(bSearch);
    if (nInfo != 1)
        return testing::AssertionFailure() << "Get_FileInfo gave " << nInfo;
    return testing::AssertionSuccess();
}

testing::AssertionResult OpenFixture(CFileCtrl& reader, const std::string& name)
{
    return OpenBackup(reader, HdFixture(name));
}

std::string FixtureFile(const std::string& name)
{
    return name + (name.compare(0, 6, "hd_exe") == 0 ? ".exe" : ".rmv");
}

// ---------------------------------------------------------------------------
// The record rules, byte by byte

TEST(HdRecords, NdapHeaderFields)
{
    uint8_t header[FILE_HEADER_SIZE] = {'N', 'D', 'A', 'p'};
    const uint32_t nTime = 0x65E1C2B0;
    std::memcpy(header + 4, &nTime, 4);
    header[8] = 0x3F; // audio, channel 15
    header[9] = 30;
    header[10] = 0x02; // previous: 0x0102 units
    header[11] = 0x01;
    header[12] = 0x01; // this one: 0x8001 units, more than a frame buffer
    header[13] = 0x80;
    const uint32_t nLength = 0x12345;
    std::memcpy(header + 16, &nLength, 4);
    header[21] = 0xAB;
    const uint64_t nStamp = UINT64_C(1709294400123999);
    std::memcpy(header + 24, &nStamp, 8);

    FRAME_DESC frame = {};
    uint32_t nPadded = 0;
    ASSERT_EQ(ParseNdapHeader(header, UINT64_C(0x100000020), frame, nPadded), NDAP_HEADER_OK);
    EXPECT_EQ(nPadded, 0x8001u * 64);
    EXPECT_EQ(frame.FrameType, FRAME_TYPE_AUDIO);
    EXPECT_EQ(frame.Channel, 15u);
    EXPECT_EQ(frame.Time, nTime);
    EXPECT_EQ(frame.FrameRate, 30.0f);
    EXPECT_EQ(frame.PrevLength, 0x0102 * 64);
    EXPECT_EQ(frame.DataLength, nLength);
    EXPECT_EQ(frame.Extra, 0xABu);
    EXPECT_EQ(frame.TimeMs, UINT64_C(1709294400123));
    EXPECT_EQ(frame.HeaderOffset, 0x20); // the low 32 bits
    EXPECT_FALSE(IsReadableRecord(0, nPadded, 0, UINT64_MAX));

    // Another magic: nothing is touched.
    header[3] = '`';
    FRAME_DESC untouched = {};
    untouched.Channel = 7;
    EXPECT_EQ(ParseNdapHeader(header, 0, untouched, nPadded), NDAP_HEADER_OTHER);
    EXPECT_EQ(nPadded, 0u);
    EXPECT_EQ(untouched.Channel, 7u);
}

TEST(HdRecords, ReadableRecordBounds)
{
    struct CASE
    {
        const char* pszName;
        uint64_t nOffset;
        uint32_t nPadded;
        uint32_t nDataLength;
        uint64_t nFileSize;
        bool bReadable;
    };
    const CASE cases[] = {
        {"fills the file exactly", 1000, 64, 64, 1000 + 32 + 64, true},
        {"header fits, payload one byte short", 1000, 64, 10, 1000 + 32 + 63, false},
        {"payload fits without its header", 1000, 64, 10, 1000 + 64, false},
        {"payload in use longer than the record", 1000, 64, 65, 1 << 20, false},
        {"empty record", 1000, 0, 0, 1032, true},
        {"empty record claiming bytes", 1000, 0, 1, 1 << 20, false},
        {"the largest frame", 0, MAX_FRAME_SIZE, MAX_FRAME_SIZE, UINT64_C(1) << 32, true},
        {"one unit more", 0, MAX_FRAME_SIZE + 64, 0, UINT64_C(1) << 32, false},
        {"header beyond the file", 5000, 0, 0, 4000, false},
        {"beyond 4 GiB", UINT64_C(0x1C0000000), 128, 100, UINT64_C(0x1C0000000) + 160, true},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(IsReadableRecord(c.nOffset, c.nPadded, c.nDataLength, c.nFileSize), c.bReadable) << c.pszName;
}

TEST(HdRecords, GridAndKeyTimeWindow)
{
    // The grid counts from the data start (784 lies off the absolute grid).
    struct GRID
    {
        uint64_t nPos, nDataStart, nDown, nUp;
    };
    const GRID grids[] = {
        {784, 784, 784, 784},
        {790, 784, 784, 816},
        {816, 784, 816, 816},
        {100, 784, 784, 784},
        {2960, 784, 2960, 2960},
        {2961, 784, 2960, 2992},
        {UINT64_C(0xC0000310), 768, UINT64_C(0xC0000300), UINT64_C(0xC0000320)},
    };
    for (const GRID& g : grids)
    {
        EXPECT_EQ(GridDown(g.nPos, g.nDataStart), g.nDown) << g.nPos;
        EXPECT_EQ(GridUp(g.nPos, g.nDataStart), g.nUp) << g.nPos;
    }

    struct WINDOW
    {
        uint32_t t, nReference;
        bool bWithin;
    };
    const WINDOW windows[] = {
        {100, 100, true},
        {101, 100, true},
        {99, 100, true},
        {102, 100, false},
        {98, 100, false},
        // A reference of 0 has a window too: 0 and 1 lie in it; the top of the range is far away.
        {0, 0, true},
        {1, 0, true},
        {0xFFFFFFFF, 0, false},
        {0xFFFFFFFF, 0xFFFFFFFF, true},
        {0xFFFFFFFE, 0xFFFFFFFF, true},
        {0, 0xFFFFFFFF, false},
    };
    for (const WINDOW& w : windows)
        EXPECT_EQ(IsWithinOneSecond(w.t, w.nReference), w.bWithin) << w.t << " against " << w.nReference;
}

// ---------------------------------------------------------------------------
// The header search

struct HEADER_CASE
{
    const wchar_t* pszFile;
    int nReturn;
    HD_HEADER_RESULT nResult;
    const wchar_t* pszMessage; // what the window layer shows, or null
    bool bCutLine;             // the debug line of a header cut by the end of the file
    uint32_t nDeviceCode;
    uint32_t nId;
    // What the user is told when the file was chosen, and when it is the
    // plain program's own file at start-up.
    HD_OPEN_NOTICE nAsked;
    HD_OPEN_NOTICE nOwnFile;
};

class HdReaderHeaderTest : public ::testing::TestWithParam<HEADER_CASE>
{
};

TEST_P(HdReaderHeaderTest, SearchResultAndMessage)
{
    const HEADER_CASE& c = GetParam();
    COutputCapture capture;
    CFileCtrl reader;
    reader.Open_File(HdFixture(c.pszFile).c_str());
    EXPECT_EQ(reader.Read_Header(), c.nReturn);
    EXPECT_EQ(reader.Get_HeaderResult(), c.nResult);
    const LPCWSTR pszText = GetHeaderFailureText(reader.Get_HeaderResult());
    EXPECT_EQ(std::wstring(pszText ? pszText : L""), std::wstring(c.pszMessage ? c.pszMessage : L""));
    // The reader itself shows nothing.
    EXPECT_TRUE(capture.Boxes().empty());
    EXPECT_EQ(capture.HasDebugLine(kHeaderCutLine), c.bCutLine);
    EXPECT_EQ(reader.Get_DeviceCode(), c.nDeviceCode);
    EXPECT_EQ(reader.Get_BkInfo().ID, c.nId);
    EXPECT_EQ(GetHeaderFailureNotice(reader.Get_HeaderResult(), true), c.nAsked);
    EXPECT_EQ(GetHeaderFailureNotice(reader.Get_HeaderResult(), false), c.nOwnFile);
}

const uint32_t kBKSd = BK_INFO_V2_MAGIC;

INSTANTIATE_TEST_SUITE_P(
    Fixtures, HdReaderHeaderTest,
    ::testing::Values(
        HEADER_CASE {L"hd_exe_at_4fffe0.exe", 1, HD_HEADER_READ, nullptr, false, 3016, kBKSd, HD_NOTICE_NONE,
                     HD_NOTICE_NONE},
        HEADER_CASE {L"hd_exe_at_500000.exe", 0, HD_HEADER_FORMAT_MISMATCH, kFormatMismatch.c_str(), false, 0, 0,
                     HD_NOTICE_FORMAT, HD_NOTICE_FORMAT},
        HEADER_CASE {L"hd_exe_3mib.exe", 0, HD_HEADER_FILE_END, nullptr, false, 0, 0, HD_NOTICE_UNDEFINED_TYPE,
                     HD_NOTICE_NONE},
        HEADER_CASE {L"hd_exe_3mib_plus_10.exe", 0, HD_HEADER_READ_FAIL, L"File Read Fail", false, 0, 0,
                     HD_NOTICE_READ_FAIL, HD_NOTICE_READ_FAIL},
        HEADER_CASE {L"hd_exe_below_2mib.exe", 0, HD_HEADER_READ_FAIL, L"File Read Fail", false, 0, 0,
                     HD_NOTICE_READ_FAIL, HD_NOTICE_READ_FAIL},
        HEADER_CASE {L"fault_truncated_header.exe", 0, HD_HEADER_CUT, nullptr, true, 0, 0, HD_NOTICE_READ_FAIL,
                     HD_NOTICE_NONE},
        HEADER_CASE {L"hd_exe.exe", 1, HD_HEADER_READ, nullptr, false, 3004, kBKSd, HD_NOTICE_NONE, HD_NOTICE_NONE},
        HEADER_CASE {L"fault_bkver2_then_bkst.exe", 1, HD_HEADER_READ, nullptr, false, 124, kBKSd, HD_NOTICE_NONE,
                     HD_NOTICE_NONE},
        HEADER_CASE {L"hd_plain_any_id.rmv", 1, HD_HEADER_READ, nullptr, false, 3016, MakeMagic('X', 'X', 'X', 'X'),
                     HD_NOTICE_NONE, HD_NOTICE_NONE},
        HEADER_CASE {L"main_plain.rmv", 1, HD_HEADER_READ, nullptr, false, 81, kBKSd, HD_NOTICE_NONE, HD_NOTICE_NONE},
        // No file: nothing is read, so no header is taken, not even an empty one.
        HEADER_CASE {L"no_such_backup.rmv", 0, HD_HEADER_NO_FILE, nullptr, false, 0, 0, HD_NOTICE_UNDEFINED_TYPE,
                     HD_NOTICE_NONE}),
    [](const ::testing::TestParamInfo<HEADER_CASE>& param)
    {
        std::string name;
        for (const wchar_t* p = param.param.pszFile; *p && *p != L'.'; ++p)
            name += static_cast<char>(*p);
        return name;
    });

// After a header that was taken, the first record tells whether the data can
// be read at all: data that holds not one whole record (a file cut inside its
// first record) is a failed read, told as "File Read Fail"; a backup without
// data is none. The file is left at DataStart either way.
TEST(HdReaderHeader, DataWithoutAWholeFirstRecordIsAFailedRead)
{
    constexpr uint32_t kPadded = 128;
    std::vector<uint8_t> record(FILE_HEADER_SIZE + kPadded, 0x5A);
    std::memcpy(record.data(), "NDAp", 4);
    record[8] = 0x10; // a key frame of channel 1
    record[12] = kPadded / 64;
    record[13] = 0;
    const uint32_t nInUse = 100;
    std::memcpy(record.data() + 16, &nInUse, 4);

    struct CASE
    {
        const char* pszWhat;
        size_t nDataBytes; // of the record, after the header
        bool bReadable;
    };
    const CASE cases[] = {
        {"no data", 0, true},
        {"10 bytes", 10, false},
        {"a record header only", FILE_HEADER_SIZE, false},
        {"cut inside the payload", FILE_HEADER_SIZE + 100, false},
        {"one whole record", FILE_HEADER_SIZE + kPadded, true},
    };
    for (const CASE& c : cases)
    {
        BK_INFO_V2 info;
        InitBkInfoV2(info);
        info.ID = BK_INFO_V2_MAGIC;
        info.DeviceCode = 120;
        info.DataStart = sizeof(info);
        std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(&info),
                                   reinterpret_cast<const uint8_t*>(&info) + sizeof(info));
        bytes.insert(bytes.end(), record.begin(), record.begin() + static_cast<std::ptrdiff_t>(c.nDataBytes));
        const std::wstring path = test_bmp::TempPath(L"hd_first_record.rmv");
        {
            FILE* pFile = _wfopen(path.c_str(), L"wb");
            ASSERT_NE(pFile, nullptr);
            fwrite(bytes.data(), 1, bytes.size(), pFile);
            fclose(pFile);
        }
        COutputCapture output;
        CFileCtrl reader;
        ASSERT_TRUE(reader.Open_File(path.c_str())) << c.pszWhat;
        ASSERT_EQ(reader.Read_Header(), 1) << c.pszWhat;
        EXPECT_EQ(reader.Check_FirstRecord(), c.bReadable) << c.pszWhat;
        EXPECT_EQ(reader.Get_HeaderResult(), c.bReadable ? HD_HEADER_READ : HD_HEADER_RECORD_CUT) << c.pszWhat;
        EXPECT_EQ(GetHeaderFailureNotice(reader.Get_HeaderResult(), false),
                  c.bReadable ? HD_NOTICE_NONE : HD_NOTICE_READ_FAIL)
            << c.pszWhat;
        EXPECT_EQ(reader.Get_Position(), sizeof(info)) << c.pszWhat;
        if (c.nDataBytes == record.size())
        {
            // The check read nothing away: the first read still hands out the record.
            std::vector<uint8_t> buffer(MAX_FRAME_SIZE);
            FRAME_DESC frame = {};
            frame.pData = buffer.data();
            EXPECT_EQ(reader.Read_Frame(frame), FILE_READ_OK);
            EXPECT_EQ(frame.HeaderOffset, static_cast<int32_t>(sizeof(info)));
            EXPECT_EQ(frame.DataLength, nInUse);
        }
        reader.Close_File();
        ::DeleteFileW(path.c_str());
    }
}

TEST(HdReaderHeader, PathTitleAndCloseAndReopen)
{
    CFileCtrl reader;
    const std::wstring path = HdFixture(L"hd_plain.rmv");
    ASSERT_TRUE(reader.Open_File(path.c_str()));
    EXPECT_EQ(reader.Get_Path(), path);
    EXPECT_EQ(reader.Get_FileTitle(), L"hd_plain");
    EXPECT_EQ(std::wstring(reader.Get_BkFileInfo().FilePath), path);
    ASSERT_EQ(reader.Read_Header(), 1);
    reader.Close_File();
    EXPECT_TRUE(reader.Get_Path().empty());
    EXPECT_EQ(reader.Get_FileSize(), 0u);
    EXPECT_EQ(reader.Read_Header(), 0);
    EXPECT_EQ(reader.Get_HeaderResult(), HD_HEADER_NO_FILE);
    // The same reader on another backup takes that one's header and size.
    ASSERT_TRUE(reader.Open_File(HdFixture(L"hd_exe.exe").c_str()));
    ASSERT_EQ(reader.Read_Header(), 1);
    EXPECT_EQ(reader.Get_FileSize(), ReadListing("hd_exe").nFileSize);
    EXPECT_EQ(reader.Get_DataStart(), ReadListing("hd_exe").nDataStart);

    // A path longer than the summary holds is cut there, never past it.
    std::wstring longPath = L"C:\\" + std::wstring(300, L'a') + L".rmv";
    EXPECT_FALSE(reader.Open_File(longPath.c_str()));
    EXPECT_EQ(std::wstring(reader.Get_BkFileInfo().FilePath), longPath.substr(0, HD_FILE_PATH_SIZE - 1));
}

// ---------------------------------------------------------------------------
// BK_FILE_INFO

class HdReaderFileInfoTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(HdReaderFileInfoTest, SummaryFromHeaderAndKeyFrameSearch)
{
    const std::string name = GetParam();
    const LISTING listing = ReadListing(name);
    const std::vector<uint8_t> bytes = ReadWholeFile(TestDataFile("fixtures", FixtureFile(name)));
    ASSERT_EQ(bytes.size(), listing.nFileSize);
    CFileCtrl reader;
    const std::wstring path = HdFixture(FixtureFile(name));
    ASSERT_TRUE(reader.Open_File(path.c_str()));
    ASSERT_EQ(reader.Read_Header(), 1);
    BK_FILE_INFO& info = reader.Get_BkFileInfo();
    // Fields the reader does not own keep what others wrote.
    const uint32_t kUnset = 0xDEADBEEF;
    info.ChannelCount = 9;
    info.FirstKeyTime = kUnset;
    info.LastKeyTime = kUnset;

    ASSERT_EQ(reader.Get_FileInfo(FALSE), 1);
    EXPECT_EQ(info.FirstKeyTime, kUnset);
    EXPECT_EQ(info.LastKeyTime, kUnset);
    ASSERT_EQ(reader.Get_FileInfo(TRUE), 1);
    EXPECT_EQ(reader.Get_Position(), listing.nDataStart);
    EXPECT_EQ(info.ChannelCount, 9);
    EXPECT_EQ(info.FirstKeyTime, listing.nFirstKeyTime ? listing.nFirstKeyTime : kUnset);
    EXPECT_EQ(info.LastKeyTime, listing.nLastKeyTime ? listing.nLastKeyTime : kUnset);
    EXPECT_EQ(std::wstring(info.FilePath), path);
    EXPECT_EQ(info.DeviceCode, listing.nDeviceCode);
    EXPECT_EQ(info.BKTYPE, listing.nBkType);
    EXPECT_EQ(info.ChannelMask, listing.nChannelMask);
    EXPECT_EQ(info.StringFormat, listing.nStringFormat);
    EXPECT_EQ(info.DataStart, listing.nDataStart);
    EXPECT_EQ(info.FileSize, listing.nFileSize);
    EXPECT_EQ(info.EndPosition, listing.nFileSize);

    // The texts and the digest are the header's bytes as stored.
    const size_t nHeaderAt = bytes[0] == 'M' && bytes[1] == 'Z' ? listing.nDataStart - sizeof(BK_INFO_V2) : 0;
    const uint8_t* pHeader = bytes.data() + nHeaderAt;
    EXPECT_EQ(0, std::memcmp(info.PasswordDigest, pHeader + offsetof(BK_INFO_V2, PasswordDigest), 32));
    EXPECT_EQ(0, std::memcmp(info.ModelName, pHeader + offsetof(BK_INFO_V2, ModelName), 32));
    ASSERT_NE(info.pChannelName, nullptr);
    EXPECT_EQ(0, std::memcmp(info.pChannelName, pHeader + offsetof(BK_INFO_V2, ChannelName),
                             MAX_CHANNELS * BK_CHANNEL_NAME_SIZE));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HdReaderFileInfoTest,
                         ::testing::Values("hd_plain", "hd_exe", "hd_16ch", "hd_edges", "hd_stale_length",
                                           "hd_datastart_at_end"),
                         [](const ::testing::TestParamInfo<const char*>& param) { return std::string(param.param); });

TEST(HdReaderFileInfo, ModelChannelNamesAndASetDigest)
{
    CFileCtrl reader;
    ASSERT_TRUE(OpenFixture(reader, "hd_plain.rmv"));
    // The backup has a password: its digest's first three bytes are not all zero.
    const BK_FILE_INFO& info = reader.Get_BkFileInfo();
    EXPECT_NE(0, info.PasswordDigest[0] | info.PasswordDigest[1] | info.PasswordDigest[2]);
    EXPECT_STREQ(reinterpret_cast<const char*>(info.ModelName), "HD16-3016");
    EXPECT_STREQ(reinterpret_cast<const char*>(info.pChannelName[1]), "Hall");
}

// ---------------------------------------------------------------------------
// Reading forward and backward

class HdReaderReadTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(HdReaderReadTest, ForwardHandsOutTheListedRecords)
{
    const std::string name = GetParam();
    const LISTING listing = ReadListing(name);
    CFileCtrl reader;
    ASSERT_TRUE(OpenFixture(reader, FixtureFile(name)));
    FrameSlot slot;
    const std::vector<LISTED_RECORD> expected = listing.Forward();
    size_t n = 0;
    int nResult;
    while ((nResult = reader.Read_Next(slot.frame)) == FILE_READ_OK)
    {
        ASSERT_LT(n, expected.size()) << name << ": more records than listed";
        ExpectRecord(reader, slot.frame, expected[n], name + " forward #" + std::to_string(n));
        ++n;
    }
    EXPECT_EQ(n, expected.size()) << name;
    EXPECT_EQ(nResult, FILE_READ_SHORT_HEADER) << name;
}

TEST_P(HdReaderReadTest, BackwardFromTheEndHandsOutTheListedRecords)
{
    const std::string name = GetParam();
    const LISTING listing = ReadListing(name);
    CFileCtrl reader;
    ASSERT_TRUE(OpenFixture(reader, FixtureFile(name)));
    ASSERT_EQ(reader.Seek(static_cast<LONGLONG>(listing.EndOnGrid()), FILE_BEGIN), listing.EndOnGrid());
    FrameSlot slot;
    const std::vector<LISTED_RECORD> expected = listing.Backward();
    size_t n = 0;
    int nResult;
    while ((nResult = reader.Read_Prev(slot.frame)) == FILE_READ_OK)
    {
        ASSERT_LT(n, expected.size()) << name << ": more records than listed";
        ExpectRecord(reader, slot.frame, expected[n], name + " backward #" + std::to_string(n));
        // Read_Prev leaves the file at the header of the record it read.
        EXPECT_EQ(reader.Get_Position(), expected[n].nOffset);
        ++n;
    }
    EXPECT_EQ(n, expected.size()) << name;
    EXPECT_EQ(nResult, FILE_READ_END) << name;
    EXPECT_EQ(reader.Get_Position(), listing.nDataStart) << name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HdReaderReadTest,
                         ::testing::Values("hd_plain", "hd_exe", "hd_16ch", "hd_edges", "hd_stale_length",
                                           "hd_plain_any_id", "hd_datastart_at_end"),
                         [](const ::testing::TestParamInfo<const char*>& param) { return std::string(param.param); });

TEST(HdReaderRead, BackwardAfterForwardReturnsTheSameRecordsInTurn)
{
    const LISTING listing = ReadListing("hd_plain");
    const std::vector<LISTED_RECORD> records = listing.Forward();
    ASSERT_GT(records.size(), 12u);
    CFileCtrl reader;
    ASSERT_TRUE(OpenFixture(reader, "hd_plain.rmv"));
    FrameSlot slot;
    for (size_t n = 0; n < 10; ++n)
        ASSERT_EQ(reader.Read_Next(slot.frame), FILE_READ_OK);
    // R10, R9, R8 back; then forward again from the header of R8.
    for (size_t n = 10; n-- > 7;)
    {
        ASSERT_EQ(reader.Read_Prev(slot.frame), FILE_READ_OK);
        ExpectRecord(reader, slot.frame, records[n], "back to #" + std::to_string(n));
    }
    ASSERT_EQ(reader.Read_Next(slot.frame), FILE_READ_OK);
    ExpectRecord(reader, slot.frame, records[7], "forward again");
    ASSERT_EQ(reader.Read_Next(slot.frame), FILE_READ_OK);
    ExpectRecord(reader, slot.frame, records[8], "forward again");

    // Three records from the start, then back: R3, R2, R1, then the start of the data.
    ASSERT_TRUE(OpenFixture(reader, "hd_plain.rmv"));
    for (int n = 0; n < 3; ++n)
        ASSERT_EQ(reader.Read_Next(slot.frame), FILE_READ_OK);
    for (int n = 3; n-- > 0;)
    {
        ASSERT_EQ(reader.Read_Prev(slot.frame), FILE_READ_OK);
        ExpectRecord(reader, slot.frame, records[static_cast<size_t>(n)], "R" + std::to_string(n + 1));
    }
    EXPECT_EQ(reader.Read_Prev(slot.frame), FILE_READ_END);
}

// Reading forward to the end of the data and then back: whatever follows the
// last whole record (nothing, that record's successor cut short, garbage off
// the 32-byte grid), the first record read back is the last whole one, and
// the one before it follows.
TEST(HdReaderRead, BackwardFromTheEndOfAForwardReadStartsAtTheLastWholeRecord)
{
    const LISTING listing = ReadListing("hd_plain");
    const std::vector<LISTED_RECORD> records = listing.Forward();
    ASSERT_GT(records.size(), 2u);
    std::vector<uint8_t> data;
    {
        HANDLE hIn = ::CreateFileW(HdFixture("hd_plain.rmv").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(hIn, INVALID_HANDLE_VALUE);
        data.resize(::GetFileSize(hIn, nullptr));
        DWORD dwRead = 0;
        ::ReadFile(hIn, data.data(), static_cast<DWORD>(data.size()), &dwRead, nullptr);
        ::CloseHandle(hIn);
        ASSERT_EQ(dwRead, data.size());
    }
    // Cutting 100 bytes leaves the last record's header whole and its payload short.
    ASSERT_GT(data.size() - records.back().nOffset, 132u);
    struct TAIL
    {
        const char* pszWhat;
        size_t nCut;       // bytes taken off the end: the last record is cut short
        size_t nGarbage;   // bytes put after the end
        int nForwardEnd;   // what the forward read ends with
        size_t nLastWhole; // index of the last whole record
    };
    const TAIL tails[] = {
        {"clean end", 0, 0, FILE_READ_SHORT_HEADER, records.size() - 1},
        // A record the file cannot hold is stepped over as data.
        {"last record cut short", 100, 0, FILE_READ_SHORT_HEADER, records.size() - 2},
        {"garbage after the last record", 0, 100, FILE_READ_SHORT_HEADER, records.size() - 1},
        {"garbage of whole blocks", 0, 96, FILE_READ_SHORT_HEADER, records.size() - 1},
    };
    wchar_t szTemp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, szTemp);
    for (const TAIL& t : tails)
    {
        SCOPED_TRACE(t.pszWhat);
        const std::wstring path = std::wstring(szTemp) + L"hd_reader_tail.rmv";
        std::vector<uint8_t> bytes(data.begin(), data.end() - static_cast<ptrdiff_t>(t.nCut));
        bytes.insert(bytes.end(), t.nGarbage, 0x5A);
        {
            HANDLE hOut = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            ASSERT_NE(hOut, INVALID_HANDLE_VALUE);
            DWORD dwWritten = 0;
            ::WriteFile(hOut, bytes.data(), static_cast<DWORD>(bytes.size()), &dwWritten, nullptr);
            ::CloseHandle(hOut);
        }
        {
            CFileCtrl reader;
            ASSERT_TRUE(OpenBackup(reader, path));
            FrameSlot slot;
            size_t n = 0;
            int nResult;
            while ((nResult = reader.Read_Next(slot.frame)) == FILE_READ_OK)
                ++n;
            EXPECT_EQ(nResult, t.nForwardEnd);
            EXPECT_EQ(n, t.nLastWhole + 1);
            ASSERT_EQ(reader.Read_Prev(slot.frame), FILE_READ_OK);
            ExpectRecord(reader, slot.frame, records[t.nLastWhole], "the last whole record");
            ASSERT_EQ(reader.Read_Prev(slot.frame), FILE_READ_OK);
            ExpectRecord(reader, slot.frame, records[t.nLastWhole - 1], "the one before");
        }
        ::DeleteFileW(path.c_str());
    }
}

// A length remembered from one position steers nothing at another: after a
// move, the record before the new position is the one found.
TEST(HdReaderRead, RememberedLengthHoldsOnlyWhereItWasRead)
{
    const std::vector<LISTED_RECORD> records = ReadListing("hd_stale_length").Forward();
    ASSERT_EQ(records.size(), 13u);
    CFileCtrl reader;
    ASSERT_TRUE(OpenFixture(reader, "hd_stale_length.rmv"));
    FrameSlot slot;
    while (reader.Read_Next(slot.frame) == FILE_READ_OK)
    {
    }
    // The last record read had 256 bytes; 32 + 256 back from record 11 is record 8.
    ASSERT_EQ(reader.Seek(static_cast<LONGLONG>(records[11].nOffset), FILE_BEGIN), records[11].nOffset);
    ASSERT_EQ(reader.Read_Prev(slot.frame), FILE_READ_OK);
    ExpectRecord(reader, slot.frame, records[10], "record before 11");
}

// ---------------------------------------------------------------------------
// Key-frame seeking

struct SEEK_CASE
{
    const char* pszName;
    const char* pszFixture;
    bool bReadAllFirst; // read every record forward before seeking
    int nFromRecord;    // the offset: this record's header (-1: the file's end, -2: the data start + 6)
    int nDirection;
    int nExpectedRecord; // where the file ends up: this record's header (-1: the file's end, -2: the data start)
};

uint64_t CasePosition(const LISTING& listing, const std::vector<LISTED_RECORD>& records, int nIndex)
{
    if (nIndex == -1)
        return listing.nFileSize;
    if (nIndex == -2)
        return listing.nDataStart;
    return records.at(static_cast<size_t>(nIndex)).nOffset;
}

class HdReaderSeekTest : public ::testing::TestWithParam<SEEK_CASE>
{
};

TEST_P(HdReaderSeekTest, LeavesTheFileOnTheKeyFrame)
{
    const SEEK_CASE& c = GetParam();
    const LISTING listing = ReadListing(c.pszFixture);
    const std::vector<LISTED_RECORD> records = listing.Forward();
    CFileCtrl reader;
    ASSERT_TRUE(OpenFixture(reader, FixtureFile(c.pszFixture)));
    FrameSlot slot;
    if (c.bReadAllFirst)
        while (reader.Read_Next(slot.frame) == FILE_READ_OK)
        {
        }
    const uint64_t nFrom = c.nFromRecord == -2 ? listing.nDataStart + 6 : CasePosition(listing, records, c.nFromRecord);
    EXPECT_EQ(reader.Seek_KeyFrame(nFrom, c.nDirection), 1);
    EXPECT_EQ(reader.Get_Position(), CasePosition(listing, records, c.nExpectedRecord)) << c.pszName;
}

INSTANTIATE_TEST_SUITE_P(Cases, HdReaderSeekTest,
                         ::testing::Values(
                             // Key frames at 100, 100, 101, 102, 103: forward, the first more than a
                             // second from 100 is 102 (forward record 7). The offset is rounded down
                             // on the grid counted from DataStart (784, off the absolute grid).
                             SEEK_CASE {"forward_from_data_start", "hd_edges", false, -2, SEEK_KEY_FORWARD, 6},
                             SEEK_CASE {"forward_after_reading", "hd_edges", true, 0, SEEK_KEY_FORWARD, 6},
                             // Backward from the end: 103 first, 102 within a second, 101 ends the
                             // search; the file stays at the record after it (the 102 key frame).
                             SEEK_CASE {"backward_from_end", "hd_edges", false, -1, SEEK_KEY_BACKWARD, 6},
                             // Backward from record 11 after a forward reading that ended on a 256-byte
                             // record: 200 (record 9) first, 198 (record 8) ends it at record 9.
                             SEEK_CASE {"backward_after_forward_reading", "hd_stale_length", true, 11,
                                        SEEK_KEY_BACKWARD, 9},
                             SEEK_CASE {"backward_without_reading", "hd_stale_length", false, 11, SEEK_KEY_BACKWARD, 9},
                             // Real streams: two seconds, key frames at t and t + 1 only, so the
                             // search runs to the end of the data either way.
                             SEEK_CASE {"forward_no_far_key_frame", "hd_plain", false, 40, SEEK_KEY_FORWARD, -1},
                             SEEK_CASE {"backward_no_far_key_frame", "hd_plain", false, 200, SEEK_KEY_BACKWARD, -2}),
                         [](const ::testing::TestParamInfo<SEEK_CASE>& param)
                         { return std::string(param.param.pszName); });

// Scratch buffers that cannot be had.
uint8_t* NoBuffer(size_t)
{
    return nullptr;
}

void FreeNothing(uint8_t*) {}

TEST(HdReaderSeek, NoFrameBufferSearchesNothingAndSaysSo)
{
    const LISTING listing = ReadListing("hd_edges");
    CFileCtrl reader;
    ASSERT_TRUE(OpenFixture(reader, "hd_edges.rmv"));
    reader.Set_FrameBufferAllocator(NoBuffer, FreeNothing);
    const uint64_t nAt = listing.Forward().at(3).nOffset;
    ASSERT_EQ(reader.Seek(static_cast<LONGLONG>(nAt), FILE_BEGIN), nAt);
    EXPECT_EQ(reader.Seek_KeyFrame(listing.nDataStart, SEEK_KEY_FORWARD), 0);
    EXPECT_EQ(reader.Get_Position(), nAt);
    EXPECT_EQ(reader.Seek_KeyFrame(listing.nFileSize, SEEK_KEY_BACKWARD), 0);
    EXPECT_EQ(reader.Get_Position(), nAt);

    reader.Get_BkFileInfo().FirstKeyTime = 7;
    reader.Get_BkFileInfo().LastKeyTime = 8;
    EXPECT_EQ(reader.Get_FileInfo(TRUE), 0);
    EXPECT_EQ(reader.Get_BkFileInfo().FirstKeyTime, 7u);
    EXPECT_EQ(reader.Get_BkFileInfo().LastKeyTime, 8u);
    EXPECT_EQ(reader.Get_BkFileInfo().FileSize, listing.nFileSize);
    EXPECT_EQ(reader.Get_Position(), listing.nDataStart);

    // With buffers again, the same calls search.
    reader.Set_FrameBufferAllocator(nullptr, nullptr);
    EXPECT_EQ(reader.Get_FileInfo(TRUE), 1);
    EXPECT_EQ(reader.Get_BkFileInfo().FirstKeyTime, listing.nFirstKeyTime);
}

// ---------------------------------------------------------------------------
// A backup of more than 3 GiB, made sparse at test time

class CSparseBackup
{
public:
    static constexpr uint32_t kDataStart = sizeof(BK_INFO_V2);
    // Far records start here, on the grid counted from the data start.
    static constexpr uint64_t kFarStart = UINT64_C(0xC0000000) + kDataStart;

    // Tests running side by side each make their own file.
    explicit CSparseBackup(const wchar_t* pszName)
    {
        wchar_t folder[MAX_PATH];
        ::GetTempPathW(MAX_PATH, folder);
        m_path = std::wstring(folder) + pszName;
        HANDLE hFile =
            ::CreateFileW(m_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (hFile == INVALID_HANDLE_VALUE)
            return;
        BK_INFO_V2 info;
        InitBkInfoV2(info);
        info.ID = BK_INFO_V2_MAGIC;
        info.BKVer = 1;
        info.DeviceCode = 3016;
        info.DataStart = kDataStart;
        bool bOk = Write(hFile, 0, &info, sizeof(info));
        bOk = bOk && WriteRecord(hFile, kDataStart, FRAME_TYPE_I, 500, 0);
        // Behind the first record the file is a hole up to the far records.
        uint64_t nPos = kFarStart;
        uint32_t nPrev = 0;
        const int kTypes[] = {FRAME_TYPE_I, FRAME_TYPE_P, FRAME_TYPE_AUDIO, FRAME_TYPE_I, FRAME_TYPE_P};
        const uint32_t kTimes[] = {600, 600, 600, 602, 602};
        for (size_t n = 0; n < 5; ++n)
        {
            m_farOffsets.push_back(nPos);
            bOk = bOk && WriteRecord(hFile, nPos, kTypes[n], kTimes[n], nPrev);
            nPos += FILE_HEADER_SIZE + kPadded;
            nPrev = kPadded;
        }
        m_nSize = nPos;
        ::CloseHandle(hFile);
        m_bMade = bOk;
    }
    ~CSparseBackup() { ::DeleteFileW(m_path.c_str()); }

    bool Made() const { return m_bMade; }
    const std::wstring& Path() const { return m_path; }
    uint64_t Size() const { return m_nSize; }
    const std::vector<uint64_t>& FarOffsets() const { return m_farOffsets; }

private:
    static constexpr uint32_t kPadded = 128;

    static bool Write(HANDLE hFile, uint64_t nPos, const void* pData, DWORD nCount)
    {
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(nPos);
        DWORD nWritten = 0;
        return ::SetFilePointerEx(hFile, at, nullptr, FILE_BEGIN) &&
               ::WriteFile(hFile, pData, nCount, &nWritten, nullptr) && nWritten == nCount;
    }

    static bool WriteRecord(HANDLE hFile, uint64_t nPos, int nType, uint32_t nTime, uint32_t nPrev)
    {
        uint8_t record[FILE_HEADER_SIZE + kPadded] = {};
        const uint32_t kMagic = FRAME_MAGIC_NDA70;
        std::memcpy(record, &kMagic, 4);
        std::memcpy(record + 4, &nTime, 4);
        record[8] = static_cast<uint8_t>(nType << 4 | 2);
        record[9] = 25;
        const uint16_t nPrevUnits = static_cast<uint16_t>(nPrev / 64), nUnits = kPadded / 64;
        std::memcpy(record + 10, &nPrevUnits, 2);
        std::memcpy(record + 12, &nUnits, 2);
        const uint32_t nLength = 100;
        std::memcpy(record + 16, &nLength, 4);
        for (uint32_t i = 0; i < nLength; ++i)
            record[FILE_HEADER_SIZE + i] = static_cast<uint8_t>(nPos / 32 + i);
        return Write(hFile, nPos, record, sizeof(record));
    }

    std::wstring m_path;
    uint64_t m_nSize = 0;
    std::vector<uint64_t> m_farOffsets;
    bool m_bMade = false;
};

TEST(HdReaderLarge, SparseBackupBeyond3GiB)
{
    CSparseBackup backup(L"hd_reader_sparse_3gib.rmv");
    ASSERT_TRUE(backup.Made());
    CFileCtrl reader;
    ASSERT_TRUE(OpenBackup(reader, backup.Path(), TRUE));
    const BK_FILE_INFO& info = reader.Get_BkFileInfo();
    EXPECT_EQ(info.FileSize, backup.Size());
    EXPECT_GT(info.FileSize, UINT64_C(3) << 30);
    EXPECT_EQ(info.FirstKeyTime, 500u);
    EXPECT_EQ(info.LastKeyTime, 602u);
    EXPECT_EQ(reader.Get_Position(), CSparseBackup::kDataStart);

    const std::vector<uint64_t>& farRecords = backup.FarOffsets();
    FrameSlot slot;
    // Forward from the farRecords records' start: every one, with its 64-bit offset.
    ASSERT_EQ(reader.Seek(static_cast<LONGLONG>(farRecords[0]), FILE_BEGIN), farRecords[0]);
    for (uint64_t nOffset : farRecords)
    {
        ASSERT_EQ(reader.Read_Next(slot.frame), FILE_READ_OK);
        EXPECT_EQ(reader.Get_LastHeaderOffset(), nOffset);
        EXPECT_EQ(slot.frame.HeaderOffset, static_cast<int32_t>(static_cast<uint32_t>(nOffset)));
        EXPECT_EQ(slot.frame.Channel, 2u);
        EXPECT_EQ(slot.frame.DataLength, 100u);
        EXPECT_EQ(slot.frame.pData[0], static_cast<uint8_t>(nOffset / 32));
    }
    EXPECT_EQ(reader.Read_Next(slot.frame), FILE_READ_SHORT_HEADER);
    // And back, from the end of the file.
    ASSERT_EQ(reader.Seek(static_cast<LONGLONG>(backup.Size()), FILE_BEGIN), backup.Size());
    for (size_t n = farRecords.size(); n-- > 0;)
    {
        ASSERT_EQ(reader.Read_Prev(slot.frame), FILE_READ_OK);
        EXPECT_EQ(reader.Get_LastHeaderOffset(), farRecords[n]);
    }

    // Backward key-frame seek from the end: 602 first, 600 ends the search at
    // the record after it. Forward from before the farRecords records: 600 first (past
    // 4 KiB of hole), 602 ends it on its own header.
    EXPECT_EQ(reader.Seek_KeyFrame(backup.Size(), SEEK_KEY_BACKWARD), 1);
    EXPECT_EQ(reader.Get_Position(), farRecords[1]);
    EXPECT_EQ(reader.Seek_KeyFrame(farRecords[0] - 4096, SEEK_KEY_FORWARD), 1);
    EXPECT_EQ(reader.Get_Position(), farRecords[3]);
}

// The 3 GiB hole between the first record and the far ones, crossed by the
// scans for the next header and by key-frame seeks into it: a window read at
// a time, not one read per 32-byte block (100 million of them).
TEST(HdReaderLarge, ScansCrossAHoleAWindowAtATime)
{
    CSparseBackup backup(L"hd_reader_hole_3gib.rmv");
    ASSERT_TRUE(backup.Made());
    CFileCtrl reader;
    ASSERT_TRUE(OpenBackup(reader, backup.Path()));
    const std::vector<uint64_t>& farRecords = backup.FarOffsets();
    const uint64_t nHoleStart = CSparseBackup::kDataStart + FILE_HEADER_SIZE + 128;
    const uint64_t nMostReads = (farRecords[0] - nHoleStart) / 0x40000 + 16;
    FrameSlot slot;

    ASSERT_EQ(reader.Seek(static_cast<LONGLONG>(nHoleStart), FILE_BEGIN), nHoleStart);
    uint64_t nReadsBefore = reader.Get_SystemReads();
    ASSERT_EQ(reader.Read_Next(slot.frame), FILE_READ_OK);
    EXPECT_EQ(reader.Get_LastHeaderOffset(), farRecords[0]);
    EXPECT_EQ(slot.frame.pData[0], static_cast<uint8_t>(farRecords[0] / 32));
    EXPECT_LE(reader.Get_SystemReads() - nReadsBefore, nMostReads) << "forward over the hole";

    ASSERT_EQ(reader.Seek(static_cast<LONGLONG>(farRecords[0]), FILE_BEGIN), farRecords[0]);
    nReadsBefore = reader.Get_SystemReads();
    ASSERT_EQ(reader.Read_Prev(slot.frame), FILE_READ_OK);
    EXPECT_EQ(reader.Get_LastHeaderOffset(), CSparseBackup::kDataStart);
    EXPECT_EQ(slot.frame.Time, 500u);
    EXPECT_LE(reader.Get_SystemReads() - nReadsBefore, nMostReads) << "backward over the hole";

    // A forward seek into the hole: 600 first, 602 ends it on its own header.
    nReadsBefore = reader.Get_SystemReads();
    EXPECT_EQ(reader.Seek_KeyFrame(nHoleStart + 4096, SEEK_KEY_FORWARD), 1);
    EXPECT_EQ(reader.Get_Position(), farRecords[3]);
    EXPECT_LE(reader.Get_SystemReads() - nReadsBefore, nMostReads) << "key-frame seek forward";

    // Without a window the same walk still finds the record, block by block.
    reader.Set_FrameBufferAllocator(NoBuffer, FreeNothing);
    const uint64_t nNearEnd = farRecords[0] - 64 * FILE_HEADER_SIZE;
    ASSERT_EQ(reader.Seek(static_cast<LONGLONG>(nNearEnd), FILE_BEGIN), nNearEnd);
    ASSERT_EQ(reader.Read_Next(slot.frame), FILE_READ_OK);
    EXPECT_EQ(reader.Get_LastHeaderOffset(), farRecords[0]);
}

} // namespace

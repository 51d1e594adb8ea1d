/*
 * Tests the window-free parts of the afx layer. CString formatting and clamped substrings are
 * checked first. CFile is checked for 64-bit positions and for failures that come back as return
 * values. AfxMessageBox and the debug-output calls are checked as they feed a COutputCapture. The
 * CFile tests share a fixture whose SetUp builds a per-process temp path and whose TearDown
 * deletes the file, so each test starts without it. The output test queues box answers before any
 * box is shown, then compares every text the capture recorded.
 */
#include "afx/afx_output.h"
#include "afx/cfile.h"
#include "afx/cstring.h"
#include "tests/support/output_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct FormatCase
{
    const wchar_t* pszFormat;
    const wchar_t* pszExpected;
};

TEST(CStringTest, FormatFollowsTheWideRuntimeRules)
{
    CString str;
    str.Format(L"%s   %s%s", L"Ver 6.2.1.2", L"backup", L".exe");
    EXPECT_STREQ(L"Ver 6.2.1.2   backup.exe", str);
    str.Format(L"ID : [%X]", 0x64534B42u);
    EXPECT_STREQ(L"ID : [64534B42]", str);
    // "%-2d" left-aligns 3 in two columns, so "CH3 " plus the literal space gives two spaces
    // before the year; %04d and %02d zero-pad 2009, 2 and 13.
    str.Format(L"CH%-2d %04d/%02d/%02d", 3, 2009, 2, 13);
    EXPECT_STREQ(L"CH3  2009/02/13", str);
    // Longer than any fixed buffer a naive implementation might use.
    const std::wstring longText(5000, L'x');
    // 5000 x's plus the two brackets make 5002 characters, so Format must size its result to the
    // output.
    str.Format(L"[%s]", longText.c_str());
    EXPECT_EQ(5002, str.GetLength());
}

TEST(CStringTest, SubstringsClampTheirBounds)
{
    const CString path(L"C:\\backups\\cam 1.exe");
    // The last backslash is at index 10, so Mid(11) is the file name and Left(10) is the folder
    // without its trailing separator.
    const int nSlash = path.ReverseFind(L'\\');
    EXPECT_STREQ(L"cam 1.exe", path.Mid(nSlash + 1));
    EXPECT_STREQ(L"C:\\backups", path.Left(nSlash));
    // Out-of-range starts are clamped: 100 past the end gives an empty string, and -5 starts at 0,
    // so two characters give "C:".
    EXPECT_STREQ(L"", path.Mid(100));
    EXPECT_STREQ(L"C:", path.Mid(-5, 2));
    EXPECT_EQ(-1, path.ReverseFind(L'/'));
    // A start index past the end finds nothing and returns -1 rather than failing.
    EXPECT_EQ(-1, path.Find(L'x', 99));
}

class CFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WCHAR szDir[MAX_PATH];
        ASSERT_NE(0u, ::GetTempPathW(MAX_PATH, szDir));
        // The process id keeps test binaries running side by side from sharing one file.
        m_strPath.Format(L"%safx_file_test_%lu.bin", szDir, ::GetCurrentProcessId());
    }
    void TearDown() override { ::DeleteFileW(m_strPath); }

    CString m_strPath;
};

TEST_F(CFileTest, PositionsBeyondFourGibibytes)
{
    // 5 GiB plus 7 bytes is past every 32-bit offset, so the seek, the length and the position
    // must all carry the full 64-bit value.
    const ULONGLONG nFar = 5ULL * 1024 * 1024 * 1024 + 7;
    {
        CFile file;
        ASSERT_TRUE(file.Open(m_strPath, CFile::modeCreate | CFile::modeWrite));
        ASSERT_EQ(nFar, file.Seek(static_cast<LONGLONG>(nFar), CFile::begin));
        ASSERT_EQ(4u, file.Write("BKSd", 4));
    }
    CFile file;
    ASSERT_TRUE(file.Open(m_strPath, CFile::modeRead | CFile::shareDenyNone));
    EXPECT_EQ(nFar + 4, file.GetLength());
    // The file is nFar+4 bytes long, so 5 back from the end is nFar-1: one byte of the gap the
    // seek left, then the four written bytes.
    EXPECT_EQ(nFar - 1, file.Seek(-5, CFile::end));
    char buffer[8] = {};
    EXPECT_EQ(5u, file.Read(buffer, sizeof(buffer)));
    // The gap byte before the written data reads back as zero.
    EXPECT_EQ(0, memcmp(buffer, "\0BKSd", 5));
    EXPECT_EQ(nFar + 4, file.GetPosition());
    // At end of file, Read returns 0 rather than an error.
    EXPECT_EQ(0u, file.Read(buffer, sizeof(buffer)));
}

TEST_F(CFileTest, FailuresAreReturnValues)
{
    CFile file;
    // A path on a missing drive fails to open, and every later call on the unopened object returns
    // its failure value instead of throwing.
    EXPECT_FALSE(file.Open(L"Z:\\no\\such\\folder\\backup.rmv", CFile::modeRead));
    EXPECT_FALSE(file.IsOpen());
    char buffer[4];
    EXPECT_EQ(0u, file.Read(buffer, sizeof(buffer)));
    EXPECT_EQ(CFile::SEEK_FAILED, file.Seek(0, CFile::begin));
    EXPECT_EQ(0u, file.GetLength());

    ASSERT_TRUE(file.Open(m_strPath, CFile::modeCreate | CFile::modeReadWrite));
    ASSERT_EQ(3u, file.Write("abc", 3));
    // A move before the start is refused and leaves the position alone.
    EXPECT_EQ(CFile::SEEK_FAILED, file.Seek(-10, CFile::current));
    EXPECT_EQ(3u, file.GetPosition());
}

TEST(AfxOutputTest, CaptureTakesBoxesAndDebugLines)
{
    COutputCapture capture;
    // Only the first box takes the queued IDCANCEL; once the queue is empty, later boxes are
    // answered IDOK.
    capture.AnswerBoxes({IDCANCEL});
    EXPECT_EQ(IDCANCEL, AfxMessageBox(L"open fail"));
    EXPECT_EQ(IDOK, AfxMessageBox(L"Invalid Password"));
    // A box with a caption and owner of its own goes the same way.
    EXPECT_EQ(IDOK,
              AfxMessageBox(nullptr, L"C:\\Viewer_1.bmp Still image save", L"Information", MB_OK | MB_ICONINFORMATION));
    AfxOutputDebugString(L"FileControl Success\n");
    AfxTrace(L"alignbyte : [%d]", -3);

    // Only the box text is recorded, not the caption. AfxTrace formats its arguments before
    // recording, and a line without a trailing newline is kept as given.
    const std::vector<std::wstring> expectedBoxes {L"open fail", L"Invalid Password",
                                                   L"C:\\Viewer_1.bmp Still image save"};
    EXPECT_EQ(expectedBoxes, capture.Boxes());
    const std::vector<std::wstring> expectedLines {L"FileControl Success\n", L"alignbyte : [-3]"};
    EXPECT_EQ(expectedLines, capture.DebugLines());
}

} // namespace

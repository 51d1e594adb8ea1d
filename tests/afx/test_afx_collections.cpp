/*
 * Exercises the afx containers and helpers. It covers CList insertion, removal and lookups by
 * position, value and index; CArray growth and bounds checks that end the process; CTime
 * formatting in local time and its refusal of unconvertible times; and CFileDialog answered by a
 * hook instead of a window, along with its path length rule.
 */
#include "afx/carray.h"
#include "afx/cfiledialog.h"
#include "afx/clist.h"
#include "afx/ctime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::vector<std::wstring> Contents(const CList<CString, const CString&>& list)
{
    std::vector<std::wstring> items;
    // GetNext returns the item at pos and moves pos on, to null after the tail.
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        items.push_back(list.GetNext(pos).GetString());
    return items;
}

TEST(CListTest, InsertsAndRemovesAnywhereKeepingBothEndsAndOtherPositions)
{
    CList<CString, const CString&> list(10);
    POSITION b = list.AddTail(L"b");
    list.AddHead(L"a");
    POSITION d = list.AddTail(L"d");
    // c goes between b and d, then e after d at the tail.
    list.InsertBefore(d, L"c");
    list.InsertAfter(d, L"e");
    EXPECT_EQ(Contents(list), (std::vector<std::wstring> {L"a", L"b", L"c", L"d", L"e"}));
    EXPECT_EQ(list.GetCount(), 5);

    list.RemoveAt(list.Find(L"c"));
    list.RemoveAt(list.GetHeadPosition());
    // From a, b, d, e once c is gone, removing head and tail leaves b, d.
    list.RemoveAt(list.GetTailPosition());
    EXPECT_EQ(Contents(list), (std::vector<std::wstring> {L"b", L"d"}));
    // Positions of the elements left are still good.
    EXPECT_EQ(list.GetAt(b), CString(L"b"));
    EXPECT_EQ(list.GetAt(d), CString(L"d"));
    EXPECT_EQ(list.GetHead(), CString(L"b"));
    EXPECT_EQ(list.GetTail(), CString(L"d"));

    // Null positions insert at the ends, as on an empty list.
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    list.InsertAfter(nullptr, L"y");
    // Null before means the head and null after means the tail: y alone, then x ahead of it.
    list.InsertBefore(nullptr, L"x");
    EXPECT_EQ(Contents(list), (std::vector<std::wstring> {L"x", L"y"}));
}

TEST(CListTest, FindsByValueAndIndex)
{
    CList<CString, const CString&> list;
    for (LPCWSTR item : {L"a.exe", L"b.exe", L"a.exe"})
        list.AddTail(item);

    POSITION first = list.Find(L"a.exe");
    // A search from a position starts after it, so the third search finds nothing.
    POSITION second = list.Find(L"a.exe", first);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(list.Find(L"a.exe", second), nullptr);
    // An exact match: a longer path that starts with the one sought is another path.
    EXPECT_EQ(list.Find(L"a.ex"), nullptr);

    EXPECT_EQ(list.FindIndex(1), list.Find(L"b.exe"));
    // Indexes are zero-based: 1 is b.exe, and 3 equals the count and, like -1, gives null.
    EXPECT_EQ(list.FindIndex(3), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);
}

TEST(CArrayTest, GrowsInsertsAndRemoves)
{
    CArray<int, int> array;
    EXPECT_EQ(array.GetData(), nullptr);
    EXPECT_EQ(array.Add(5), 0);
    // Index 3 grows the array to 4, zero-filling 1 and 2: 5, 0, 0, 9. InsertAt then gives 1, 5, 0,
    // 0, 9, and RemoveAt(2, 2) leaves 1, 5, 9.
    array.SetAtGrow(3, 9);
    EXPECT_EQ(array.GetSize(), 4);
    EXPECT_EQ(array[1], 0);
    array.InsertAt(0, 1);
    array.RemoveAt(2, 2);
    ASSERT_EQ(array.GetSize(), 3);
    EXPECT_EQ(array[0], 1);
    EXPECT_EQ(array[1], 5);
    EXPECT_EQ(array[2], 9);
}

TEST(CArrayDeathTest, AnIndexOutsideTheArrayStopsTheProgram)
{
    CArray<int, int> array;
    array.SetSize(2);
    // Index 2 is past a 2-element array, RemoveAt(1, 2) reaches index 2, and InsertAt(3) lies
    // beyond the append position 2. The empty pattern accepts any output from the dying child
    // process.
    EXPECT_DEATH(array[2] = 1, "");
    EXPECT_DEATH(array.RemoveAt(1, 2), "");
    EXPECT_DEATH(array.InsertAt(3, 0), "");
}

// The tests run with TZ=UTC, so local time is UTC.
TEST(CTimeTest, FormatsInLocalTimeAndRefusesWhatCannotBeConverted)
{
    EXPECT_EQ(CTime(1714979289).Format(L"%Y_%m_%d_%H_%M_%S"), CString(L"2024_05_06_07_08_09"));
    EXPECT_EQ(CTime(0).Format(L"%Y%m%d%H%M%S"), CString(L"19700101000000"));

    struct tm fields;
    // -1 cannot be turned into local time: the fields come back null and the format is an empty
    // string.
    EXPECT_EQ(CTime(-1).GetLocalTm(&fields), nullptr);
    EXPECT_EQ(CTime(-1).Format(L"%Y"), CString());

    int64_t now = CTime::GetCurrentTime().GetTime();
    // Only a lower bound, showing the clock is read rather than left at 0.
    EXPECT_GT(now, 1700000000);
}

class CFileDialogTest : public ::testing::Test
{
protected:
    // The hook is static, so each test clears it for the next.
    void TearDown() override { CFileDialog::SetAnswerHook(nullptr); }
};

TEST_F(CFileDialogTest, TheAnswerHookSeesThePreparedDialogAndChoosesThePath)
{
    std::vector<std::wstring> filterParts;
    DWORD flags = 0;
    CFileDialog::SetAnswerHook(
        [&](CFileDialog& dialog) -> INT_PTR
        {
            // The '|' filter arrives as NUL-separated parts ending in an empty one; the walk stops
            // there.
            for (LPCWSTR p = dialog.m_ofn.lpstrFilter; *p != L'\0'; p += wcslen(p) + 1)
                filterParts.push_back(p);
            flags = dialog.m_ofn.Flags;
            EXPECT_TRUE(dialog.SetPathName(L"C:\\backups\\cam.exe"));
            // The hook's return value is what DoModal returns.
            return IDOK;
        });

    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, L"All Files (*.*)|*.*|");
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), CString(L"C:\\backups\\cam.exe"));
    EXPECT_EQ(filterParts, (std::vector<std::wstring> {L"All Files (*.*)", L"*.*"}));
    EXPECT_TRUE(flags & OFN_FILEMUSTEXIST);

    // A filter without the closing '|' is closed all the same.
    CFileDialog unclosed(TRUE, nullptr, nullptr, 0, L"Video|*.exe;*.dat");
    filterParts.clear();
    // The hook set above still answers this second dialog.
    ASSERT_EQ(unclosed.DoModal(), IDOK);
    EXPECT_EQ(filterParts, (std::vector<std::wstring> {L"Video", L"*.exe;*.dat"}));
}

TEST_F(CFileDialogTest, CancelAndOverlongPathsChooseNothing)
{
    CFileDialog::SetAnswerHook(
        [](CFileDialog& dialog) -> INT_PTR
        {
            // nMaxFile characters leave no room for the terminator, so the path is refused and the
            // initial name stays.
            std::wstring tooLong(dialog.m_ofn.nMaxFile, L'x');
            EXPECT_FALSE(dialog.SetPathName(tooLong.c_str()));
            return IDCANCEL;
        });
    CFileDialog dialog(TRUE, nullptr, L"start.exe");
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.GetPathName(), CString(L"start.exe"));
}

// The dialog makes one path of the folder it shows and the name typed, in a
// buffer of MAX_PATH characters: a path that does not fit is refused.
TEST(CFileDialogLimit, PathsTheDialogCanTake)
{
    const std::wstring folder = L"C:\\" + std::wstring(96, L'f'); // 99 characters
    const struct
    {
        std::wstring typed;
        bool bWithin;
    } cases[] = {
        {std::wstring(159, L'n'), true},            // relative: 99 + 1 + 159 = 259
        {std::wstring(160, L'n'), false},           // 260
        {L"D:\\" + std::wstring(256, L'a'), true},  // absolute: 259, whatever the folder
        {L"D:\\" + std::wstring(257, L'a'), false}, // 260
        {L"\\" + std::wstring(256, L'a'), true},    // behind the folder's drive: 2 + 257
        {L"\\" + std::wstring(257, L'a'), false},
        {L"\"short.exe\" \"" + std::wstring(160, L'n') + L"\"", false}, // several names: each must fit
        {L"\"short.exe\" \"" + std::wstring(159, L'n') + L"\"", true},
        {L"", true},
    };
    // A path must stay under MAX_PATH (260) to leave room for the terminator; on failure the typed
    // length is printed to tell the cases apart.
    for (const auto& c : cases)
        EXPECT_EQ(c.bWithin, CFileDialog::IsPathWithinLimit(folder.c_str(), c.typed.c_str())) << c.typed.size();
}

} // namespace

// The play list's decisions without a window: path order, duplicates, folder
// entries, and where a drag puts what it moves.
#include "orvend_viewer/ui/play_list_logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

typedef std::vector<std::wstring> Paths;

// ComparePaths is expected to return exactly -1, 0 or 1 from a plain comparison of code units as
// unsigned numbers: 'B' (0x42) sorts before 'a' (0x61), a path sorts before any longer path it
// prefixes, and a backslash (0x5C) sorts after a slash (0x2F).
TEST(PlayListLogic, PathsCompareByCodeUnitWithoutCaseFolding)
{
    struct Case
    {
        std::wstring a;
        std::wstring b;
        int nExpected;
    };
    const Case cases[] = {
        {L"C:\\a.exe", L"C:\\a.exe", 0},
        {L"B.exe", L"a.exe", -1},
        {L"a.exe", L"B.exe", 1},
        {L"a", L"ab", -1},
        {L"ab", L"a", 1},
        {L"", L"", 0},
        // Units above 0x7FFF compare unsigned, after ASCII.
        {L"\uFF21", L"z", 1},
        {L"\u00E9", L"\uFF21", -1},
        {L"C:\\x", L"C:/x", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.nExpected, ComparePaths(c.a, c.b)) << std::string(c.a.begin(), c.a.end());
}

TEST(PlayListLogic, SortPutsUpperCaseFirstAndPrefixesBeforeLongerPaths)
{
    // The sort follows ComparePaths: B.exe leads because 'B' is below 'a', and a.exe comes before
    // a.exe.bak because it is a prefix of it.
    Paths paths {L"C:\\f\\b.exe", L"C:\\f\\B.exe", L"C:\\f\\a.exe.bak", L"C:\\f\\a.exe"};
    SortPaths(paths);
    EXPECT_EQ((Paths {L"C:\\f\\B.exe", L"C:\\f\\a.exe", L"C:\\f\\a.exe.bak", L"C:\\f\\b.exe"}), paths);
}

TEST(PlayListLogic, OnlyPathsNotYetListedAreAppended)
{
    Paths list {L"C:\\a.exe"};
    // The input holds b.exe twice and a.exe, which is already listed, so only the first b.exe and
    // A.exe are added, in input order, and the returned vector holds just those.
    const Paths appended = AppendNewPaths(list, {L"C:\\b.exe", L"C:\\a.exe", L"C:\\b.exe", L"C:\\A.exe"});
    // Case counts: A.exe is another entry.
    EXPECT_EQ((Paths {L"C:\\b.exe", L"C:\\A.exe"}), appended);
    EXPECT_EQ((Paths {L"C:\\a.exe", L"C:\\b.exe", L"C:\\A.exe"}), list);
    // Appending a list to itself adds nothing, since each entry is already present.
    EXPECT_TRUE(AppendNewPaths(list, list).empty());
}

TEST(PlayListLogic, FolderEntriesAndTheirPaths)
{
    EXPECT_EQ(L"C:\\rec\\a.exe", JoinFolderPath(L"C:\\rec", L"a.exe"));
    // A separator is added only when the folder does not already end with one, and a trailing
    // slash counts as well as a backslash.
    EXPECT_EQ(L"C:\\a.exe", JoinFolderPath(L"C:\\", L"a.exe"));
    EXPECT_EQ(L"Z:/rec/a.exe", JoinFolderPath(L"Z:/rec/", L"a.exe"));
    EXPECT_EQ(L"D:\\rec\\*.exe", JoinFolderPath(L"D:\\rec", L"*.exe"));

    // The second argument marks a directory, and a directory is never a file entry; the names .
    // and .. are rejected even when not flagged, while ... passes.
    EXPECT_TRUE(IsFolderFileEntry(L"a.exe", false));
    EXPECT_TRUE(IsFolderFileEntry(L"...", false));
    EXPECT_FALSE(IsFolderFileEntry(L"sub.exe", true));
    EXPECT_FALSE(IsFolderFileEntry(L".", true));
    EXPECT_FALSE(IsFolderFileEntry(L"..", false));
}

TEST(PlayListLogic, DragMovesThePressedItemOrTheSelection)
{
    const Paths kFour {L"1", L"2", L"3", L"4"};
    struct Case
    {
        const char* pszName;
        Paths items;
        int nDragFrom;
        int nDropAt;
        bool bMulti;
        std::vector<int> selected;
        bool bMoves;
        Paths expected;
    };
    // A single drag leaves the pressed item at the drop index: 0 onto 2 removes 1 to leave 2 3 4,
    // then inserts it at 2 for 2 3 1 4. A multi drag puts the selected items, in list order, just
    // after the drop target: 1 and 3 onto 0 give 1, then 2 4, then 3. A drop on the pressed item
    // or on a selected item, or any index outside the list, changes nothing and returns false.
    const Case cases[] = {
        {"first_onto_third", kFour, 0, 2, false, {0}, true, {L"2", L"3", L"1", L"4"}},
        {"last_onto_second", kFour, 3, 1, false, {3}, true, {L"1", L"4", L"2", L"3"}},
        {"first_onto_last", kFour, 0, 3, false, {0}, true, {L"2", L"3", L"4", L"1"}},
        {"same_item", kFour, 1, 1, false, {1}, false, kFour},
        {"two_onto_last", kFour, 1, 3, true, {1, 2}, true, {L"1", L"4", L"2", L"3"}},
        {"two_apart_onto_first", kFour, 3, 0, true, {1, 3}, true, {L"1", L"2", L"4", L"3"}},
        {"two_onto_one_between", kFour, 0, 1, true, {0, 2}, true, {L"2", L"1", L"3", L"4"}},
        {"onto_a_moving_item", kFour, 1, 2, true, {1, 2}, false, kFour},
        // The target is found by its place, not by its text: a prefix search
        // for "a" would stop at "A.bak" first.
        {"target_is_prefix_of_another",
         {L"a", L"A.bak", L"b", L"c"},
         2,
         0,
         true,
         {2, 3},
         true,
         {L"a", L"b", L"c", L"A.bak"}},
        {"empty_list", {}, -1, 0xFFFF, false, {}, false, {}},
        {"drop_outside_the_list", kFour, 0, 7, false, {0}, false, kFour},
        {"selection_no_longer_in_the_list", kFour, 0, 2, true, {5, 9}, false, kFour},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        Paths items = c.items;
        EXPECT_EQ(c.bMoves, ReorderByDrag(items, c.nDragFrom, c.nDropAt, c.bMulti, c.selected));
        EXPECT_EQ(c.expected, items);
    }
}

} // namespace

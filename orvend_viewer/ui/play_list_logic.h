// The play list's decisions, apart from any window: the order of paths, the
// entries a folder contributes, duplicates, and where a drag puts the items
// it moves. Paths are exact UTF-16 strings: no case folding, no locale.
#pragma once

#include <string>
#include <vector>

// Code unit by code unit; the first difference decides (-1 or 1), 0 when both
// end together. A path that is the beginning of another sorts first.
int ComparePaths(const std::wstring& a, const std::wstring& b);

// Ascending by ComparePaths: upper case before lower case.
void SortPaths(std::vector<std::wstring>& paths);

// Appends each candidate that the list does not hold yet (nor an earlier
// candidate); returns the ones appended, in order.
std::vector<std::wstring> AppendNewPaths(std::vector<std::wstring>& paths, const std::vector<std::wstring>& candidates);

// The full path of a folder entry. A folder that already ends in a separator
// (a drive's root, "C:\") gets no second one, or the entry would not equal
// the same file added another way.
std::wstring JoinFolderPath(const std::wstring& folder, const std::wstring& name);

// Whether a folder listing's entry is a file to add: not a directory (its
// other attributes do not matter), not "." or "..".
bool IsFolderFileEntry(const std::wstring& name, bool bDirectory);

// The order after a drag in the list that released the button on item
// nDropAt, the press having been on item nDragFrom.
// - Several items selected at the press (selected, ascending): they move,
//   in their former order, to follow the drop item. Dropped on one of
//   themselves they stay where they are.
// - Otherwise the pressed item moves to index nDropAt of the list without it.
// Returns false (items untouched) when nothing moves: the same item, or
// indices that are not in the list (a press on an empty list).
bool ReorderByDrag(std::vector<std::wstring>& items, int nDragFrom, int nDropAt, bool bMultiDrag,
                   const std::vector<int>& selected);

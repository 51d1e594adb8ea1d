/*
 * Keeps the play list's rules free of any window: exact code-unit ordering and sorting, appending
 * without duplicates, joining folder entries into paths, and the order a drag produces. The
 * functions share no state; CPlayListBox copies its items or paths into vectors, calls SortPaths
 * or ReorderByDrag, and then rebuilds the path list (and, after a drag, the list box) from the
 * result.
 */
#include "orvend_viewer/ui/play_list_logic.h"

#include <algorithm>

int ComparePaths(const std::wstring& a, const std::wstring& b)
{
    const size_t nCommon = std::min(a.size(), b.size());
    for (size_t i = 0; i < nCommon; ++i)
    {
        // Unsigned: code units above 0x7FFF sort after the others.
        const unsigned ua = static_cast<unsigned>(static_cast<char16_t>(a[i]));
        const unsigned ub = static_cast<unsigned>(static_cast<char16_t>(b[i]));
        // For example "Ab" against "AB": 'b' (0x62) is above 'B' (0x42), so the result is 1 and
        // "AB" sorts first.
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

void SortPaths(std::vector<std::wstring>& paths)
{
    // Equal keys are identical strings, so it does not matter that std::sort may reorder them.
    std::sort(paths.begin(), paths.end(),
              [](const std::wstring& a, const std::wstring& b) { return ComparePaths(a, b) < 0; });
}

std::vector<std::wstring> AppendNewPaths(std::vector<std::wstring>& paths, const std::vector<std::wstring>& candidates)
{
    std::vector<std::wstring> appended;
    for (const std::wstring& path : candidates)
    {
        // The search also covers paths pushed earlier in this loop, which is how a repeated
        // candidate is dropped; each check is linear in the list's size.
        if (std::find(paths.begin(), paths.end(), path) != paths.end())
            continue;
        paths.push_back(path);
        appended.push_back(path);
    }
    return appended;
}

std::wstring JoinFolderPath(const std::wstring& folder, const std::wstring& name)
{
    // "C:\" with "a.exe" gives "C:\a.exe", and "D:\rec" gives "D:\rec\a.exe"; an empty folder
    // gives "\a.exe".
    if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        return folder + name;
    return folder + L'\\' + name;
}

bool IsFolderFileEntry(const std::wstring& name, bool bDirectory)
{
    return !bDirectory && name != L"." && name != L"..";
}

bool ReorderByDrag(std::vector<std::wstring>& items, int nDragFrom, int nDropAt, bool bMultiDrag,
                   const std::vector<int>& selected)
{
    const int nCount = static_cast<int>(items.size());
    // An empty list's 0xFFFF from ItemFromPoint arrives here as 65535, which is not below nCount,
    // so nothing moves.
    if (nDragFrom == nDropAt || nDropAt < 0 || nDropAt >= nCount)
        return false;

    if (bMultiDrag)
    {
        std::vector<bool> bMoves(items.size(), false);
        for (int nIndex : selected)
        {
            if (nIndex >= 0 && nIndex < nCount)
                bMoves[static_cast<size_t>(nIndex)] = true;
        }
        // The target is where the moved items go; being one of them, it has
        // no place of its own to go after.
        if (bMoves[static_cast<size_t>(nDropAt)])
            return false;
        std::vector<std::wstring> moved;
        std::vector<std::wstring> rest;
        // The drop item's index within rest, the list without the moved items.
        size_t nTarget = 0;
        for (int i = 0; i < nCount; ++i)
        {
            if (bMoves[static_cast<size_t>(i)])
            {
                moved.push_back(items[static_cast<size_t>(i)]);
                continue;
            }
            if (i == nDropAt)
                nTarget = rest.size();
            rest.push_back(items[static_cast<size_t>(i)]);
        }
        // Empty when no index in selected was inside the list.
        if (moved.empty())
            return false;
        // A B C D E with {0, 2} selected, dropped on D (3): moved is A C, rest is B D E, nTarget
        // is 1, insertion at 2 gives B D A C E.
        rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(nTarget) + 1, moved.begin(), moved.end());
        items.swap(rest);
        return true;
    }

    // Checked only here, because the multi-item path never reads nDragFrom.
    if (nDragFrom < 0 || nDragFrom >= nCount)
        return false;
    // Copied rather than referenced, because the erase destroys that element.
    const std::wstring dragged = items[static_cast<size_t>(nDragFrom)];
    items.erase(items.begin() + nDragFrom);
    // A B C D, dragged from 0 to 2: the erase leaves B C D, the insert gives B C A D.
    items.insert(items.begin() + nDropAt, dragged);
    return true;
}

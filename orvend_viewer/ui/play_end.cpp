/*
 * Finds the entry after the current backup with an exact-match search that starts at entry 1 and
 * wraps round to entry 0.
 */
#include "orvend_viewer/ui/play_end.h"

namespace
{

int FindEntry(const std::vector<std::wstring>& entries, const std::wstring& strCurrent)
{
    const size_t nCount = entries.size();
    for (size_t n = 1; n <= nCount; ++n)
    {
        const size_t nIndex = n % nCount;
        if (entries[nIndex] == strCurrent)
            return int(nIndex);
    }
    return -1;
}

} // namespace

int FindPlayEndSuccessor(const std::vector<std::wstring>& entries, const std::wstring& strCurrent)
{
    const int nCount = int(entries.size());
    const int nCurrent = FindEntry(entries, strCurrent);
    // An empty list also ends here: FindEntry gives -1, which equals 0 - 1. A path not in the list
    // gives -1 + 1, so entry 0.
    if (nCurrent == nCount - 1)
        return -1;
    return nCurrent + 1;
}

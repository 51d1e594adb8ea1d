// Which play-list entry follows the backup that played to its end.
#pragma once

#include <string>
#include <vector>

// The index of the first entry to try after strCurrent, or -1 when the
// current entry is the last one (or the list is empty). The window tries the
// entries from there in list order until one opens.
//
// The current entry is the one equal to strCurrent, compared exactly as the
// play list compares its paths: a longer path that merely begins with the
// current one is a different backup. The search starts after entry 0 and
// comes round to it, as the list box's own search does; a path that is no
// longer in the list starts over with entry 0.
int FindPlayEndSuccessor(const std::vector<std::wstring>& entries, const std::wstring& strCurrent);

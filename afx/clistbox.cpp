/*
 * Reads one list box item into a CString, sizing the buffer from LB_GETTEXTLEN plus the
 * terminator.
 */
#include "afx/clistbox.h"

#include <vector>

void CListBox::GetText(int nIndex, CString& rString) const
{
    const int nLength = GetTextLen(nIndex);
    // LB_ERR (-1) for a bad index.
    if (nLength < 0)
    {
        rString.Empty();
        return;
    }
    std::vector<WCHAR> buffer(static_cast<size_t>(nLength) + 1);
    const int nCopied = GetText(nIndex, buffer.data());
    // nCopied keeps the string to the characters actually copied.
    rString = CString(buffer.data(), nCopied);
}

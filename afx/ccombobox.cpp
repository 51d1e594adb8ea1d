/*
 * Fetches one list item's text into a CString in two steps: first its length, then the text.
 */
#include "afx/ccombobox.h"

#include <vector>

void CComboBox::GetLBText(int nIndex, CString& rString) const
{
    const int nLength = GetLBTextLen(nIndex);
    if (nLength < 0)
    {
        rString.Empty();
        return;
    }
    // One extra slot holds the terminating null.
    std::vector<WCHAR> buffer(static_cast<size_t>(nLength) + 1);
    const int nCopied = Send(CB_GETLBTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(buffer.data()));
    rString = CString(buffer.data(), nCopied);
}

/*
 * Appends the line, raises the running maximum to its measured width, then sets the scroll extent
 * and the selection to match.
 */
#include "shared/window/progress_list.h"

void AppendProgressLine(CListBox& list, const CString& strText, int& nWidest)
{
    list.AddString(strText);
    if (HDC hDC = ::GetDC(list.GetSafeHwnd()))
    {
        // Measured in the list's own font, so the scroll bar reaches the line's end.
        const HGDIOBJ hFont = reinterpret_cast<HGDIOBJ>(list.SendMessage(WM_GETFONT));
        const HGDIOBJ hOld = hFont ? ::SelectObject(hDC, hFont) : nullptr;
        SIZE size {};
        ::GetTextExtentPoint32W(hDC, strText.GetString(), strText.GetLength(), &size);
        if (hOld)
            ::SelectObject(hDC, hOld);
        ::ReleaseDC(list.GetSafeHwnd(), hDC);
        if (size.cx > nWidest)
            nWidest = size.cx;
    }
    // The extent is set from nWidest every time, even when this line was narrower.
    list.SetHorizontalExtent(nWidest);
    // Selecting the last item scrolls it into view.
    list.SetCurSel(list.GetCount() - 1);
}

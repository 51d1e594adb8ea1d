// A list box control. Indices and counts are the control's own answers
// (LB_ERR = -1 on failure).
#pragma once

#include "afx/cwnd.h"

// Each member sends one list box message through Send, which narrows the result to int;
// GetItemData alone keeps the full pointer-sized answer.
class CListBox : public CWnd
{
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        // "LISTBOX" is the system's own list box class.
        return CWnd::Create(L"LISTBOX", nullptr, dwStyle, rect, pParentWnd, nID);
    }

    // Returns the new item's index, which in a sorted list box is its place in the order.
    int AddString(LPCWSTR pszItem) { return Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pszItem)); }
    int InsertString(int nIndex, LPCWSTR pszItem)
    {
        // An nIndex of -1 appends; unlike AddString, the list is not sorted.
        return Send(LB_INSERTSTRING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(pszItem));
    }
    // Returns the number of items left, or LB_ERR.
    int DeleteString(UINT nIndex) { return Send(LB_DELETESTRING, nIndex, 0); }
    void ResetContent() { Send(LB_RESETCONTENT, 0, 0); }
    int GetCount() const { return Send(LB_GETCOUNT, 0, 0); }
    int GetCurSel() const { return Send(LB_GETCURSEL, 0, 0); }
    int SetCurSel(int nSelect) { return Send(LB_SETCURSEL, static_cast<WPARAM>(nSelect), 0); }
    // Multiple-selection list boxes.
    int GetSel(int nIndex) const { return Send(LB_GETSEL, static_cast<WPARAM>(nIndex), 0); }
    // LB_SETSEL takes the flag in wParam and the index in lParam; an index of -1 applies to every
    // item.
    int SetSel(int nIndex, BOOL bSelect = TRUE) { return Send(LB_SETSEL, bSelect, nIndex); }
    int GetSelCount() const { return Send(LB_GETSELCOUNT, 0, 0); }
    int GetSelItems(int nMaxItems, LPINT rgIndex) const
    {
        // Writes at most nMaxItems indices into rgIndex and returns how many it wrote.
        return Send(LB_GETSELITEMS, static_cast<WPARAM>(nMaxItems), reinterpret_cast<LPARAM>(rgIndex));
    }
    // pszBuffer must hold GetTextLen(nIndex) + 1 characters; the result is the length without the
    // terminator.
    int GetText(int nIndex, LPWSTR pszBuffer) const
    {
        return Send(LB_GETTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(pszBuffer));
    }
    // Empty for an index that is out of range.
    void GetText(int nIndex, CString& rString) const;
    int GetTextLen(int nIndex) const { return Send(LB_GETTEXTLEN, static_cast<WPARAM>(nIndex), 0); }
    // Case-insensitive prefix search after item nStartAfter, wrapping round
    // (-1: from the top).
    int FindString(int nStartAfter, LPCWSTR pszItem) const
    {
        return Send(LB_FINDSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(pszItem));
    }
    int FindStringExact(int nStartAfter, LPCWSTR pszItem) const
    {
        return Send(LB_FINDSTRINGEXACT, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(pszItem));
    }
    // The nearest item to a client point; bOutside when the point is beyond
    // every item (an empty list answers item 0xFFFF under Wine).
    UINT ItemFromPoint(CPoint pt, BOOL& bOutside) const
    {
        // The point goes in as two 16-bit halves. The answer packs the item in the low word and
        // the outside flag in the high word: 0x00010003 gives item 3 with bOutside set.
        const DWORD dw = static_cast<DWORD>(Send(LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y)));
        bOutside = HIWORD(dw);
        return LOWORD(dw);
    }
    int SetItemHeight(int nIndex, UINT cyItemHeight)
    {
        // The height travels in the low word of lParam.
        return Send(LB_SETITEMHEIGHT, static_cast<WPARAM>(nIndex), MAKELPARAM(cyItemHeight, 0));
    }
    int GetItemHeight(int nIndex) const { return Send(LB_GETITEMHEIGHT, static_cast<WPARAM>(nIndex), 0); }
    void SetHorizontalExtent(int cxExtent) { Send(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(cxExtent), 0); }
    int GetHorizontalExtent() const { return Send(LB_GETHORIZONTALEXTENT, 0, 0); }
    int SetTopIndex(int nIndex) { return Send(LB_SETTOPINDEX, static_cast<WPARAM>(nIndex), 0); }
    int GetTopIndex() const { return Send(LB_GETTOPINDEX, 0, 0); }
    DWORD_PTR GetItemData(int nIndex) const
    {
        // Calls SendMessageW directly so that pointer-sized item data is not cut to an int on
        // 64-bit builds.
        return static_cast<DWORD_PTR>(::SendMessageW(m_hWnd, LB_GETITEMDATA, static_cast<WPARAM>(nIndex), 0));
    }
    int SetItemData(int nIndex, DWORD_PTR dwItemData)
    {
        return Send(LB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData));
    }

private:
    // Narrows the LRESULT to int, which fits the indices, counts and LB_ERR this class reads.
    int Send(UINT message, WPARAM wParam, LPARAM lParam) const
    {
        return static_cast<int>(::SendMessageW(m_hWnd, message, wParam, lParam));
    }
};

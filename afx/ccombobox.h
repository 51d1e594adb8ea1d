// A combo box control. Indices are the control's own answers (CB_ERR = -1).
#pragma once

#include "afx/cwnd.h"

class CComboBox : public CWnd
{
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(L"COMBOBOX", nullptr, dwStyle, rect, pParentWnd, nID);
    }

    // Returns the new item's index, which with CBS_SORT is its sorted place rather than the end.
    int AddString(LPCWSTR pszString) { return Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pszString)); }
    // An nIndex of -1 appends, and this item is not sorted even with CBS_SORT.
    int InsertString(int nIndex, LPCWSTR pszString)
    {
        return Send(CB_INSERTSTRING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(pszString));
    }
    // Returns the number of items left.
    int DeleteString(UINT nIndex) { return Send(CB_DELETESTRING, nIndex, 0); }
    void ResetContent() { Send(CB_RESETCONTENT, 0, 0); }
    int GetCount() const { return Send(CB_GETCOUNT, 0, 0); }
    int GetCurSel() const { return Send(CB_GETCURSEL, 0, 0); }
    int SetCurSel(int nSelect) { return Send(CB_SETCURSEL, static_cast<WPARAM>(nSelect), 0); }
    // Searches from the item after nStartAfter (-1 means from the first), matches items that begin
    // with pszString regardless of case, and selects the first match.
    int SelectString(int nStartAfter, LPCWSTR pszString)
    {
        return Send(CB_SELECTSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(pszString));
    }
    // Unlike SelectString, the whole item must match, still regardless of case, and nothing is
    // selected.
    int FindStringExact(int nStartAfter, LPCWSTR pszString) const
    {
        return Send(CB_FINDSTRINGEXACT, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(pszString));
    }
    int GetLBTextLen(int nIndex) const { return Send(CB_GETLBTEXTLEN, static_cast<WPARAM>(nIndex), 0); }
    // Empty for an index that is out of range.
    void GetLBText(int nIndex, CString& rString) const;
    // Sent directly rather than through Send, whose int cast would cut a pointer-sized value on
    // 64-bit builds.
    DWORD_PTR GetItemData(int nIndex) const
    {
        return static_cast<DWORD_PTR>(::SendMessageW(m_hWnd, CB_GETITEMDATA, static_cast<WPARAM>(nIndex), 0));
    }
    int SetItemData(int nIndex, DWORD_PTR dwItemData)
    {
        return Send(CB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData));
    }

private:
    int Send(UINT message, WPARAM wParam, LPARAM lParam) const
    {
        return static_cast<int>(::SendMessageW(m_hWnd, message, wParam, lParam));
    }
};

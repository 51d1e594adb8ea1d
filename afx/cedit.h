// An edit control.
#pragma once

#include "afx/cwnd.h"

// A thin wrapper: each member sends one edit-control message to m_hWnd, so the control must
// already exist.
class CEdit : public CWnd
{
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        // "EDIT" is the system's own edit control class, so no class registration is needed.
        return CWnd::Create(L"EDIT", nullptr, dwStyle, rect, pParentWnd, nID);
    }

    // Also caps what is pasted.
    void LimitText(int nChars = 0) { ::SendMessageW(m_hWnd, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0); }
    void SetLimitText(UINT nMax) { ::SendMessageW(m_hWnd, EM_SETLIMITTEXT, nMax, 0); }
    UINT GetLimitText() const { return static_cast<UINT>(::SendMessageW(m_hWnd, EM_GETLIMITTEXT, 0, 0)); }
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE)
    {
        ::SendMessageW(m_hWnd, EM_SETSEL, static_cast<WPARAM>(nStartChar), nEndChar);
        // Unless bNoScroll is set, the caret is scrolled into view after the selection moves.
        if (!bNoScroll)
            ::SendMessageW(m_hWnd, EM_SCROLLCARET, 0, 0);
    }
    void GetSel(int& nStartChar, int& nEndChar) const
    {
        DWORD dwStart = 0;
        DWORD dwEnd = 0;
        ::SendMessageW(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&dwStart), reinterpret_cast<LPARAM>(&dwEnd));
        nStartChar = static_cast<int>(dwStart);
        nEndChar = static_cast<int>(dwEnd);
    }
    void ReplaceSel(LPCWSTR pszNewText, BOOL bCanUndo = FALSE)
    {
        ::SendMessageW(m_hWnd, EM_REPLACESEL, bCanUndo, reinterpret_cast<LPARAM>(pszNewText));
    }
    // Copies at most nMaxLength characters of line nIndex; the copy is not
    // zero-terminated, so callers pass a zeroed buffer longer than nMaxLength.
    int GetLine(int nIndex, LPWSTR pszBuffer, int nMaxLength) const
    {
        // Below 1 there is no first character to carry the size, so nothing is touched; a larger
        // size is capped because it must fit one WCHAR (70000 goes in as 65535).
        if (nMaxLength < 1)
            return 0;
        // EM_GETLINE takes the buffer size in its first character.
        pszBuffer[0] = static_cast<WCHAR>(nMaxLength > 0xFFFF ? 0xFFFF : nMaxLength);
        // The result is the count of characters copied.
        return static_cast<int>(
            ::SendMessageW(m_hWnd, EM_GETLINE, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(pszBuffer)));
    }
    int GetLineCount() const { return static_cast<int>(::SendMessageW(m_hWnd, EM_GETLINECOUNT, 0, 0)); }
    BOOL SetReadOnly(BOOL bReadOnly = TRUE)
    {
        // Nonzero when the control accepted the change.
        return static_cast<BOOL>(::SendMessageW(m_hWnd, EM_SETREADONLY, bReadOnly, 0));
    }
    // A ch of 0 makes the control show the typed characters again.
    void SetPasswordChar(WCHAR ch) { ::SendMessageW(m_hWnd, EM_SETPASSWORDCHAR, ch, 0); }
};

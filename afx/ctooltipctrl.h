// A tool tip window (common control) for controls of one parent: the parent
// relays its mouse messages (RelayEvent, from PreTranslateMessage).
#pragma once

#include "afx/cwnd.h"

#include <commctrl.h>

class CToolTipCtrl : public CWnd
{
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);

    // The tool is the whole window pWnd when pRect is null and nIDTool is 0,
    // else the rectangle pRect of pWnd's client area, named nIDTool.
    BOOL AddTool(CWnd* pWnd, LPCWSTR pszText = LPSTR_TEXTCALLBACKW, LPCRECT pRect = nullptr, UINT_PTR nIDTool = 0);
    void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
    void UpdateTipText(LPCWSTR pszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    void RelayEvent(LPMSG pMsg) { ::SendMessageW(m_hWnd, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(pMsg)); }
    void Activate(BOOL bActivate) { ::SendMessageW(m_hWnd, TTM_ACTIVATE, bActivate, 0); }
    int SetMaxTipWidth(int nWidth) { return static_cast<int>(::SendMessageW(m_hWnd, TTM_SETMAXTIPWIDTH, 0, nWidth)); }
    int GetToolCount() const { return static_cast<int>(::SendMessageW(m_hWnd, TTM_GETTOOLCOUNT, 0, 0)); }

private:
    static TTTOOLINFOW MakeToolInfo(CWnd* pWnd, UINT_PTR nIDTool);
};

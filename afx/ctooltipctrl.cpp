/*
 * Creates a tool tip window and registers, removes and retitles its tools. Each tool call builds
 * its TTTOOLINFOW with MakeToolInfo, which names a tool either by its own window handle or by a
 * window plus a numeric ID. AddTool, DelTool and UpdateTipText must therefore be given the same
 * pWnd and nIDTool to reach the same tool.
 */
#include "afx/ctooltipctrl.h"

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle)
{
    // Tool tips are registered with the common controls.
    INITCOMMONCONTROLSEX controls {sizeof(controls), ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);
    // WS_EX_TOPMOST keeps the tip above other windows; TTS_NOPREFIX leaves ampersands in the text
    // and TTS_ALWAYSTIP shows tips even when the parent window is inactive.
    return CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP | dwStyle,
                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                    pParentWnd ? pParentWnd->m_hWnd : nullptr, nullptr);
}

TTTOOLINFOW CToolTipCtrl::MakeToolInfo(CWnd* pWnd, UINT_PTR nIDTool)
{
    TTTOOLINFOW info {};
    // The size of the older structure: a program without a manifest for
    // version 6 of the common controls gets version 5 on Windows, which
    // refuses the newer, larger size.
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    info.hwnd = pWnd->m_hWnd;
    if (nIDTool == 0)
    {
        info.uFlags = TTF_IDISHWND;
        // With TTF_IDISHWND the control reads uId as the tool's window handle, so the tip covers
        // that whole window and needs no rectangle.
        info.uId = reinterpret_cast<UINT_PTR>(pWnd->m_hWnd);
    }
    else
    {
        info.uFlags = 0;
        info.uId = nIDTool;
    }
    return info;
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCWSTR pszText, LPCRECT pRect, UINT_PTR nIDTool)
{
    TTTOOLINFOW info = MakeToolInfo(pWnd, nIDTool);
    // An explicit rectangle wins; a numbered tool without one covers pWnd's whole client area, and
    // a window tool needs none.
    if (pRect)
        info.rect = *pRect;
    else if (nIDTool != 0)
        pWnd->GetClientRect(&info.rect);
    info.hinst = nullptr;
    info.lpszText = const_cast<LPWSTR>(pszText);
    return static_cast<BOOL>(::SendMessageW(m_hWnd, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool)
{
    TTTOOLINFOW info = MakeToolInfo(pWnd, nIDTool);
    ::SendMessageW(m_hWnd, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::UpdateTipText(LPCWSTR pszText, CWnd* pWnd, UINT_PTR nIDTool)
{
    TTTOOLINFOW info = MakeToolInfo(pWnd, nIDTool);
    info.lpszText = const_cast<LPWSTR>(pszText);
    ::SendMessageW(m_hWnd, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}

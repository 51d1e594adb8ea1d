/*
 * Drawing and dragging helpers for the dark captionless windows; each works only on the window or
 * DC passed in and keeps no state.
 */
#include "shared/window/dialog_frame.h"

BOOL EraseBackgroundBlack(CWnd& wnd, CDC* pDC)
{
    CRect rcClient;
    wnd.GetClientRect(rcClient);
    pDC->FillSolidRect(rcClient, RGB(0, 0, 0));
    return TRUE;
}

void SetWhiteOnBlack(CDC* pDC)
{
    pDC->SetBkColor(RGB(0, 0, 0));
    pDC->SetTextColor(RGB(255, 255, 255));
}

void PaintButtonFace(CDC* pDC, CWnd& button, const wchar_t* pszCaption, CPoint ptText)
{
    CRect rcFace;
    button.GetClientRect(rcFace);
    pDC->FillSolidRect(rcFace, RGB(100, 100, 100));
    pDC->TextOut(ptText.x, ptText.y, CString(pszCaption));
}

void BeginCaptionDrag(CWnd& wnd, CPoint ptClient)
{
    POINT ptScreen = ptClient;
    wnd.ClientToScreen(&ptScreen);
    // Posted rather than sent, so the move starts after the current mouse handler returns.
    wnd.PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(ptScreen.x, ptScreen.y));
}

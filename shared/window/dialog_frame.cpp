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

void BeginCaptionDrag(CWnd& wnd, CPoint ptClient)
{
    POINT ptScreen = ptClient;
    wnd.ClientToScreen(&ptScreen);
    wnd.PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(ptScreen.x, ptScreen.y));
}

/*
 * Shows an MFC button as frames from a horizontal bitmap strip, one frame wide. The kind is read
 * from the style when the window is subclassed, and the button is then made owner-drawn. DrawItem
 * asks ChooseImageButtonFrames for a frame from the pressed, hover and check states. The check
 * state is kept in m_nCheck and served through BM_SETCHECK and BM_GETCHECK. A radio button clears
 * its group by posting WM_IMAGEBUTTON_UNCHECK to the group's other buttons. Hover comes from mouse
 * tracking that is requested on the first move and reset on leave.
 */
#include "orvend_viewer/ui/image_button.h"

#include "shared/window/hover_tracking.h"

namespace
{

// A dialog group is a handful of controls; the bound only stops a walk that
// the dialog manager would otherwise keep circling.
constexpr int kMaxGroupMembers = 256;

bool IsButtonWindow(HWND hWnd)
{
    wchar_t szClass[16] = {};
    return ::GetClassNameW(hWnd, szClass, 16) > 0 && ::lstrcmpiW(szClass, L"Button") == 0;
}

} // namespace

BEGIN_MESSAGE_MAP(CImageButton, CButton)
ON_WM_MOUSEHOVER()
ON_WM_MOUSELEAVE()
ON_WM_MOUSEMOVE()
ON_MESSAGE(BM_SETCHECK, &CImageButton::OnSetCheck)
ON_MESSAGE(BM_GETCHECK, &CImageButton::OnGetCheck)
ON_MESSAGE(WM_IMAGEBUTTON_UNCHECK, &CImageButton::OnUncheck)
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

void CImageButton::PreSubclassWindow()
{
    // The kind must be read first. The button type lives in the low style bits that BS_OWNERDRAW
    // then overwrites.
    m_nKind = ImageButtonKindFromStyle(GetStyle());
    CButton::PreSubclassWindow();
    ModifyStyle(0, BS_OWNERDRAW);
}

BOOL CImageButton::SetBitmap(UINT nIDResource)
{
    CBitmap bmpStrip;
    if (!bmpStrip.LoadBitmap(nIDResource))
        return FALSE;
    // From this call on, SetStrip owns the handle. On any failure there, its local wrapper deletes
    // the bitmap as it goes out of scope.
    return SetStrip(static_cast<HBITMAP>(bmpStrip.Detach()));
}

BOOL CImageButton::SetStrip(HBITMAP hStrip)
{
    CBitmap bmpStrip;
    BITMAP bm {};
    if (!bmpStrip.Attach(hStrip) || !bmpStrip.GetBitmap(&bm) || ImageButtonFrameWidth(bm.bmWidth) <= 0 ||
        bm.bmHeight <= 0)
        return FALSE;

    // Any previous strip is deleted only after the new one has passed every check.
    m_bmpStrip.DeleteObject();
    m_bmpStrip.Attach(bmpStrip.Detach());
    m_cxStrip = bm.bmWidth;
    m_cyStrip = bm.bmHeight;
    m_cxFrame = ImageButtonFrameWidth(m_cxStrip);

    CRect rcButton;
    GetWindowRect(rcButton);
    if (CWnd* pParent = GetParent())
        pParent->ScreenToClient(rcButton);
    // The button is resized to one frame, keeping its top-left corner in the parent's client
    // coordinates.
    rcButton.right = rcButton.left + m_cxFrame;
    rcButton.bottom = rcButton.top + m_cyStrip;

    if (CDC* pDC = GetDC())
    {
        CopyFrame(pDC, kFrameNormal);
        ReleaseDC(pDC);
    }
    MoveWindow(rcButton, TRUE);
    return TRUE;
}

void CImageButton::CopyFrame(CDC* pDC, int nFrame)
{
    if (!m_bmpStrip.GetSafeHandle())
        return;
    CDC dcStrip;
    if (!dcStrip.CreateCompatibleDC(pDC))
        return;
    CBitmap* pOld = dcStrip.SelectObject(&m_bmpStrip);
    // Frame n starts at n times the frame width in the strip.
    pDC->BitBlt(0, 0, m_cxFrame, m_cyStrip, &dcStrip, nFrame * m_cxFrame, 0, SRCCOPY);
    if (pOld)
        dcStrip.SelectObject(pOld);
}

void CImageButton::DrawItem(LPDRAWITEMSTRUCT pDrawItemStruct)
{
    // Without a strip there is nothing to show; the face stays as it is.
    if (!m_bmpStrip.GetSafeHandle())
        return;
    CDC* pDC = CDC::FromHandle(pDrawItemStruct->hDC);
    const ImageButtonFrames frames =
        ChooseImageButtonFrames(m_nKind, (pDrawItemStruct->itemState & ODS_SELECTED) != 0, m_bHover != FALSE, m_nCheck);
    CopyFrame(pDC, frames.nBase);
    if (frames.bCheckedOverlay)
        CopyFrame(pDC, kFramePressed);
}

void CImageButton::OnMouseMove(UINT, CPoint)
{
    // Tracking is requested only once, until OnMouseLeave clears the flag.
    if (!m_bTracking)
        m_bTracking = RequestHoverAndLeave(m_hWnd);
    Default();
}

void CImageButton::OnMouseHover(UINT, CPoint)
{
    m_bHover = TRUE;
    Invalidate(TRUE);
    Default();
}

void CImageButton::OnMouseLeave()
{
    m_bHover = FALSE;
    m_bTracking = FALSE;
    Invalidate(TRUE);
    Default();
}

LRESULT CImageButton::OnSetCheck(WPARAM wParam, LPARAM)
{
    // Default is not called, so the native button's check state is never changed. A radio button
    // clears its group even when the message unchecks it.
    m_nCheck = ImageButtonCheckFor(m_nKind, static_cast<int>(wParam));
    if (m_nKind == IMAGEBUTTON_RADIO)
        UncheckGroup();
    Invalidate(TRUE);
    return 0;
}

void CImageButton::UncheckGroup()
{
    HWND hParent = ::GetParent(m_hWnd);
    if (!hParent)
        return;
    // The messages are posted, so the other buttons clear only when their queue is processed. The
    // walk is bounded by kMaxGroupMembers.
    WalkRadioGroup(
        m_hWnd, [hParent](HWND hWnd) { return ::GetNextDlgGroupItem(hParent, hWnd, FALSE); },
        [](HWND hWnd)
        {
            if (IsButtonWindow(hWnd))
                ::PostMessageW(hWnd, WM_IMAGEBUTTON_UNCHECK, 0, 0);
        },
        kMaxGroupMembers);
}

LRESULT CImageButton::OnGetCheck(WPARAM, LPARAM)
{
    return m_nCheck;
}

LRESULT CImageButton::OnUncheck(WPARAM, LPARAM)
{
    // Only a change of state repaints the button.
    if (m_nCheck)
    {
        m_nCheck = 0;
        Invalidate(TRUE);
    }
    return 0;
}

void CImageButton::OnLButtonUp(UINT, CPoint point)
{
    if (m_nKind == IMAGEBUTTON_CHECK || m_nKind == IMAGEBUTTON_RADIO)
    {
        CPoint ptScreen = point;
        ClientToScreen(&ptScreen);
        // A release dragged off the button changes nothing. A check button toggles, while a radio
        // button only becomes checked. Default then lets the button's own click handling run.
        if (::WindowFromPoint(ptScreen) == m_hWnd)
            SendMessage(BM_SETCHECK, m_nKind == IMAGEBUTTON_CHECK ? !m_nCheck : BST_CHECKED, 0);
    }
    Default();
}

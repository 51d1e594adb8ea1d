/*
 * An owner-drawn button that shows one of several equal-width state images cut from a bitmap
 * strip, with an optional tool tip. Loading a strip cuts every state into its own bitmap before
 * any are swapped in, then sizes the window to one state. The mouse handlers record press, hover
 * and leave, and move m_nState through ImgButtonStateAfterPress and ImgButtonStateAfterRelease.
 * DrawItem blits the image that ImgButtonImageDrawn picks from the disabled, selected, state and
 * highlight flags. The tool tip is made only once a window exists, and it is fed mouse messages
 * through PreTranslateMessage.
 */
#include "tessaly_hd/ui/img_button.h"

#include "afx/cwinapp.h"
#include "shared/window/hover_tracking.h"

namespace
{

// The tool tip's one tool: the button's client rectangle.
constexpr UINT_PTR kToolId = 1;

// A null or unreadable handle yields 0 by 0, so SetStrip's size check rejects it.
SIZE BitmapSize(HBITMAP hBitmap)
{
    BITMAP bm {};
    if (!hBitmap || !::GetObjectW(hBitmap, sizeof(bm), &bm))
        return SIZE {0, 0};
    return SIZE {bm.bmWidth, bm.bmHeight};
}

} // namespace

IMPLEMENT_DYNAMIC(CImgButton, CButton)

BEGIN_MESSAGE_MAP(CImgButton, CButton)
ON_WM_ERASEBKGND()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEHOVER()
ON_WM_MOUSELEAVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_LBUTTONUP()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CImgButton::~CImgButton() = default;

void CImgButton::PreSubclassWindow()
{
    CButton::PreSubclassWindow();
    // Forces owner-draw so that the button is painted through DrawItem; only the type bits are
    // replaced.
    if ((GetStyle() & BS_TYPEMASK) != BS_OWNERDRAW)
        ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
}

// ---------------------------------------------------------------------------
// Images and tool tip

BOOL CImgButton::SetImage(UINT nResourceID, CString strTip, int nCount, UINT nStyle)
{
    if (nResourceID == 0)
        return FALSE;
    m_strToolTip = strTip;
    EnsureToolTip();
    SetToolTipText(&strTip, TRUE);
    return SetBitmap(MAKEINTRESOURCEW(nResourceID), nCount, nStyle);
}

BOOL CImgButton::SetBitmap(LPCWSTR pszResourceName, int nCount, UINT nStyle)
{
    // The count stays within 1..kImgButtonMaxImages, the size of both the member and the local
    // state arrays.
    if (!pszResourceName || nCount < 1 || nCount > kImgButtonMaxImages)
        return FALSE;
    const HANDLE hStrip =
        ::LoadImageW(AfxGetResourceHandle(), pszResourceName, IMAGE_BITMAP, 0, 0, LR_COPYFROMRESOURCE);
    if (!hStrip)
        return FALSE;
    return SetStrip(static_cast<HBITMAP>(hStrip), nCount, nStyle);
}

BOOL CImgButton::SetStrip(HBITMAP hStrip, int nCount, UINT nStyle)
{
    // From here the strip belongs to bmpStrip, which deletes it when SetStrip returns, whether it
    // succeeds or fails.
    CBitmap bmpStrip;
    if (!hStrip || !bmpStrip.Attach(hStrip))
        return FALSE;
    const SIZE size = BitmapSize(hStrip);
    const int cxState = ImgButtonStateWidth(size.cx, nCount);
    if (cxState <= 0 || size.cy <= 0)
        return FALSE;

    // Every state image is cut before anything of the button changes, so a
    // failure leaves it as it was.
    CDC dcStrip;
    CDC dcState;
    if (!dcStrip.CreateCompatibleDC(nullptr) || !dcState.CreateCompatibleDC(nullptr))
        return FALSE;
    // The strip stays selected in dcStrip while each state bitmap is selected into dcState in turn
    // and receives the column that starts at i * cxState.
    CBitmap* pOldStrip = dcStrip.SelectObject(&bmpStrip);
    CBitmap bmpStates[kImgButtonMaxImages];
    bool bCut = true;
    for (int i = 0; i < nCount && bCut; ++i)
    {
        // Compatible with the context that holds the strip: the strip's format.
        bCut = bmpStates[i].CreateCompatibleBitmap(&dcStrip, cxState, size.cy) != FALSE;
        if (bCut)
        {
            CBitmap* pOld = dcState.SelectObject(&bmpStates[i]);
            dcState.BitBlt(0, 0, cxState, size.cy, &dcStrip, i * cxState, 0, SRCCOPY);
            dcState.SelectObject(pOld);
        }
    }
    // The strip is deselected before bmpStrip deletes it at the end of the scope.
    dcStrip.SelectObject(pOldStrip);
    if (!bCut)
        return FALSE;

    // Every slot is cleared and only the first nCount are refilled, so ImageCount, which counts
    // leading non-empty slots, then equals nCount.
    for (int i = 0; i < kImgButtonMaxImages; ++i)
    {
        m_bmpState[i].DeleteObject();
        if (i < nCount)
            m_bmpState[i].Attach(bmpStates[i].Detach());
    }
    m_nStyle = nStyle;
    m_cxState = cxState;
    m_cyState = size.cy;
    if (m_hWnd)
    {
        // The window takes the size of one state image, so DrawItem's blit covers it exactly.
        SetWindowPos(nullptr, 0, 0, m_cxState, m_cyState, SWP_NOMOVE | SWP_NOOWNERZORDER);
        Invalidate(TRUE);
    }
    return TRUE;
}

BOOL CImgButton::EnsureToolTip()
{
    if (m_toolTip.GetSafeHwnd())
        return TRUE;
    if (!m_hWnd || !m_toolTip.Create(this, TTS_ALWAYSTIP))
        return FALSE;
    m_toolTip.Activate(FALSE);
    return TRUE;
}

void CImgButton::SetToolTipText(CString* pText, BOOL bActivate)
{
    if (!pText || pText->IsEmpty())
        return;
    if (!EnsureToolTip())
        return;
    // The tool is added once, with the client rectangle as it is at that moment; later calls only
    // change its text.
    if (m_toolTip.GetToolCount() == 0)
    {
        RECT rcClient;
        GetClientRect(&rcClient);
        m_toolTip.AddTool(this, *pText, &rcClient, kToolId);
    }
    m_toolTip.UpdateTipText(*pText, this, kToolId);
    m_toolTip.Activate(bActivate);
}

BOOL CImgButton::PreTranslateMessage(MSG* pMsg)
{
    // The tool tip sees mouse messages only if they are relayed here.
    if (m_toolTip.GetSafeHwnd())
        m_toolTip.RelayEvent(pMsg);
    return CButton::PreTranslateMessage(pMsg);
}

// ---------------------------------------------------------------------------
// States

void CImgButton::SetState(int nState)
{
    if (nState == m_nState)
        return;
    m_nState = nState;
    if (m_hWnd)
        Invalidate(TRUE);
}

void CImgButton::SetHighlight(int nHighlighted)
{
    // Without IMGBTN_HIGHLIGHT, the highlight is always kept at zero and nothing is repainted.
    if (!(m_nStyle & IMGBTN_HIGHLIGHT))
    {
        m_nHighlighted = 0;
        return;
    }
    if (nHighlighted == m_nHighlighted)
        return;
    m_nHighlighted = nHighlighted;
    if (m_hWnd)
        Invalidate(TRUE);
}

void CImgButton::Enable(BOOL bEnable)
{
    // Enabling resets the state to 0, while disabling keeps the current state.
    if (bEnable)
        m_nState = 0;
    EnableWindow(bEnable);
}

int CImgButton::ImageCount() const
{
    int nCount = 0;
    // Counting stops at the first empty slot.
    while (nCount < kImgButtonMaxImages && m_bmpState[nCount].GetSafeHandle())
        ++nCount;
    return nCount;
}

int CImgButton::CurrentImage() const
{
    ImgButtonLook look;
    look.bDisabled = !IsWindowEnabled();
    look.bSelected = (GetState() & BST_PUSHED) != 0;
    look.nStyle = m_nStyle;
    look.nState = m_nState;
    look.nHighlighted = m_nHighlighted;
    return ImgButtonImageDrawn(look, ImageCount());
}

void CImgButton::DrawItem(LPDRAWITEMSTRUCT pDrawItemStruct)
{
    ImgButtonLook look;
    look.bDisabled = (pDrawItemStruct->itemState & ODS_DISABLED) != 0;
    look.bSelected = (pDrawItemStruct->itemState & ODS_SELECTED) != 0;
    look.nStyle = m_nStyle;
    look.nState = m_nState;
    look.nHighlighted = m_nHighlighted;
    const int nImage = ImgButtonImageDrawn(look, ImageCount());
    // Without any image (no strip loaded) nothing meaningful can be drawn.
    if (!m_bmpState[nImage].GetSafeHandle())
        return;
    CDC* pDC = CDC::FromHandle(pDrawItemStruct->hDC);
    CDC dcImage;
    if (!dcImage.CreateCompatibleDC(pDC))
        return;
    CBitmap* pOld = dcImage.SelectObject(&m_bmpState[nImage]);
    pDC->BitBlt(0, 0, m_cxState, m_cyState, &dcImage, 0, 0, SRCCOPY);
    dcImage.SelectObject(pOld);
}

// ---------------------------------------------------------------------------
// Mouse

BOOL CImgButton::OnEraseBkgnd(CDC*)
{
    // The background is never erased, because DrawItem's blit paints the whole state-sized client
    // area.
    return TRUE;
}

void CImgButton::OnLButtonDown(UINT, CPoint)
{
    // The press is recorded for OnLButtonUp and OnMouseMove; Default then lets the button run its
    // own pressed handling.
    m_nPressed = 1;
    Invalidate(TRUE);
    m_nState = ImgButtonStateAfterPress(m_nStyle, m_nState);
    Default();
}

void CImgButton::OnLButtonUp(UINT, CPoint point)
{
    // A click is a release inside the button after a press on it; a press
    // dragged off the button and released elsewhere leaves the state alone.
    RECT rcClient;
    GetClientRect(&rcClient);
    // For example, a press followed by a release at (3, 4) inside a 40 by 20 client area counts as
    // inside; a release with no press before it never does.
    const bool bInside = m_nPressed && ::PtInRect(&rcClient, point);
    m_nPressed = 0;
    Invalidate(TRUE);
    m_nState = ImgButtonStateAfterRelease(m_nStyle, m_nState, bInside);
    Default();
}

void CImgButton::OnMouseMove(UINT, CPoint)
{
    // While the button is held down the move is not processed at all.
    if (m_nPressed)
        return;
    // Hover and leave notifications are requested only once; OnMouseLeave clears m_bTracking so
    // that the next move asks again.
    if (!m_bTracking)
        m_bTracking = RequestHoverAndLeave(m_hWnd);
    Default();
}

void CImgButton::OnMouseHover(UINT, CPoint)
{
    m_nHover = 1;
    Invalidate(TRUE);
}

void CImgButton::OnMouseLeave()
{
    m_nHover = 0;
    m_bTracking = FALSE;
    Invalidate(TRUE);
}

void CImgButton::OnDestroy()
{
    // The window is destroyed first, then the tool tip and the images; after that, ImageCount
    // returns 0.
    Default();
    if (m_toolTip.GetSafeHwnd())
    {
        m_toolTip.Activate(FALSE);
        m_toolTip.DestroyWindow();
    }
    for (CBitmap& bmp : m_bmpState)
        bmp.DeleteObject();
}

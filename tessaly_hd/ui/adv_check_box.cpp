/*
 * Implements the owner-drawn check box. PreSubclassWindow reads the control's kind from its window
 * style, and may replace that style, before the base class subclasses the window. The mouse
 * handlers keep the hover and pressed flags. A release inside the control advances m_nState and,
 * for a radio control, walks its dialog group to clear the others. DrawItem reads m_nState and the
 * hover flag and paints the whole item into a memory bitmap, then copies it to the screen. It
 * draws from the image strip when SetBitmap loaded one, or with DrawBox otherwise.
 */
#include "tessaly_hd/ui/adv_check_box.h"

#include "afx/cbitmap.h"
#include "afx/cbrush.h"
#include "afx/cpen.h"
#include "shared/core/radio_group_walk.h"
#include "shared/window/hover_tracking.h"
#include "tessaly_hd/core/control_rules.h"

namespace
{

// The number of images the list grows by when more are added than it was made for.
constexpr int kImageListGrowth = 6;
// A dialog group is a handful of controls; the bound only stops a walk that
// the dialog manager would otherwise keep circling.
constexpr int kMaxGroupMembers = 256;
// The text starts this far right of the item's left edge, beside the box.
constexpr int kTextIndent = 19;

constexpr COLORREF kTextEnabled = 0xC7C7C7;
constexpr COLORREF kTextDisabled = 0x505050;
constexpr COLORREF kHoverOuter = 0x79CBFF;
constexpr COLORREF kHoverInner = 0x7ACCFF;
constexpr COLORREF kHoverCorner = 0xFFFFFE;
constexpr COLORREF kHoverEdge = 0xD9F3FF;
constexpr COLORREF kHoverEdgeInner = 0xB9DCFE;
constexpr COLORREF kHoverShadow = 0x8BDCFE;

// Works on a copy: {0,0,14,14} with n = 1 gives {1,1,13,13}.
RECT Shrunk(RECT rc, int n)
{
    ::InflateRect(&rc, -n, -n);
    return rc;
}

// A one-pixel outline in a brush of that colour.
void Frame(CDC* pDC, const RECT& rc, COLORREF clr)
{
    CBrush brush(clr);
    pDC->FrameRect(&rc, &brush);
}

} // namespace

IMPLEMENT_DYNAMIC(CAdvCheckBox, CButton)

BEGIN_MESSAGE_MAP(CAdvCheckBox, CButton)
ON_WM_ERASEBKGND()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEHOVER()
ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

CAdvCheckBox::CAdvCheckBox() : m_clrBorder(::GetSysColor(COLOR_HIGHLIGHT)) {}

CAdvCheckBox::~CAdvCheckBox()
{
    if (m_hImageList)
        ImageList_Destroy(m_hImageList);
}

void CAdvCheckBox::PreSubclassWindow()
{
    // When the kind asks for it, its style replaces the window's before the base class subclasses
    // the window.
    const AdvCheckBoxKind kind = AdvCheckBoxKindFromStyle(GetStyle());
    m_bThreeState = kind.bThreeState;
    m_bCheckBox = kind.bCheckBox;
    m_bRadio = kind.bRadio;
    if (kind.bOwnerDraw)
        ::SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>(kind.nStyle));
    CButton::PreSubclassWindow();
}

void CAdvCheckBox::SetBitmap(UINT nResourceID)
{
    if (m_hImageList)
    {
        ImageList_Destroy(m_hImageList);
        m_hImageList = nullptr;
    }
    // Before the window exists, there is no window instance to read, so the process's own module
    // supplies the resource.
    const HINSTANCE hInstance =
        m_hWnd ? reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(m_hWnd, GWLP_HINSTANCE)) : ::GetModuleHandleW(nullptr);
    // The strip is cut into images kAdvCheckImageWidth pixels wide. Black is the mask colour, so
    // black pixels drawn with ILD_TRANSPARENT let the background through.
    m_hImageList = ImageList_LoadImageW(hInstance, MAKEINTRESOURCEW(nResourceID), kAdvCheckImageWidth, kImageListGrowth,
                                        RGB(0, 0, 0), IMAGE_BITMAP, LR_CREATEDIBSECTION);
    if (m_hWnd)
        Invalidate(FALSE);
}

void CAdvCheckBox::SetCaption(CString strCaption)
{
    m_strCaption = strCaption;
}

int CAdvCheckBox::CurrentImage() const
{
    return AdvCheckBoxImageIndex(IsWindowEnabled() != FALSE, m_bRadio != 0, m_bHover != 0, m_nState);
}

void CAdvCheckBox::Uncheck()
{
    m_nState = 0;
    if (m_hWnd)
        Invalidate(TRUE);
}

// ---------------------------------------------------------------------------
// Mouse

BOOL CAdvCheckBox::OnEraseBkgnd(CDC*)
{
    // DrawItem covers the whole item from its own bitmap, so erasing first would only flicker.
    return TRUE;
}

void CAdvCheckBox::OnMouseMove(UINT, CPoint)
{
    RequestHoverAndLeave(m_hWnd);
    Default();
}

void CAdvCheckBox::OnLButtonDown(UINT, CPoint)
{
    Default();
    // The press is only noted here; the state changes at the release.
    m_bPressed = 1;
}

void CAdvCheckBox::OnLButtonUp(UINT, CPoint point)
{
    RECT rcClient;
    GetClientRect(&rcClient);
    // The state advances only for a press that started on this control and ends inside it. A
    // release outside the control leaves the state as it was.
    if (m_bPressed && ::PtInRect(&rcClient, point))
    {
        m_nState = AdvCheckBoxNextState(m_nState, m_bThreeState != 0, m_bRadio != 0);
        if (m_bRadio)
            UncheckGroup();
        Invalidate(FALSE);
    }
    m_bPressed = 0;
    // The parent's click notification comes from here and sees the new state.
    Default();
}

void CAdvCheckBox::OnMouseHover(UINT, CPoint)
{
    m_bHover = 1;
    Invalidate(FALSE);
}

void CAdvCheckBox::OnMouseLeave()
{
    m_bHover = 0;
    Invalidate(FALSE);
}

void CAdvCheckBox::UncheckGroup()
{
    const HWND hParent = ::GetParent(m_hWnd);
    // Without a parent there is no dialog group to walk.
    if (!hParent)
        return;
    WalkRadioGroup(
        m_hWnd, [hParent](HWND hWnd) { return ::GetNextDlgGroupItem(hParent, hWnd, FALSE); },
        [](HWND hWnd)
        {
            // Only radio check boxes of this class: other buttons of the group
            // keep their state.
            CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
            if (pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CAdvCheckBox)))
            {
                auto* pBox = static_cast<CAdvCheckBox*>(pWnd);
                if (pBox->m_bRadio)
                    pBox->Uncheck();
            }
        },
        kMaxGroupMembers);
}

// ---------------------------------------------------------------------------
// Drawing

void CAdvCheckBox::DrawItem(LPDRAWITEMSTRUCT pDrawItemStruct)
{
    CDC* pTarget = CDC::FromHandle(pDrawItemStruct->hDC);
    const RECT rcItem = pDrawItemStruct->rcItem;
    const int cx = rcItem.right - rcItem.left;
    const int cy = rcItem.bottom - rcItem.top;
    // An empty item draws nothing.
    if (cx <= 0 || cy <= 0)
        return;

    // Drawing off screen and copying the result once keeps the control from flickering. The black
    // fill is the background behind both the text and the transparent image.
    CDC dc;
    CBitmap bmp;
    if (!dc.CreateCompatibleDC(pTarget) || !bmp.CreateCompatibleBitmap(pTarget, cx, cy))
        return;
    CBitmap* pOldBitmap = dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, cx, cy, RGB(0, 0, 0));

    // The window text is taken only while no caption is set. Once cached, later changes to the
    // window text do not show.
    if (m_strCaption.IsEmpty())
        GetWindowText(m_strCaption);

    const DWORD dwStyle = GetStyle();
    const int nBox = kAdvCheckImageWidth;
    RECT rcBox;
    // The box is centred vertically. For cy = 20 it spans rows 3 to 17; for cy = 10 it is cut to
    // rows 0 to 10.
    rcBox.top = cy > nBox ? (cy - nBox) / 2 : 0;
    rcBox.bottom = cy > nBox ? rcBox.top + nBox : cy;
    RECT rcText {0, 0, cx, cy};
    // With BS_LEFTTEXT the box sits at the right edge and the text may use the full width.
    // Otherwise the box sits at the left and the text starts after it.
    if (dwStyle & BS_LEFTTEXT)
    {
        rcBox.right = cx;
        rcBox.left = cx - nBox;
    }
    else
    {
        rcBox.left = 0;
        rcBox.right = nBox;
        rcText.left = kTextIndent;
    }

    const BOOL bEnabled = IsWindowEnabled();
    if (CFont* pFont = GetFont())
        dc.SelectObject(pFont);
    dc.SetTextColor(bEnabled ? kTextEnabled : kTextDisabled);
    dc.SetBkColor(RGB(0, 0, 0));
    UINT nFormat = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
    // Any horizontal alignment bit, right alignment included, centres.
    if (dwStyle & (BS_LEFT | BS_RIGHT | BS_CENTER))
        nFormat |= DT_CENTER;
    dc.DrawText(m_strCaption, &rcText, nFormat);

    if (m_hImageList)
        ImageList_Draw(m_hImageList, CurrentImage(), dc, rcBox.left, rcBox.top, ILD_TRANSPARENT);
    else
        DrawBox(&dc, rcBox);

    pTarget->BitBlt(rcItem.left, rcItem.top, cx, cy, &dc, 0, 0, SRCCOPY);
    // The old bitmap goes back before dc and bmp are destroyed.
    dc.SelectObject(pOldBitmap);
}

void CAdvCheckBox::DrawBox(CDC* pDC, RECT rcBox)
{
    // The layers go from the outside in. For rcBox {0,3,14,17}, the face or hover frame rcB is
    // {1,4,13,16} and rcInner is {3,6,11,14}. Any state other than 0 and a non-radio 1 (a checked
    // radio, or a third state) fills rcInner in m_clrTick.
    Frame(pDC, rcBox, m_clrBorder);
    const RECT rcB = Shrunk(rcBox, 1);
    const COLORREF clrFace = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    if (m_bHover)
        DrawHoverFrame(pDC, rcB);
    else
        pDC->FillSolidRect(&rcB, clrFace);
    const RECT rcInner = Shrunk(rcB, 2);
    if (m_nState == 0)
        pDC->FillSolidRect(&rcInner, clrFace);
    else if (m_nState == 1 && !m_bRadio)
        DrawTick(pDC, rcB);
    else
        pDC->FillSolidRect(&rcInner, m_clrTick);
}

void CAdvCheckBox::DrawHoverFrame(CDC* pDC, const RECT& rcB)
{
    // Two frames, then light runs along the top and left edges and shadow runs along the bottom
    // and right. With a 12-pixel rcB, the nine-pixel runs end short of the far corners.
    Frame(pDC, rcB, kHoverOuter);
    Frame(pDC, Shrunk(rcB, 1), kHoverInner);
    pDC->SetPixel(rcB.left, rcB.top, kHoverCorner);
    for (int i = 1; i <= 9; ++i)
    {
        pDC->SetPixel(rcB.left, rcB.top + i, kHoverEdge);
        pDC->SetPixel(rcB.left + i, rcB.top, kHoverEdge);
        pDC->SetPixel(rcB.left + i, rcB.top + 1, kHoverEdgeInner);
        pDC->SetPixel(rcB.left + 1, rcB.top + i, kHoverEdgeInner);
    }
    for (int i = 2; i <= 9; ++i)
    {
        pDC->SetPixel(rcB.right - i, rcB.bottom - 2, kHoverShadow);
        pDC->SetPixel(rcB.right - 2, rcB.bottom - i, kHoverShadow);
    }
}

void CAdvCheckBox::DrawTick(CDC* pDC, const RECT& rcB)
{
    CPen pen(PS_SOLID, 1, m_clrTick);
    CPen* pOldPen = pDC->SelectObject(&pen);
    // Three strokes, each one pixel higher than the last, make a tick three pixels thick. For rcB
    // {1,4,13,16}, m = 4 and rcR = {2,5,12,15}. The first stroke then goes (3,11) to (5,13) to
    // (11,7).
    const int m = (rcB.bottom - rcB.top) / 2 - 2;
    const RECT rcR = Shrunk(rcB, 1);
    for (int k = 0; k < 3; ++k)
    {
        pDC->MoveTo(rcR.left + 1, rcR.top + m + 2 - k);
        pDC->LineTo(rcR.left + 3, rcR.bottom - 2 - k);
        pDC->LineTo(rcR.right - 1, rcR.top + 2 - k);
    }
    pDC->SelectObject(pOldPen);
}

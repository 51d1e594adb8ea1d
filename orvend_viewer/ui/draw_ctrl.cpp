#include "orvend_viewer/ui/draw_ctrl.h"

#include "afx/afx_output.h"
#include "afx/cclientdc.h"
#include "afx/cpaintdc.h"
#include "orvend_viewer/ui/viewer_messages.h"
#include "shared/core/recorder_time.h"
#include "shared/window/child_presents.h"
#include "shared/window/local_time.h"
#include "shared/window/screen_capture.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <new>

namespace
{

// Recorders stamp their own clock, shown as it is. Cameras stamp UTC, which
// is shown in the computer's time zone in both draw modes, as the start and
// end marks show it; a time that cannot be converted shows as
// 0000/00/00 -1:-1:-1.
void CaptionTime(int32_t nTime, bool bLocalTime, RECORDER_TIME& time)
{
    if (!bLocalTime)
    {
        SecondsToDateTime(nTime, time);
        return;
    }
    if (!LocalTimeFields(static_cast<uint32_t>(nTime), time))
        time = RECORDER_TIME {0, 0, 0, -1, -1, -1, 0};
}

// A buffer of at least nBytes, grown when needed and made again when it is
// more than twice what is needed: a channel shown alone keeps a picture of
// the whole video area, and every channel that once was would keep one after
// the grid came back (20 channels of 1080p: 160 MB). False when memory ran
// out (the buffer is then gone).
bool Reserve(std::unique_ptr<uint8_t[]>& pBuffer, size_t& nCapacity, size_t nBytes)
{
    if (nBytes > nCapacity || nBytes < nCapacity / 2 || !pBuffer)
    {
        pBuffer.reset(new (std::nothrow) uint8_t[nBytes]);
        nCapacity = pBuffer ? nBytes : 0;
    }
    return pBuffer != nullptr;
}

} // namespace

BEGIN_MESSAGE_MAP(CDrawCtrl, CWnd)
ON_WM_SIZE()
ON_WM_PAINT()
ON_MESSAGE(WM_CHANNEL_REPAINT, &CDrawCtrl::OnRePaint)
ON_MESSAGE(WM_SHOW_HANDED_OVER, &CDrawCtrl::OnShowHandedOver)
END_MESSAGE_MAP()

CDrawCtrl::CDrawCtrl(BK_INFO_V1 info, int nDeviceType) : m_nDeviceType(nDeviceType)
{
    m_BkInfoV1 = info;
    InitBkInfoV2(m_BkInfoV2);
    Construct();
}

CDrawCtrl::CDrawCtrl(BK_INFO_V2 info, int nDeviceType) : m_nDeviceType(nDeviceType)
{
    InitBkInfoV2(m_BkInfoV2);
    m_BkInfoV2 = info;
    Construct();
}

void CDrawCtrl::Construct()
{
    for (int i = 0; i < MAX_CHANNELS; ++i)
    {
        m_ChannelWnd[i].m_nChannel = i;
        InitPictureInfo(m_KeptPicture[i]);
        m_KeptPicture[i].pPixels = nullptr;
    }
    m_pBlankPicture = std::make_unique<uint8_t[]>(BLANK_PICTURE_BYTES);
}

CDrawCtrl::~CDrawCtrl()
{
    m_bSingle = 0;
    // Gone before the members are: a message to a half-destroyed control
    // would draw from freed buffers.
    DestroyWindow();
    ReleaseDirectDraw();
}

BOOL CDrawCtrl::Create(LPCWSTR pszClassName, LPCWSTR pszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                       UINT nID, CCreateContext* pContext)
{
    if (!CWnd::Create(pszClassName, pszWindowName, dwStyle, rect, pParentWnd, nID, pContext))
        return FALSE;
    m_dwWindowThread = ::GetCurrentThreadId();
    // Tiny until the first layout places them.
    const RECT rcChannel {0, 0, 10, 10};
    for (CChannelWnd& wnd : m_ChannelWnd)
        if (!wnd.Create(pszClassName, pszWindowName, dwStyle & ~WS_BORDER, rcChannel, this, 0, nullptr))
            return FALSE;
    SetDivision(MAX_DIVISION);
    MakeCaptionFonts();

    // Where what DirectDraw presents into a child window never reaches the
    // screen, DirectDraw is not even set up: GDI draws, as it does where
    // DirectDraw cannot be set up.
    if (ChildWindowPresentsShow() && InitDirectDraw(m_hWnd))
    {
        m_nDrawMode = DRAW_DDRAW;
        AfxOutputDebugString(L"Create DRAW_DDRAW");
    }
    else
    {
        m_nDrawMode = DRAW_GDI;
        AfxOutputDebugString(L"Create DRAW_GDI");
    }
    CSingleLock lock(m_Lock);
    m_Zoom.rcPicture = RECT {0, 0, BLANK_PICTURE_WIDTH, BLANK_PICTURE_HEIGHT};
    return TRUE;
}

void CDrawCtrl::MakeCaptionFonts()
{
    // Both draw modes caption with them: under Wine GDI is the whole
    // display, not a fallback that may look plainer.
    if (!HasCaptionFonts(m_nDeviceType) || m_Font[0].GetSafeHandle())
        return;
    const int kHeights[2] = {12, 15};
    for (int i = 0; i < 2; ++i)
        m_Font[i].CreateFont(kHeights[i], 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, L"MS Sans Serif");
}

int CDrawCtrl::Draw(PICTURE_INFO* pPicture)
{
    return Redraw(pPicture, TRUE);
}

int CDrawCtrl::Redraw(PICTURE_INFO* pPicture, int bRememberPos)
{
    if (!pPicture || pPicture->nChannel < 0 || pPicture->nChannel >= MAX_CHANNELS)
        return 0;
    if (m_nDrawMode == DRAW_DDRAW)
    {
        {
            CSingleLock lock(m_Lock);
            // Only the window's thread calls DirectDraw: another thread's
            // picture is handed over to it.
            if (::GetCurrentThreadId() != m_dwWindowThread)
                HandOver(*pPicture);
            else
            {
                bool bShown = false;
                DrawDDraw(pPicture, &bShown);
                if (bShown)
                    NoteShown();
            }
        }
        NoteDrawn(*pPicture, bRememberPos);
        return 1;
    }
    // A picture without pixels (a channel hidden behind the one shown alone)
    // leaves the window as it is.
    if (pPicture->pPixels)
    {
        const UI_RECT rcSource = ShownSource(*pPicture);
        CSingleLock lock(m_Canvas[pPicture->nChannel].lock);
        KeepPicture(*pPicture);
        bool bShown = false;
        DrawGdi(pPicture->nChannel, rcSource, &bShown);
        if (bShown)
            NoteShown();
    }
    NoteDrawn(*pPicture, bRememberPos);
    return 1;
}

void CDrawCtrl::NoteDrawn(const PICTURE_INFO& picture, int bRememberPos)
{
    CSingleLock lock(m_Lock);
    SHOWN_CHANNEL shown {m_nRefChannel, m_bRefChannelSet != 0};
    const SHOWN_UPDATE update =
        UpdateShownChannel(shown, picture.nChannel, picture.nTime, m_bSingle != 0, m_nSingleChannel, bRememberPos != 0);
    m_nRefChannel = shown.nRefChannel;
    m_bRefChannelSet = shown.bRefChannelSet;
    if (update.bShownPos)
        m_nShownPos = picture.nPosition;
    if (update.bLastDrawnPos)
        m_nLastDrawnPos = picture.nPosition;
    m_nShownTime = picture.nTime;
}

void CDrawCtrl::KeepPicture(const PICTURE_INFO& picture)
{
    if (!picture.pPixels || picture.nWidth <= 0 || picture.nHeight <= 0)
        return;
    CHANNEL_CANVAS& canvas = m_Canvas[picture.nChannel];
    PICTURE_INFO& kept = m_KeptPicture[picture.nChannel];
    const size_t nBytes = size_t(picture.nWidth) * size_t(picture.nHeight) * 4;
    kept = picture;
    kept.pDecoderPicture = nullptr;
    kept.pPixels = Reserve(canvas.pPixels, canvas.nCapacity, nBytes) ? canvas.pPixels.get() : nullptr;
    if (kept.pPixels)
        std::memcpy(kept.pPixels, picture.pPixels, nBytes);
}

PICTURE_INFO CDrawCtrl::GetKeptPicture(int nChannel)
{
    PICTURE_INFO kept;
    InitPictureInfo(kept);
    kept.pPixels = nullptr;
    if (nChannel < 0 || nChannel >= MAX_CHANNELS)
        return kept;
    CSingleLock lock(m_Canvas[nChannel].lock);
    kept = m_KeptPicture[nChannel];
    kept.pPixels = nullptr;
    return kept;
}

bool CDrawCtrl::IsChannelHidden(int nChannel)
{
    // A hidden channel of a page has a window too small to show anything.
    RECT rcClient {};
    CChannelWnd& wnd = m_ChannelWnd[nChannel];
    if (wnd.m_hWnd)
        wnd.GetClientRect(&rcClient);
    return rcClient.right - rcClient.left < 20;
}

void CDrawCtrl::HandOver(const PICTURE_INFO& picture)
{
    // Straight into the channel's kept picture, which the window's thread
    // shows next: a picture without pixels would show nothing.
    if (!picture.pPixels || IsChannelHidden(picture.nChannel))
        return;
    {
        CSingleLock keep(m_Canvas[picture.nChannel].lock);
        KeepPicture(picture);
    }
    if (m_bShowWaiting[picture.nChannel])
        ++m_nReplacedPictures;
    m_bShowWaiting[picture.nChannel] = true;
    if (!m_bShowPosted)
        m_bShowPosted = PostMessage(WM_SHOW_HANDED_OVER) != FALSE;
}

LRESULT CDrawCtrl::OnShowHandedOver(WPARAM, LPARAM)
{
    CSingleLock lock(m_Lock);
    m_bShowPosted = false;
    for (int nChannel = 0; nChannel < MAX_CHANNELS; ++nChannel)
    {
        if (!m_bShowWaiting[nChannel])
            continue;
        m_bShowWaiting[nChannel] = false;
        // The kept picture itself: DrawDDraw copies nothing.
        PICTURE_INFO picture;
        {
            CSingleLock keep(m_Canvas[nChannel].lock);
            picture = m_KeptPicture[nChannel];
        }
        bool bShown = false;
        DrawDDraw(&picture, &bShown);
        if (bShown)
            NoteShown();
    }
    return 0;
}

void CDrawCtrl::NoteShown()
{
    LARGE_INTEGER counter {};
    ::QueryPerformanceCounter(&counter);
    int64_t nNone = 0;
    m_nFirstShown.compare_exchange_strong(nNone, counter.QuadPart);
    int64_t nSeen = m_nLastShown;
    while (counter.QuadPart > nSeen && !m_nLastShown.compare_exchange_weak(nSeen, counter.QuadPart))
    {
    }
    ++m_nShownPictures;
}

CDrawCtrl::SCREEN_COUNTS CDrawCtrl::GetScreenCounts() const
{
    return SCREEN_COUNTS {m_nShownPictures, m_nReplacedPictures, m_nFirstShown, m_nLastShown};
}

const PICTURE_INFO& CDrawCtrl::KeptOrBlank(int nChannel, const BLANK_PICTURE& blank)
{
    PICTURE_INFO& kept = m_KeptPicture[nChannel];
    if (!kept.pPixels)
    {
        kept.pPixels = m_pBlankPicture.get();
        kept.nChannel = nChannel;
        kept.nTime = 0;
        kept.nWidth = blank.size.nWidth;
        kept.nHeight = blank.size.nHeight;
        kept.bShownSize = 0;
        if (blank.nLog == REPAINT_LOG_IP)
            AfxOutputDebugString(L"RePaint IP");
        else if (blank.nLog == REPAINT_LOG_DVR)
            AfxOutputDebugString(L"RePaint DVR");
    }
    return kept;
}

UI_RECT CDrawCtrl::ShownSource(const PICTURE_INFO& picture)
{
    const UI_RECT rcWhole {0, 0, picture.nWidth, picture.nHeight};
    CSingleLock lock(m_Lock);
    if (!m_bSingle || picture.nChannel != m_nSingleChannel)
        return rcWhole;
    if (picture.bShownSize)
    {
        // Made at a grid cell's size before the single view began: the zoom,
        // kept in whole-picture pixels, is carried over onto it.
        if (!m_Zoom.bZoom)
            return rcWhole;
        return ClampZoomRect(ScaleRect(ToUiRect(m_Zoom.rcZoom), ToUiRect(m_Zoom.rcPicture), rcWhole), rcWhole);
    }
    m_Zoom.rcPicture = ToRect(rcWhole);
    m_Zoom.rcZoom = ToRect(ClampZoomRect(m_Zoom.bZoom ? ToUiRect(m_Zoom.rcZoom) : rcWhole, rcWhole));
    return ToUiRect(m_Zoom.rcZoom);
}

BOOL CDrawCtrl::DrawGdi(int nChannel, const UI_RECT& rcSource, bool* pbShown)
{
    CChannelWnd& wnd = m_ChannelWnd[nChannel];
    const PICTURE_INFO& picture = m_KeptPicture[nChannel];
    if (!wnd.m_hWnd || !picture.pPixels || picture.nWidth <= 0 || picture.nHeight <= 0)
        return 1;
    RECT rcWindow {};
    wnd.GetWindowRect(&rcWindow);
    RECT rcClient {};
    wnd.GetClientRect(&rcClient);
    const int nDstWidth = rcWindow.right - rcWindow.left;
    const int nDstHeight = rcWindow.bottom - rcWindow.top;
    // A channel off the page: nothing to see.
    if (nDstWidth <= 0 || nDstHeight <= 0)
        return 1;

    // Scaled here, the captions drawn over it off the screen, and put to the
    // window 1:1 in one copy: GDI's own smoothing stretch takes tens of
    // milliseconds per picture under Wine, and every call on a window's
    // context holds the lock of the screen surface that all channel windows
    // share. Rows come out in the order shown; bottom-up pictures are read
    // from their last row. A picture the decoder made at the window's size
    // is copied as it is.
    CHANNEL_CANVAS& canvas = m_Canvas[nChannel];
    if (!canvas.ReserveCompose(nDstWidth, nDstHeight))
        return 1;
    ::GdiFlush();
    const size_t nDstStride = size_t(nDstWidth) * 4;
    const bool bBottomUp = IsBottomUpType(m_nDeviceType) && !picture.bShownSize;
    // The source was chosen for the picture of that moment; the kept picture
    // may have changed size since.
    const UI_RECT rcWhole {0, 0, picture.nWidth, picture.nHeight};
    const UI_RECT rcCut = ClampZoomRect(rcSource, rcWhole);
    const bool bWhole =
        rcCut.left == 0 && rcCut.top == 0 && rcCut.right == picture.nWidth && rcCut.bottom == picture.nHeight;
    if (!bBottomUp && bWhole && picture.nWidth == nDstWidth && picture.nHeight == nDstHeight)
    {
        std::memcpy(canvas.compose.GetBits(), picture.pPixels, nDstStride * size_t(nDstHeight));
    }
    else
    {
        const SOURCE_CUT cut = PlanSourceCut(picture.nWidth, picture.nHeight, bBottomUp, rcCut);
        if (!canvas.scaler.Scale(picture.pPixels + cut.nFirstByte, cut.nWidth, cut.nHeight, cut.nStride,
                                 canvas.compose.GetBits(), nDstWidth, nDstHeight, ptrdiff_t(nDstStride)))
            return 1;
    }
    // Only the DirectDraw mode shows the frame-type letter.
    DrawCaptions(canvas.compose.GetDC(), picture, rcClient.right, rcClient.bottom, false);
    CClientDC dc(&wnd);
    ::BitBlt(dc, 0, 0, nDstWidth, nDstHeight, canvas.compose.GetDC(), 0, 0, SRCCOPY);
    if (pbShown)
        *pbShown = true;
    return 1;
}

bool CDrawCtrl::CHANNEL_CANVAS::ReserveCompose(int nWidth, int nHeight)
{
    if (compose.IsMade() && nWidth == compose.GetWidth() && nHeight == compose.GetHeight())
        return true;
    return compose.Make(nWidth, nHeight);
}

void CDrawCtrl::DrawCaptions(HDC hDC, const PICTURE_INFO& picture, int nWidth, int nHeight, bool bLetter)
{
    CDC dc;
    dc.Attach(hDC);
    CFont& font = m_Font[CaptionFontIndex(nWidth)];
    // Without the fonts (a type drawn in the default font) the context's
    // own font stays.
    CFont* pOldFont = font.GetSafeHandle() ? dc.SelectObject(&font) : nullptr;
    dc.SetBkMode(TRANSPARENT);

    RECORDER_TIME time {};
    const bool bHasTime = picture.nTime != 0;
    if (bHasTime)
        CaptionTime(picture.nTime, IsIpCameraType(m_nDeviceType), time);
    const CString strText(FormatCaption(picture.nChannel, bHasTime, time.nYear, time.nMonth, time.nDay, time.nHour,
                                        time.nMinute, time.nSecond));
    const CString& strTitle = m_strChannelName[picture.nChannel];
    const CString strLetter(FrameTypeLetter(picture.nFrameType));

    CAPTION_STROKE strokes[MAX_CAPTION_STROKES];
    const size_t nCaption = GetCaptionStrokes(m_nDeviceType, !strTitle.IsEmpty(), strokes);
    for (size_t i = 0; i < nCaption; ++i)
    {
        dc.SetTextColor(strokes[i].nColour);
        dc.TextOut(strokes[i].x, strokes[i].y, strokes[i].nLine == CAPTION_LINE_TITLE ? strTitle : strText);
    }
    const size_t nLetter = bLetter ? GetLetterStrokes(m_nDeviceType, nWidth, nHeight, strokes) : 0;
    for (size_t i = 0; i < nLetter; ++i)
    {
        dc.SetTextColor(strokes[i].nColour);
        dc.TextOut(strokes[i].x, strokes[i].y, strLetter);
    }

    if (pOldFont)
        dc.SelectObject(pOldFont);
    dc.Detach();
}

void CDrawCtrl::OnPaint()
{
    // The channel windows paint themselves; the control only validates.
    CPaintDC dc(this);
}

LRESULT CDrawCtrl::OnRePaint(WPARAM, LPARAM lParam)
{
    if (lParam < 0 || lParam >= MAX_CHANNELS)
        return 0;
    const int nChannel = static_cast<int>(lParam);
    AfxOutputDebugString(L"RePaint start\n");
    BLANK_PICTURE blank {};
    {
        CSingleLock lock(m_Lock);
        blank = GetBlankPictureSize(m_nDeviceType, m_bSingle != 0, ToUiRect(m_Zoom.rcPicture));
    }
    // The kept picture is the channel's own copy: whatever the playback
    // threads have done with their buffers since, it is what was drawn last.
    PICTURE_INFO picture;
    if (m_nDrawMode == DRAW_DDRAW)
    {
        CSingleLock lock(m_Lock);
        {
            CSingleLock keep(m_Canvas[nChannel].lock);
            picture = KeptOrBlank(nChannel, blank);
        }
        DrawDDraw(&picture);
        NoteDrawn(picture, FALSE);
    }
    else
    {
        {
            CSingleLock keep(m_Canvas[nChannel].lock);
            picture = KeptOrBlank(nChannel, blank);
        }
        // The zoom is read under m_Lock, which a channel's lock never waits for.
        const UI_RECT rcSource = ShownSource(picture);
        {
            CSingleLock keep(m_Canvas[nChannel].lock);
            DrawGdi(nChannel, rcSource);
        }
        NoteDrawn(picture, FALSE);
    }
    AfxOutputDebugString(L"RePaint end\n");
    return 0;
}

BOOL CDrawCtrl::SaveBitmap(CString strPath)
{
    RECT rc {};
    GetWindowRect(&rc);
    return CaptureScreenToBmp(strPath, rc);
}

void CDrawCtrl::SetDivision(int nDivision)
{
    m_nDivision = nDivision;
    RECT rc {};
    GetClientRect(&rc);
    SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
}

void CDrawCtrl::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    if (m_ChannelWnd[0].m_hWnd)
        Relayout();
}

void CDrawCtrl::Relayout()
{
    RECT rc {};
    GetClientRect(&rc);
    const int nWidth = rc.right;
    const int nHeight = rc.bottom;

    if (IsIpCameraType(m_nDeviceType))
    {
        m_bSingle = 1;
        m_ChannelWnd[0].m_bSelected = 1;
    }
    if (m_BkInfoV2.BKTYPE == BK_SINGLE_CHANNEL)
    {
        m_bSingle = 1;
        const int nChannel = LowestMaskChannel(m_BkInfoV2.ChannelMask);
        if (nChannel >= 0)
            m_ChannelWnd[nChannel].m_bSelected = 1;
    }

    const HWND hParent = ::GetParent(m_hWnd);
    if (m_bSingle)
    {
        for (CChannelWnd& wnd : m_ChannelWnd)
            PlaceChannel(wnd, 0, 0, 0, 0);
        for (CChannelWnd& wnd : m_ChannelWnd)
        {
            if (!wnd.m_bSelected)
                continue;
            m_nSingleChannel = wnd.m_nChannel;
            PlaceChannel(wnd, 0, 0, nWidth, nHeight);
            PaintPlacedChannels();
            if (hParent)
                ::PostMessageW(hParent, WM_SINGLE_VIEW, static_cast<WPARAM>(wnd.m_nChannel), 0);
            return;
        }
        return;
    }

    if (hParent)
        ::PostMessageW(hParent, WM_SINGLE_VIEW, static_cast<WPARAM>(-1), 0);
    DIVISION_LAYOUT layout {};
    if (!GetDivisionLayout(m_nDivision, layout))
        return;
    m_nCellWidth = nWidth / layout.nColumns;
    m_nCellHeight = nHeight / layout.nRows;
    for (CChannelWnd& wnd : m_ChannelWnd)
    {
        UI_RECT rcCell {};
        GetChannelCell(layout, nWidth, nHeight, wnd.m_nChannel, rcCell);
        PlaceChannel(wnd, rcCell.left, rcCell.top, UiRectWidth(rcCell), UiRectHeight(rcCell));
    }
    PaintPlacedChannels();
    // No window covers part of these pages: no earlier picture may stay there.
    if (layout.bClearAfter)
        ClearSurface();
}

void CDrawCtrl::PlaceChannel(CChannelWnd& wnd, int x, int y, int nWidth, int nHeight)
{
    RECT rcBefore {};
    wnd.GetClientRect(&rcBefore);
    wnd.MoveWindow(x, y, nWidth, nHeight, TRUE);
    if (wnd.m_nChannel >= 0 && wnd.m_nChannel < MAX_CHANNELS)
        m_nWindowSize[wnd.m_nChannel] = (static_cast<uint32_t>(std::max(0, std::min(nWidth, 0xFFFF))) << 16) |
                                        static_cast<uint32_t>(std::max(0, std::min(nHeight, 0xFFFF)));
    // A window that only shrinks where it stands is given nothing to
    // repaint, and would keep a cut of its picture at the old size: every
    // window whose size changed draws its kept picture again at the new one.
    if ((rcBefore.right != nWidth || rcBefore.bottom != nHeight) && nWidth > 0 && nHeight > 0)
        wnd.InvalidateRect(nullptr, FALSE);
}

void CDrawCtrl::PaintPlacedChannels()
{
    // The control has no background of its own: where a window grew or
    // shrank, the screen keeps the pixels of the earlier layout (parts of the
    // picture shown alone, in every cell of the grid coming back) until the
    // windows there are painted. A paint left to the message queue comes
    // after every message posted meanwhile, and was seen on the screen only
    // hundreds of milliseconds later; the windows are drawn here, with the
    // layout.
    for (CChannelWnd& wnd : m_ChannelWnd)
        wnd.UpdateWindow();
}

bool CDrawCtrl::GetShownSize(int nChannel, int32_t& nWidth, int32_t& nHeight) const
{
    if (m_nDrawMode != DRAW_GDI || m_bSingle || nChannel < 0 || nChannel >= MAX_CHANNELS)
        return false;
    const uint32_t nSize = m_nWindowSize[nChannel];
    nWidth = static_cast<int32_t>(nSize >> 16);
    nHeight = static_cast<int32_t>(nSize & 0xFFFF);
    // A channel off the page is drawn nowhere: whatever it gets is fine.
    return nWidth > 0 && nHeight > 0;
}

DRAW_ZOOM CDrawCtrl::GetZoom()
{
    CSingleLock lock(m_Lock);
    return m_Zoom;
}

void CDrawCtrl::SetZoom(int bZoom, int nLevel, const RECT& rcZoom)
{
    CSingleLock lock(m_Lock);
    m_Zoom.bZoom = bZoom;
    m_Zoom.nLevel = nLevel;
    m_Zoom.rcZoom = rcZoom;
}

WHEEL_ZOOM_RESULT CDrawCtrl::ZoomByWheel(int32_t nDelta, int32_t x, int32_t y, const UI_RECT& rcWindow)
{
    CSingleLock lock(m_Lock);
    WHEEL_ZOOM_INPUT input {};
    input.nLevel = m_Zoom.nLevel;
    input.nDelta = nDelta;
    input.rcZoom = ToUiRect(m_Zoom.rcZoom);
    input.rcPicture = ToUiRect(m_Zoom.rcPicture);
    input.rcWindow = rcWindow;
    input.x = x;
    input.y = y;
    const WHEEL_ZOOM_RESULT result = WheelZoom(input);
    if (result.bApplies)
        m_Zoom.bZoom = 1;
    if (result.bChanged)
    {
        m_Zoom.nLevel = result.nLevel;
        m_Zoom.rcZoom = ToRect(result.rcZoom);
    }
    return result;
}

void CDrawCtrl::PanZoom(int nMouseDx, int nMouseDy)
{
    CSingleLock lock(m_Lock);
    UI_RECT rcZoom = ToUiRect(m_Zoom.rcZoom);
    PanZoomRect(rcZoom, ToUiRect(m_Zoom.rcPicture), nMouseDx, nMouseDy);
    m_Zoom.rcZoom = ToRect(rcZoom);
}

#include "tessaly_hd/ui/channel_wnd.h"

#include "afx/afx_output.h"
#include "shared/core/backup_format.h"
#include "shared/window/child_presents.h"
#include "tessaly_hd/core/present_rules.h"
#include "tessaly_hd/ui/d3d_video_render.h"
#include "tessaly_hd/ui/gdi_video_render.h"
#include "tessaly_hd/ui/hd_messages.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

namespace
{

// The idle picture: a dark grey area of this size under the channel number.
constexpr int IDLE_WIDTH = 640;
constexpr int IDLE_HEIGHT = 360;
// A name field of the backup header.
constexpr int CHANNEL_NAME_BYTES = 32;

// The hover time of the leave notification a drag asks for.
constexpr DWORD LEAVE_HOVER_MS = 10;

// Posted to the tile by a draw that found its Direct3D device lost, and by
// the presenter once its device is made again: the presenter in use is
// changed on the window's thread only.
constexpr UINT WM_PRESENTER_LOST = WM_APP + 1;
constexpr UINT WM_PRESENTER_BACK = WM_APP + 2;

// A paint that found the picture lock held is tried again this much later.
constexpr UINT_PTR TIMER_REPAINT_RETRY = 1;
constexpr UINT REPAINT_RETRY_MS = 40;

// Holds the picture lock when it was free at construction (or when there is
// none); never waits for it.
class CPictureTry
{
public:
    explicit CPictureTry(CCriticalSection* pLock) : m_pLock(pLock), m_bHeld(!pLock || pLock->TryLock()) {}
    ~CPictureTry()
    {
        if (m_pLock && m_bHeld)
            m_pLock->Unlock();
    }
    CPictureTry(const CPictureTry&) = delete;
    CPictureTry& operator=(const CPictureTry&) = delete;
    bool Held() const { return m_bHeld; }

private:
    CCriticalSection* m_pLock;
    bool m_bHeld;
};

TILE_RECT ToTile(const RECT& r)
{
    return TILE_RECT {r.left, r.top, r.right, r.bottom};
}
RECT ToRect(const TILE_RECT& r)
{
    return RECT {r.left, r.top, r.right, r.bottom};
}

} // namespace

BEGIN_MESSAGE_MAP(CChannelWnd, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDBLCLK()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEWHEEL()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_MOUSELEAVE()
ON_WM_TIMER()
ON_MESSAGE(WM_GETTEXT, &CChannelWnd::OnGetText)
ON_MESSAGE(WM_GETTEXTLENGTH, &CChannelWnd::OnGetTextLength)
ON_MESSAGE(WM_PRESENTER_LOST, &CChannelWnd::OnPresenterLost)
ON_MESSAGE(WM_PRESENTER_BACK, &CChannelWnd::OnPresenterBack)
END_MESSAGE_MAP()

CChannelWnd::CChannelWnd() : m_pGdiRender(std::make_unique<CGdiVideoRender>())
{
    if (ChildWindowPresentsShow())
    {
        m_pD3DRender = std::make_unique<CD3DVideoRender>();
        m_pRender = m_pD3DRender.get();
    }
    else
    {
        m_pRender = m_pGdiRender.get();
    }
}

CChannelWnd::~CChannelWnd()
{
    // The presenters go before the window they draw into.
    if (m_pD3DRender)
        m_pD3DRender->Destroy();
    m_pGdiRender->Destroy();
    DestroyWindow();
}

BOOL CChannelWnd::Create(LPCWSTR pszClassName, LPCWSTR pszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                         UINT nIndex, CCreateContext* pContext)
{
    if (!pParentWnd)
        return FALSE;
    m_nChannel = static_cast<int>(nIndex);
    m_bVisible = 1;
    m_rcTile = rect;
    m_pParent = pParentWnd;
    return CWnd::Create(pszClassName, pszWindowName, dwStyle, rect, pParentWnd, nIndex, pContext);
}

BOOL CChannelWnd::InitRender()
{
    CTilePresenter& render = Render();
    if (render.HasDevice())
        return TRUE;
    const HWND hWnd = GetSafeHwnd();
    if (render.Create(hWnd, m_nLastWidth, m_nLastHeight))
    {
        if (!m_bChoiceLogged)
            AfxTrace(L"Tile %d draws through %ls\n", m_nChannel + 1,
                     &render == m_pD3DRender.get() ? L"Direct3D" : L"GDI");
        m_bChoiceLogged = true;
        return TRUE;
    }
    // No Direct3D, no device or no way to convert the picture: as on a
    // plain machine without them, GDI draws the tile.
    if (&render != m_pD3DRender.get() || !::IsWindow(hWnd))
        return FALSE;
    return FallBackToGdi(L"GDI: the Direct3D presenter cannot be made");
}

void CChannelWnd::ReplaceDirect3DPresenter(std::unique_ptr<CD3DVideoRender> pRender)
{
    if (!m_pD3DRender || m_pRender.load() != m_pD3DRender.get() || !pRender)
        return;
    m_pD3DRender = std::move(pRender);
    m_pRender = m_pD3DRender.get();
}

BOOL CChannelWnd::FallBackToGdi(LPCWSTR pszWhy)
{
    m_pD3DRender->Destroy();
    return SwitchPresenter(*m_pGdiRender, pszWhy);
}

BOOL CChannelWnd::SwitchPresenter(CTilePresenter& to, LPCWSTR pszWhy)
{
    // The selection and the zoom permission carry over; the view itself
    // starts again from the whole picture, as after a new device.
    const TILE_VIEW kept = Render().GetView();
    BOOL bMade = TRUE;
    if (!to.HasDevice())
        bMade = to.Create(GetSafeHwnd(), m_nLastWidth, m_nLastHeight);
    to.ChangeView(
        [&](TILE_VIEW& view)
        {
            view = TILE_VIEW {};
            view.nFlags = kept.nFlags;
            view.bZoomEnabled = kept.bZoomEnabled;
        });
    m_pRender = &to;
    AfxTrace(L"Tile %d draws through %ls\n", m_nChannel + 1, pszWhy);
    m_bChoiceLogged = true;
    ::InvalidateRect(GetSafeHwnd(), nullptr, FALSE);
    return bMade;
}

LRESULT CChannelWnd::OnPresenterLost(WPARAM, LPARAM)
{
    // Several draws may report the same loss; the first report changes it.
    if (m_pD3DRender && m_pRender.load() == m_pD3DRender.get() && m_pD3DRender->DeviceAway())
    {
        SwitchPresenter(*m_pGdiRender, L"GDI: the Direct3D device is lost");
        m_pD3DRender->StartRecovery(GetSafeHwnd(), WM_PRESENTER_BACK);
    }
    return 0;
}

LRESULT CChannelWnd::OnPresenterBack(WPARAM, LPARAM)
{
    if (m_pD3DRender && m_pRender.load() == m_pGdiRender.get() && m_pD3DRender->HasDevice())
        SwitchPresenter(*m_pD3DRender, L"Direct3D again");
    return 0;
}

BOOL CChannelWnd::DrawThrough(CTilePresenter& render, int nWidth, int nHeight, const BYTE* pData, UINT nSize)
{
    if (render.DrawFrame(nWidth, nHeight, pData, nSize, FRAME_COLOUR))
        return TRUE;
    if (render.DeviceAway())
        ::PostMessageW(GetSafeHwnd(), WM_PRESENTER_LOST, 0, 0);
    return FALSE;
}

BOOL CChannelWnd::MoveTile(const RECT& rect, BOOL bRepaint)
{
    RECT rcOld {};
    ::GetClientRect(GetSafeHwnd(), &rcOld);
    m_rcTile = rect;
    MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, bRepaint);
    RECT rcNew {};
    ::GetClientRect(GetSafeHwnd(), &rcNew);
    // A window that shrinks keeps the pixels of its old top-left corner and
    // gets no paint for them: a paused channel would go on showing that
    // corner, enlarged, until its next picture. Any change of size redraws
    // the kept picture whole at the new size.
    if (bRepaint && (rcOld.right != rcNew.right || rcOld.bottom != rcNew.bottom))
        ::InvalidateRect(GetSafeHwnd(), nullptr, FALSE);
    return TRUE;
}

BOOL CChannelWnd::SetFrameFlag(int bOn, UINT nBits)
{
    // Decode threads read the flags while they draw.
    const bool bChanged = Render().ChangeView(
        [&](TILE_VIEW& view)
        {
            const UINT nFlags = bOn == 1 ? view.nFlags | nBits : view.nFlags & ~nBits;
            const bool bNew = nFlags != view.nFlags;
            view.nFlags = nFlags;
            return bNew;
        });
    if (bChanged)
        ::InvalidateRect(GetSafeHwnd(), nullptr, FALSE);
    return TRUE;
}

void CChannelWnd::EnableZoom(int bEnable)
{
    if (bEnable == m_bZoomEnabled)
        return;
    m_bZoomEnabled = bEnable;
    Render().ChangeView(
        [&](TILE_VIEW& view)
        {
            view.bZoomActive = 0;
            view.bZoomEnabled = bEnable;
            view.rcSource = RECT {-1, -1, -1, -1};
        });
}

void CChannelWnd::SetChannelName(int nStringFormat, const char* pEntry)
{
    // Every branch stops at the field's end: a name that fills its 32 bytes
    // has no terminator of its own.
    wchar_t szName[CHANNEL_NAME_BYTES + 1] {};
    switch (nStringFormat)
    {
    case FMT_ANSI:
    case FMT_UTF8:
    {
        int nBytes = 0;
        while (nBytes < CHANNEL_NAME_BYTES && pEntry[nBytes] != '\0')
            ++nBytes;
        const UINT nCodePage = nStringFormat == FMT_UTF8 ? CP_UTF8 : CP_ACP;
        const int nChars = nBytes ? ::MultiByteToWideChar(nCodePage, 0, pEntry, nBytes, szName, CHANNEL_NAME_BYTES) : 0;
        szName[nChars > 0 ? nChars : 0] = L'\0';
        break;
    }
    case FMT_UTF16:
    case FMT_UTF32:
    {
        // Read as UTF-16 in both cases: an ASCII UTF-32 name shows its first
        // character only, as on the recorders' own viewers.
        for (int i = 0; i < CHANNEL_NAME_BYTES / 2; ++i)
        {
            const wchar_t ch = static_cast<wchar_t>(static_cast<unsigned char>(pEntry[2 * i]) |
                                                    static_cast<unsigned char>(pEntry[2 * i + 1]) << 8);
            if (ch == L'\0')
                break;
            szName[i] = ch;
        }
        break;
    }
    default:
        return;
    }
    m_strName = szName;
}

BOOL CChannelWnd::DrawIdle(int bWithCaption)
{
    wchar_t szCaption[16] = L"";
    if (bWithCaption == 1)
        std::swprintf(szCaption, std::size(szCaption), L"%dCH ", m_nChannel + 1);
    CTilePresenter& render = Render();
    render.SetCaption(szCaption, CAPTION_COLOUR);
    DrawThrough(render, IDLE_WIDTH, IDLE_HEIGHT, nullptr, 0);
    return TRUE;
}

int CChannelWnd::DrawCallback(CChannelWnd* pTile, PICTURE_DESC* pPicture, int* pStatus)
{
    pTile->m_pLastPicture = pPicture;
    if (!pPicture)
    {
        // Idle is a new start (another backup, or the channel restarted): the
        // last picture's caption and time belong to what was shown before and
        // must not outlive it, not even as the window's text.
        {
            CSingleLock captionLock(pTile->m_CaptionLock);
            pTile->m_szCaption[0] = L'\0';
        }
        pTile->m_Time = RECORDER_TIME {};
        pTile->DrawIdle(1);
        return 1;
    }
    if (pPicture->Width != pTile->m_nLastWidth || pPicture->Height != pTile->m_nLastHeight)
    {
        pTile->m_nLastWidth = pPicture->Width;
        pTile->m_nLastHeight = pPicture->Height;
    }
    SecondsToDateTime(static_cast<int32_t>(pPicture->Time), pTile->m_Time);
    if (pPicture->Time != 0)
    {
        const RECORDER_TIME& t = pTile->m_Time;
        CSingleLock captionLock(pTile->m_CaptionLock);
        std::swprintf(pTile->m_szCaption, std::size(pTile->m_szCaption), L"CH%-2d %04d/%02d/%02d %02d:%02d:%02d\n%ls ",
                      static_cast<int>(pPicture->Channel) + 1, static_cast<int>(t.nYear), static_cast<int>(t.nMonth),
                      static_cast<int>(t.nDay), static_cast<int>(t.nHour), static_cast<int>(t.nMinute),
                      static_cast<int>(t.nSecond), pTile->m_strName.GetString());
    }
    if (!pTile->m_bVisible)
        return 1;
    CTilePresenter& render = pTile->Render();
    render.SetCaption(pTile->m_szCaption, CAPTION_COLOUR);
    if (!pTile->DrawThrough(render, pPicture->Width, pPicture->Height, pPicture->pPixels, pPicture->DataLength))
    {
        if (pStatus)
            *pStatus = -2;
        return 0;
    }
    return 1;
}

int CChannelWnd::DrawFrameCallback(void* pWindow, PICTURE_DESC* pPicture, int* pStatus)
{
    return DrawCallback(static_cast<CChannelWnd*>(pWindow), pPicture, pStatus);
}

PFN_DRAW_FRAME CChannelWnd::GetDrawCallback()
{
    return &CChannelWnd::DrawFrameCallback;
}

CString CChannelWnd::GetCaption() const
{
    CSingleLock captionLock(m_CaptionLock);
    return CString(m_szCaption);
}

LRESULT CChannelWnd::OnGetText(WPARAM wParam, LPARAM lParam)
{
    wchar_t* pszBuffer = reinterpret_cast<wchar_t*>(lParam);
    const size_t nSize = static_cast<size_t>(wParam);
    if (!pszBuffer || nSize == 0)
        return 0;
    const CString strCaption = GetCaption();
    const size_t nCopy = std::min(static_cast<size_t>(strCaption.GetLength()), nSize - 1);
    std::wmemcpy(pszBuffer, strCaption.GetString(), nCopy);
    pszBuffer[nCopy] = L'\0';
    return static_cast<LRESULT>(nCopy);
}

LRESULT CChannelWnd::OnGetTextLength(WPARAM, LPARAM)
{
    return GetCaption().GetLength();
}

void CChannelWnd::OnPaint()
{
    PAINTSTRUCT ps {};
    ::BeginPaint(GetSafeHwnd(), &ps);
    {
        // The channel's decode thread refills and draws the picture under
        // this lock, and its Direct3D draw may queue behind other tiles'
        // draws for long: the window thread never waits for it. A draw in
        // progress shows the tile anyway; the repaint is tried again soon.
        CPictureTry pictureLock(m_pPictureLock);
        if (!pictureLock.Held())
            SetTimer(TIMER_REPAINT_RETRY, REPAINT_RETRY_MS);
        else if (m_pLastPicture && m_bVisible)
        {
            CTilePresenter& render = Render();
            render.SetCaption(m_szCaption, CAPTION_COLOUR);
            DrawThrough(render, m_pLastPicture->Width, m_pLastPicture->Height, m_pLastPicture->pPixels,
                        m_pLastPicture->DataLength);
        }
        else
        {
            DrawIdle(m_bVisible);
        }
    }
    ::EndPaint(GetSafeHwnd(), &ps);
}

void CChannelWnd::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TIMER_REPAINT_RETRY)
    {
        Default();
        return;
    }
    KillTimer(TIMER_REPAINT_RETRY);
    ::InvalidateRect(GetSafeHwnd(), nullptr, FALSE);
}

void CChannelWnd::OnLButtonDblClk(UINT, CPoint)
{
    if (!m_bVisible)
        return;
    if (m_pParent)
        ::PostMessageW(m_pParent->GetSafeHwnd(), WM_TOGGLE_SINGLE, static_cast<WPARAM>(m_nChannel), 0);
    Default();
}

void CChannelWnd::OnLButtonDown(UINT, CPoint point)
{
    if (!m_bVisible)
        return;
    if (m_pParent)
        ::PostMessageW(m_pParent->GetSafeHwnd(), WM_SELECT_CHANNEL, static_cast<WPARAM>(m_nChannel), 1);
    m_ptAnchor = POINT {point.x, point.y};
    ::SetFocus(GetSafeHwnd());
    Default();
}

void CChannelWnd::OnLButtonUp(UINT, CPoint)
{
    m_ptAnchor = POINT {-1, -1};
    Default();
}

void CChannelWnd::OnMouseLeave()
{
    m_ptAnchor = POINT {-1, -1};
    Default();
}

void CChannelWnd::OnMouseMove(UINT, CPoint point)
{
    if (m_ptAnchor.x > -1 || m_ptAnchor.y > -1)
    {
        TRACKMOUSEEVENT track {};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = GetSafeHwnd();
        track.dwHoverTime = LEAVE_HOVER_MS;
        ::TrackMouseEvent(&track);
        // One screen pixel moves the view one picture pixel, whatever the zoom.
        const int dx = m_ptAnchor.x - point.x;
        const int dy = m_ptAnchor.y - point.y;
        m_ptAnchor = POINT {point.x, point.y};
        Render().ChangeView(
            [&](TILE_VIEW& view)
            {
                view.bZoomActive = 1;
                view.rcSource = ToRect(PanRect(ToTile(view.rcSource), dx, dy, ToTile(view.rcPicture)));
            });
        ::InvalidateRect(GetSafeHwnd(), nullptr, TRUE);
    }
    Default();
}

BOOL CChannelWnd::OnMouseWheel(UINT, short zDelta, CPoint point)
{
    RECT window {};
    GetWindowRect(&window);
    const POINT screen {point.x, point.y};
    if (m_bZoomEnabled && ::PtInRect(&window, screen))
    {
        POINT client = screen;
        ScreenToClient(&client);
        const bool bZoomed = Render().ChangeView(
            [&](TILE_VIEW& view)
            {
                view.bZoomActive = 1;
                const TILE_RECT zoomed = ZoomRect(ToTile(view.rcSource), zDelta, client.x, client.y,
                                                  m_rcTile.right - m_rcTile.left, m_rcTile.bottom - m_rcTile.top);
                const TILE_RECT clipped = IntersectRect(zoomed, ToTile(view.rcPicture));
                if (IsRectEmpty(clipped))
                    return false;
                view.rcSource = ToRect(clipped);
                return true;
            });
        if (bZoomed)
            ::InvalidateRect(GetSafeHwnd(), nullptr, TRUE);
    }
    return static_cast<BOOL>(Default());
}

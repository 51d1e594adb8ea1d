// The main window's tiles: their creation, the grid and its pages, the
// single-channel view, the selected channel, and the still capture of the
// picture area.
#include "tessaly_hd/ui/tessaly_dlg.h"

#include "afx/afx_output.h"
#include "shared/window/screen_capture.h"
#include "tessaly_hd/ui/button_dlg.h"
#include "tessaly_hd/ui/hd_messages.h"

#include <cwchar>

// Shown topmost when a tile window cannot be created; the dialog is then cancelled.
const wchar_t* const HD_TILE_CREATE_FAIL_TEXT = L"Display memory allocation fail!, Can't execute Viewer.";

// Capped at HD_MAX_CHANNELS, so every index below the result addresses a tile.
int CTessalyDlg::ChannelCount() const
{
    const int n = m_FrameCtrl.Get_ChannelCount();
    return n < HD_MAX_CHANNELS ? n : HD_MAX_CHANNELS;
}

// Creates a window for each of the HD_MAX_CHANNELS tiles that lacks one, served or not, and hooks
// each to its channel's lock and draw callback. LayoutChannels then places the page. Returns FALSE
// after a failed tile, with the tiles made before it left in place.
BOOL CTessalyDlg::CreateChannelWindows(CWnd* pParent)
{
    const HD_RECT area = PictureArea();
    m_nLayout = CButtonDlg::LayoutForChannels(ChannelCount());
    // Integer division: 1000 pixels on a 3-wide grid gives 333, leaving one pixel column unused.
    const int w = (area.right - area.left) / HdGridSize(m_nLayout);
    const int h = (area.bottom - area.top) / HdGridSize(m_nLayout);
    for (int i = 0; i < HD_MAX_CHANNELS; ++i)
    {
        CChannelWnd& tile = m_wndChannel[i];
        if (tile.GetSafeHwnd())
            continue;
        const int g = HdGridSize(m_nLayout);
        // Counted from the parent's origin, not the area's: with g = 4, tile 6 gets (2w, h, 3w,
        // 2h). LayoutChannels moves or hides the tiles afterwards.
        const RECT rc {(i % g) * w, (i / g) * h, (i % g) * w + w, (i / g) * h + h};
        if (!tile.Create(nullptr, nullptr, HD_TILE_STYLE, rc, pParent, static_cast<UINT>(i)))
        {
            AfxMessageBox(HD_TILE_CREATE_FAIL_TEXT, MB_OK | MB_TOPMOST);
            OnCancel();
            return FALSE;
        }
        // The paint handler reads the picture the decode thread hands over:
        // it takes the same lock.
        if (CChannelCtrl* pChannel = m_FrameCtrl.Get_Channel(i))
            tile.SetPictureLock(&pChannel->Get_PictureLock());
        m_FrameCtrl.Set_DrawCallback(i, &tile, CChannelWnd::GetDrawCallback());
    }
    m_pButtonDlg->SetLayoutButton(m_nLayout);
    LayoutChannels(m_nLayout);
    return TRUE;
}

// Returns 0 and changes nothing when IsHdLayout rejects nLayout, else 1. The cell loop takes
// nLayout as the number of cells.
int CTessalyDlg::LayoutChannels(int nLayout)
{
    if (!IsHdLayout(nLayout))
        return 0;
    const HD_RECT area = PictureArea();
    const int n = ChannelCount();
    m_nLayout = nLayout;
    // A first channel past those now served, say after the count dropped, falls back to 0.
    if (!IsHdChannelIndex(m_nFirstChannel, n))
        m_nFirstChannel = 0;

    // Only the single view enables zoom, on its one tile; a grid turns off full-channel mode and
    // the zoom of every served tile.
    if (nLayout == LAYOUT_1)
    {
        m_FrameCtrl.Set_FullChannel(1, m_nFirstChannel);
        m_wndChannel[m_nFirstChannel].EnableZoom(1);
    }
    else
    {
        m_FrameCtrl.Set_FullChannel(0, -1);
        for (int t = 0; t < n; ++t)
            m_wndChannel[t].EnableZoom(0);
    }

    const HD_PAGE page = HdPageTiles(m_nFirstChannel, n, nLayout);
    for (int i = 0; i < nLayout && i < HD_MAX_CHANNELS; ++i)
    {
        const int e = page.nCellChannel[i];
        // A negative entry is a cell with no channel on this page.
        if (e < 0)
            continue;
        const HD_RECT cell = HdCellRect(area, nLayout, i);
        m_wndChannel[e].MoveTile(RECT {cell.left, cell.top, cell.right, cell.bottom}, TRUE);
    }
    // All tiles are walked, served or not, so every tile off the page ends hidden, in the window
    // and in the engine alike.
    for (int t = 0; t < HD_MAX_CHANNELS; ++t)
    {
        CChannelWnd& tile = m_wndChannel[t];
        tile.m_bVisible = page.bVisible[t] ? 1 : 0;
        m_FrameCtrl.Set_ChannelVisible(t, tile.m_bVisible);
        if (tile.GetSafeHwnd())
            tile.ShowWindow(page.bVisible[t] ? SW_SHOW : SW_HIDE);
    }
    if (m_pButtonDlg)
        m_pButtonDlg->MarkVisibleChannels(m_nFirstChannel, n, nLayout);
    return 1;
}

// Choosing the layout already shown turns the page and selects its first channel. Choosing another
// keeps the page that holds the current first channel and selects that channel.
LRESULT CTessalyDlg::OnSetLayout(WPARAM wParam, LPARAM)
{
    const int nLayout = static_cast<int>(wParam);
    const int n = ChannelCount();
    // Only the grids the left panel offers for the channels served.
    if (!IsHdLayout(nLayout) || nLayout > CButtonDlg::LayoutForChannels(n))
        return 0;
    int nSelect = m_nFirstChannel;
    if (nLayout == m_nLayout)
    {
        m_nFirstChannel = HdNextPage(m_nFirstChannel, n, nLayout);
        nSelect = m_nFirstChannel;
    }
    else
    {
        m_nFirstChannel = HdFirstChannelOfPage(m_nFirstChannel, n, nLayout);
    }
    // The layout being left is recorded only when the new one is a grid.
    if (nLayout != LAYOUT_1)
        m_nPrevLayout = m_nLayout;
    LayoutChannels(nLayout);
    // Sent, not posted: the selection is in place before the panel's button is checked.
    SendMessage(WM_SELECT_CHANNEL, static_cast<WPARAM>(nSelect), 1);
    if (m_pButtonDlg)
        m_pButtonDlg->CheckChannelButton(nSelect, n);
    return 0;
}

LRESULT CTessalyDlg::OnSingleChannel(WPARAM wParam, LPARAM)
{
    const int c = static_cast<int>(wParam);
    if (!IsHdChannelIndex(c, ChannelCount()))
        return 0;
    m_nFirstChannel = c;
    if (m_nLayout != LAYOUT_1)
        m_nPrevLayout = m_nLayout;
    LayoutChannels(LAYOUT_1);
    SendMessage(WM_SELECT_CHANNEL, static_cast<WPARAM>(c), 1);
    return 0;
}

// Switches between c alone and the grid in m_nPrevLayout, on the page holding c. Unlike
// OnSingleChannel, it also sets m_nLayout and the layout button.
LRESULT CTessalyDlg::OnToggleSingle(WPARAM wParam, LPARAM)
{
    const int c = static_cast<int>(wParam);
    const int n = ChannelCount();
    if (!IsHdChannelIndex(c, n))
        return 0;
    if (m_nLayout == LAYOUT_1)
    {
        // Refused, with nothing changed, when the channel count is below the recorded layout's
        // value.
        if (n < m_nPrevLayout)
            return 0;
        m_nLayout = m_nPrevLayout;
        m_nFirstChannel = HdFirstChannelOfPage(c, n, m_nPrevLayout);
    }
    else
    {
        m_nPrevLayout = m_nLayout;
        m_nLayout = LAYOUT_1;
        m_nFirstChannel = c;
    }
    if (m_pButtonDlg)
        m_pButtonDlg->SetLayoutButton(m_nLayout);
    LayoutChannels(m_nLayout);
    SendMessage(WM_SELECT_CHANNEL, static_cast<WPARAM>(c), 1);
    if (m_pButtonDlg)
        m_pButtonDlg->CheckChannelButton(c, n);
    return 0;
}

// A zero lParam clears the selected frame on every tile, while the engine still selects c.
LRESULT CTessalyDlg::OnSelectChannel(WPARAM wParam, LPARAM lParam)
{
    const int c = static_cast<int>(wParam);
    if (!IsHdChannelIndex(c, ChannelCount()))
        return 0;
    SelectChannel(c, static_cast<int>(lParam));
    return 0;
}

void CTessalyDlg::SelectChannel(int nChannel, int bFrame)
{
    for (int t = 0; t < HD_MAX_CHANNELS; ++t)
        if (m_wndChannel[t].GetSafeHwnd())
            m_wndChannel[t].SetFrameFlag(bFrame != 0 && t == nChannel ? 1 : 0, RENDER_FLAG_SELECTED);
    m_FrameCtrl.Select_Channel(nChannel);
    if (m_pButtonDlg)
        m_pButtonDlg->CheckChannelButton(nChannel, ChannelCount());
}

// Returns 1 after posting an error when nothing is open, the folder cannot be made, or the path or
// capture fails. Returns 0 once the popup shows the file.
LRESULT CTessalyDlg::OnCaptureScreen(WPARAM, LPARAM)
{
    if (!m_pBkInfo)
    {
        PostMessage(WM_SHOW_MESSAGE, MSG_NOT_FILE_OPEN, 0);
        return 1;
    }
    // Hidden before capturing; shown again only after a file is written.
    m_TransMsg.ShowWindow(SW_HIDE);
    wchar_t szFolder[HD_MAX_PATH_CHARS] = {};
    if (!MakeDocumentsFolder(szFolder, static_cast<int>(std::size(szFolder)), L"CMS|Capture"))
    {
        PostMessage(WM_SHOW_MESSAGE, MSG_CAPTURE_PATH_ERROR, 0);
        return 1;
    }
    const HD_RECT area = PictureArea();
    RECT rcWindow {};
    GetWindowRect(&rcWindow);
    // The area is offset from the window's top-left corner: with the window at x = 200 and the
    // area's left at 10, the capture starts at screen x = 210.
    const RECT rcScreen {area.left + rcWindow.left, area.top + rcWindow.top, area.right + rcWindow.left,
                         area.bottom + rcWindow.top};

    SYSTEMTIME now {};
    ::GetLocalTime(&now);
    const std::u16string name = HdCaptureFileName(
        HD_LOCAL_TIME {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds});
    // Converted unit by unit between wstring and u16string, which keeps the text intact where
    // wchar_t is 16 bits, as on Windows.
    const std::wstring folder = szFolder;
    std::u16string path;
    // A path that would be cut names another file: refused, nothing written.
    if (!HdJoinPath(std::u16string(folder.begin(), folder.end()), name, path) ||
        !CaptureToFile(std::wstring(path.begin(), path.end()).c_str(), rcScreen))
    {
        PostMessage(WM_SHOW_MESSAGE, MSG_CAPTURE_PATH_ERROR, 0);
        return 1;
    }
    m_TransMsg.SetMessage(CString(std::wstring(path.begin(), path.end()).c_str()), CString(szFolder), TRUE);
    m_TransMsg.ShowWindow(SW_SHOW);
    return 0;
}

BOOL CTessalyDlg::CaptureToFile(LPCWSTR pszPath, const RECT& rcScreen)
{
    return CaptureScreenToBmp(pszPath, rcScreen);
}

/*
 * Shows and edits a path list owned by the caller in a modeless, black dialog whose list box
 * mirrors it row for row. Paths come in from the file dialog, a folder scan or a drop, and only
 * those AppendNewPaths passes on are added. Rows are removed by the Delete key or button. A double
 * click asks the main window, by WM_OPEN_BACKUP, to open that row's path unless the list is
 * locked. OnSize lays the controls out by hand, and OnWindowPosChanging keeps the window at least
 * 200 by 200.
 */
#include "orvend_viewer/ui/play_list.h"

#include "afx/cclientdc.h"
#include "afx/cfiledialog.h"
#include "afx/cfolderdialog.h"
#include "afx/cfont.h"
#include "orvend_viewer/res/resource.h"
#include "orvend_viewer/ui/play_list_logic.h"
#include "orvend_viewer/ui/viewer_messages.h"
#include "shared/window/dialog_frame.h"

#include <algorithm>

namespace
{

// Below this the buttons would overlap the list.
constexpr int MIN_WINDOW_SIZE = 200;

// The action buttons' row along the bottom edge.
constexpr int ACTION_BUTTON_SIZE = 24;
// Each 24-pixel button is followed by a 6-pixel gap, so the buttons sit at x = 5, 35, 65 and 95.
constexpr int ACTION_BUTTON_STEP = 30;
constexpr int ACTION_ROW_FIRST_X = 5;
constexpr int TITLE_HEIGHT = 20;
// Room under the list for the action row.
constexpr int LIST_BOTTOM_MARGIN = 50;

// Copies the list in order into a vector for the pure path logic.
std::vector<std::wstring> PathsOf(const CPathList& list)
{
    std::vector<std::wstring> paths;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        paths.push_back(list.GetNext(pos).Str());
    return paths;
}

} // namespace

BEGIN_MESSAGE_MAP(CPlayList, CDialog)
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
ON_WM_SIZE()
ON_WM_DROPFILES()
ON_WM_CLOSE()
ON_LBN_DBLCLK(IDC_LIST_PLAY, &CPlayList::OnDblClkList)
ON_BN_CLICKED(IDC_BTN_ADDFOLDER, &CPlayList::OnAddFolder)
ON_BN_CLICKED(IDC_BTN_ADDFILE, &CPlayList::OnAddFile)
ON_BN_CLICKED(IDC_BTN_SORT, &CPlayList::OnSort)
ON_BN_CLICKED(IDC_BTN_DELETE, &CPlayList::OnDelete)
ON_WM_LBUTTONDOWN()
ON_BN_CLICKED(IDC_BTN_PL_MINIMIZE, &CPlayList::OnButtonMinimize)
ON_BN_CLICKED(IDC_BTN_PL_CLOSE, &CPlayList::OnButtonClose)
ON_WM_WINDOWPOSCHANGING()
END_MESSAGE_MAP()

CPlayList::CPlayList(CPathList* pPathList, CWnd* pMainWnd)
    : CDialog(IDD_PLAYLIST, nullptr), m_pPathList(pPathList), m_pMainWnd(pMainWnd)
{
    m_brBlack.CreateSolidBrush(RGB(0, 0, 0));
    m_ListBox.SetPathList(pPathList);
}

CPlayList::~CPlayList()
{
    // While this object is whole, so that its own handlers see the window go.
    if (m_hWnd)
        DestroyWindow();
}

void CPlayList::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LIST_PLAY, m_ListBox);
    DDX_Control(pDX, IDC_BTN_SORT, m_btnSort);
    DDX_Control(pDX, IDC_BTN_ADDFOLDER, m_btnAddFolder);
    DDX_Control(pDX, IDC_BTN_ADDFILE, m_btnAddFile);
    DDX_Control(pDX, IDC_BTN_DELETE, m_btnDelete);
    DDX_Control(pDX, IDC_BTN_PL_MINIMIZE, m_btnMinimize);
    DDX_Control(pDX, IDC_BTN_PL_CLOSE, m_btnClose);
    DDX_Control(pDX, IDC_STATIC_PL_TITLE, m_stTitle);
}

BOOL CPlayList::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_pPathList != nullptr)
        RefreshList();
    DragAcceptFiles(TRUE);
    m_stTitle.SetWindowText(L"PLAY LIST");
    m_btnSort.SetBitmap(IDB_PL_SORT);
    m_btnAddFolder.SetBitmap(IDB_PL_ADDFOLDER);
    m_btnAddFile.SetBitmap(IDB_PL_ADDFILE);
    m_btnDelete.SetBitmap(IDB_PL_DELETE);
    m_btnMinimize.SetBitmap(IDB_MINIMIZE);
    m_btnClose.SetBitmap(IDB_QUIT);
    SetWindowText(L"Play List");
    Invalidate();
    return TRUE;
}

void CPlayList::RefreshList()
{
    // An absent or empty path list rebuilds nothing, and the box keeps whatever rows it has.
    if (m_pPathList == nullptr || m_pPathList->IsEmpty())
        return;
    // Rebuilt from scratch in list order, so row n of the box is node n of the path list.
    m_ListBox.ResetContent();
    for (POSITION pos = m_pPathList->GetHeadPosition(); pos != nullptr;)
        m_ListBox.AddString(m_pPathList->GetNext(pos));
    UpdateHorizontalExtent();
}

void CPlayList::UpdateHorizontalExtent()
{
    if (m_pPathList == nullptr || !m_ListBox.m_hWnd)
        return;
    CClientDC dc(&m_ListBox);
    // Measured in the list box's own font: the DC alone has the system font,
    // which is wider, and the scroll range would overshoot.
    CFont* pFont = m_ListBox.GetFont();
    // SelectObject hands back the font it replaced, which is put back before the DC is released.
    CFont* pOldFont = pFont != nullptr ? dc.SelectObject(pFont) : nullptr;
    int cxWidest = 0;
    for (POSITION pos = m_pPathList->GetHeadPosition(); pos != nullptr;)
        cxWidest = std::max(cxWidest, static_cast<int>(dc.GetTextExtent(m_pPathList->GetNext(pos)).cx));
    if (pOldFont != nullptr)
        dc.SelectObject(pOldFont);
    // With no paths the widest is 0, which leaves no horizontal scrolling.
    m_ListBox.SetHorizontalExtent(cxWidest);
}

void CPlayList::AddNewPaths(const std::vector<std::wstring>& paths, bool bShow)
{
    if (m_pPathList == nullptr)
        return;
    // The current paths go in as the known set, and each path returned is appended to the shared
    // list and, when bShow, to the end of the box.
    std::vector<std::wstring> known = PathsOf(*m_pPathList);
    for (const std::wstring& path : AppendNewPaths(known, paths))
    {
        m_pPathList->AddTail(CString(path));
        if (bShow)
            m_ListBox.AddString(path.c_str());
    }
}

void CPlayList::AddFolderExeFiles(const CString& strFolder)
{
    AddFolderFiles(strFolder, L"*.exe");
}

void CPlayList::AddFolderFiles(const CString& strFolder, LPCWSTR pszPattern)
{
    if (m_pPathList == nullptr)
        return;
    // The pattern is joined onto the folder, as in "folder\*.exe".
    const std::wstring search = JoinFolderPath(strFolder.Str(), pszPattern);
    WIN32_FIND_DATAW found;
    HANDLE hFind = ::FindFirstFileW(search.c_str(), &found);
    // A missing folder or no match changes nothing.
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    // In the order the file system gives them: the operator sorts if wanted.
    std::vector<std::wstring> files;
    do
    {
        // IsFolderFileEntry decides from the name and the directory flag, so only accepted entries
        // are added.
        if (IsFolderFileEntry(found.cFileName, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0))
            files.push_back(JoinFolderPath(strFolder.Str(), found.cFileName));
    } while (::FindNextFileW(hFind, &found));
    ::FindClose(hFind);
    // Not shown one by one: RefreshList rebuilds the whole box and its scroll width next.
    AddNewPaths(files, false);
    RefreshList();
}

void CPlayList::RemoveSelected()
{
    // A single-selection box answers LB_ERR (-1) here, which also returns.
    const int nSelected = m_ListBox.GetSelCount();
    if (nSelected <= 0)
        return;
    std::vector<int> selected(static_cast<size_t>(nSelected));
    const int nGot = m_ListBox.GetSelItems(nSelected, selected.data());
    // GetSelItems may return fewer, or LB_ERR, so the vector is cut to what was filled and never
    // below zero.
    selected.resize(static_cast<size_t>(std::max(nGot, 0)));
    // From the last, so the indices still to come stay valid.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
    {
        CString strPath;
        // The text is read before the row goes, because the path-list node is found by that text;
        // Find removes the first equal node.
        m_ListBox.GetText(*it, strPath);
        m_ListBox.DeleteString(static_cast<UINT>(*it));
        if (m_pPathList != nullptr)
        {
            if (POSITION pos = m_pPathList->Find(strPath))
                m_pPathList->RemoveAt(pos);
        }
    }
    UpdateHorizontalExtent();
}

BOOL CPlayList::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN)
    {
        switch (pMsg->wParam)
        {
        case VK_RETURN:
        case VK_ESCAPE:
            // A play list is closed with its own button, never by a key.
            return TRUE;
        case VK_DELETE:
            // With nothing selected the key is swallowed. Otherwise the rows go and the key still
            // passes on to the dialog.
            if (m_ListBox.GetSelCount() <= 0)
                return TRUE;
            RemoveSelected();
            break;
        default:
            break;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CPlayList::OnDblClkList()
{
    // The item is taken before the lock is checked, so a click made while locked is not acted on
    // later.
    const int nItem = m_ListBox.TakeDoubleClickedItem();
    if (m_bLocked || nItem < 0 || m_pMainWnd == nullptr || !m_pMainWnd->GetSafeHwnd())
        return;
    CString strPath;
    m_ListBox.GetText(nItem, strPath);
    // SendMessage returns only after the main window has handled the message, so the address of
    // the local string stays valid throughout.
    m_pMainWnd->SendMessage(WM_OPEN_BACKUP, reinterpret_cast<WPARAM>(&strPath), 0);
}

void CPlayList::OnAddFile()
{
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, L"All Files (*.*)|*.*|", this);
    if (dlg.DoModal() != IDOK)
        return;
    const CString strPath = dlg.GetPathName();
    if (strPath.IsEmpty())
        return;
    // Added and shown, then RefreshList rebuilds the box from the list and resets the scroll
    // width.
    AddNewPaths({strPath.Str()}, true);
    RefreshList();
}

void CPlayList::OnAddFolder()
{
    CFolderDialog dlg(BIF_RETURNONLYFSDIRS);
    if (dlg.DoModal() != IDOK)
        return;
    // Every entry of the chosen folder is offered, filtered as in AddFolderFiles.
    AddFolderFiles(dlg.GetPathName(), L"*.*");
}

void CPlayList::OnDropFiles(HDROP hDropInfo)
{
    if (m_pPathList != nullptr)
    {
        // Index 0xFFFFFFFF asks the shell for the number of dropped files.
        const UINT nFiles = ::DragQueryFileW(hDropInfo, 0xFFFFFFFF, nullptr, 0);
        std::vector<std::wstring> dropped;
        for (UINT i = 0; i < nFiles; ++i)
        {
            // Measured first: a dropped path may be longer than MAX_PATH.
            const UINT nLength = ::DragQueryFileW(hDropInfo, i, nullptr, 0);
            if (nLength == 0)
                continue;
            // The measured length excludes the terminator, hence the extra character.
            std::vector<WCHAR> path(nLength + 1, L'\0');
            const UINT nCopied = ::DragQueryFileW(hDropInfo, i, path.data(), nLength + 1);
            dropped.emplace_back(path.data(), nCopied);
        }
        AddNewPaths(dropped, true);
        // Rows were added directly, so only the scroll width needs updating.
        UpdateHorizontalExtent();
    }
    // The shell hands the drop's memory to the receiver, which must give it
    // back whether it took the files or not.
    ::DragFinish(hDropInfo);
}

void CPlayList::OnSort()
{
    m_ListBox.SortList();
    RefreshList();
}

void CPlayList::OnDelete()
{
    RemoveSelected();
}

BOOL CPlayList::OnEraseBkgnd(CDC* pDC)
{
    return EraseBackgroundBlack(*this, pDC);
}

HBRUSH CPlayList::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    HBRUSH hBrush = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    // The list and static text are drawn white on black with a transparent background. Other
    // controls keep the default brush.
    if (nCtlColor == CTLCOLOR_LISTBOX || nCtlColor == CTLCOLOR_STATIC)
    {
        SetWhiteOnBlack(pDC);
        pDC->SetBkMode(TRANSPARENT);
        return m_brBlack;
    }
    return hBrush;
}

void CPlayList::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // The template's first size comes before the controls are bound; a
    // minimised window has no client area to lay out.
    if (!m_ListBox.m_hWnd || nType == SIZE_MINIMIZED)
        return;
    // Hidden while placing: it sits where the title grows into.
    m_btnClose.ShowWindow(SW_HIDE);
    CRect rcButton;
    m_btnMinimize.GetClientRect(rcButton);
    // The close button is placed using the minimise button's size.
    const int bw = rcButton.Width();
    const int bh = rcButton.Height();
    CRect rcClient;
    GetClientRect(rcClient);
    const int W = rcClient.Width();
    const int H = rcClient.Height();

    // With W = 300 and bw = 20, the title is 220 wide, minimise sits at x = 250 and close at x =
    // 275.
    m_stTitle.MoveWindow(1, 1, W - 4 * bw, TITLE_HEIGHT);
    m_btnMinimize.MoveWindow(W - 2 * bw - 10, 1, bw, bh);
    m_btnClose.MoveWindow(W - bw - 5, 1, bw, bh);
    // With H = 200 the list runs from y = 21 for 150 pixels, ending at 171, above the action row
    // at y = 175.
    m_ListBox.MoveWindow(1, TITLE_HEIGHT + 1, W - 2, H - LIST_BOTTOM_MARGIN);
    CImageButton* const actions[] = {&m_btnAddFolder, &m_btnAddFile, &m_btnSort, &m_btnDelete};
    int x = ACTION_ROW_FIRST_X;
    for (CImageButton* pButton : actions)
    {
        pButton->MoveWindow(x, H - ACTION_BUTTON_SIZE - 1, ACTION_BUTTON_SIZE, ACTION_BUTTON_SIZE);
        x += ACTION_BUTTON_STEP;
    }
    m_btnClose.ShowWindow(SW_SHOW);
}

void CPlayList::OnWindowPosChanging(WINDOWPOS* pPos)
{
    CDialog::OnWindowPosChanging(pPos);
    // A minimised window takes the size the shell gives it.
    if ((pPos->flags & SWP_NOSIZE) || (GetStyle() & WS_MINIMIZE))
        return;
    // A smaller size asked by a drag or a call is raised to the minimum on each axis.
    pPos->cx = std::max(pPos->cx, MIN_WINDOW_SIZE);
    pPos->cy = std::max(pPos->cy, MIN_WINDOW_SIZE);
}

void CPlayList::OnLButtonDown(UINT, CPoint point)
{
    // Default processing runs first, then the drag by the client area.
    Default();
    BeginCaptionDrag(*this, point);
}

void CPlayList::OnButtonMinimize()
{
    ShowWindow(SW_MINIMIZE);
}

void CPlayList::OnButtonClose()
{
    // The close button ends the dialog the same way as the window's own close.
    OnCancel();
}

void CPlayList::OnClose()
{
    // OnCancel runs first, then the default WM_CLOSE handling.
    OnCancel();
    Default();
}

/*
 * Runs the viewer's left button panel. OnInitDialog creates the channel and layout buttons, loads
 * the background bitmaps, gives every button its image and lines up the command buttons by their
 * image sizes. The owner window calls the public methods to report the backup's channels, the
 * layout, the channels on screen and the play state. The buttons themselves hold the channel
 * marks: each mark change reads them into a CHANNEL_MARKS array, lets the matching panel rule
 * change it and writes it back. Play-state calls store short texts and repaint only the state
 * area, which OnPaint draws into a memory DC. Clicks go to the owner as private messages.
 */
#include "tessaly_hd/ui/button_dlg.h"

#include "afx/cfiledialog.h"
#include "afx/cfont.h"
#include "afx/cpaintdc.h"
#include "shared/window/mem_dc.h"
#include "tessaly_hd/res/resource.h"
#include "tessaly_hd/ui/hd_messages.h"
#include "tessaly_hd/ui/t_scroll_dlg.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <string>

namespace
{

// Image-button styles: channel and layout buttons show their active and
// highlighted states, the command buttons only their active one.
constexpr UINT GRID_BUTTON_STYLE = 0x21;
constexpr UINT COMMAND_BUTTON_STYLE = 0x01;

// Owner-drawn visible child buttons.
constexpr DWORD GRID_BUTTON_WINDOW_STYLE = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;

// The command buttons run left to right from here, each starting where the one before it ends, so
// widths of 60 put them at x 7, 67 and 127.
constexpr int COMMAND_LEFT = 7;
constexpr int COMMAND_TOP = 10;

constexpr RECT SPEED_STATUS_RECT {80, 625, 130, 645};
constexpr RECT LOW_SPEC_RECT {7, 690, 157, 710};

// The panel's picture: the bands above the channel grid, the layout row and
// the play-state box, and the box itself.
constexpr POINT BAND_CHANNEL_AT {0, 81};
constexpr POINT BAND_LAYOUT_AT {0, 418};
constexpr POINT BAND_STATUS_AT {0, 544};
constexpr POINT STATE_BOX_AT {12, 585};
// The state text must fit this 100-pixel width; OnPaint lowers the font height until it does.
constexpr RECT STATE_TEXT_RECT {35, 605, 135, 620};
constexpr RECT SPEED_TEXT_RECT {50, 630, 80, 650};
// Everything the play state changes lies in here.
constexpr RECT STATE_AREA_RECT {30, 600, 140, 660};

// The speed text always uses this height; the state text starts here and can drop one step at a
// time to STATE_FONT_MIN_HEIGHT.
constexpr int STATE_FONT_HEIGHT = 15;
// Below this a state text would no longer be read at a glance.
constexpr int STATE_FONT_MIN_HEIGHT = 9;

// Every size uses the same bold face, so a shrunk state text changes only its height.
void CreateStateFont(CFont& font, int nHeight)
{
    font.CreateFont(nHeight, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Verdana");
}

// One tooltip per layout button, in the same order as the IDB_LAYOUT_1 images and the IDC_LAYOUT_1
// IDs.
const wchar_t* const kLayoutTips[PANEL_LAYOUT_BUTTONS] = {L"Layout 1", L"Layout 4", L"Layout 9", L"Layout 16"};

// CFileDialog filter format: pairs of description and pattern separated by '|', with a double '|'
// at the end.
const wchar_t kOpenFilter[] = L" Video Files (*.exe *.rmv *.dat)|*.exe;*.rmv;*.dat| All Files (*.*)|*.*||";
const wchar_t kOpenTitle[] = L" Video File Choice ... ";

SIZE BitmapSize(const CBitmap& bitmap)
{
    // A bitmap that did not load gives 0 x 0, so its blit in OnPaint copies nothing.
    BITMAP info {};
    if (bitmap.m_hObject == nullptr || bitmap.GetBitmap(&info) == 0)
        return SIZE {0, 0};
    return SIZE {info.bmWidth, info.bmHeight};
}

// Copies at most 23 characters and always terminates, so a longer text is cut instead of running
// past the 24-character field.
void CopyText(wchar_t (&target)[24], const wchar_t* pszText)
{
    ::wcsncpy(target, pszText, std::size(target) - 1);
    target[std::size(target) - 1] = L'\0';
}

} // namespace

// Channel and layout clicks are dispatched by ID range, so those IDs must stay consecutive from
// IDC_BTN_CHANNEL_FIRST and IDC_LAYOUT_1.
BEGIN_MESSAGE_MAP(CButtonDlg, CDialog)
ON_CONTROL_RANGE(BN_CLICKED, IDC_LAYOUT_1, IDC_LAYOUT_16, &CButtonDlg::OnLayoutButton)
ON_CONTROL_RANGE(BN_CLICKED, IDC_BTN_CHANNEL_FIRST, IDC_BTN_CHANNEL_FIRST + PANEL_CHANNEL_BUTTONS - 1,
                 &CButtonDlg::OnChannelButton)
ON_BN_CLICKED(IDC_BTN_CAPTURE, &CButtonDlg::OnCapture)
ON_BN_CLICKED(IDC_BTN_MAKEAVI, &CButtonDlg::OnAviBackup)
ON_BN_CLICKED(IDC_BTN_OPEN, &CButtonDlg::OnFileOpen)
ON_BN_CLICKED(IDC_CHK_LOWSPEC, &CButtonDlg::OnLowSpec)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CButtonDlg::CButtonDlg(CWnd* pOwner) : CDialog(IDD_BUTTON_PANEL, pOwner), m_pOwner(pOwner) {}

CButtonDlg::~CButtonDlg() = default;

void CButtonDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    // Only the template's controls are bound here; the grid buttons are made in code by
    // CreateGridButtons.
    DDX_Control(pDX, IDC_BTN_MAKEAVI, m_btnMakeAvi);
    DDX_Control(pDX, IDC_BTN_CAPTURE, m_btnCapture);
    DDX_Control(pDX, IDC_BTN_OPEN, m_btnOpen);
    DDX_Control(pDX, IDC_SPEED_STATUS, m_speedStatus);
    DDX_Control(pDX, IDC_CHK_LOWSPEC, m_chkLowSpec);
}

BOOL CButtonDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    // The grid buttons must exist before SetButtonImage below gives them images, and the command
    // buttons need their images before PlaceCommandButtons sizes them from those images.
    CreateGridButtons();
    LoadPanelBitmaps();

    for (int j = 0; j < PANEL_LAYOUT_BUTTONS; ++j)
        SetButtonImage(static_cast<UINT>(IDB_LAYOUT_1 + j), kLayoutTips[j], &m_btnLayout[j], GRID_BUTTON_STYLE);
    for (int i = 0; i < PANEL_CHANNEL_BUTTONS; ++i)
        SetButtonImage(static_cast<UINT>(IDB_CHANNEL_FIRST + i), L"", &m_btnChannel[i], GRID_BUTTON_STYLE);
    SetButtonImage(IDB_AVI_BACKUP, L"AVI BACKUP", &m_btnMakeAvi, COMMAND_BUTTON_STYLE);
    SetButtonImage(IDB_CAPTURE, L"CAPTURE", &m_btnCapture, COMMAND_BUTTON_STYLE);
    SetButtonImage(IDB_FILE_OPEN, L"FILE OPEN", &m_btnOpen, COMMAND_BUTTON_STYLE);
    PlaceCommandButtons();

    m_speedStatus.MoveWindow(&SPEED_STATUS_RECT, TRUE);
    m_speedStatus.Reset();
    m_speedStatus.SetDirection(1);
    // The indicator starts reset, pointing forward and advanced one step.
    m_speedStatus.Step();

    // Low Spec stays hidden: the engine keeps the low-spec rules the panel
    // asks for below for the whole run.
    m_chkLowSpec.ShowWindow(SW_HIDE);
    m_chkLowSpec.SetBitmap(IDB_CHECK_BOX);
    m_chkLowSpec.SetCaption(CString(L"Low Spec"));
    m_chkLowSpec.MoveWindow(&LOW_SPEC_RECT, TRUE);

    if (m_pOwner != nullptr)
        m_pOwner->PostMessage(WM_LOW_SPEC, 1, 0);
    return TRUE;
}

void CButtonDlg::CreateGridButtons()
{
    for (int i = 0; i < PANEL_CHANNEL_BUTTONS; ++i)
    {
        // A PANEL_RECT is a position plus a size; the RECT needs right and bottom edges. A
        // button's caption is its 1-based number, and its ID minus IDC_BTN_CHANNEL_FIRST gives its
        // index back in OnChannelButton.
        const PANEL_RECT place = ChannelButtonRect(i);
        const RECT rect {place.x, place.y, place.x + place.cx, place.y + place.cy};
        m_btnChannel[i].Create(std::to_wstring(i + 1).c_str(), GRID_BUTTON_WINDOW_STYLE, rect, this,
                               static_cast<UINT>(IDC_BTN_CHANNEL_FIRST + i));
        m_btnChannel[i].ShowWindow(SW_SHOW);
    }
    for (int j = 0; j < PANEL_LAYOUT_BUTTONS; ++j)
    {
        const PANEL_RECT place = LayoutButtonRect(j);
        const RECT rect {place.x, place.y, place.x + place.cx, place.y + place.cy};
        // A layout button's caption is the layout it selects.
        m_btnLayout[j].Create(std::to_wstring(LayoutOfButton(j)).c_str(), GRID_BUTTON_WINDOW_STYLE, rect, this,
                              static_cast<UINT>(IDC_LAYOUT_1 + j));
        m_btnLayout[j].ShowWindow(SW_SHOW);
    }
}

void CButtonDlg::LoadPanelBitmaps()
{
    m_bmpBack.LoadBitmap(IDB_PANEL_BACK);
    m_bmpBandChannel.LoadBitmap(IDB_BAND_CHANNEL);
    m_bmpBandStatus.LoadBitmap(IDB_BAND_STATUS);
    m_bmpBandLayout.LoadBitmap(IDB_BAND_LAYOUT);
    m_bmpStateBox.LoadBitmap(IDB_STATE_BOX);
    m_sizeBack = BitmapSize(m_bmpBack);
    // The channel band's size is used for all three bands in OnPaint.
    m_sizeBand = BitmapSize(m_bmpBandChannel);
    m_sizeStateBox = BitmapSize(m_bmpStateBox);
}

void CButtonDlg::PlaceCommandButtons()
{
    int x = COMMAND_LEFT;
    for (CImgButton* pButton : {&m_btnMakeAvi, &m_btnCapture, &m_btnOpen})
    {
        // Each button takes the width and height of its image's state, so a wider image moves the
        // buttons after it.
        const int cx = pButton->GetStateWidth();
        pButton->MoveWindow(x, COMMAND_TOP, cx, pButton->GetStateHeight(), TRUE);
        x += cx;
    }
}

void CButtonDlg::SetChannelCount(int nChannels)
{
    // A count of 0 shows one button, and a count above the grid is treated as the grid's size; the
    // layout comes from the clamped count.
    const int nCount = std::clamp(nChannels, 1, PANEL_CHANNEL_BUTTONS);
    const int nLayout = LayoutForChannels(nCount);
    const int nShown = ChannelButtonsShown(nCount);
    for (int i = 0; i < PANEL_CHANNEL_BUTTONS; ++i)
        m_btnChannel[i].ShowWindow(i < nShown ? SW_SHOW : SW_HIDE);
    const int nLayoutsShown = LayoutButtonsShown(nLayout);
    for (int j = 0; j < PANEL_LAYOUT_BUTTONS; ++j)
        m_btnLayout[j].ShowWindow(j < nLayoutsShown ? SW_SHOW : SW_HIDE);
    SetLayoutButton(nLayout);
}

void CButtonDlg::ShowButtonsFrom(int nIndex, BOOL bShow)
{
    // A negative index is treated as 0 and changes every button.
    for (int i = std::max(nIndex, 0); i < PANEL_CHANNEL_BUTTONS; ++i)
        m_btnChannel[i].ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

void CButtonDlg::SetLayoutButton(int nLayout)
{
    // The layout is stored even when no button matches it (index below 0); then no layout button
    // is active, but GetLayout still returns it.
    m_nLayout = nLayout;
    for (CImgButton& button : m_btnLayout)
        button.SetState(0);
    const int nIndex = LayoutButtonIndex(nLayout);
    if (nIndex >= 0)
        m_btnLayout[nIndex].SetState(1);
}

CHANNEL_MARKS CButtonDlg::ReadChannelMarks()
{
    CHANNEL_MARKS marks {};
    for (int i = 0; i < PANEL_CHANNEL_BUTTONS; ++i)
    {
        // Reads each button's current state and highlight so the rule works on what is on screen
        // now.
        marks[static_cast<size_t>(i)].nState = m_btnChannel[i].GetImgState();
        marks[static_cast<size_t>(i)].nHighlight = m_btnChannel[i].GetHighlight();
    }
    return marks;
}

void CButtonDlg::ApplyChannelMarks(const CHANNEL_MARKS& marks)
{
    // Each button repaints only when its marks change.
    for (int i = 0; i < PANEL_CHANNEL_BUTTONS; ++i)
    {
        m_btnChannel[i].SetHighlight(marks[static_cast<size_t>(i)].nHighlight);
        m_btnChannel[i].SetState(marks[static_cast<size_t>(i)].nState);
    }
}

void CButtonDlg::MarkVisibleChannels(int nFirst, int nCount, int nLayout)
{
    CHANNEL_MARKS marks = ReadChannelMarks();
    ::MarkVisibleChannels(marks, nFirst, nCount, nLayout, m_nLayout);
    ApplyChannelMarks(marks);
}

void CButtonDlg::CheckChannelButton(int nChannel, int nCount)
{
    CHANNEL_MARKS marks = ReadChannelMarks();
    ::CheckChannelButton(marks, nChannel, nCount);
    ApplyChannelMarks(marks);
}

void CButtonDlg::EnableAviButton(BOOL bEnable)
{
    m_btnMakeAvi.EnableWindow(bEnable);
}

void CButtonDlg::ShowPlayState(int nMode, int nSpeed)
{
    // The view gives an optional state text and a list of indicator actions, applied in order; a
    // null text keeps the previous state text.
    const PLAY_STATE_VIEW view = PlayStateView(nMode);
    if (view.pszState != nullptr)
        CopyText(m_szState, view.pszState);
    for (SPEED_ACTION action : view.actions)
    {
        switch (action)
        {
        case SPEED_BLINK:
            m_speedStatus.StartBlink(nSpeed);
            break;
        case SPEED_STEP:
            m_speedStatus.Step();
            break;
        case SPEED_STOP:
            m_speedStatus.StopBlink();
            break;
        case SPEED_BACKWARD:
            m_speedStatus.SetDirection(0);
            break;
        case SPEED_FORWARD:
            m_speedStatus.SetDirection(1);
            break;
        case SPEED_NONE:
            break;
        }
    }
    // The speed text and the repaint follow in every mode, even one with no actions.
    SetSpeedText(nSpeed);
    RepaintStateBox();
}

void CButtonDlg::ShowStepState(int nMode, int nSpeed, int bGoTo)
{
    // Only step-forward changes the state text and the indicator; any other mode updates only the
    // speed text.
    if (nMode == PLAYMODE_STEPF)
    {
        CopyText(m_szState, bGoTo == 1 ? L"Start Pos" : L"Pause");
        m_speedStatus.Step();
        m_speedStatus.SetDirection(1);
    }
    SetSpeedText(nSpeed);
    RepaintStateBox();
}

void CButtonDlg::SetSpeedText(int nSpeed)
{
    CopyText(m_szSpeed, SpeedText(nSpeed).c_str());
}

void CButtonDlg::RepaintStateBox()
{
    // Before the window exists only the texts change; the first paint shows them.
    if (m_hWnd != nullptr)
        InvalidateRect(&STATE_AREA_RECT, TRUE);
}

void CButtonDlg::OnLayoutCallback(void* pContext, int nLayout)
{
    // The context must be a CButtonDlg; a null one is ignored.
    if (pContext != nullptr)
        static_cast<CButtonDlg*>(pContext)->SetLayoutButton(nLayout);
}

void CButtonDlg::OnLayoutButton(UINT nID)
{
    const int nLayout = LayoutOfButton(static_cast<int>(nID) - IDC_LAYOUT_1);
    // A button with no layout (0) does nothing; otherwise the panel marks the button before the
    // owner hears of it.
    if (nLayout == 0)
        return;
    SetLayoutButton(nLayout);
    if (m_pOwner != nullptr)
        m_pOwner->SendMessage(WM_SET_LAYOUT, static_cast<WPARAM>(nLayout), 0);
}

void CButtonDlg::OnChannelButton(UINT nID)
{
    const int nChannel = static_cast<int>(nID) - IDC_BTN_CHANNEL_FIRST;
    // An ID outside the channel range is ignored.
    if (nChannel < 0 || nChannel >= PANEL_CHANNEL_BUTTONS)
        return;
    if (m_pOwner != nullptr)
        m_pOwner->SendMessage(WM_SINGLE_CHANNEL, static_cast<WPARAM>(nChannel), 0);
    // Sent, so the owner has already switched to the single channel when layout 1 is marked here.
    SetLayoutButton(PANEL_LAYOUT_1);
}

void CButtonDlg::OnCapture()
{
    // Posted: the capture, like the AVI backup, runs after the click handler has returned.
    if (m_pOwner != nullptr)
        m_pOwner->PostMessage(WM_CAPTURE_SCREEN, 0, 0);
}

void CButtonDlg::OnAviBackup()
{
    if (m_pOwner != nullptr)
        m_pOwner->PostMessage(WM_AVI_BACKUP, 0, 0);
}

void CButtonDlg::OnFileOpen()
{
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER, kOpenFilter, this);
    dialog.m_ofn.lpstrTitle = kOpenTitle;
    if (dialog.DoModal() != IDOK)
        return;
    const CString path = dialog.GetPathName();
    // The main window opens the path before SendMessage returns; a path
    // without a file name, or one too long for the buffer, would open some
    // other file.
    wchar_t szPath[MAX_PATH] {};
    const int nLength = path.GetLength();
    if (nLength == 0 || nLength >= MAX_PATH || path[nLength - 1] == L'\\')
    {
        ::MessageBoxW(m_hWnd, L"File Open Faile", nullptr, MB_OK);
        return;
    }
    ::wcsncpy(szPath, path.GetString(), MAX_PATH - 1);
    // szPath lives on this stack frame, so the message must be sent, not posted.
    if (m_pOwner != nullptr)
        m_pOwner->SendMessage(WM_OPEN_FILE, 0, reinterpret_cast<LPARAM>(szPath));
}

void CButtonDlg::OnLowSpec()
{
    if (m_pOwner != nullptr)
        m_pOwner->PostMessage(WM_LOW_SPEC, static_cast<WPARAM>(m_chkLowSpec.GetCheck()), 0);
}

BOOL CButtonDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN)
    {
        // Enter and Escape belong to the main window (Escape leaves full
        // screen) wherever the focus is.
        if ((pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE) && m_pOwner != nullptr)
            m_pOwner->PostMessage(WM_KEYDOWN, pMsg->wParam, pMsg->lParam);
        // With wParam 0 the dialog and the focused control get a key-down with no key, so these
        // keys do nothing in the panel itself.
        if (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_SPACE)
            pMsg->wParam = 0;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

BOOL CButtonDlg::OnEraseBkgnd(CDC*)
{
    // OnPaint fills the whole client area itself, so the system erase is skipped to avoid flicker.
    return TRUE;
}

void CButtonDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    cutommem::CMemDC memDC(&dc, &client);
    // Black first, so a missing back bitmap leaves the panel black.
    memDC.FillSolidRect(&client, RGB(0, 0, 0));

    CDC bitmapDC;
    bitmapDC.CreateCompatibleDC(&dc);
    if (m_bmpBack.m_hObject != nullptr)
    {
        CBitmap* pOld = bitmapDC.SelectObject(&m_bmpBack);
        // The back bitmap is stretched to fill the client area whatever its own size.
        memDC.StretchBlt(0, 0, client.Width(), client.Height(), &bitmapDC, 0, 0, m_sizeBack.cx, m_sizeBack.cy, SRCCOPY);
        bitmapDC.SelectObject(pOld);
    }
    struct PIECE
    {
        CBitmap* pBitmap;
        POINT at;
        SIZE size;
    };
    const PIECE pieces[] = {
        {&m_bmpBandChannel, BAND_CHANNEL_AT, m_sizeBand},
        {&m_bmpBandLayout, BAND_LAYOUT_AT, m_sizeBand},
        {&m_bmpBandStatus, BAND_STATUS_AT, m_sizeBand},
        {&m_bmpStateBox, STATE_BOX_AT, m_sizeStateBox},
    };
    for (const PIECE& piece : pieces)
    {
        // A piece whose bitmap did not load is skipped; the others are drawn at their own size.
        if (piece.pBitmap->m_hObject == nullptr)
            continue;
        CBitmap* pOld = bitmapDC.SelectObject(piece.pBitmap);
        memDC.BitBlt(piece.at.x, piece.at.y, piece.size.cx, piece.size.cy, &bitmapDC, 0, 0, SRCCOPY);
        bitmapDC.SelectObject(pOld);
    }

    CFont font;
    CreateStateFont(font, STATE_FONT_HEIGHT);
    // The DC's font is kept so it can be selected again before either font object is destroyed.
    CFont* pOldFont = memDC.SelectObject(&font);
    memDC.SetTextColor(RGB(255, 255, 255));
    memDC.SetBkMode(TRANSPARENT);
    RECT speedRect = SPEED_TEXT_RECT;
    memDC.DrawText(m_szSpeed, -1, &speedRect, DT_SINGLELINE | DT_VCENTER);

    // The box is sized for the recorders' own font; where the platform gives
    // a wider one ("Backward Play" came out as "Backward Pla"), the state
    // text gets a smaller height of the same face until it fits whole.
    const int nBoxWidth = STATE_TEXT_RECT.right - STATE_TEXT_RECT.left;
    const int nLength = static_cast<int>(std::wcslen(m_szState));
    CFont smaller;
    // Example: a state text 110 pixels wide at height 15 is measured again at 14, 13 and so on
    // until it fits in 100 or the height reaches STATE_FONT_MIN_HEIGHT.
    for (int nHeight = STATE_FONT_HEIGHT - 1;
         nHeight >= STATE_FONT_MIN_HEIGHT && memDC.GetTextExtent(m_szState, nLength).cx > nBoxWidth; --nHeight)
    {
        // The smaller font is deselected before it is deleted and made again at the next height,
        // because a font selected into a DC must not be deleted.
        memDC.SelectObject(pOldFont);
        smaller.DeleteObject();
        CreateStateFont(smaller, nHeight);
        memDC.SelectObject(&smaller);
    }
    RECT stateRect = STATE_TEXT_RECT;
    memDC.DrawText(m_szState, -1, &stateRect, DT_SINGLELINE | DT_VCENTER);
    // The old font goes back in before font and smaller are destroyed at the end of the scope.
    memDC.SelectObject(pOldFont);
}

void CButtonDlg::OnDestroy()
{
    CDialog::OnDestroy();
    // The bitmaps are freed only after the dialog's own destroy handling has run.
    m_bmpBack.DeleteObject();
    m_bmpBandChannel.DeleteObject();
    m_bmpBandStatus.DeleteObject();
    m_bmpBandLayout.DeleteObject();
    m_bmpStateBox.DeleteObject();
}

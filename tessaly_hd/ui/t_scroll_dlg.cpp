/*
 * Builds the play bar's controls from image strips and slider bitmaps, turns their clicks and
 * slider moves into messages to the owner, and shows play reports on the transport buttons. The
 * engine's static callbacks hand reports to Report. On the window's thread Report drains m_queue
 * and then applies the report at once. On any other thread it appends the report under m_queueLock
 * and posts WM_PLAY_BAR_REPORTS, so the window's thread drains the queue later. Apply changes the
 * buttons under m_lock and sends the owner its message only after releasing it, so no lock is held
 * during a send.
 */
#include "tessaly_hd/ui/t_scroll_dlg.h"

#include "afx/cpaintdc.h"
#include "shared/window/mem_dc.h"
#include "tessaly_hd/core/play_rules.h"
#include "tessaly_hd/res/resource.h"
#include "tessaly_hd/ui/hd_messages.h"

namespace
{

// Posted by the play bar to itself: reports queued by other threads wait.
constexpr UINT WM_PLAY_BAR_REPORTS = WM_APP + 1;

// The image strips hold four state images.
constexpr int STRIP_IMAGES = 4;

// The sound button toggles: state 1 means the sound is off.
constexpr UINT AUDIO_BUTTON_STYLE = 0x03;

// The sliders' places and ranges at start. The main window lays the bar out
// again (OnMove) once it has its size.
constexpr int VOLUME_X = 100;
constexpr int VOLUME_CREATE_WIDTH = 230;
constexpr int VOLUME_TRACK_WIDTH = 130;
constexpr int POSITION_X = 320;
constexpr int POSITION_WIDTH = 500;
constexpr int SLIDER_Y = 15;
constexpr int POSITION_CHANNEL_Y = 13;
constexpr int SLIDER_HEIGHT = 13;
constexpr uint64_t VOLUME_MAX = 10;
constexpr uint64_t VOLUME_START = 5;

// The ids of the transport buttons, in the order of PLAY_BUTTON.
constexpr UINT kPlayButtonIds[PLAY_BUTTON_COUNT] = {
    IDC_BTN_REW,  IDC_BTN_STEPBACK, IDC_BTN_BACKPLAY,  IDC_BTN_PAUSE,   IDC_BTN_PLAY,
    IDC_BTN_STEP, IDC_BTN_FF,       IDC_BTN_START_POS, IDC_BTN_END_POS,
};

} // namespace

BOOL SetButtonImage(UINT nBitmapID, LPCWSTR pszTip, CImgButton* pButton, UINT nStyle)
{
    pButton->SetImage(nBitmapID, CString(pszTip), STRIP_IMAGES, nStyle);
    return TRUE;
}

BEGIN_MESSAGE_MAP(CTScrollDlg, CDialog)
ON_CONTROL_RANGE(BN_CLICKED, IDC_BTN_STEPBACK, IDC_BTN_END_POS, &CTScrollDlg::OnPlayButton)
ON_BN_CLICKED(IDC_BTN_AUDIO, &CTScrollDlg::OnAudio)
ON_MESSAGE(WM_SLIDER_MOVED, &CTScrollDlg::OnSliderMoved)
ON_MESSAGE(WM_PLAY_BAR_REPORTS, &CTScrollDlg::OnQueuedReports)
ON_WM_MOVE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CTScrollDlg::CTScrollDlg(CWnd* pOwner) : CDialog(IDD_PLAY_BAR, pOwner), m_pOwner(pOwner) {}

CTScrollDlg::~CTScrollDlg() = default;

void CTScrollDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BTN_REW, m_btnPlay[PLAY_BTN_RR]);
    DDX_Control(pDX, IDC_BTN_STEPBACK, m_btnPlay[PLAY_BTN_STEPR]);
    DDX_Control(pDX, IDC_BTN_BACKPLAY, m_btnPlay[PLAY_BTN_PLAYR]);
    DDX_Control(pDX, IDC_BTN_PAUSE, m_btnPlay[PLAY_BTN_PAUSE]);
    DDX_Control(pDX, IDC_BTN_PLAY, m_btnPlay[PLAY_BTN_PLAY]);
    DDX_Control(pDX, IDC_BTN_STEP, m_btnPlay[PLAY_BTN_STEPF]);
    DDX_Control(pDX, IDC_BTN_FF, m_btnPlay[PLAY_BTN_FF]);
    DDX_Control(pDX, IDC_BTN_START_POS, m_btnPlay[PLAY_BTN_START_POS]);
    DDX_Control(pDX, IDC_BTN_END_POS, m_btnPlay[PLAY_BTN_END_POS]);
    DDX_Control(pDX, IDC_SLIDER_POS, m_sliderPos);
    DDX_Control(pDX, IDC_SLIDER_VOLUME, m_sliderVolume);
    DDX_Control(pDX, IDC_BTN_AUDIO, m_btnAudio);
}

BOOL CTScrollDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    // When the bitmap fails to load, the sizes stay 0 and OnPaint fills the bar black instead.
    if (m_bmpBack.LoadBitmap(IDB_PANEL_BACK))
    {
        BITMAP info {};
        m_bmpBack.GetBitmap(&info);
        m_cxBack = info.bmWidth;
        m_cyBack = info.bmHeight;
    }

    // PlayButtons() lists the buttons in the order of m_btnPlay, so entry i dresses button i.
    for (size_t i = 0; i < PLAY_BUTTON_COUNT; ++i)
    {
        const PLAY_BUTTON_INFO& button = PlayButtons()[i];
        SetButtonImage(static_cast<UINT>(button.nBitmap), button.pszTip, &m_btnPlay[i], button.nStyle);
    }
    // With its toggle style, a click flips the sound button's state between 0 and 1, and OnAudio
    // passes that state on.
    SetButtonImage(IDB_AUDIO, L"USE AUDIO", &m_btnAudio, AUDIO_BUTTON_STYLE);

    SetUpSliders();
    return TRUE;
}

void CTScrollDlg::SetUpSliders()
{
    // The volume window is made wider than its track: 230 pixels for the window, while the channel
    // drawn from x 100 is 130 wide.
    m_sliderVolume.MoveWindow(VOLUME_X, SLIDER_Y, VOLUME_CREATE_WIDTH, SLIDER_HEIGHT, TRUE);
    m_sliderVolume.SetChannelBitmap(VOLUME_X, SLIDER_Y, VOLUME_TRACK_WIDTH, SLIDER_HEIGHT, IDB_SLIDER_CHANNEL,
                                    IDB_SLIDER_ACTIVE, FALSE, kSliderKeyFromPixel, 0, 0);
    // Eleven positions, 0 to 10, with the thumb starting at 5.
    m_sliderVolume.SetRange(0, VOLUME_MAX, FALSE);
    m_sliderVolume.SetPos(VOLUME_START);
    m_sliderVolume.SetThumbBitmap(IDB_SLIDER_THUMB, IDB_SLIDER_THUMB, TRUE, kSliderKeyFromPixel, 0, 0);
    m_sliderVolume.EnableFocusRect(FALSE, FALSE);
    // The owner gets the starting volume at once, so the sound starts at the slider's level before
    // any drag.
    if (m_pOwner != nullptr)
        m_pOwner->PostMessage(WM_AUDIO_CONTROL, AUDIO_CMD_VOLUME, static_cast<LPARAM>(m_sliderVolume.GetPos()));

    m_sliderPos.MoveWindow(POSITION_X, SLIDER_Y, POSITION_WIDTH, SLIDER_HEIGHT, TRUE);
    m_sliderPos.SetChannelBitmap(POSITION_X, POSITION_CHANNEL_Y, POSITION_WIDTH, SLIDER_HEIGHT, IDB_SLIDER_CHANNEL,
                                 IDB_SLIDER_ACTIVE, FALSE, kSliderKeyFromPixel, 0, 0);
    m_sliderPos.SetRange(0, 1, FALSE);
    m_sliderPos.SetThumbBitmap(IDB_SLIDER_THUMB, IDB_SLIDER_THUMB, TRUE, kSliderKeyFromPixel, 0, 0);
    m_sliderPos.EnableFocusRect(FALSE, FALSE);
}

void CTScrollDlg::OnPlayButton(UINT nID)
{
    // A button with no play mode (a negative result) sends nothing. The mode is sent rather than
    // posted, so the main window has acted on it before the click handler returns.
    const int nMode = PlayModeOfButton(static_cast<int>(nID));
    if (nMode >= 0 && m_pOwner != nullptr)
        m_pOwner->SendMessage(WM_PLAY_MODE, static_cast<WPARAM>(nMode), 0);
}

void CTScrollDlg::OnAudio()
{
    if (m_pOwner != nullptr)
        m_pOwner->PostMessage(WM_AUDIO_CONTROL, AUDIO_CMD_PAUSE, m_btnAudio.GetImgState());
}

LRESULT CTScrollDlg::OnSliderMoved(WPARAM wParam, LPARAM lParam)
{
    if (m_pOwner == nullptr)
        return 0;
    const uint32_t nLow = static_cast<uint32_t>(lParam);
    // SliderRequest decides from the slider's control id and value whether this is a seek or a
    // volume change. The seek is sent and waited for; the volume change is only posted.
    switch (SliderRequest(static_cast<int>(wParam), IDC_SLIDER_POS, IDC_SLIDER_VOLUME, nLow))
    {
    case SLIDER_REQUEST_SEEK:
        m_pOwner->SendMessage(WM_SEEK_POSITION, nLow, PLAY_STATE_STEP_AT_POS);
        break;
    case SLIDER_REQUEST_VOLUME:
        m_pOwner->PostMessage(WM_AUDIO_CONTROL, AUDIO_CMD_VOLUME, static_cast<LPARAM>(nLow));
        break;
    case SLIDER_REQUEST_NONE:
        break;
    }
    return 0;
}

void CTScrollDlg::OnPlayPosition(void* pContext, unsigned nLow, unsigned nHigh)
{
    if (pContext == nullptr)
        return;
    CTScrollDlg* pBar = static_cast<CTScrollDlg*>(pContext);
    // The engine splits the 64-bit position into halves: nHigh 1 and nLow 5 give 0x100000005, that
    // is 4294967301.
    pBar->m_sliderPos.UpdatePos((static_cast<uint64_t>(nHigh) << 32) | nLow);
}

int CTScrollDlg::OnPlayState(void* pContext, PlayMode nMode, int nKind)
{
    if (pContext == nullptr)
        return 0;
    CTScrollDlg* pBar = static_cast<CTScrollDlg*>(pContext);
    const PLAY_REPORT kind = PlayReportOfKind(nKind);
    // Kinds that PlayReportOfKind maps to PLAY_REPORT_NONE are dropped. The speed goes as -1,
    // which the main window's handler reads as unchanged.
    if (kind != PLAY_REPORT_NONE)
        pBar->Report({kind, nMode, -1});
    return 0;
}

void CTScrollDlg::SetPlayButtons(int nMode, int nSpeed)
{
    Report({PLAY_REPORT_BUTTONS, nMode, nSpeed});
}

void CTScrollDlg::ShowStepDone(int nMode, int nSpeed, int bGoTo)
{
    // Any bGoTo other than 1 counts as a step at a slider position.
    Report({bGoTo == 1 ? PLAY_REPORT_STEP_AT_MARK : PLAY_REPORT_STEP_AT_POS, nMode, nSpeed});
}

bool CTScrollDlg::IsOnWindowThread() const
{
    // Before the window exists this is false, so a report made then is queued.
    return m_hWnd != nullptr && ::GetWindowThreadProcessId(m_hWnd, nullptr) == ::GetCurrentThreadId();
}

void CTScrollDlg::Report(const REPORT& report)
{
    if (IsOnWindowThread())
    {
        // Reports queued earlier by other threads are applied first, so the owner sees reports in
        // the order they were made.
        ApplyQueued();
        Apply(report);
        return;
    }
    {
        CSingleLock lock(m_queueLock);
        m_queue.push_back(report);
    }
    // Every queued report posts once. A later post may find the queue already drained, and then
    // does nothing.
    PostMessage(WM_PLAY_BAR_REPORTS, 0, 0);
}

LRESULT CTScrollDlg::OnQueuedReports(WPARAM, LPARAM)
{
    ApplyQueued();
    return 0;
}

void CTScrollDlg::ApplyQueued()
{
    // One report at a time leaves the queue under the lock. The lock is released before Apply,
    // which may send to the main window, so other threads can keep queueing meanwhile.
    for (;;)
    {
        REPORT report {};
        {
            CSingleLock lock(m_queueLock);
            if (m_queue.empty())
                return;
            report = m_queue.front();
            m_queue.pop_front();
        }
        Apply(report);
    }
}

void CTScrollDlg::Apply(const REPORT& report)
{
    UINT nMessage = 0;
    {
        // Button changes happen under m_lock; the message waits in nMessage until the lock is
        // released.
        CSingleLock lock(m_lock);
        if (report.kind == PLAY_REPORT_BUTTONS)
        {
            ApplyLooks(PlayButtonLooks(report.nMode));
            nMessage = WM_PLAY_STATE;
        }
        else
        {
            ApplyLooks(StepDoneLooks(report.nMode));
            // A step reaches the owner only for modes that StepDoneIsReported accepts; for the
            // others only the buttons change.
            if (StepDoneIsReported(report.nMode))
                nMessage = report.kind == PLAY_REPORT_STEP_AT_MARK ? WM_STEP_AT_MARK : WM_STEP_AT_POS;
        }
    }
    if (nMessage != 0 && m_pOwner != nullptr)
        m_pOwner->SendMessage(nMessage, static_cast<WPARAM>(report.nMode), static_cast<LPARAM>(report.nSpeed));
}

void CTScrollDlg::ApplyLooks(const PLAY_BUTTON_LOOKS& looks)
{
    // RR is never disabled; enabling the others also clears their state.
    m_btnPlay[PLAY_BTN_RR].SetState(0);
    m_btnPlay[PLAY_BTN_FF].SetState(0);
    for (int i = PLAY_BTN_STEPR; i < PLAY_BUTTON_COUNT; ++i)
        m_btnPlay[i].Enable(TRUE);
    // The looks apply over that plain enabled state, so an entry only says where a button is
    // disabled or has a nonzero state. State 0 keeps the cleared state.
    for (int i = 0; i < PLAY_BUTTON_COUNT; ++i)
    {
        const PLAY_BUTTON_LOOK& look = looks[static_cast<size_t>(i)];
        if (!look.bEnabled)
            m_btnPlay[i].Enable(FALSE);
        if (look.nState != 0)
            m_btnPlay[i].SetState(look.nState);
    }
}

BOOL CTScrollDlg::PreTranslateMessage(MSG* pMsg)
{
    // Return, Escape and Space are blanked, so the dialog's own key handling neither presses the
    // focused button nor closes the bar.
    if (pMsg->message == WM_KEYDOWN &&
        (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_SPACE))
        pMsg->wParam = 0;
    return CDialog::PreTranslateMessage(pMsg);
}

void CTScrollDlg::OnMove(int x, int y)
{
    CDialog::OnMove(x, y);
    // Every move lays the controls out again from the client's left and right edges.
    LayOutControls();
}

void CTScrollDlg::LayOutControls()
{
    CRect client;
    GetClientRect(&client);
    // Controls not yet attached to windows are skipped, and the sound button then counts as 0 by
    // 0.
    const int cxSound = m_btnAudio.m_hWnd != nullptr ? m_btnAudio.GetStateWidth() : 0;
    const int cySound = m_btnAudio.m_hWnd != nullptr ? m_btnAudio.GetStateHeight() : 0;
    const PLAY_BAR_LAYOUT layout = LayOutPlayBar(client.left, client.right, cxSound, cySound);
    if (m_sliderVolume.m_hWnd != nullptr)
        m_sliderVolume.SetBounds(layout.volume.x, layout.volume.y, layout.volume.cx, layout.volume.cy);
    if (m_btnAudio.m_hWnd != nullptr)
        m_btnAudio.MoveWindow(layout.sound.x, layout.sound.y, layout.sound.cx, layout.sound.cy, FALSE);
    if (m_sliderPos.m_hWnd != nullptr)
        m_sliderPos.SetBounds(layout.position.x, layout.position.y, layout.position.cx, layout.position.cy);
}

BOOL CTScrollDlg::OnEraseBkgnd(CDC*)
{
    // Both branches of OnPaint cover the whole client area, so there is nothing to erase.
    return TRUE;
}

void CTScrollDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (m_bmpBack.m_hObject == nullptr)
    {
        dc.FillSolidRect(&client, RGB(0, 0, 0));
        return;
    }
    cutommem::CMemDC memDC(&dc, &client);
    CDC bitmapDC;
    bitmapDC.CreateCompatibleDC(&dc);
    CBitmap* pOld = bitmapDC.SelectObject(&m_bmpBack);
    // The background's first column, stretched: the bar is as wide as the
    // window and the bitmap serves the left panel too.
    memDC.StretchBlt(0, 0, client.Width(), client.Height(), &bitmapDC, 0, 0, 1, m_cyBack, SRCCOPY);
    // The old bitmap is selected back before bitmapDC is destroyed, so m_bmpBack is not left
    // selected into a deleted DC.
    bitmapDC.SelectObject(pOld);
}

void CTScrollDlg::OnDestroy()
{
    CDialog::OnDestroy();
    // The background bitmap is released only after the base handler has run.
    m_bmpBack.DeleteObject();
}

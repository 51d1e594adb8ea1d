/*
 * Runs the AVI export dialog: it opens a backup through m_reader, lets the operator pick channels,
 * a time range, codec, size and sound, and on START runs a reader thread (Run) that hands each
 * wanted frame to that channel's CAVIChannel worker through the worker's ring. The dialog thread
 * and the other threads meet in two places: m_nChannelMask, which workers clear under
 * m_channelLock when they end and which the reader reloads on every loop, and messages posted to
 * m_hWndDialog for progress, file names, errors and notes. A posted message's heap payload belongs
 * to whoever removes it from the queue, so OnDestroy frees whatever no handler took. STOP and Exit
 * clear the data signal and ask the thread to stop; it then drains and joins its workers and posts
 * WM_AVI_FINISHED, which brings the controls back or ends the dialog. A resume point recorded
 * while reading lets a later run with the same start time and channels begin at that frame header
 * instead of at the data start.
 */
#include "tessaly_hd/avi_export/incoding.h"

#include "afx/cpaintdc.h"
#include "shared/core/text_format.h"
#include "shared/window/dialog_frame.h"
#include "shared/window/progress_list.h"
#include "tessaly_hd/avi_export/avi_channel_poster.h"
#include "tessaly_hd/core/play_mode.h"
#include "tessaly_hd/engine/audio.h"
#include "tessaly_hd/res/resource.h"
#include "tessaly_hd/ui/hd_messages.h"

#include <cstring>
#include <string>

namespace
{

// The progress list shows the START and STOP lines around a run, OnStart and OnChannelCheck raise
// the notices, and kErrorCaption titles the message box shown for a worker's error.
const wchar_t kStartLine[] = L"--------- START PROGRESS --------";
const wchar_t kStopLine[] = L"----------- STOP PROGRESS ----------";
const wchar_t kNoChannel[] = L" Did not select channel ";
const wchar_t kTooManyChannels[] = L"The selected channel exceeds the maximum (Max Channel 4) ";
const wchar_t kTimeIncorrect[] = L" time is incorrect ";
const wchar_t kErrorCaption[] = L"AVI Compression";
// What the percent shows from STOP (or Exit) until the run has ended.
const wchar_t kStoppingText[] = L"Stopping";

// The popup's countdown, in seconds.
constexpr int NOTICE_SECONDS = 2;
// The title band the title bitmap is stretched over, and where a press drags
// the dialog.
constexpr int TITLE_BAND_HEIGHT = 30;
// How long the reader thread waits before handing a frame again to a worker
// whose ring is full, and between looks at the draining workers.
constexpr DWORD FULL_RING_RETRY_MS = 30;
constexpr DWORD DRAIN_POLL_MS = 10;

// The labels of the channel boxes in channel order.
const int kChannelLabelIds[EXPORT_CHANNEL_BOXES] = {1052, 1051, 1053, 1054, 1055, 1056, 1057, 1058,
                                                    1059, 1060, 1061, 1062, 1063, 1064, 1065, 1066};

// One owner-drawn button: its control ID, its caption, and the x that, with BUTTON_FACE_TEXT_Y,
// makes up the point handed to PaintButtonFace.
struct BUTTON_FACE
{
    int nID;
    const wchar_t* pszCaption;
    int x;
};
// The owner-drawn buttons' faces, painted from the colour handler.
const BUTTON_FACE kButtonFaces[] = {
    {IDC_BTN_STOP, L"STOP", 25},
    {IDC_BTN_SELECT_ALL, L"Select All", 15},
    {IDC_BTN_SELECT_NO, L"Select No", 15},
    {IDC_BTN_START, L"START", 23},
};
constexpr int BUTTON_FACE_TEXT_Y = 5;

// The 32-byte channel-name field up to its first zero, never beyond it.
size_t FieldLength(const uint8_t* pBytes, size_t nSize, size_t nUnit)
{
    size_t n = 0;
    // Walks whole units only: a unit counts as zero when all of its nUnit bytes are, and a
    // trailing partial unit is never read. With nUnit 2 and bytes 41 00 42 00 00 00, the third
    // unit is zero, so 4 is returned; a field with no zero unit gives nSize rounded down to whole
    // units.
    while (n + nUnit <= nSize)
    {
        bool bZero = true;
        for (size_t i = 0; i < nUnit; ++i)
            bZero = bZero && pBytes[n + i] == 0;
        if (bZero)
            break;
        n += nUnit;
    }
    return n;
}

} // namespace

// The channel boxes share one handler through their ID range, and the four WM_AVI_* messages carry
// what the reader thread and the workers post.
BEGIN_MESSAGE_MAP(CIncoding, CDialog)
ON_BN_CLICKED(IDC_BTN_START, &CIncoding::OnStart)
ON_BN_CLICKED(IDC_BTN_STOP, &CIncoding::OnStop)
ON_BN_CLICKED(IDC_BTN_SELECT_ALL, &CIncoding::OnSelectAll)
ON_BN_CLICKED(IDC_BTN_SELECT_NO, &CIncoding::OnSelectNo)
ON_BN_CLICKED(IDC_BTN_EXIT, &CIncoding::OnEnd)
ON_CONTROL_RANGE(BN_CLICKED, IDC_CHK_CHANNEL_FIRST, IDC_CHK_CHANNEL_LAST, &CIncoding::OnChannelCheck)
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_DESTROY()
ON_MESSAGE(WM_AVI_PROGRESS, &CIncoding::OnAviProgress)
ON_MESSAGE(WM_AVI_FINISHED, &CIncoding::OnAviFinished)
ON_MESSAGE(WM_AVI_CHANNEL_EVENT, &CIncoding::OnAviChannelEvent)
ON_MESSAGE(WM_AVI_READER_NOTE, &CIncoding::OnAviReaderNote)
END_MESSAGE_MAP()

CIncoding::CIncoding(CWnd* pParent, int nDeviceCode, int nChannelCount)
    : CDialog(IDD_MAKE_AVI, pParent), m_nDeviceCode(nDeviceCode), m_nChannelCount(nChannelCount)
{
    // Every field starts cleared and the maker's defaults are set, so OpenSource and OnStart begin
    // from known values; the black brush is what OnCtlColor hands back for every control.
    AviSettingsDefaults(m_settings);
    m_brBackground.CreateSolidBrush(RGB(0, 0, 0));
}

CIncoding::~CIncoding()
{
    // The reader thread runs this object's Run: it ends before any member goes.
    StopAll();
}

int CIncoding::OpenSource(AVI_SETTINGS settings)
{
    m_settings = settings;
    // Forcing the last element to zero keeps both paths terminated inside their buffers, whatever
    // the caller passed in.
    m_settings.OutputPath[AVI_PATH_SIZE - 1] = L'\0';
    m_settings.SourcePath[AVI_PATH_SIZE - 1] = L'\0';
    m_strOutputFolder = m_settings.OutputPath;
    // A reader thread that is still running uses m_reader, so it is waited for before the file is
    // closed and reopened.
    MOD::NS_THREAD::CThreadEx::StopWait();
    if (m_reader.Is_Open())
        m_reader.Close_File();
    if (!m_reader.Open_File(m_settings.SourcePath))
        return INCODING_SOURCE_NO_FILE;
    if (!m_reader.Read_Header())
        return INCODING_SOURCE_NO_HEADER;
    // After the header, the file information is read and the reader is placed at the data start,
    // which is also where a run without a resume point begins.
    m_reader.Get_FileInfo(TRUE);
    m_reader.Seek(m_reader.Get_BkFileInfo().DataStart, FILE_BEGIN);
    return INCODING_SOURCE_OPEN;
}

void CIncoding::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_STATIC_PERCENT, m_stPercent);
    DDX_Control(pDX, IDC_LIST_PROGRESS, m_listProgress);
    DDX_Control(pDX, IDC_COMBO_RESOLUTION, m_comboResolution);
    DDX_Control(pDX, IDC_COMBO_START, m_comboStart);
    DDX_Control(pDX, IDC_COMBO_END, m_comboEnd);
    DDX_Control(pDX, IDC_BTN_EXIT, m_btnExit);
    DDX_Control(pDX, IDC_PROGRESS, m_progress);
    DDX_Control(pDX, IDC_COMBO_CODEC, m_comboCodec);
}

BOOL CIncoding::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The reader thread's posts check this copy rather than m_hWnd; OnDestroy clears it once the
    // threads have ended.
    m_hWndDialog = m_hWnd;

    for (int i = 0; i < EXPORT_RESOLUTION_COUNT; ++i)
        m_comboResolution.AddString(ExportResolutionName(i));
    m_comboResolution.SetCurSel(0);
    for (int i = 0; i < EXPORT_CHANNEL_BOXES; ++i)
    {
        m_pChannelBoxes[i] = GetDlgItem(IDC_CHK_CHANNEL_FIRST + i);
        m_pChannelLabels[i] = GetDlgItem(kChannelLabelIds[i]);
    }
    for (int i = 0; i < EXPORT_CODEC_COUNT; ++i)
        m_comboCodec.AddString(ExportCodecName(i));
    m_comboCodec.SetCurSel(0);

    m_popup.SetInfo(this, CString(), NOTICE_SECONDS, 1);
    m_popup.Create(IDD_TRANS_MSG, this);
    m_btnExit.SetImage(IDB_AVI_EXIT, CString(L"Exit"), 4, 0);

    // LR_COPYFROMRESOURCE with a zero size loads the bitmap at its own size; if the load fails,
    // the title size is left unset and OnPaint draws no title.
    m_bmpTitle.Attach(static_cast<HGDIOBJ>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_AVI_TITLE),
                                                        IMAGE_BITMAP, 0, 0, LR_COPYFROMRESOURCE)));
    BITMAP bm {};
    if (m_bmpTitle.GetSafeHandle() && m_bmpTitle.GetBitmap(&bm))
    {
        m_nTitleWidth = bm.bmWidth;
        m_nTitleHeight = bm.bmHeight;
    }

    // Centred on the parent, at the client area's size (the template's
    // modal frame adds a border that the dark dialog does not show).
    CWnd* pParent = m_pParentWnd ? m_pParentWnd : GetParent();
    RECT rcClient {};
    GetClientRect(&rcClient);
    const int cx = rcClient.right - rcClient.left;
    const int cy = rcClient.bottom - rcClient.top;
    if (pParent && pParent->GetSafeHwnd())
    {
        RECT rcParent {};
        pParent->GetWindowRect(&rcParent);
        // Example: a parent spanning 100..900 across and a 400-wide client give x = 100 + 400 -
        // 200 = 300, the middle; with no parent window the dialog stays where the template put it,
        // at its frame size.
        const int x = rcParent.left + (rcParent.right - rcParent.left) / 2 - cx / 2;
        const int y = rcParent.top + (rcParent.bottom - rcParent.top) / 2 - cy / 2;
        MoveWindow(x, y, cx, cy, TRUE);
    }

    // The time combos are built from m_reader's file information, so they list times only when
    // OpenSource has already read a header.
    InitControls();
    FillTimeCombos();
    return TRUE;
}

void CIncoding::InitControls()
{
    m_progress.SetRange(0, 100);
    for (int i = 0; i < EXPORT_CHANNEL_BOXES; ++i)
    {
        // Only the first m_nChannelCount boxes and labels are shown; a null pointer, meaning a
        // control the template lacks, is skipped.
        const int nShow = i < m_nChannelCount ? SW_SHOW : SW_HIDE;
        if (m_pChannelBoxes[i])
            m_pChannelBoxes[i]->ShowWindow(nShow);
        if (m_pChannelLabels[i])
            m_pChannelLabels[i]->ShowWindow(nShow);
    }
}

void CIncoding::FillTimeCombos()
{
    const BK_FILE_INFO& info = m_reader.Get_BkFileInfo();
    const TIME_LIST list = ConversionTimeList(info.FirstKeyTime, info.LastKeyTime);
    // A file with no key times gives an empty list, and both combos then stay empty;
    // ParseTimeRange then finds nothing selected.
    if (list.nCount == 0)
        return;
    // Room for every entry at once: filling item by item reallocates.
    const WPARAM nItems = list.nCount;
    // CB_INITSTORAGE reserves nItems entries of 20 characters each: for example, 100 entries
    // reserve 100 x 20 x 2 = 4000 bytes with Windows' 2-byte wchar_t.
    const LPARAM nBytes = static_cast<LPARAM>(list.nCount) * 20 * sizeof(wchar_t);
    ::SendMessageW(m_comboStart.GetSafeHwnd(), CB_INITSTORAGE, nItems, nBytes);
    ::SendMessageW(m_comboEnd.GetSafeHwnd(), CB_INITSTORAGE, nItems, nBytes);
    for (uint32_t i = 0; i < list.nCount; ++i)
    {
        const std::wstring text = ConversionTimeText(ConversionTimeAt(list, i));
        m_comboStart.AddString(text.c_str());
        m_comboEnd.AddString(text.c_str());
    }
    // Selecting the first and last entries makes the default range the whole recording.
    m_comboStart.SetCurSel(0);
    m_comboEnd.SetCurSel(static_cast<int>(list.nCount - 1));
}

BOOL CIncoding::ParseTimeRange()
{
    CString strStart;
    CString strEnd;
    // A combo with no selection leaves its text empty, and ParseConversionRange decides validity;
    // only a valid range changes StartTime, EndTime and m_nDuration, which ShowProgress divides
    // by.
    const int nStart = m_comboStart.GetCurSel();
    const int nEnd = m_comboEnd.GetCurSel();
    if (nStart >= 0)
        m_comboStart.GetLBText(nStart, strStart);
    if (nEnd >= 0)
        m_comboEnd.GetLBText(nEnd, strEnd);
    const TIME_RANGE range = ParseConversionRange(strStart.Str(), strEnd.Str());
    if (!range.bValid)
        return FALSE;
    m_settings.StartTime = range.nStart;
    m_settings.EndTime = range.nEnd;
    m_nDuration = range.nDuration;
    return TRUE;
}

uint32_t CIncoding::CheckedMask()
{
    // Bit i stands for box i: boxes 0 and 2 checked give 0b101 = 5, the same layout as
    // AVI_SETTINGS::ChannelMask.
    uint32_t nMask = 0;
    for (int i = 0; i < EXPORT_CHANNEL_BOXES; ++i)
        if (IsDlgButtonChecked(IDC_CHK_CHANNEL_FIRST + i) == BST_CHECKED)
            nMask |= 1u << i;
    return nMask;
}

void CIncoding::OnChannelCheck(UINT nID)
{
    // Only a box that was just checked can push the selection over the limit; that box alone is
    // unchecked again, so the earlier selection stands.
    if (IsDlgButtonChecked(static_cast<int>(nID)) != BST_CHECKED)
        return;
    if (CheckChannelSelection(CheckedMask()) == CHANNEL_SELECTION_TOO_MANY)
    {
        CheckDlgButton(static_cast<int>(nID), BST_UNCHECKED);
        Notice(kTooManyChannels);
    }
}

void CIncoding::OnSelectAll()
{
    // Boxes past m_nChannelCount are hidden and are cleared here, so Select All never puts a
    // channel the recorder lacks into the mask.
    for (int i = 0; i < EXPORT_CHANNEL_BOXES; ++i)
        CheckDlgButton(IDC_CHK_CHANNEL_FIRST + i, i < m_nChannelCount ? BST_CHECKED : BST_UNCHECKED);
}

void CIncoding::OnSelectNo()
{
    for (int i = 0; i < EXPORT_CHANNEL_BOXES; ++i)
        CheckDlgButton(IDC_CHK_CHANNEL_FIRST + i, BST_UNCHECKED);
}

void CIncoding::OnOK()
{
    // Enter does not close the dialog: it does what STOP does.
    OnStop();
}

void CIncoding::OnCancel()
{
    // Escape does not close the dialog either: it checks every shown channel box.
    OnSelectAll();
}

void CIncoding::OnStart()
{
    // Joins any reader thread left over from an earlier run before its members are reused.
    MOD::NS_THREAD::CThreadEx::StopWait();

    const uint32_t nMask = CheckedMask();
    switch (CheckChannelSelection(nMask))
    {
    case CHANNEL_SELECTION_NONE:
        Notice(kNoChannel);
        return;
    case CHANNEL_SELECTION_TOO_MANY:
        Notice(kTooManyChannels);
        return;
    case CHANNEL_SELECTION_OK:
        break;
    }
    if (!ParseTimeRange())
    {
        Notice(kTimeIncorrect);
        return;
    }

    SYSTEMTIME now {};
    ::GetLocalTime(&now);
    // One moment serves the whole run: the names checked here and those StartWorkers builds from
    // m_startMoment on the reader thread use the same time, so what was checked is what gets
    // created.
    const RECORDER_TIME moment {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wDayOfWeek};
    // Every channel's file name must fit before anything starts: a name the
    // system cannot take would make no file, and nothing is written then.
    for (int i = 0; i < EXPORT_CHANNEL_BOXES; ++i)
    {
        std::wstring pattern;
        if (((nMask >> i) & 1u) &&
            !ConversionFilePattern(m_strOutputFolder.Str(), m_reader.Get_FileTitle(), i + 1, moment, pattern))
        {
            Notice(ErrorText(AVI_ERR_FILE_OPEN));
            return;
        }
    }

    // A run with other channels or another start reads from the data start.
    m_nRunStartPosition = ResumePositionFor(m_resume, m_settings.StartTime, nMask);
    // A result of 0 means no usable resume point, so the stored point is dropped and ReadFrames
    // seeks to the data start.
    if (m_nRunStartPosition == 0)
        m_resume = RESUME_POINT {};

    EnableControls(FALSE);
    m_settings.Codec = ExportCodecFourcc(m_comboCodec.GetCurSel());
    const EXPORT_RESOLUTION size = ExportResolution(m_comboResolution.GetCurSel());
    m_settings.Width = size.nWidth;
    m_settings.Height = size.nHeight;
    // The date-time and the caption are always drawn into the pictures; audio is added only when
    // its box is checked.
    m_settings.Flags = AVI_FLAG_VIDEO | AVI_FLAG_DATETIME | AVI_FLAG_CAPTION;
    if (IsDlgButtonChecked(IDC_CHK_AUDIO) == BST_CHECKED)
        m_settings.Flags |= AVI_FLAG_AUDIO;
    // m_settings.ChannelMask keeps the selection for the whole run, while m_nChannelMask is the
    // live copy that loses a bit as each worker ends.
    m_settings.ChannelMask = nMask;
    m_nChannelMask = nMask;
    m_startMoment = moment;
    m_bRunning = 1;

    m_stPercent.SetWindowText(L"0%");
    m_progress.SetPos(0);
    m_fLastPercent = 0.0f;
    // The parent is sent a pause, not posted one, so playback has paused before the reader starts.
    if (m_pParentWnd && m_pParentWnd->GetSafeHwnd())
        m_pParentWnd->SendMessage(WM_PLAY_MODE, PLAYMODE_PAUSE, 0);
    AddMessage(kStartLine);

    // A thread that did not start is reported as a file-open error and the controls come back; no
    // worker has started yet, so no file exists.
    if (MOD::NS_THREAD::CThreadEx::Start() != 0)
    {
        m_bRunning = 0;
        AddMessage(ErrorText(AVI_ERR_FILE_OPEN));
        EnableControls(TRUE);
        return;
    }
    // Sets the data signal that ReadFrames waits on alongside the stop event.
    MOD::NS_THREAD::CThreadEx::Signal();
}

void CIncoding::OnStop()
{
    // The STOP line is logged even when no run is under way.
    AddMessage(kStopLine);
    if (!m_bRunning)
        return;
    BeginStop();
}

void CIncoding::OnEnd()
{
    // A run still under way is asked to stop, and the dialog ends when it
    // has (OnAviFinished): the workers first write what they were handed and
    // close their files, which on a slow medium takes as long as it takes.
    if (MOD::NS_THREAD::CThreadEx::IsRunning())
    {
        // This flag makes OnAviFinished close the dialog once the thread has ended.
        m_bExitAsked = true;
        BeginStop();
        return;
    }
    // No thread is left to post anything: what they posted is queued already.
    StopAll();
    m_bRunning = 0;
    CDialog::OnOK();
}

void CIncoding::BeginStop()
{
    // A second STOP or Exit while stopping does nothing more.
    if (m_bStopping)
        return;
    m_bStopping = true;
    // The data signal is cleared before the stop is asked, so the reader's next wait cannot go on
    // reading; the percent shows Stopping until WM_AVI_FINISHED arrives.
    MOD::NS_THREAD::CThreadEx::ResetSignal();
    MOD::NS_THREAD::CThreadEx::AskStop();
    m_stPercent.SetWindowText(kStoppingText);
    if (CWnd* pStop = GetDlgItem(IDC_BTN_STOP))
        pStop->EnableWindow(FALSE);
}

void CIncoding::StopAll()
{
    // The reader thread stops its workers on its way out; the stop below
    // returns only when it has ended, so every file is closed by then.
    MOD::NS_THREAD::CThreadEx::ResetSignal();
    MOD::NS_THREAD::CThreadEx::StopWait();
    // Then every worker is stopped in turn, including those the reader has already stopped.
    for (CAVIChannel& worker : m_workers)
        worker.Stop();
}

void CIncoding::OnDestroy()
{
    CDialog::OnDestroy();
    // The threads end before m_hWndDialog is cleared and the queue is drained, so no post can
    // arrive after the drain and keep its payload.
    StopAll();
    m_hWndDialog = nullptr;
    DropQueuedEvents();
    m_bmpTitle.DeleteObject();
}

void CIncoding::DropQueuedEvents()
{
    MSG msg;
    // Each queued channel event and reader note owns a heap object; any not yet handled is freed
    // here, with Take handing the event back to an owner that deletes it.
    while (::PeekMessageW(&msg, m_hWnd, WM_AVI_CHANNEL_EVENT, WM_AVI_CHANNEL_EVENT, PM_REMOVE))
        CAVIChannelPoster::Take(msg.lParam);
    while (::PeekMessageW(&msg, m_hWnd, WM_AVI_READER_NOTE, WM_AVI_READER_NOTE, PM_REMOVE))
        delete reinterpret_cast<std::wstring*>(msg.lParam);
}

void CIncoding::EnableControls(BOOL bEnable)
{
    // The input controls follow bEnable, while START and STOP swap: one is visible whenever the
    // other is hidden.
    for (CWnd* pBox : m_pChannelBoxes)
        if (pBox)
            pBox->EnableWindow(bEnable);
    const int ids[] = {IDC_BTN_SELECT_ALL, IDC_BTN_SELECT_NO, IDC_CHK_AUDIO, IDC_COMBO_RESOLUTION,
                       IDC_COMBO_CODEC,    IDC_COMBO_START,   IDC_COMBO_END};
    for (int nID : ids)
        if (CWnd* pItem = GetDlgItem(nID))
            pItem->EnableWindow(bEnable);
    if (CWnd* pStart = GetDlgItem(IDC_BTN_START))
        pStart->ShowWindow(bEnable ? SW_SHOW : SW_HIDE);
    if (CWnd* pStop = GetDlgItem(IDC_BTN_STOP))
        pStop->ShowWindow(bEnable ? SW_HIDE : SW_SHOW);
}

void CIncoding::ShowProgress(uint32_t nTime)
{
    // Redrawing only when the percent changes keeps the per-second progress posts from repainting
    // the same value.
    const float fPercent = ConversionPercent(nTime, m_settings.StartTime, m_nDuration);
    if (fPercent == m_fLastPercent)
        return;
    m_fLastPercent = fPercent;
    m_stPercent.SetWindowText(ConversionPercentText(fPercent).c_str());
    m_progress.SetPos(static_cast<int>(fPercent));
}

void CIncoding::AddMessage(const CString& strText)
{
    // Empty texts are dropped, and nothing is added while the list window does not exist.
    if (strText.IsEmpty() || !m_listProgress.GetSafeHwnd())
        return;
    AppendProgressLine(m_listProgress, strText, m_nWidestMessage);
}

void CIncoding::Notice(const CString& strText)
{
    // The popup shows the text for the countdown set in OnInitDialog, and the same text is kept in
    // the progress list.
    m_popup.SetMessage(strText, CString(), TRUE);
    AddMessage(strText);
    m_popup.ShowWindow(SW_SHOW);
}

CString CIncoding::ErrorText(int nCode)
{
    return CString(ConversionErrorText(nCode).c_str());
}

CString CIncoding::TextByEncoding(int nStringFormat, const uint8_t* pBytes)
{
    // A null field gives an empty caption, as does an unknown format.
    if (!pBytes)
        return CString();
    switch (nStringFormat)
    {
    case FMT_ANSI:
    case FMT_UTF8:
    {
        const int nBytes = static_cast<int>(FieldLength(pBytes, BK_CHANNEL_NAME_SIZE, 1));
        if (nBytes == 0)
            return CString();
        // The system converts from UTF-8 or from the thread's ANSI code page; a failed conversion
        // returns 0 or less and yields an empty string.
        const UINT nCodePage = nStringFormat == FMT_UTF8 ? CP_UTF8 : CP_THREAD_ACP;
        // The extra element keeps sz terminated even when all BK_CHANNEL_NAME_SIZE characters are
        // filled.
        wchar_t sz[BK_CHANNEL_NAME_SIZE + 1] = {};
        const int n = ::MultiByteToWideChar(nCodePage, 0, reinterpret_cast<const char*>(pBytes), nBytes, sz,
                                            BK_CHANNEL_NAME_SIZE);
        return CString(std::wstring(sz, n > 0 ? static_cast<size_t>(n) : 0).c_str());
    }
    case FMT_UTF16:
    case FMT_UTF32:
    {
        const size_t nBytes = FieldLength(pBytes, BK_CHANNEL_NAME_SIZE, 2);
        // Each two-byte unit is built low byte first: bytes 41 00 become the single character
        // 0x0041.
        std::wstring text(nBytes / 2, L'\0');
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<wchar_t>(pBytes[2 * i] | (pBytes[2 * i + 1] << 8));
        return CString(text.c_str());
    }
    default:
        return CString();
    }
}

BOOL CIncoding::OnEraseBkgnd(CDC* pDC)
{
    return EraseBackgroundBlack(*this, pDC);
}

HBRUSH CIncoding::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT)
{
    SetWhiteOnBlack(pDC);
    // The dialog itself has no control ID to match, so it gets 0 and receives only the text
    // colours and the brush.
    const int nID = pWnd != nullptr && pWnd != this ? pWnd->GetDlgCtrlID() : 0;
    for (const BUTTON_FACE& face : kButtonFaces)
        if (face.nID == nID)
            PaintButtonFace(pDC, *pWnd, face.pszCaption, CPoint(face.x, BUTTON_FACE_TEXT_Y));
    // The black brush paints every control's background.
    return m_brBackground;
}

void CIncoding::OnPaint()
{
    CPaintDC dc(this);
    // Without the title bitmap, the client area keeps only the black erase.
    if (!m_bmpTitle.GetSafeHandle())
        return;
    RECT rc {};
    GetClientRect(&rc);
    CDC memDC;
    memDC.CreateCompatibleDC(&dc);
    CBitmap* pOld = memDC.SelectObject(&m_bmpTitle);
    // The bitmap is stretched across the full client width into the TITLE_BAND_HEIGHT band,
    // whatever its own size.
    dc.StretchBlt(0, 0, rc.right - rc.left + 1, TITLE_BAND_HEIGHT, &memDC, 0, 0, m_nTitleWidth, m_nTitleHeight,
                  SRCCOPY);
    memDC.SelectObject(pOld);
}

void CIncoding::OnLButtonDown(UINT, CPoint point)
{
    // A press inside the title band drags the dialog; Default() is still called for every press.
    if (point.y < TITLE_BAND_HEIGHT)
        BeginCaptionDrag(*this, point);
    Default();
}

LRESULT CIncoding::OnAviProgress(WPARAM wParam, LPARAM)
{
    // What was posted before the stop no longer counts.
    if (!m_bStopping)
        ShowProgress(static_cast<uint32_t>(wParam));
    return 0;
}

LRESULT CIncoding::OnAviFinished(WPARAM, LPARAM lParam)
{
    // Only a stopped run resets the bar to 0 %; a run that ended on its own keeps the final
    // percent posted from Run.
    if (m_bStopping)
    {
        // The reader thread has stopped its workers and is on its way out.
        StopAll();
        m_bStopping = false;
        m_bRunning = 0;
        m_stPercent.SetWindowText(L"0%");
        m_progress.SetPos(0);
        if (CWnd* pStop = GetDlgItem(IDC_BTN_STOP))
            pStop->EnableWindow(TRUE);
    }
    // Run posts 1 here, so the controls come back whether the run was stopped or ended on its own.
    EnableControls(static_cast<BOOL>(lParam));
    // Exit waited for this message: the dialog closes only after the thread has finished.
    if (m_bExitAsked)
        CDialog::OnOK();
    return 0;
}

LRESULT CIncoding::OnAviChannelEvent(WPARAM, LPARAM lParam)
{
    // Take returns the event the poster allocated, and the unique_ptr frees it on every path out.
    const std::unique_ptr<AVI_CHANNEL_EVENT> pEvent = CAVIChannelPoster::Take(lParam);
    if (!pEvent)
        return 0;
    switch (pEvent->nEvent)
    {
    case AVICH_EVENT_FILE_CREATED:
        AddMessage(CString(pEvent->szPath));
        break;
    case AVICH_EVENT_ERROR:
    {
        // An error code with no text shows no box; the box is modal, so later events wait in the
        // queue until it closes.
        const CString strText = ErrorText(static_cast<int>(pEvent->nValue));
        if (!strText.IsEmpty())
            ::MessageBoxW(m_hWnd, strText, kErrorCaption, MB_OK);
        break;
    }
    default:
        break;
    }
    return 0;
}

LRESULT CIncoding::OnAviReaderNote(WPARAM, LPARAM lParam)
{
    // The string was allocated by PostNote; owning it here frees it once it has been shown.
    const std::unique_ptr<std::wstring> pText(reinterpret_cast<std::wstring*>(lParam));
    if (pText)
        AddMessage(CString(pText->c_str()));
    return 0;
}

int CIncoding::OnChannelEvent(int nEvent, int nParam, INT_PTR nValue)
{
    // The worker is ending: its channel no longer counts, at once, so the
    // reader thread sees it without waiting for the dialog's thread.
    if (nEvent == AVICH_EVENT_CHANNEL_DONE && nParam >= 0 && nParam < EXPORT_CHANNEL_BOXES)
    {
        // Both clearings of m_nChannelMask, here and in StartWorkers, are made under
        // m_channelLock.
        CSingleLock lock(m_channelLock);
        m_nChannelMask &= ~(1u << nParam);
    }
    CAVIChannelPoster(m_hWndDialog).OnChannelEvent(nEvent, nParam, nValue);
    return 0;
}

void CIncoding::PostNote(const std::wstring& text)
{
    // The message takes ownership only when the post succeeds; with no window or a failed post,
    // the unique_ptr frees the text.
    std::unique_ptr<std::wstring> pText(new std::wstring(text));
    if (m_hWndDialog && ::PostMessageW(m_hWndDialog, WM_AVI_READER_NOTE, 0, reinterpret_cast<LPARAM>(pText.get())))
        pText.release();
}

int CIncoding::StartWorker(int nIndex, const AVI_SETTINGS& settings)
{
    // The worker receives the settings, this object for its events, and 1 for A-law or 0 for
    // ADPCM.
    return m_workers[nIndex].Start(&settings, this, settings.AudioCodec == AVI_AUDIO_ALAW ? 1 : 0);
}

void CIncoding::StartWorkers(const RECORDER_TIME& moment)
{
    const BK_FILE_INFO& info = m_reader.Get_BkFileInfo();
    // A device code inside the A-law range gives every channel A-law audio; any other code gives
    // ADPCM.
    const bool bAlaw = m_nDeviceCode >= ALAW_DEVICE_CODE_FIRST && m_nDeviceCode <= ALAW_DEVICE_CODE_LAST;
    for (int i = 0; i < EXPORT_CHANNEL_BOXES; ++i)
    {
        if (!((m_nChannelMask.load() >> i) & 1u))
            continue;
        std::wstring pattern;
        bool bStarted = false;
        // The pattern is built again from the same folder, title, 1-based channel number and
        // moment that OnStart checked, and becomes this channel's OutputPath.
        if (ConversionFilePattern(m_strOutputFolder.Str(), m_reader.Get_FileTitle(), i + 1, moment, pattern))
        {
            std::memcpy(m_settings.OutputPath, pattern.c_str(), (pattern.size() + 1) * sizeof(wchar_t));
            // The channel's recorded name, decoded by the file's string format, becomes the
            // caption drawn into its pictures; a file without names gives an empty caption.
            const CString strCaption = info.pChannelName
                                           ? TextByEncoding(static_cast<int>(info.StringFormat), info.pChannelName[i])
                                           : CString();
            ::lstrcpynW(m_settings.Caption, strCaption, AVI_PATH_SIZE);
            m_settings.ChannelIndex = i;
            m_settings.AudioCodec = bAlaw ? AVI_AUDIO_ALAW : AVI_AUDIO_ADPCM;
            // m_settings is filled in per channel just before each start, so each start call sees
            // that channel's path, caption, index and audio codec.
            bStarted = StartWorker(i, m_settings) == 0;
        }
        if (!bStarted)
        {
            // A channel whose worker did not start takes no frames: with its
            // bit left set the reader would wait on its ring forever.
            m_workers[i].Stop();
            {
                CSingleLock lock(m_channelLock);
                m_nChannelMask &= ~(1u << i);
            }
            // The note names the channel as CH with its 1-based number, followed by the file-open
            // error text.
            std::wstring note = L"CH";
            AppendDecimal(note, i + 1, 2);
            PostNote(note + L": " + ErrorText(AVI_ERR_FILE_OPEN).Str());
        }
    }
}

int CIncoding::Run()
{
    // One buffer sized for the largest frame is reused for every frame the reader hands on.
    m_readBuffer.assign(MAX_FRAME_SIZE, 0);
    StartWorkers(m_startMoment);
    // Workers start first, so every channel still set in m_nChannelMask has a ring before the
    // first frame; ReadFrames returns false when its wait ends on anything but the data signal, a
    // stop included.
    const bool bStopped = !ReadFrames();
    // Draining runs after a stop as well: frames already handed over are still written, and the
    // files are closed.
    DrainWorkers();
    // A stopped run leaves the bar at the 0 % that STOP set: it did not get
    // to the end.
    if (m_hWndDialog && !bStopped)
        ::PostMessageW(m_hWndDialog, WM_AVI_PROGRESS, m_settings.EndTime, 1);
    // m_bRunning is cleared before WM_AVI_FINISHED is posted, so the handler sees a finished run.
    m_bRunning = 0;
    if (m_hWndDialog)
        ::PostMessageW(m_hWndDialog, WM_AVI_FINISHED, 0, 1);
    return 0;
}

bool CIncoding::ReadFrames()
{
    FRAME_DESC frame {};
    frame.pData = m_readBuffer.data();
    m_reader.Forget_PrevLength();
    // The seek goes to the resume position when OnStart found one, and to the data start
    // otherwise.
    m_reader.Seek(
        static_cast<LONGLONG>(m_nRunStartPosition ? m_nRunStartPosition : m_reader.Get_BkFileInfo().DataStart),
        FILE_BEGIN);

    // run carries what DecideReadFrame needs to know about this run; its channel mask is refreshed
    // on every loop.
    READ_RUN run {};
    run.nStartTime = m_settings.StartTime;
    run.nEndTime = m_settings.EndTime;
    run.bResumeKnown = m_nRunStartPosition != 0;
    run.bAudio = (m_settings.Flags & AVI_FLAG_AUDIO) != 0;
    run.nSlotPayload = AVI_SLOT_PAYLOAD_SIZE;
    // The stop event comes first: when both events are set, WaitForMultipleObjects reports the
    // lowest index, so a stop wins over waiting data.
    const HANDLE events[2] = {m_hStopEvent, m_hDataEvent};
    bool bHandAgain = false;
    AVI_SLOT_HEADER header {};
    uint32_t nPaddedLength = 0;
    uint32_t nLastPosted = 0;
    bool bPosted = false;
    for (;;)
    {
        // Any result other than the data signal, whether a stop or a failed wait, ends the read as
        // stopped.
        if (::WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
            return false;
        run.nChannelMask = m_nChannelMask.load();
        // Once every worker has ended or failed to start, no one is left to hand frames to, and
        // the run ends normally.
        if (run.nChannelMask == 0)
            return true;
        // A frame refused for a full ring is handed again unchanged: no new frame is read until it
        // has been taken.
        if (!bHandAgain)
        {
            // Any read result other than OK, including the end of the data, ends the run normally.
            if (m_reader.Read_Frame(frame) != FILE_READ_OK)
                return true;
            nPaddedLength = m_reader.Get_PaddedLength();
            const READ_FRAME read {frame.Channel, frame.Time, frame.FrameType, frame.DataLength, nPaddedLength};
            const READ_DECISION decision = DecideReadFrame(read, run);
            // The frame where a run with this start and these channels may resume is recorded with
            // its header offset; later runs with the same start and mask seek straight to it.
            if (decision.bResumeHere)
            {
                m_resume = RESUME_POINT {m_reader.Get_LastHeaderOffset(), m_settings.StartTime, m_settings.ChannelMask};
                run.bResumeKnown = true;
            }
            if (decision.nAction == READ_END_RUN)
                return true;
            // Any action other than handing the frame on skips it and waits again.
            if (decision.nAction != READ_HAND)
                continue;
            // The slot header carries the type DecideReadFrame chose, the recorder second, the
            // payload size and the frame rate.
            header.Type = decision.nSlotType;
            header.Time = frame.Time;
            header.Size = static_cast<int32_t>(frame.DataLength);
            header.Fps = static_cast<int32_t>(frame.FrameRate);
        }
        CAVIChannel& worker = m_workers[frame.Channel];
        const int nPut = worker.PutFrame(header, m_readBuffer.data(), nPaddedLength);
        if (nPut == AVI_PUT_FULL)
        {
            // A full ring wakes its worker to empty it, and the reader sleeps FULL_RING_RETRY_MS
            // before trying the same frame again.
            worker.Signal();
            bHandAgain = true;
            ::Sleep(FULL_RING_RETRY_MS);
            continue;
        }
        bHandAgain = false;
        // Any other refusal drops this frame and moves on to the next.
        if (nPut != AVI_PUT_OK)
            continue;
        FrameHanded();
        // One post a second is all the bar can show.
        if (!bPosted || nLastPosted != frame.Time)
        {
            bPosted = true;
            nLastPosted = frame.Time;
            if (m_hWndDialog)
                ::PostMessageW(m_hWndDialog, WM_AVI_PROGRESS, frame.Time, 1);
        }
    }
}

void CIncoding::DrainWorkers()
{
    // The frames already handed over are written, by all workers side by
    // side: each goes on until it is done with every slot it was handed, or
    // has ended on its own. A frame is a bounded piece of work, so this ends
    // however slow the medium is; the dialog answers meanwhile.
    for (;;)
    {
        // A worker is busy only when it was selected, has not ended on its own (its bit is still
        // set in m_nChannelMask), is running, and still has handed slots to write; each busy
        // worker is signalled so that it keeps writing.
        bool bBusy = false;
        for (int i = 0; i < EXPORT_CHANNEL_BOXES; ++i)
        {
            CAVIChannel& worker = m_workers[i];
            if (((m_settings.ChannelMask >> i) & 1u) && ((m_nChannelMask.load() >> i) & 1u) && worker.IsRunning() &&
                !worker.HasWrittenAll())
            {
                worker.Signal();
                bBusy = true;
            }
        }
        if (!bBusy)
            break;
        ::Sleep(DRAIN_POLL_MS);
    }
    // Then every worker is asked to stop before any is joined: they close
    // their files side by side, and each join waits for that alone.
    for (int i = 0; i < EXPORT_CHANNEL_BOXES; ++i)
        if ((m_settings.ChannelMask >> i) & 1u)
            m_workers[i].AskStop();
    // The selection mask is used here rather than the live one, so selected workers that ended on
    // their own are joined too.
    for (int i = 0; i < EXPORT_CHANNEL_BOXES; ++i)
        if ((m_settings.ChannelMask >> i) & 1u)
            m_workers[i].Stop();
}

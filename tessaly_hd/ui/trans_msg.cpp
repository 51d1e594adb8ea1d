/*
 * Runs the message popup. SetMessage stores the text and folder. Once the window exists, it also
 * shows or hides OPEN, resizes the popup through FitToText, and starts or stops the countdown.
 * OnTimer steps the countdown once a second with StepCountdown and posts IDOK when told to close.
 * Sizes come from the shared popup rules, through the RECT and POPUP_BOX converters below.
 */
#include "tessaly_hd/ui/trans_msg.h"

#include "afx/cfont.h"
#include "afx/cpaintdc.h"
#include "tessaly_hd/core/message_popup_rules.h"
#include "tessaly_hd/res/resource.h"

#include <shellapi.h>

#include <string>

namespace
{

// Translucent enough to show what the popup covers, opaque enough to read.
constexpr BYTE POPUP_ALPHA = 200;

// The countdown a newly made popup starts with, before any message.
constexpr int FIRST_COUNTDOWN_SECONDS = 3;

// Each tick kills the timer and re-arms it only while the countdown goes on, so at most one tick
// is pending.
constexpr UINT COUNTDOWN_PERIOD_MS = 1000;

HINSTANCE StartExplorer(HWND hWnd, LPCWSTR pszParameters)
{
    return ::ShellExecuteW(hWnd, L"open", L"explorer.exe", pszParameters, nullptr, SW_SHOW);
}

// One starter for the whole process, shared by every popup.
CTransMsg::PFN_START_EXPLORER s_pfnStartExplorer = &StartExplorer;

POPUP_BOX ToBox(const RECT& rect)
{
    return POPUP_BOX {rect.left, rect.top, rect.right, rect.bottom};
}

RECT ToRect(const POPUP_BOX& box)
{
    return RECT {box.left, box.top, box.right, box.bottom};
}

} // namespace

BEGIN_MESSAGE_MAP(CTransMsg, CDialog)
ON_WM_TIMER()
ON_WM_PAINT()
ON_BN_CLICKED(IDC_BTN_FOLDER_OPEN, &CTransMsg::OnOpen)
ON_BN_CLICKED(IDC_BTN_MSG_OK, &CTransMsg::OnBnClickedOk)
END_MESSAGE_MAP()

CTransMsg::CTransMsg(CWnd* pOwner) : CDialog(IDD_TRANS_MSG, pOwner), m_pOwner(pOwner) {}

CTransMsg::PFN_START_EXPLORER CTransMsg::SetExplorerStarter(PFN_START_EXPLORER pfn)
{
    const PFN_START_EXPLORER pfnPrevious = s_pfnStartExplorer;
    // Null restores the shell starter; the previous one is returned so a test can put it back.
    s_pfnStartExplorer = pfn != nullptr ? pfn : &StartExplorer;
    return pfnPrevious;
}

// Seconds of 0 or less keep the earlier m_nSeconds. The countdown is reset from it, but no timer
// starts here.
void CTransMsg::SetInfo(CWnd* pOwner, const CString& strMessage, int nSeconds, int bOpen)
{
    if (pOwner != nullptr)
        m_pOwner = pOwner;
    if (!strMessage.IsEmpty())
        m_strMessage = strMessage;
    if (nSeconds > 0)
        m_nSeconds = nSeconds;
    m_nCountdown = m_nSeconds;
    m_bOpen = bOpen;
}

void CTransMsg::SetMessage(const CString& strMessage, const CString& strFolder, BOOL bAutoClose)
{
    m_strMessage = strMessage;
    m_strFolder = strFolder;
    m_bOpen = strFolder.IsEmpty() ? 0 : 1;
    // Before the window exists, only the text is stored; OnInitDialog later sizes the popup and
    // hides OPEN.
    if (m_hWnd == nullptr)
        return;
    m_btnOpen.ShowWindow(m_bOpen ? SW_SHOW : SW_HIDE);
    FitToText();
    Invalidate();
    if (bAutoClose)
        StartCountdown(m_nSeconds);
    else
        KillTimer(TIMER_COUNTDOWN);
}

void CTransMsg::StartCountdown(int nSeconds)
{
    m_nCountdown = nSeconds;
    SetTimer(TIMER_COUNTDOWN, COUNTDOWN_PERIOD_MS);
}

void CTransMsg::FitToText()
{
    if (m_hWnd == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    RECT text = client;
    // With DT_CALCRECT, DrawTextW measures without drawing, wrapping at the client width, and
    // writes the wrapped size into text.
    CDC* pDC = GetDC();
    ::DrawTextW(pDC->m_hDC, m_strMessage.GetString(), -1, &text, DT_CALCRECT | DT_WORDBREAK);
    ReleaseDC(pDC);

    CRect owner;
    // Centred on the owner's window, or on the work area when there is no owner window.
    if (m_pOwner != nullptr && m_pOwner->m_hWnd != nullptr)
        m_pOwner->GetWindowRect(&owner);
    else
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &owner, 0);
    const POPUP_LAYOUT layout =
        FitPopupToText(text.right - text.left, text.bottom - text.top, static_cast<size_t>(m_strMessage.GetLength()),
                       ToBox(owner), m_bOpen != 0);
    const RECT popup = ToRect(layout.popup);
    MoveWindow(&popup, TRUE);
    const RECT ok = ToRect(layout.ok);
    m_btnOk.MoveWindow(&ok, TRUE);
    // OPEN is moved only when offered; when hidden, it keeps its old place.
    if (m_bOpen)
    {
        const RECT open = ToRect(layout.open);
        m_btnOpen.MoveWindow(&open, TRUE);
    }
}

void CTransMsg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BTN_FOLDER_OPEN, m_btnOpen);
    DDX_Control(pDX, IDC_BTN_MSG_OK, m_btnOk);
}

BOOL CTransMsg::OnInitDialog()
{
    // The base call runs DoDataExchange, attaching the buttons before FitToText moves them.
    CDialog::OnInitDialog();
    FitToText();
    MakeTranslucent();
    StartCountdown(FIRST_COUNTDOWN_SECONDS);
    if (!m_bOpen)
        m_btnOpen.ShowWindow(SW_HIDE);
    return TRUE;
}

// Looked up at run time: a system without layered windows keeps the popup
// opaque rather than failing to start.
void CTransMsg::MakeTranslucent()
{
    using PFN_SET_LAYERED = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);
    // USER32 is loaded in any windowed process, so finding it needs no LoadLibrary.
    HMODULE hUser = ::GetModuleHandleW(L"USER32.DLL");
    const PFN_SET_LAYERED pfnSetLayered = hUser != nullptr ? reinterpret_cast<PFN_SET_LAYERED>(reinterpret_cast<void*>(
                                                                 ::GetProcAddress(hUser, "SetLayeredWindowAttributes")))
                                                           : nullptr;
    if (pfnSetLayered == nullptr)
        return;
    // The layered style must be set before the alpha takes effect.
    ModifyStyleEx(0, WS_EX_LAYERED);
    pfnSetLayered(m_hWnd, 0, POPUP_ALPHA, LWA_ALPHA);
}

void CTransMsg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_COUNTDOWN)
    {
        KillTimer(TIMER_COUNTDOWN);
        const COUNTDOWN_STEP step = StepCountdown(m_nCountdown);
        m_nCountdown = step.nLeft;
        // Closes by posting the same command the OK button posts.
        if (step.bClose)
            PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        else
            SetTimer(TIMER_COUNTDOWN, COUNTDOWN_PERIOD_MS);
    }
    // Timer ids other than the countdown still reach the base handler.
    CDialog::OnTimer(nIDEvent);
}

void CTransMsg::OnPaint()
{
    CPaintDC dc(this);
    // Without a message, the paint only validates the window and fills nothing.
    if (m_strMessage.IsEmpty())
        return;
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(0, 0, 0));

    const size_t nChars = static_cast<size_t>(m_strMessage.GetLength());
    RECT text = ToRect(PopupTextBox(ToBox(client), nChars));
    CFont font;
    font.CreateFont(14, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH, L"Verdana");
    CFont* pOldFont = dc.SelectObject(&font);
    dc.SetTextColor(RGB(255, 255, 255));
    dc.SetBkMode(TRANSPARENT);
    // Text over POPUP_ONE_LINE_CHARS characters wraps left-aligned. DT_VCENTER only works with
    // DT_SINGLELINE, so only the short form is centred vertically.
    const UINT nFormat = nChars > POPUP_ONE_LINE_CHARS ? DT_WORDBREAK | DT_LEFT | DT_VCENTER | DT_NOCLIP | DT_EXPANDTABS
                                                       : DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOCLIP;
    ::DrawTextW(dc.m_hDC, m_strMessage.GetString(), -1, &text, nFormat);
    // The old font goes back before the CFont is destroyed at the end of scope.
    dc.SelectObject(pOldFont);
}

void CTransMsg::OnOpen()
{
    std::wstring parameters;
    // An empty folder offers nothing to open; a path no folder can have is
    // not handed to the shell, which would open some other place.
    if (!ExplorerFolderParameters(m_strFolder.Str(), parameters))
        return;
    s_pfnStartExplorer(m_hWnd, parameters.c_str());
}

void CTransMsg::OnBnClickedOk()
{
    // Posted, so IDOK is handled after this handler returns.
    PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

#include "orvend_viewer/ui/password_dlg.h"

#include "afx/afx_output.h"
#include "orvend_viewer/res/resource.h"
#include "shared/window/dialog_frame.h"

#include <cstring>
#include <vector>

namespace
{

// Sixteen characters are what the recorders let an operator set.
constexpr int PASSWORD_MAX_CHARS = 16;

std::u16string ToU16(const CString& str)
{
    const std::wstring& text = str.Str();
    return std::u16string(text.begin(), text.end());
}

CString FromU16(const std::u16string& text)
{
    return CString(std::wstring(text.begin(), text.end()));
}

// An older header's password field as text. ANSI goes through the system
// code page, as the recorder wrote it; the other formats as the header
// reader decodes them.
std::u16string V1PasswordText(const BK_INFO_V1& info)
{
    if (info.StringFormat != FMT_ANSI)
        return DecodeBkString(info.PasswordText, sizeof(info.PasswordText), info.StringFormat);
    int nBytes = 0;
    while (nBytes < static_cast<int>(sizeof(info.PasswordText)) && info.PasswordText[nBytes] != 0)
        ++nBytes;
    if (nBytes == 0)
        return std::u16string();
    const LPCSTR pszBytes = reinterpret_cast<LPCSTR>(info.PasswordText);
    const int nChars = ::MultiByteToWideChar(CP_ACP, 0, pszBytes, nBytes, nullptr, 0);
    if (nChars <= 0)
        return std::u16string();
    std::vector<WCHAR> text(static_cast<size_t>(nChars));
    ::MultiByteToWideChar(CP_ACP, 0, pszBytes, nBytes, text.data(), nChars);
    return std::u16string(text.begin(), text.end());
}

} // namespace

BEGIN_MESSAGE_MAP(CPasswordDlg, CDialog)
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CPasswordDlg::CPasswordDlg(CWnd* pParentWnd) : CDialog(IDD_PASSWORD, pParentWnd)
{
    m_brBlack.CreateSolidBrush(RGB(0, 0, 0));
    m_fontBold.CreateFont(20, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
}

void CPasswordDlg::SetPasswordDigest(const uint8_t* pDigest)
{
    std::memcpy(m_Digest, pDigest, sizeof(m_Digest));
}

BOOL CPasswordDlg::SetFromHeader(const BK_INFO_V1& info)
{
    const std::u16string password = TrimV1Password(V1PasswordText(info));
    if (password.empty())
        return FALSE;
    m_bHeaderV2 = 0;
    SetPassword(FromU16(password));
    return TRUE;
}

BOOL CPasswordDlg::SetFromHeader(const BK_INFO_V2& info)
{
    if (!V2HasPassword(info))
        return FALSE;
    SetPasswordDigest(info.PasswordDigest);
    m_bHeaderV2 = 1;
    m_nStringFormat = static_cast<int>(info.StringFormat);
    return TRUE;
}

BOOL CPasswordDlg::AskPassword()
{
    for (;;)
    {
        // Anything but OK (Cancel, Esc, or a dialog that could not be made)
        // ends the prompt: only the operator's OK asks again.
        if (DoModal() != IDOK)
            return FALSE;
        if (m_bMatched)
            return TRUE;
        AfxMessageBox(L"Invalid Password");
    }
}

void CPasswordDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_EDIT_PASSWORD, m_editPassword);
}

BOOL CPasswordDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The limit also holds for pasted text, unlike a length check on OK.
    m_editPassword.LimitText(PASSWORD_MAX_CHARS);
    m_bMatched = 0;
    m_editPassword.SetFont(&m_fontBold);
    m_editPassword.SetFocus();
    return FALSE;
}

void CPasswordDlg::OnOK()
{
    CString strTyped;
    m_editPassword.GetWindowText(strTyped);
    if (m_bHeaderV2 == 0)
        m_bMatched = MatchPasswordText(ToU16(strTyped), ToU16(m_strPassword)) ? 1 : 0;
    else
        m_bMatched = MatchPasswordDigest(ToU16(strTyped), static_cast<uint32_t>(m_nStringFormat), m_Digest) ? 1 : 0;
    CDialog::OnOK();
}

void CPasswordDlg::OnCancel()
{
    CDialog::OnCancel();
}

BOOL CPasswordDlg::OnEraseBkgnd(CDC* pDC)
{
    return EraseBackgroundBlack(*this, pDC);
}

// The two owner-drawn buttons get their face here: their colour request
// comes with the paint DC just before they would be drawn, and nothing else
// draws them.
HBRUSH CPasswordDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    SetWhiteOnBlack(pDC);
    const int nID = pWnd != nullptr && pWnd != this ? pWnd->GetDlgCtrlID() : 0;
    if (nID == IDOK)
        PaintButtonFace(pDC, *pWnd, L"OK", CPoint(45, 9));
    else if (nID == IDCANCEL)
        PaintButtonFace(pDC, *pWnd, L"Cancel", CPoint(33, 9));
    return m_brBlack;
}

void CPasswordDlg::OnLButtonDown(UINT, CPoint point)
{
    BeginCaptionDrag(*this, point);
    Default();
}

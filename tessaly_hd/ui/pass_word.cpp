#include "tessaly_hd/ui/pass_word.h"

#include "shared/window/dialog_frame.h"
#include "tessaly_hd/res/resource.h"

#include <cstring>
#include <string>

namespace
{

// Sixteen characters are what the recorders let an operator set.
constexpr int PASSWORD_MAX_CHARS = 16;

} // namespace

BEGIN_MESSAGE_MAP(PassWord, CDialog)
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

PassWord::PassWord(CWnd* pParentWnd) : CDialog(IDD_PASSWORD, pParentWnd)
{
    m_brBlack.CreateSolidBrush(RGB(0, 0, 0));
    m_fontBold.CreateFont(20, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
}

void PassWord::SetPasswordDigest(const uint8_t* pDigest)
{
    std::memcpy(m_Digest, pDigest, sizeof(m_Digest));
}

void PassWord::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_EDIT_PASSWORD, m_editPassword);
}

BOOL PassWord::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_bMatched = 0;
    // The limit also holds for pasted text, unlike a length check on OK.
    m_editPassword.LimitText(PASSWORD_MAX_CHARS);
    m_editPassword.SetFont(&m_fontBold);
    m_editPassword.SetFocus();
    return TRUE;
}

void PassWord::OnOK()
{
    CString strTyped;
    m_editPassword.GetWindowText(strTyped);
    const std::wstring& text = strTyped.Str();
    // A format without a byte form matches nothing: the flag stays as this
    // showing began, cleared.
    m_bMatched = MatchPasswordDigest(std::u16string(text.begin(), text.end()), m_nStringFormat, m_Digest) ? 1 : 0;
    CDialog::OnOK();
}

BOOL PassWord::OnEraseBkgnd(CDC* pDC)
{
    return EraseBackgroundBlack(*this, pDC);
}

// The two owner-drawn buttons get their face here: their colour request
// comes with the paint DC just before they would be drawn, and nothing else
// draws them. The captions sit centred on the template's 150 x 43 pixel
// buttons.
HBRUSH PassWord::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    SetWhiteOnBlack(pDC);
    const int nID = pWnd != nullptr && pWnd != this ? pWnd->GetDlgCtrlID() : 0;
    if (nID == IDOK)
        PaintButtonFace(pDC, *pWnd, L"OK", CPoint(65, 11));
    else if (nID == IDCANCEL)
        PaintButtonFace(pDC, *pWnd, L"Cancel", CPoint(53, 11));
    return m_brBlack;
}

// The modal dialog that asks for a protected backup's password. The open
// sequence hands it the header's password (plain text of an older header, or
// the salted digest of a newer one) and runs it; the dialog compares what the
// operator types and keeps the result of the last OK in m_bMatched.
#pragma once

#include "afx/cbrush.h"
#include "afx/cdialog.h"
#include "afx/cedit.h"
#include "afx/cfont.h"
#include "shared/core/backup_format.h"
#include "shared/core/password_check.h"

class CPasswordDlg : public CDialog
{
public:
    explicit CPasswordDlg(CWnd* pParentWnd = nullptr);

    void SetPassword(const CString& strPassword) { m_strPassword = strPassword; }
    // Copies PASSWORD_DIGEST_SIZE bytes.
    void SetPasswordDigest(const uint8_t* pDigest);

    // Set the dialog up from a header. FALSE when the backup has no password
    // (nothing is asked, the dialog is left as it was); TRUE when it must be
    // asked, with the password, the header-version flag and the string format
    // in place.
    BOOL SetFromHeader(const BK_INFO_V1& info);
    BOOL SetFromHeader(const BK_INFO_V2& info);

    // Runs the dialog until the operator types the right password (TRUE) or
    // cancels (FALSE); each wrong entry shows "Invalid Password" and asks
    // again.
    BOOL AskPassword();

    int m_bMatched = 0;                          // result of the last OK; cleared when the window is made
    CString m_strPassword;                       // older headers: the text to compare
    uint8_t m_Digest[PASSWORD_DIGEST_SIZE] = {}; // newer headers: the digest to compare
    int m_bHeaderV2 = 0;                         // 1: compare digests; 0: compare plain text
    int m_nStringFormat = FMT_ANSI;              // newer headers: selects the password bytes

protected:
    CEdit m_editPassword;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);

    DECLARE_MESSAGE_MAP()

private:
    CBrush m_brBlack;
    CFont m_fontBold;
};

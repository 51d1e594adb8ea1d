// The high-definition viewer's password dialog. The main window hands it the
// opened backup's password digest and string format and runs it; each OK
// hashes what was typed the way the recorder did and keeps whether it
// matched in m_bMatched. The "Invalid Password" box and the retry are the
// caller's.
#pragma once

#include "afx/cbrush.h"
#include "afx/cdialog.h"
#include "afx/cedit.h"
#include "afx/cfont.h"
#include "shared/core/password_check.h"

#include <cstdint>

class PassWord : public CDialog
{
public:
    explicit PassWord(CWnd* pParentWnd = nullptr);

    // Copies PASSWORD_DIGEST_SIZE bytes.
    void SetPasswordDigest(const uint8_t* pDigest);
    void SetStringFormat(uint32_t nStringFormat) { m_nStringFormat = nStringFormat; }

    // 1 when the last OK of the current showing matched. Cleared whenever the
    // dialog is shown, so a match of an earlier backup (or an earlier try)
    // never answers for an entry that could not be hashed.
    int m_bMatched = 0;
    uint8_t m_Digest[PASSWORD_DIGEST_SIZE] = {};
    uint32_t m_nStringFormat = FMT_ANSI;

protected:
    CEdit m_editPassword;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    DECLARE_MESSAGE_MAP()

private:
    CBrush m_brBlack;
    CFont m_fontBold;
};

// Dialog data exchange: DoDataExchange binds a dialog's controls to member
// objects (DDX_Control) when UpdateData runs. There are no exceptions: a
// failed exchange marks the CDataExchange, and UpdateData returns FALSE.
#pragma once

#include "afx/afx_windows.h"

class CWnd;

class CDataExchange
{
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

    // The control's window, or null (and the exchange failed) when the
    // dialog has no control with that id.
    HWND PrepareCtrl(int nIDC);
    void Fail() { m_bFailed = TRUE; }

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    BOOL m_bFailed = FALSE;
};

// Subclasses control nIDC with rControl the first time; later exchanges leave
// it as it is.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

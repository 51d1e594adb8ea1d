/*
 * Looks up dialog controls by id and binds them to member objects, marking the CDataExchange as
 * failed instead of throwing.
 */
#include "afx/cdataexchange.h"

#include "afx/afx_output.h"
#include "afx/cwnd.h"

HWND CDataExchange::PrepareCtrl(int nIDC)
{
    HWND hWndCtrl = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
    if (!hWndCtrl)
    {
        AfxTrace(L"dialog data exchange: no control %d\n", nIDC);
        Fail();
    }
    return hWndCtrl;
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    if (rControl.m_hWnd)
        return;
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    // PrepareCtrl has already traced the missing control and failed the exchange.
    if (!hWndCtrl)
        return;
    if (!rControl.SubclassWindow(hWndCtrl))
    {
        AfxTrace(L"dialog data exchange: control %d cannot be subclassed\n", nIDC);
        pDX->Fail();
    }
}

// A dialog in the manner of the framework's CDialog, from a template in the
// program's resources.
//
// Modal (DoModal): the dialog runs its own message loop, with
// PreTranslateMessage offered from the target window up through its parents
// (so controls, this dialog and modeless dialogs each get their keys), and
// its owner disabled; EndDialog ends the loop and DoModal returns its value.
// Modeless (Create): EndDialog, OnOK and OnCancel only hide the window;
// DestroyWindow ends it.
//
// IDOK and IDCANCEL (Enter, Esc, WM_CLOSE through the dialog manager) call the
// virtual OnOK / OnCancel. OnInitDialog runs UpdateData(FALSE), which runs
// DoDataExchange.
#pragma once

#include "afx/cdataexchange.h"
#include "afx/cwnd.h"

class CDialog : public CWnd
{
public:
    CDialog() = default;
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

    virtual INT_PTR DoModal();
    // Modeless; pParentWnd null makes an unowned dialog.
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    void EndDialog(int nResult);
    // Saves (TRUE) or loads (FALSE) the dialog's data through DoDataExchange.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    void NextDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 0, FALSE); }
    void GotoDlgCtrl(CWnd* pWndCtrl)
    {
        ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->m_hWnd), TRUE);
    }
    void SetDefID(UINT nID) { ::SendMessageW(m_hWnd, DM_SETDEFID, nID, 0); }

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    // TRUE: the system gives the focus to the first control.
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange*) {}

    afx_msg LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);

    LPCWSTR m_lpszTemplateName = nullptr;
    CWnd* m_pParentWnd = nullptr;

    DECLARE_MESSAGE_MAP()

private:
    BOOL CreateFromTemplate(HWND hWndParent);

    bool m_bModal = false;
    bool m_bContinueModal = false;
    int m_nModalResult = -1;
};

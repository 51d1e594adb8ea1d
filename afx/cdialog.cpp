#include "afx/cdialog.h"

#include "afx/afx_message_loop.h"
#include "afx/afx_output.h"
#include "afx/afx_thread_state.h"
#include "afx/cwinapp.h"

#include <commctrl.h>

// The dialog manager calls this for the messages the dialog's window gets
// from its WM_SETFONT (or WM_INITDIALOG) on. The first call attaches the
// dialog object and puts AfxWndProc in front of the dialog manager's own
// procedure, which becomes the default processing; from then on the message
// map has seen each message before the dialog manager calls here, so this
// answers "not handled" and the dialog manager does its default work.
INT_PTR CALLBACK AfxDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (CWnd::FromHandlePermanent(hDlg))
        return FALSE;
    AfxThreadState& state = AfxGetThreadState();
    if (!state.pCreating || !state.bCreatingDialog)
        return FALSE;
    CWnd* pDlg = state.pCreating;
    state.pCreating = nullptr;
    WNDPROC pfnDialogManager =
        reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(hDlg, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    pDlg->AttachRouted(hDlg, pfnDialogManager);

    const LRESULT lResult = AfxCallWndProc(pDlg, hDlg, message, wParam, lParam);
    // WM_INITDIALOG's answer is the return value itself; any other message's
    // goes through DWLP_MSGRESULT.
    if (message == WM_INITDIALOG)
        return lResult;
    ::SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, lResult);
    return TRUE;
}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCEW(nIDTemplate)), m_pParentWnd(pParentWnd)
{
}

BOOL CDialog::CreateFromTemplate(HWND hWndParent)
{
    // Templates may hold common controls (progress bars).
    static const BOOL s_bCommonControls = []
    {
        INITCOMMONCONTROLSEX controls {sizeof(controls), ICC_WIN95_CLASSES};
        return ::InitCommonControlsEx(&controls);
    }();
    static_cast<void>(s_bCommonControls);

    HINSTANCE hInstance = AfxGetResourceHandle();
    HRSRC hResource = ::FindResourceW(hInstance, m_lpszTemplateName, RT_DIALOG);
    HGLOBAL hTemplate = hResource ? ::LoadResource(hInstance, hResource) : nullptr;
    auto pTemplate = hTemplate ? static_cast<LPCDLGTEMPLATEW>(::LockResource(hTemplate)) : nullptr;
    if (!pTemplate)
    {
        AfxTrace(L"dialog: template %u not found\n", static_cast<UINT>(reinterpret_cast<UINT_PTR>(m_lpszTemplateName)));
        return FALSE;
    }

    AfxThreadState& state = AfxGetThreadState();
    CWnd* const pOuter = state.pCreating;
    const bool bOuterDialog = state.bCreatingDialog;
    state.pCreating = this;
    state.bCreatingDialog = true;
    HWND hWnd =
        ::CreateDialogIndirectParamW(hInstance, pTemplate, hWndParent, AfxDlgProc, reinterpret_cast<LPARAM>(this));
    state.pCreating = pOuter;
    state.bCreatingDialog = bOuterDialog;
    return hWnd != nullptr;
}

INT_PTR CDialog::DoModal()
{
    HWND hWndOwner = nullptr;
    if (m_pParentWnd)
        hWndOwner = ::GetAncestor(m_pParentWnd->m_hWnd, GA_ROOT);
    else if (CWnd* pMainWnd = AfxGetMainWnd(); pMainWnd && pMainWnd != this)
        hWndOwner = ::GetAncestor(pMainWnd->m_hWnd, GA_ROOT);
    if (hWndOwner == ::GetDesktopWindow())
        hWndOwner = nullptr;
    const bool bDisabledOwner = hWndOwner && ::IsWindowEnabled(hWndOwner);
    if (bDisabledOwner)
        ::EnableWindow(hWndOwner, FALSE);

    m_bModal = true;
    m_bContinueModal = true;
    m_nModalResult = -1;
    if (CreateFromTemplate(hWndOwner))
    {
        if (m_bContinueModal && m_hWnd && !IsWindowVisible())
            ShowWindow(SW_SHOWNORMAL);
        CAfxLoopScope loop;
        MSG msg {};
        while (m_bContinueModal && m_hWnd)
        {
            if (!AfxPumpMessage(&msg))
            {
                // The quit belongs to the loop outside this dialog.
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                m_nModalResult = -1;
                break;
            }
        }
    }

    // The owner is enabled before this window goes, so that activation
    // returns to it rather than to another program's window.
    if (bDisabledOwner)
        ::EnableWindow(hWndOwner, TRUE);
    if (m_hWnd)
    {
        if (hWndOwner && ::GetActiveWindow() == m_hWnd)
            ::SetActiveWindow(hWndOwner);
        SetWindowPos(nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
        DestroyWindow();
    }
    m_bModal = false;
    m_bContinueModal = false;
    return m_nModalResult;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    if (m_hWnd)
        return FALSE;
    m_lpszTemplateName = MAKEINTRESOURCEW(nIDTemplate);
    m_pParentWnd = pParentWnd;
    m_bModal = false;
    return CreateFromTemplate(pParentWnd ? pParentWnd->m_hWnd : nullptr);
}

void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    if (m_bModal)
    {
        if (m_bContinueModal)
        {
            m_bContinueModal = false;
            // Wakes the loop should it be waiting (EndDialog from a message
            // sent by another thread is handled inside GetMessage).
            ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
        }
    }
    else if (m_hWnd)
    {
        ShowWindow(SW_HIDE);
    }
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return !dx.m_bFailed;
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    // Tab, arrows, Enter and Esc: the dialog manager's keyboard interface,
    // for messages to this dialog or its controls.
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_hWnd)
        return ::IsDialogMessageW(m_hWnd, pMsg);
    return FALSE;
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM)
{
    return OnInitDialog();
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

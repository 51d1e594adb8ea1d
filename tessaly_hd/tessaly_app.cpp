#include "tessaly_hd/tessaly_app.h"

#include "afx/afx_output.h"
#include "tessaly_hd/avi_export/avi_maker.h"
#include "tessaly_hd/avi_export/incoding.h"
#include "tessaly_hd/res/resource.h"
#include "tessaly_hd/single_instance.h"
#include "tessaly_hd/ui/hd_messages.h"
#include "tessaly_hd/ui/tessaly_dlg.h"

#include <cwchar>
#include <iterator>
#include <memory>

CTessalyApp theApp;

namespace
{

// Copies a path into a settings field, cut to fit and always terminated.
void CopySettingsPath(wchar_t (&dest)[AVI_PATH_SIZE], const wchar_t* pszPath)
{
    std::wcsncpy(dest, pszPath, AVI_PATH_SIZE - 1);
    dest[AVI_PATH_SIZE - 1] = L'\0';
}

// The main window's AVI BACKUP: the conversion dialog over the accepted
// backup, for one modal run.
void RunConversion(CTessalyDlg* pOwner, LPCWSTR pszSource, LPCWSTR pszFolder, int nDeviceCode, int nChannelCount)
{
    AVI_SETTINGS settings;
    AviSettingsDefaults(settings);
    CopySettingsPath(settings.SourcePath, pszSource);
    CopySettingsPath(settings.OutputPath, pszFolder);
    std::unique_ptr<CIncoding> pDialog(new CIncoding(pOwner, nDeviceCode, nChannelCount));
    pDialog->OpenSource(settings);
    // The main window's Exit and close end it as its own Exit does.
    pOwner->SetConversionDialog(pDialog.get(), IDC_BTN_EXIT);
    pDialog->DoModal();
    pOwner->SetConversionDialog(nullptr, 0);
}

} // namespace

CTessalyApp::CTessalyApp() : CWinApp(nullptr) {}

BOOL CTessalyApp::InitInstance()
{
    // A window search alone misses a copy started a moment earlier whose
    // window is not made yet (two copies at once each found none and both
    // stayed). The named mutex is taken atomically: exactly one copy holds
    // it, and every other one waits for that copy's window to hand over.
    CSingleInstance instance(HD_MAIN_WINDOW_TITLE, HD_MAIN_WINDOW_MARK);
    while (!instance.IsFirst())
    {
        // No window (the holder ended, or shows none within the bound): this
        // copy runs, so that its backup is not lost.
        const HWND hRunning = instance.WaitForRunningWindow();
        if (!hRunning)
            break;
        const HD_HANDOVER nHandOver = HandOver(hRunning);
        if (nHandOver == HD_HANDED_OVER)
            return FALSE;
        if (nHandOver == HD_HANDOVER_NO_ANSWER)
            break;
        // The window went away before it took the path: as if there were
        // none yet.
    }
    SetRegistryKey(L"Local AppWizard-Generated Applications");
    CTessalyDlg::SetConversionRunner(&RunConversion);
    // On the heap: the window's members (sixteen tiles and the engine) are
    // larger than a main thread's stack should carry.
    std::unique_ptr<CTessalyDlg> pDlg(new CTessalyDlg());
    m_pMainWnd = pDlg.get();
    pDlg->DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}

HD_HANDOVER CTessalyApp::HandOver(HWND hRunning)
{
    wchar_t szPath[HD_COPYDATA_PATH_BYTES / sizeof(wchar_t)] = {};
    ::GetModuleFileNameW(nullptr, szPath, static_cast<DWORD>(std::size(szPath)));
    // The last character stays the terminator, whatever the call wrote.
    szPath[std::size(szPath) - 1] = L'\0';
    COPYDATASTRUCT data {};
    data.dwData = COPYDATA_OPEN_PATH;
    data.cbData = HD_COPYDATA_PATH_BYTES;
    data.lpData = szPath;
    // Returns once the running instance has handled it (opened the backup,
    // or put it behind an open that is still asking its password), or at
    // the bound: a copy must not wait for ever on one that does not answer.
    DWORD_PTR nResult = 0;
    if (!::SendMessageTimeoutW(hRunning, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL,
                               HD_HANDOVER_SEND_MS, &nResult))
    {
        if (!::IsWindow(hRunning))
            return HD_HANDOVER_NO_WINDOW;
        // A window whose thread has taken no message for seconds (hung) has
        // not taken the path either. One that still takes them has it and is
        // inside its handler (a password dialog, a box): it opens the backup
        // when that ends.
        if (::IsHungAppWindow(hRunning))
        {
            AfxOutputDebugString(L"[ERROR] CTessalyApp::HandOver()  the running viewer does not answer\n");
            return HD_HANDOVER_NO_ANSWER;
        }
    }
    // A box or dialog up over the running window (which it disables) comes
    // to the front in its place: brought in front of it, the window would
    // hide the box that holds it.
    HWND hFront = hRunning;
    if (!::IsWindowEnabled(hRunning))
    {
        const HWND hPopup = ::GetLastActivePopup(hRunning);
        if (hPopup && ::IsWindowVisible(hPopup))
            hFront = hPopup;
    }
    // Asynchronous: a window that stopped answering must not hold this copy.
    ::ShowWindowAsync(hRunning, SW_SHOW);
    ::SetForegroundWindow(hFront);
    for (int i = 0; i < HD_HANDOVER_FLASHES; ++i)
    {
        ::FlashWindow(hRunning, TRUE);
        ::Sleep(HD_HANDOVER_FLASH_MS);
    }
    return HD_HANDED_OVER;
}

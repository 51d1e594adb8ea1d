#include "tessaly_hd/tessaly_app.h"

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
    if (!instance.IsFirst())
    {
        if (HWND hRunning = instance.WaitForRunningWindow())
        {
            HandOver(hRunning);
            return FALSE;
        }
        // The holder ended before it showed a window: this copy runs.
        if (!instance.IsFirst())
            return FALSE;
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

void CTessalyApp::HandOver(HWND hRunning)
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
    // or put it behind an open that is still asking its password).
    ::SendMessageW(hRunning, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    ::ShowWindow(hRunning, SW_SHOW);
    ::SetForegroundWindow(hRunning);
    for (int i = 0; i < HD_HANDOVER_FLASHES; ++i)
    {
        ::FlashWindow(hRunning, TRUE);
        ::Sleep(HD_HANDOVER_FLASH_MS);
    }
}

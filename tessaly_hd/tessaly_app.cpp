#include "tessaly_hd/tessaly_app.h"

#include "tessaly_hd/ui/hd_messages.h"
#include "tessaly_hd/ui/tessaly_dlg.h"

#include <memory>

CTessalyApp theApp;

CTessalyApp::CTessalyApp() : CWinApp(nullptr)
{
}

BOOL CTessalyApp::InitInstance()
{
    HWND hRunning = ::FindWindowW(nullptr, HD_MAIN_WINDOW_TITLE);
    if (hRunning) {
        HandOver(hRunning);
        return FALSE;
    }
    SetRegistryKey(L"Local AppWizard-Generated Applications");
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
    for (int i = 0; i < HD_HANDOVER_FLASHES; ++i) {
        ::FlashWindow(hRunning, TRUE);
        ::Sleep(HD_HANDOVER_FLASH_MS);
    }
}

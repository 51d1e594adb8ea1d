// The high-definition viewer's one-copy check: a named mutex that exactly one
// copy of the program holds while it runs. A copy that does not get it waits
// for the running copy's main window, so that two copies started together
// still end as one viewer.
#pragma once

#include <windows.h>

// Held by the copy that runs the viewer, for as long as it runs.
constexpr const wchar_t* HD_INSTANCE_MUTEX_NAME = L"TessalyHD.Viewer.Instance";
// A later copy waits this long for the running copy's window (a copy in its
// start-up under a loaded machine takes seconds), looking again this often.
constexpr DWORD HD_INSTANCE_WAIT_MS = 60000;
constexpr DWORD HD_INSTANCE_POLL_MS = 50;

class CSingleInstance
{
public:
    // pszWindowTitle: the running copy's main window is found by it (kept,
    // not copied).
    explicit CSingleInstance(LPCWSTR pszWindowTitle);
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    bool IsFirst() const;
    // The running copy's main window once it shows; NULL when the wait
    // ends without one (the mutex taken over, or the bound passed).
    HWND WaitForRunningWindow();

private:
    bool TakeMutex(DWORD dwWaitMs);

    LPCWSTR m_pszWindowTitle;
    HANDLE m_hMutex;
    bool m_bOwned = false;
};

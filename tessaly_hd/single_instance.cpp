#include "tessaly_hd/single_instance.h"

#include "afx/afx_output.h"

CSingleInstance::CSingleInstance(LPCWSTR pszWindowTitle, LPCWSTR pszWindowMark)
    : m_pszWindowTitle(pszWindowTitle), m_pszWindowMark(pszWindowMark),
      m_hMutex(::CreateMutexW(nullptr, FALSE, HD_INSTANCE_MUTEX_NAME))
{
    m_bOwned = m_hMutex && TakeMutex(0);
}

CSingleInstance::~CSingleInstance()
{
    if (m_bOwned)
        ::ReleaseMutex(m_hMutex);
    if (m_hMutex)
        ::CloseHandle(m_hMutex);
}

bool CSingleInstance::TakeMutex(DWORD dwWaitMs)
{
    // An abandoned mutex is ours too: its holder ended without letting go.
    const DWORD dwResult = ::WaitForSingleObject(m_hMutex, dwWaitMs);
    return dwResult == WAIT_OBJECT_0 || dwResult == WAIT_ABANDONED;
}

bool CSingleInstance::IsFirst() const
{
    // Without a mutex (the system refused one) the window search is all
    // there is: a copy that finds no window runs.
    return m_bOwned || (!m_hMutex && !FindRunningWindow());
}

HWND CSingleInstance::FindRunningWindow() const
{
    // Top-level windows of that title in turn, the one carrying the mark.
    HWND hWnd = nullptr;
    while ((hWnd = ::FindWindowExW(nullptr, hWnd, nullptr, m_pszWindowTitle)) != nullptr)
        if (::GetPropW(hWnd, m_pszWindowMark))
            return hWnd;
    return nullptr;
}

HWND CSingleInstance::WaitForRunningWindow()
{
    const ULONGLONG nDeadline = ::GetTickCount64() + HD_INSTANCE_WAIT_MS;
    for (;;)
    {
        if (HWND hRunning = FindRunningWindow())
            return hRunning;
        if (!m_hMutex)
            return nullptr;
        // The holder ended before its window came: this copy is the one that
        // runs now.
        if (TakeMutex(HD_INSTANCE_POLL_MS))
        {
            m_bOwned = true;
            return nullptr;
        }
        if (::GetTickCount64() >= nDeadline)
        {
            AfxOutputDebugString(
                L"[ERROR] CSingleInstance::WaitForRunningWindow()  the running viewer shows no window\n");
            return nullptr;
        }
    }
}

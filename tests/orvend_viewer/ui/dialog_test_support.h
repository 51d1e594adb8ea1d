// What the dialog tests share: running the thread's messages until a
// condition holds, and catching the caption drag a window starts on itself.
#pragma once

#include "afx/afx_windows.h"
#include "tests/support/dialog_pump.h"

#include <functional>

namespace dialog_test
{

using dialog_pump::PumpMessages;
using dialog_pump::WaitFor;

inline COLORREF PixelOf(HWND hWnd, int x, int y)
{
    HDC hDC = ::GetDC(hWnd);
    const COLORREF clr = ::GetPixel(hDC, x, y);
    ::ReleaseDC(hWnd, hDC);
    return clr;
}

// While it lives, the caption presses that this thread's windows post to
// themselves are recorded and taken out of the queue, so no test enters the
// platform's modal move loop.
class CCaptionDragCatcher
{
public:
    CCaptionDragCatcher()
    {
        s_pThis = this;
        m_hHook = ::SetWindowsHookExW(WH_GETMESSAGE, &CCaptionDragCatcher::Hook, nullptr, ::GetCurrentThreadId());
    }
    ~CCaptionDragCatcher()
    {
        ::UnhookWindowsHookEx(m_hHook);
        s_pThis = nullptr;
    }
    CCaptionDragCatcher(const CCaptionDragCatcher&) = delete;
    CCaptionDragCatcher& operator=(const CCaptionDragCatcher&) = delete;

    bool IsHooked() const { return m_hHook != nullptr; }

    int m_nCaught = 0;
    HWND m_hWnd = nullptr;
    WPARAM m_nHitTest = 0;
    POINT m_ptScreen {};

private:
    static LRESULT CALLBACK Hook(int nCode, WPARAM wParam, LPARAM lParam)
    {
        MSG* pMsg = reinterpret_cast<MSG*>(lParam);
        if (nCode == HC_ACTION && wParam == PM_REMOVE && s_pThis && pMsg->message == WM_NCLBUTTONDOWN)
        {
            ++s_pThis->m_nCaught;
            s_pThis->m_hWnd = pMsg->hwnd;
            s_pThis->m_nHitTest = pMsg->wParam;
            s_pThis->m_ptScreen =
                POINT {static_cast<short>(LOWORD(pMsg->lParam)), static_cast<short>(HIWORD(pMsg->lParam))};
            pMsg->message = WM_NULL;
        }
        return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
    }

    static inline CCaptionDragCatcher* s_pThis = nullptr;
    HHOOK m_hHook = nullptr;
};

} // namespace dialog_test

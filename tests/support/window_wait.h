// Running a window test's messages until a condition holds. The limit is a
// safety net for conditions that should hold within a few messages: one that
// never appears is reported as a failure instead of hanging the run.
#pragma once

#include <windows.h>

#include <functional>

namespace window_wait
{

constexpr ULONGLONG kWaitLimitMs = 10000;

// Handles what is queued for this thread, as a plain message loop does.
inline void PumpMessages()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// True once condition() holds; false when the limit passed first. pump runs
// the queued messages between checks.
inline bool WaitFor(const std::function<bool()>& condition, const std::function<void()>& pump = PumpMessages)
{
    const ULONGLONG nDeadline = ::GetTickCount64() + kWaitLimitMs;
    for (;;)
    {
        pump();
        if (condition())
            return true;
        if (::GetTickCount64() >= nDeadline)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

} // namespace window_wait

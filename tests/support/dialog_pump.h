// Running a window test's messages as the programs' own loop does: through
// the window layer's pre-translation, so that dialogs and controls get their
// keys and tool tips their mouse messages.
#pragma once

#include "afx/afx_message_loop.h"
#include "afx/afx_windows.h"
#include "tests/support/window_wait.h"

#include <functional>

namespace dialog_pump
{

// Handles what is queued for this thread.
inline void PumpMessages()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        if (!AfxPreTranslateMessage(&msg))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

// True once condition() holds, with the messages handled between checks.
inline bool WaitFor(const std::function<bool()>& condition)
{
    return window_wait::WaitFor(condition, PumpMessages);
}

} // namespace dialog_pump

// A stand-in for the high-definition viewer's main window: it records every
// private message the panels send or post to it (a path of WM_OPEN_FILE is
// copied while the call lasts), and the test pumps messages until the ones it
// expects have arrived.
#pragma once

#include "afx/cwnd.h"
#include "tessaly_hd/ui/hd_messages.h"
#include "tests/support/dialog_pump.h"

#include <string>
#include <vector>

namespace hd_panel_test
{

struct RECEIVED
{
    UINT nMessage;
    WPARAM wParam;
    LPARAM lParam;
    std::wstring path; // WM_OPEN_FILE
    DWORD nThread;     // the thread that handled it

    bool Is(UINT nWhat, WPARAM w, LPARAM l) const { return nMessage == nWhat && wParam == w && lParam == l; }
};

using dialog_pump::PumpMessages;
using dialog_pump::WaitFor;

class CPanelOwner : public CWnd
{
public:
    BOOL Create()
    {
        const RECT rect {0, 0, 1280, 720};
        return CreateEx(0, nullptr, L"panel owner", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, rect, nullptr, 0);
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if ((message >= WM_SET_LAYOUT && message <= WM_STEP_AT_POS) || message == WM_KEYDOWN)
        {
            RECEIVED received {message, wParam, lParam, {}, ::GetCurrentThreadId()};
            if (message == WM_OPEN_FILE && lParam != 0)
                received.path = reinterpret_cast<const wchar_t*>(lParam);
            m_received.push_back(received);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

    // The messages of one kind, in order.
    std::vector<RECEIVED> Of(UINT nMessage) const
    {
        std::vector<RECEIVED> out;
        for (const RECEIVED& r : m_received)
        {
            if (r.nMessage == nMessage)
                out.push_back(r);
        }
        return out;
    }
    bool Has(UINT nMessage, WPARAM wParam, LPARAM lParam) const
    {
        for (const RECEIVED& r : m_received)
        {
            if (r.Is(nMessage, wParam, lParam))
                return true;
        }
        return false;
    }

    std::vector<RECEIVED> m_received;
};

} // namespace hd_panel_test

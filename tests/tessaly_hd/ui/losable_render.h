// The Direct3D presenter with a device the test can lose for a while on a
// clock of its own (losses the platform here never brings about), and whose
// making again the test can hold up.
#pragma once

#include "tessaly_hd/ui/d3d_video_render.h"

#include <atomic>
#include <mutex>
#include <vector>

class CLosableRender : public CD3DVideoRender
{
public:
    CLosableRender() : m_hMaking(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~CLosableRender() override
    {
        // The recovery thread calls this class's members: it ends first.
        Destroy();
        if (m_hGate)
            ::CloseHandle(m_hGate);
        ::CloseHandle(m_hMaking);
    }

    // The device reports itself lost (D3DERR_DEVICELOST, also right after
    // being made) until the clock reaches m_nBackAtMs. The clock moves only
    // by the pauses between tries, at once.
    std::atomic<bool> m_bLost {false};
    std::atomic<DWORD> m_nNow {0};
    std::atomic<DWORD> m_nBackAtMs {0};
    // Holds every making up until OpenGate, after sending the window a
    // message as the runtime may; m_hMaking is set once a making waits.
    void CloseGate(HWND hWnd)
    {
        m_hGateWnd = hWnd;
        m_hGate = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    void OpenGate() { ::SetEvent(m_hGate); }
    HANDLE m_hMaking;
    bool m_bSentAnswered = false;

    std::vector<DWORD> Pauses()
    {
        std::lock_guard<std::mutex> lock(m_PauseLock);
        return m_Pauses;
    }

protected:
    HRESULT DeviceState() override
    {
        if (m_bLost || m_nNow < m_nBackAtMs)
            return D3DERR_DEVICELOST;
        return CD3DVideoRender::DeviceState();
    }
    bool WaitBeforeTry(DWORD nMs) override
    {
        {
            std::lock_guard<std::mutex> lock(m_PauseLock);
            m_Pauses.push_back(nMs);
        }
        m_nNow += nMs;
        return CD3DVideoRender::WaitBeforeTry(0);
    }
    BOOL MakeDevice() override
    {
        if (m_hGate)
        {
            DWORD_PTR nResult = 0;
            m_bSentAnswered = ::SendMessageTimeoutW(m_hGateWnd, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &nResult) != 0;
            ::SetEvent(m_hMaking);
            ::WaitForSingleObject(m_hGate, INFINITE);
        }
        return CD3DVideoRender::MakeDevice();
    }

private:
    HANDLE m_hGate = nullptr;
    HWND m_hGateWnd = nullptr;
    std::mutex m_PauseLock;
    std::vector<DWORD> m_Pauses;
};

// The rig of the channel decoder tests: an owner and a draw callback of the
// tests' own, records as the ReadFile thread hands them on, and waiting for
// conditions.
#pragma once

#include "tessaly_hd/engine/audio.h"
#include "tessaly_hd/engine/channel_ctrl.h"
#include "tessaly_hd/engine/channel_owner.h"
#include "tessaly_hd/engine/file_ctrl.h"
#include "tessaly_hd/engine/h264_decoder.h"
#include "tests/media/scripted_wave_device.h"
#include "tests/support/callback_hold.h"
#include "tests/support/fixture_path.h"
#include "tests/support/output_capture.h"
#include "tests/support/video_refs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace channel_test
{

constexpr ULONGLONG DEADLINE_MS = 20000;
constexpr uint32_t BASE_TIME = 1709294400;
// Every frame of a test carries this stamp unless pacing is what it is about:
// equal stamps are not waited for.
constexpr uint64_t SAME_TIME_MS = UINT64_C(1709294400000);
// The least agreement, in dB, of a 640 x 360 picture with the host's scale of
// the same decode (fast bilinear rounds differently on each processor path).
constexpr double SCALED_MIN_PSNR = 35.0;
constexpr uint32_t ALAW_DEVICE_CODE = 2001;
constexpr uint8_t ALAW_264 = 0xC5; // a code far from silence
constexpr wchar_t LATE_STOP_LINE[] = L"[ERROR] CFrameCtrl::Destroy_Thread()  Frame Division Close  ";

// Polls a condition until it holds or the deadline passes.
template <class Condition> bool WaitFor(Condition condition, ULONGLONG nLimitMs = DEADLINE_MS)
{
    const ULONGLONG nDeadline = ::GetTickCount64() + nLimitMs;
    while (!condition())
    {
        if (::GetTickCount64() >= nDeadline)
            return false;
        ::Sleep(1);
    }
    return true;
}

inline uint64_t Fnv1a(const uint8_t* p, size_t n)
{
    uint64_t h = UINT64_C(1469598103934665603);
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * UINT64_C(1099511628211);
    return h;
}

inline double Psnr(const uint8_t* a, const uint8_t* b, size_t nBytes)
{
    double dSum = 0;
    for (size_t i = 0; i < nBytes; ++i)
    {
        const double d = static_cast<double>(a[i]) - b[i];
        dSum += d * d;
    }
    return dSum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / (dSum / nBytes));
}

struct FakeOwner : IChannelOwner
{
    uint32_t nDeviceCode = 0;
    int nLowSpec = 0;
    CAudio* pAudio = nullptr;
    uint32_t Get_DeviceCode() const override { return nDeviceCode; }
    int Get_LowSpec() const override { return nLowSpec; }
    CAudio* Get_Audio() override { return pAudio; }
};

// One call of the draw callback.
struct DRAWN
{
    bool bIdle = false;
    PICTURE_DESC desc {};
    uint64_t nHash = 0;          // of the picture's rows, Width x 2 x Height bytes
    std::vector<uint8_t> pixels; // only when the recorder keeps them
    DWORD dwThread = 0;
};

// The tile: records every call; can hold the caller inside until released.
class DrawRecorder
{
public:
    explicit DrawRecorder(bool bKeepPixels = false) : m_bKeepPixels(bKeepPixels)
    {
        m_hRelease = ::CreateEventW(nullptr, TRUE, TRUE, nullptr);
    }
    ~DrawRecorder() { ::CloseHandle(m_hRelease); }

    void Attach(CChannelCtrl& channel)
    {
        channel.Set_Window(this);
        channel.m_pfnDrawFrame = &DrawRecorder::Callback;
    }
    void Hold() { ::ResetEvent(m_hRelease); }
    void Release() { ::SetEvent(m_hRelease); }
    int Inside() const { return m_nInside.load(); }

    std::vector<DRAWN> Pictures() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<DRAWN> pictures;
        for (const DRAWN& d : m_drawn)
            if (!d.bIdle)
                pictures.push_back(d);
        return pictures;
    }
    size_t PictureCount() const { return Pictures().size(); }
    size_t IdleCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        size_t n = 0;
        for (const DRAWN& d : m_drawn)
            n += d.bIdle ? 1 : 0;
        return n;
    }
    bool HasPictureAt(uint32_t nTime) const
    {
        for (const DRAWN& d : Pictures())
            if (d.desc.Time == nTime)
                return true;
        return false;
    }
    PICTURE_DESC* LastPicture() const { return m_pLast.load(); }

private:
    static int Callback(void* pWindow, PICTURE_DESC* pPicture, int* pStatus)
    {
        DrawRecorder* pSelf = static_cast<DrawRecorder*>(pWindow);
        ++pSelf->m_nInside;
        if (::WaitForSingleObject(pSelf->m_hRelease, kCallbackHoldLimitMs) != WAIT_OBJECT_0)
            ADD_FAILURE() << "a held draw was never released";
        DRAWN d;
        d.bIdle = pPicture == nullptr;
        d.dwThread = ::GetCurrentThreadId();
        if (pPicture)
        {
            d.desc = *pPicture;
            const size_t nBytes = static_cast<size_t>(pPicture->Width) * 2 * pPicture->Height;
            if (nBytes <= pPicture->DataLength)
            {
                d.nHash = Fnv1a(pPicture->pPixels, nBytes);
                if (pSelf->m_bKeepPixels)
                    d.pixels.assign(pPicture->pPixels, pPicture->pPixels + nBytes);
            }
        }
        pSelf->m_pLast = pPicture;
        {
            std::lock_guard<std::mutex> lock(pSelf->m_mutex);
            pSelf->m_drawn.push_back(std::move(d));
        }
        --pSelf->m_nInside;
        *pStatus = 0;
        return 1;
    }

    const bool m_bKeepPixels;
    HANDLE m_hRelease;
    std::atomic<int> m_nInside {0};
    std::atomic<PICTURE_DESC*> m_pLast {nullptr};
    mutable std::mutex m_mutex;
    std::vector<DRAWN> m_drawn;
};

// A record as the ReadFile thread hands it on, its payload in the caller's memory.
inline FRAME_DESC Record(const uint8_t* pData, uint32_t nLength, int nType, uint32_t nChannel, uint32_t nTime,
                         float fRate = 10.0f)
{
    FRAME_DESC frame {};
    frame.pData = const_cast<uint8_t*>(pData);
    frame.FrameType = nType;
    frame.DataLength = nLength;
    frame.Channel = nChannel;
    frame.Time = nTime;
    frame.HeaderOffset = static_cast<int32_t>(nTime * 32);
    frame.FrameRate = fRate;
    frame.TimeMs = SAME_TIME_MS;
    return frame;
}

inline FRAME_DESC RefRecord(const VIDEO_REF& ref, size_t nFrame, uint32_t nChannel, uint32_t nTime, float fRate = 10.0f)
{
    const VIDEO_REF_FRAME& f = ref.frames[nFrame];
    return Record(ref.payloads.data() + f.nOffset, static_cast<uint32_t>(f.nLength), f.nType, nChannel, nTime, fRate);
}

// Puts a frame, waiting while the ring is full.
inline void Put(CChannelCtrl& channel, const FRAME_DESC& frame)
{
    int nResult = CHANNEL_PUT_FULL;
    ASSERT_TRUE(WaitFor([&] { return (nResult = channel.Put_Frame(frame)) != CHANNEL_PUT_FULL; }));
    ASSERT_EQ(nResult, CHANNEL_PUT_DONE);
}

// A channel playing at normal speed into a recorder.
struct Rig
{
    explicit Rig(bool bKeepPixels = false, uint32_t nDeviceCode = 0) : recorder(bKeepPixels), channel(&owner)
    {
        owner.nDeviceCode = nDeviceCode;
        recorder.Attach(channel);
        channel.m_nMode = PLAYMODE_PLAY;
        channel.m_nSpeed = 1;
        channel.m_bVisible = 1;
    }
    FakeOwner owner;
    DrawRecorder recorder;
    CChannelCtrl channel;
};

inline size_t RowBytes(int nWidth)
{
    return static_cast<size_t>((nWidth + 31) / 32 * 32) * 2;
}

} // namespace channel_test

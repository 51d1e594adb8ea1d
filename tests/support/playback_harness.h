// What the playback tests put around the real engine: a picture target and an
// audio output that record what reaches them, a message-only window that
// counts WM_PLAY_END, the reference content of a fixture backup (every
// record, and each video frame's picture decoded straight through), and a
// bounded wait for a condition.
#pragma once

#include "afx/cfile.h"
#include "orvend_viewer/core/device_types.h"
#include "orvend_viewer/engine/audio_output.h"
#include "orvend_viewer/engine/frame_ctrl.h"
#include "orvend_viewer/engine/frame_decode.h"
#include "orvend_viewer/engine/h264_decoder.h"
#include "orvend_viewer/engine/picture_target.h"
#include "orvend_viewer/engine/play_end_message.h"
#include "tests/support/callback_hold.h"
#include "tests/support/fixture_path.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Generous: nothing the tests wait for takes a tenth of it on a loaded machine.
constexpr std::chrono::milliseconds kPlaybackBound(60000);

// Waits until pred() holds, looking every millisecond; false after the bound.
template <typename PRED> bool WaitUntil(PRED pred, std::chrono::milliseconds bound = kPlaybackBound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!pred())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return pred();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline uint64_t HashBytes(const uint8_t* pBytes, size_t nSize)
{
    uint64_t nHash = 1469598103934665603ULL;
    for (size_t i = 0; i < nSize; ++i)
        nHash = (nHash ^ pBytes[i]) * 1099511628211ULL;
    return nHash;
}

// One picture as it was drawn.
struct DRAWN_PICTURE
{
    int nChannel;
    int64_t nPosition;
    int nTime;
    int nFrameType;
    bool bPixels;
    uint64_t nHash; // of the BGRA pixels, when there were any
    std::chrono::steady_clock::time_point tDrawn;
};

class CRecordingTarget : public IPictureTarget
{
public:
    int Draw(PICTURE_INFO* pPicture) override
    {
        // The time a real display takes to draw, as the drawing thread sees it.
        if (const int nCostMs = m_nDrawCostMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(nCostMs));
        DRAWN_PICTURE drawn = {pPicture->nChannel,
                               pPicture->nPosition,
                               pPicture->nTime,
                               pPicture->nFrameType,
                               pPicture->pPixels != nullptr,
                               0,
                               std::chrono::steady_clock::now()};
        if (pPicture->pPixels)
            drawn.nHash = HashBytes(pPicture->pPixels, static_cast<size_t>(pPicture->nWidth) * pPicture->nHeight * 4);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_drawn.push_back(drawn);
        if (pPicture->nTime != 0)
            m_nLastDrawnPos = pPicture->nPosition;
        m_changed.notify_all();
        // A closed gate holds the drawing thread, as a display stuck in a draw would.
        if (!m_changed.wait_for(lock, kCallbackHoldLimit, [this] { return m_bGateOpen; }))
            ADD_FAILURE() << "the drawing thread was held at a gate that never opened";
        return 1;
    }
    int IsSingleView() const override { return m_bSingle; }
    int GetSingleChannel() const override { return m_nSingleChannel; }
    int64_t GetLastDrawnPos() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_nLastDrawnPos;
    }

    void SetSingle(bool bSingle, int nChannel)
    {
        m_nSingleChannel = nChannel;
        m_bSingle = bSingle ? 1 : 0;
    }
    void SetDrawCost(int nMilliseconds) { m_nDrawCostMs = nMilliseconds; }
    void SetGate(bool bOpen)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bGateOpen = bOpen;
        m_changed.notify_all();
    }
    std::vector<DRAWN_PICTURE> Drawn() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_drawn;
    }
    size_t Count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_drawn.size();
    }
    void Reset()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_drawn.clear();
    }
    bool WaitForCount(size_t nCount, std::chrono::milliseconds bound = kPlaybackBound) const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, bound, [&] { return m_drawn.size() >= nCount; });
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<DRAWN_PICTURE> m_drawn;
    int64_t m_nLastDrawnPos = 0;
    bool m_bGateOpen = true;
    std::atomic<int> m_bSingle {0};
    std::atomic<int> m_nSingleChannel {0};
    std::atomic<int> m_nDrawCostMs {0};
};

struct WRITTEN_SOUND
{
    int nChannel;
    int nLength;
    uint64_t nHash; // of the payload
};

class CRecordingAudio : public IAudioOutput
{
public:
    // bHeaderInFront: the ring model hands the frame's header with the payload.
    explicit CRecordingAudio(bool bHeaderInFront) : m_nPayloadOffset(bHeaderInFront ? 32 : 0) {}

    int Write(const uint8_t* pRecord, int nChannel, int nLength) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_writes.push_back({nChannel, nLength, HashBytes(pRecord + m_nPayloadOffset, static_cast<size_t>(nLength))});
        return 1;
    }
    void SilenceRing() override { ++m_nSilences; }
    int GetDriftCorrection() const override { return 0; }

    std::vector<WRITTEN_SOUND> Writes() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_writes;
    }
    int Silences() const { return m_nSilences; }

private:
    const int m_nPayloadOffset;
    mutable std::mutex m_mutex;
    std::vector<WRITTEN_SOUND> m_writes;
    std::atomic<int> m_nSilences {0};
};

// A message-only window on the test's thread; it counts the WM_PLAY_END
// posted to it.
class CPlayEndWindow
{
public:
    CPlayEndWindow()
    {
        m_hWnd = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }
    ~CPlayEndWindow()
    {
        if (m_hWnd)
            ::DestroyWindow(m_hWnd);
    }
    CPlayEndWindow(const CPlayEndWindow&) = delete;
    CPlayEndWindow& operator=(const CPlayEndWindow&) = delete;

    HWND Handle() const { return m_hWnd; }
    // Takes the messages posted so far; the number taken in all.
    int Count()
    {
        MSG msg;
        while (::PeekMessageW(&msg, m_hWnd, WM_PLAY_END, WM_PLAY_END, PM_REMOVE))
            ++m_nCount;
        return m_nCount;
    }
    bool WaitForCount(int nCount)
    {
        return WaitUntil([&] { return Count() >= nCount; });
    }

private:
    HWND m_hWnd = nullptr;
    int m_nCount = 0;
};

// One record of a fixture, as a reader reads it straight through.
struct BACKUP_RECORD
{
    int64_t nPosition;
    int nChannel;
    int nFrameType;
    int nTime;
    uint64_t nPayloadHash;
    uint64_t nPictureHash; // video: the picture decoded in file order
};

struct BACKUP_REFERENCE
{
    int nDeviceType = 0;
    uint64_t nDataStart = 0;
    uint64_t nFileSize = 0;
    std::vector<BACKUP_RECORD> records;
    std::map<int64_t, uint64_t> pictureAt; // position -> picture hash

    std::vector<BACKUP_RECORD> Video(int nChannel = -1) const
    {
        std::vector<BACKUP_RECORD> video;
        for (const BACKUP_RECORD& r : records)
            if (r.nFrameType < 3 && (nChannel < 0 || r.nChannel == nChannel))
                video.push_back(r);
        return video;
    }
    std::vector<BACKUP_RECORD> Audio(int nChannel) const
    {
        std::vector<BACKUP_RECORD> audio;
        for (const BACKUP_RECORD& r : records)
            if (r.nFrameType == 3 && r.nChannel == nChannel)
                audio.push_back(r);
        return audio;
    }
};

// Reads the fixture straight through and decodes every video frame the way
// its playback model does: the ring model through a decoder bank, the
// per-channel model with one decoder per channel on the bare payload.
inline BACKUP_REFERENCE LoadBackupReference(const wchar_t* pszFixture)
{
    BACKUP_REFERENCE ref;
    CFrameCtrl reader(FixturePath(pszFixture));
    if (!reader.Open())
        return ref;
    ref.nDeviceType = reader.m_nDeviceType;
    ref.nDataStart = reader.m_nDataStart;
    ref.nFileSize = reader.GetLength();

    const DEVICE_TRAITS& traits = GetDeviceTraits(ref.nDeviceType);
    const bool bPerChannel = traits.display.nPlayModel == PLAY_MODEL_PER_CHANNEL;
    const uint32_t nCapacity = static_cast<uint32_t>(traits.display.nDecodeWidth) * traits.display.nDecodeHeight * 4;
    CFrameDecode bank(ref.nDeviceType);
    bank.Init(traits.display.nDecodeWidth, traits.display.nDecodeHeight, nCapacity);
    std::vector<std::unique_ptr<CH264Decoder>> decoders(MAX_CHANNELS);
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[nCapacity]);
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[FRAME_BUFFER_SIZE]);

    FRAME_INFO frame = {};
    frame.pBuffer = buffer.get();
    while (reader.ReadNextFrame(frame) == FRAME_READ_OK)
    {
        BACKUP_RECORD r = {frame.nHeaderOffset,
                           frame.nChannel,
                           frame.nFrameType,
                           frame.nTime,
                           HashBytes(frame.pBuffer + 32, static_cast<size_t>(frame.nPayloadLength)),
                           0};
        if (frame.nFrameType < 3)
        {
            if (bPerChannel)
            {
                std::unique_ptr<CH264Decoder>& pDecoder = decoders[frame.nChannel];
                if (!pDecoder)
                {
                    pDecoder.reset(new CH264Decoder);
                    pDecoder->Init(traits.display.nChannelDecodeWidth, traits.display.nChannelDecodeHeight);
                }
                if (pDecoder->DecodeRaw(frame.pBuffer + 32, frame.nPayloadLength))
                    r.nPictureHash = HashBytes(pDecoder->m_pOutput,
                                               static_cast<size_t>(pDecoder->m_nWidth) * pDecoder->m_nHeight * 4);
            }
            else
            {
                PICTURE_INFO picture;
                InitPictureInfo(picture);
                picture.pPixels = pixels.get();
                picture.nFrameType = frame.nFrameType;
                picture.bFilled = 1;
                if (bank.Decode(frame.pBuffer, frame.nPayloadLength, frame.nChannel, picture))
                    r.nPictureHash =
                        HashBytes(picture.pPixels, static_cast<size_t>(picture.nWidth) * picture.nHeight * 4);
            }
            ref.pictureAt[r.nPosition] = r.nPictureHash;
        }
        ref.records.push_back(r);
    }
    return ref;
}

// The file positions of what was drawn, and of a backup's records, in order.
inline std::vector<int64_t> Positions(const std::vector<DRAWN_PICTURE>& drawn)
{
    std::vector<int64_t> positions;
    for (const DRAWN_PICTURE& d : drawn)
        positions.push_back(d.nPosition);
    return positions;
}

inline std::vector<int64_t> Positions(const std::vector<BACKUP_RECORD>& records)
{
    std::vector<int64_t> positions;
    for (const BACKUP_RECORD& r : records)
        positions.push_back(r.nPosition);
    return positions;
}

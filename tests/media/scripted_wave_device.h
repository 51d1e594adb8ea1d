// A waveform output device for the tests: the test sets the play position and
// the results of the next calls, the device records what is written to it and
// hands blocks back when told to, on the test's thread, as winmm's callback
// thread would.
#pragma once

#include "media/wave_device.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// Every public member locks m_mutex, so the test thread and the player under test may call in at
// once. The player's callback is only called with the lock released.
class CScriptedWaveDevice : public IWaveDevice
{
public:
    // Results the next calls give.
    MMRESULT m_openResult = MMSYSERR_NOERROR;
    MMRESULT m_prepareResult = MMSYSERR_NOERROR;
    MMRESULT m_writeResult = MMSYSERR_NOERROR;
    // Reset hands every queued block back, as winmm does; false: it keeps them.
    bool m_bReturnOnReset = true;

    // A failed open still logs "open". It leaves the earlier format, callback and open state as
    // they were.
    MMRESULT Open(UINT, const WAVEFORMATEX& format, WaveOutProc pCallback, DWORD_PTR dwInstance) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Log("open");
        if (m_openResult != MMSYSERR_NOERROR)
            return m_openResult;
        m_format = format;
        m_pCallback = pCallback;
        m_dwInstance = dwInstance;
        m_bOpen = true;
        return MMSYSERR_NOERROR;
    }
    bool IsOpen() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bOpen;
    }
    MMRESULT PrepareHeader(WAVEHDR* pHeader) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Log("prepare");
        // A refused prepare returns its result and leaves the header's flags untouched.
        if (m_prepareResult == MMSYSERR_NOERROR)
            pHeader->dwFlags |= WHDR_PREPARED;
        return m_prepareResult;
    }
    MMRESULT Write(WAVEHDR* pHeader) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Log("write");
        // A refused write records nothing and queues nothing, so the header is never handed back.
        if (m_writeResult != MMSYSERR_NOERROR)
            return m_writeResult;
        pHeader->dwFlags &= ~WHDR_DONE;
        // The bytes are copied now, because the caller may refill the buffer once the block comes
        // back.
        m_writes.emplace_back(pHeader->lpData, pHeader->lpData + pHeader->dwBufferLength);
        m_written.push_back(pHeader);
        // Blocks queue in write order, and ReturnBlocks hands them back from the front.
        m_queued.push_back(pHeader);
        return MMSYSERR_NOERROR;
    }
    MMRESULT UnprepareHeader(WAVEHDR* pHeader) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Log("unprepare");
        // A header still queued is refused, and keeps WHDR_PREPARED, until ReturnBlocks or Reset
        // hands it back.
        if (std::find(m_queued.begin(), m_queued.end(), pHeader) != m_queued.end())
            return WAVERR_STILLPLAYING;
        pHeader->dwFlags &= ~WHDR_PREPARED;
        return MMSYSERR_NOERROR;
    }
    MMRESULT GetPosition(DWORD& dwBytes) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_nPositionReads;
        // The position is only what SetPosition last gave; writes and returned blocks never move
        // it.
        dwBytes = m_dwPosition;
        return MMSYSERR_NOERROR;
    }
    MMRESULT Pause() override { return Simple("pause"); }
    MMRESULT Restart() override { return Simple("restart"); }
    MMRESULT Reset() override
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            Log("reset");
            // Wakes WaitForReset, whose wait looks for "reset" in the events.
            m_resetSeen.notify_all();
            // A device whose server does not answer: Reset returns once let go.
            m_resetSeen.wait(lock, [this] { return !m_bHoldReset; });
        }
        if (m_bReturnOnReset)
            ReturnBlocks(QueuedCount());
        return MMSYSERR_NOERROR;
    }
    MMRESULT SetVolume(DWORD dwVolume) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_dwVolume = dwVolume;
        Log("volume");
        return MMSYSERR_NOERROR;
    }
    MMRESULT Close() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Log("close");
        // The queue and the callback stay as they are, so ReturnBlocks still calls back after
        // Close.
        m_bOpen = false;
        return MMSYSERR_NOERROR;
    }

    // Hands back the oldest nCount queued blocks, as the device's thread would.
    void ReturnBlocks(size_t nCount)
    {
        // Asking for more than are queued is fine: with 2 queued, ReturnBlocks(5) makes 2
        // callbacks and returns.
        for (size_t i = 0; i < nCount; ++i)
        {
            WAVEHDR* pHeader = nullptr;
            WaveOutProc pCallback = nullptr;
            {
                // The lock is taken for each block and let go before the callback. std::mutex is
                // not recursive, so a callback that writes or unprepares would otherwise deadlock.
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_queued.empty())
                    return;
                pHeader = m_queued.front();
                m_queued.pop_front();
                pHeader->dwFlags |= WHDR_DONE;
                pCallback = m_pCallback;
                Log("done");
            }
            if (pCallback)
                pCallback(nullptr, MM_WOM_DONE, m_dwInstance, reinterpret_cast<DWORD_PTR>(pHeader), 0);
        }
    }

    // Reset holds until ReleaseReset, as a stalled sound server holds it.
    void HoldReset()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // This must be set before Reset reaches its wait, or that Reset returns at once.
        m_bHoldReset = true;
    }
    void ReleaseReset()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bHoldReset = false;
        }
        // Notifying after unlocking lets the woken Reset take the lock straight away.
        m_resetSeen.notify_all();
    }

    void WaitForReset()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // This returns at once if any earlier Reset has logged. It does not wait for a held Reset
        // to finish.
        m_resetSeen.wait(lock,
                         [this] { return std::find(m_events.begin(), m_events.end(), "reset") != m_events.end(); });
    }

    void SetPosition(DWORD dwBytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_dwPosition = dwBytes;
    }
    size_t QueuedCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_queued.size();
    }
    std::vector<std::string> Events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    std::vector<std::vector<uint8_t>> Writes() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_writes;
    }
    std::vector<WAVEHDR*> WrittenHeaders() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_written;
    }
    int PositionReads() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_nPositionReads;
    }
    DWORD Volume() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_dwVolume;
    }
    WAVEFORMATEX Format() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_format;
    }

private:
    // The caller must hold m_mutex; every caller does.
    void Log(const char* pszEvent) { m_events.emplace_back(pszEvent); }
    MMRESULT Simple(const char* pszEvent)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Log(pszEvent);
        return MMSYSERR_NOERROR;
    }

    // mutable lets the const readers lock it.
    mutable std::mutex m_mutex;
    // One condition serves both Reset's hold and WaitForReset, hence notify_all.
    std::condition_variable m_resetSeen;
    bool m_bOpen = false;
    bool m_bHoldReset = false;
    WAVEFORMATEX m_format = {};
    WaveOutProc m_pCallback = nullptr;
    DWORD_PTR m_dwInstance = 0;
    DWORD m_dwPosition = 0;
    int m_nPositionReads = 0;
    DWORD m_dwVolume = 0;
    // These are the headers written and not yet handed back.
    std::deque<WAVEHDR*> m_queued;
    // Every successful write, in order, never cleared. Entry i matches m_writes entry i.
    std::vector<WAVEHDR*> m_written;
    std::vector<std::vector<uint8_t>> m_writes;
    std::vector<std::string> m_events;
};

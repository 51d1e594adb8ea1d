// A streamed waveform output: the bytes written are queued at the device in
// blocks of 1024 bytes, at most 256 at a time, and the device's callback hands
// each block back as it is played. Device type 17 plays its PCM this way.
//
// A plain class: it needs no window, only the callback function.
//
// Threads: Open, Write and Close on the writer's thread; OnBlockDone on the
// device's callback thread. The free count is the only value both touch.
#pragma once

#include "afx/ccritical_section.h"
#include "media/wave_device.h"

#include <memory>

constexpr int WAVE_OUT_BLOCK_SIZE = 1024;
constexpr int WAVE_OUT_BLOCK_COUNT = 256; // 32.8 s of 8 kHz 16-bit mono queued at most

class CWaveOut
{
public:
    // pDevice: the device to use, not owned; null plays through winmm.
    explicit CWaveOut(IWaveDevice* pDevice = nullptr);
    ~CWaveOut();

    CWaveOut(const CWaveOut&) = delete;
    CWaveOut& operator=(const CWaveOut&) = delete;

    // 1 = the device and the blocks are ready; 0 = not (nothing stays open).
    int Open(WORD wFormatTag, WORD nChannels, WORD wBitsPerSample, DWORD nSamplesPerSec);
    // Queues the bytes; 1 = all queued, 0 = not open, or some or all bytes
    // dropped because no block was free or the device refused one.
    int Write(const BYTE* pBytes, int nLength);
    // Waits (bounded) for every block to come back, then closes and frees.
    void Close();
    // Close, then delete, on a thread of its own: the caller waits a bounded
    // time. A device that does not return (a sound server that does not
    // answer holds waveOutReset for tens of seconds under Wine) is left to
    // end there, with the object its callback still reaches. True when the
    // close ended in time.
    static bool CloseAndDelete(std::unique_ptr<CWaveOut> pWaveOut);

    int GetFreeBlocks();
    int IsOpen() const { return m_bOpen; }

    static WAVEHDR* AllocBlocks(int nBlockSize, int nCount);
    static void FreeBlocks(WAVEHDR* pBlocks);
    void OnBlockDone();
    static void CALLBACK WaveOutProc(HWAVEOUT hWaveOut, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1,
                                     DWORD_PTR dwParam2);

private:
    // Blocks still out at the device after Reset must not be freed under it.
    bool WaitForBlocks();

    std::unique_ptr<IWaveDevice> m_pOwnedDevice;
    IWaveDevice* m_pDevice;
    WAVEFORMATEX m_format = {};
    CCriticalSection m_lock;
    int m_nFreeBlocks = WAVE_OUT_BLOCK_COUNT; // guarded by m_lock
    WAVEHDR* m_pBlocks = nullptr;             // WAVE_OUT_BLOCK_COUNT headers, then their buffers
    int m_nCurrentBlock = 0;                  // next block to fill
    int m_bOpen = 0;
};

// A ring of sound that one waveOut header plays over and over. The owner
// writes decoded samples a little ahead of the play position and silences
// what has been played; this class keeps the ring, the device and the header
// and does the wrapping copies.
//
// Not locked: the owner serialises every call (both programs' audio outputs
// hold their own lock around it).
#pragma once

#include "media/wave_device.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CLoopingWaveOut
{
public:
    // pDevice: not owned; null plays through winmm.
    CLoopingWaveOut(int nRingSize, IWaveDevice* pDevice = nullptr);
    ~CLoopingWaveOut();

    CLoopingWaveOut(const CLoopingWaveOut&) = delete;
    CLoopingWaveOut& operator=(const CLoopingWaveOut&) = delete;

    // Fills the ring with nSilence, opens the device and starts the loop.
    // 0 when the device cannot play it; nothing then stays open.
    int Open(const WAVEFORMATEX& format, uint8_t nSilence);
    bool IsOpen() const { return m_pDevice->IsOpen(); }
    // Stops the loop and closes the device; the ring keeps its bytes. The
    // close waits for the device a bounded time: one that does not return
    // (a sound server that does not answer holds waveOutReset for tens of
    // seconds under Wine) is left to end on its own thread, with the device,
    // header and ring it uses, and this object goes on with fresh ones (the
    // device winmm's). A device given to the constructor must then outlive
    // that close.
    void Close();
    // Closes left to end on their own so far.
    uint32_t GetLeftCloses() const { return m_nLeftCloses; }

    // Both channels' volume, as waveOutSetVolume takes it. 1 on success, 0
    // when the device refuses or is not open.
    int SetVolume(DWORD dwVolume);
    int Pause();
    int Restart();

    // The play position within the ring, on a sample boundary of 16-bit
    // sound; false when no device is open or it gives no position.
    bool GetPlayPosition(int& nPosition);

    // Fills the whole ring, or [nFrom, nTo) wrapping past the end, with the
    // silence byte.
    void Silence();
    void Silence(int nFrom, int nTo);
    // Copies nCount bytes into the ring from nAt, wrapping; nCount is at most
    // the ring's size.
    void CopyIn(int nAt, const uint8_t* pBytes, int nCount);

    int GetRingSize() const { return m_nRingSize; }
    const uint8_t* GetRing() const { return m_pRing.get(); }
    void SetSilence(uint8_t nSilence) { m_nSilence = nSilence; }

private:
    int m_nRingSize;
    // Shared with a close left running, which still uses them.
    std::shared_ptr<IWaveDevice> m_pOwnedDevice;
    IWaveDevice* m_pDevice;
    std::shared_ptr<uint8_t[]> m_pRing;
    std::shared_ptr<WAVEHDR> m_pHeader;
    WAVEFORMATEX m_format = {};
    bool m_bHeaderPrepared = false;
    uint8_t m_nSilence = 0;
    std::atomic<uint32_t> m_nLeftCloses {0};
};

// One waveform output device, as CAudio and CWaveOut use it. The real one
// forwards to winmm; the tests put a scripted device in its place, whose play
// position they set and whose writes they read back.
#pragma once

#include "afx/afx_windows.h"

#include <mmsystem.h>

// The function a device calls as it hands buffers back (MM_WOM_DONE with the
// header as the first parameter). It runs on the device's own thread and must
// not call back into the device.
using WaveOutProc = void(CALLBACK*)(HWAVEOUT hWaveOut, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1,
                                    DWORD_PTR dwParam2);

class IWaveDevice
{
public:
    virtual ~IWaveDevice() = default;

    // pCallback null: the device reports nothing back.
    virtual MMRESULT Open(UINT uDeviceId, const WAVEFORMATEX& format, WaveOutProc pCallback, DWORD_PTR dwInstance) = 0;
    virtual bool IsOpen() const = 0;
    virtual MMRESULT PrepareHeader(WAVEHDR* pHeader) = 0;
    virtual MMRESULT Write(WAVEHDR* pHeader) = 0;
    virtual MMRESULT UnprepareHeader(WAVEHDR* pHeader) = 0;
    // Bytes played since the device was opened.
    virtual MMRESULT GetPosition(DWORD& dwBytes) = 0;
    virtual MMRESULT Pause() = 0;
    virtual MMRESULT Restart() = 0;
    // Stops playing and hands every queued buffer back.
    virtual MMRESULT Reset() = 0;
    // Left channel volume in the low word, right in the high word.
    virtual MMRESULT SetVolume(DWORD dwVolume) = 0;
    virtual MMRESULT Close() = 0;
};

class CWinmmWaveDevice : public IWaveDevice
{
public:
    CWinmmWaveDevice() = default;
    ~CWinmmWaveDevice() override;

    CWinmmWaveDevice(const CWinmmWaveDevice&) = delete;
    CWinmmWaveDevice& operator=(const CWinmmWaveDevice&) = delete;

    MMRESULT Open(UINT uDeviceId, const WAVEFORMATEX& format, WaveOutProc pCallback, DWORD_PTR dwInstance) override;
    bool IsOpen() const override { return m_hWaveOut != nullptr; }
    MMRESULT PrepareHeader(WAVEHDR* pHeader) override;
    MMRESULT Write(WAVEHDR* pHeader) override;
    MMRESULT UnprepareHeader(WAVEHDR* pHeader) override;
    MMRESULT GetPosition(DWORD& dwBytes) override;
    MMRESULT Pause() override;
    MMRESULT Restart() override;
    MMRESULT Reset() override;
    MMRESULT SetVolume(DWORD dwVolume) override;
    MMRESULT Close() override;

private:
    HWAVEOUT m_hWaveOut = nullptr;
    WORD m_nBlockAlign = 1; // to turn a position in samples into bytes
};

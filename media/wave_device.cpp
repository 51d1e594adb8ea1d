/*
 * Forwards each IWaveDevice call to the matching winmm waveOut function on the one handle Open
 * stored; a null handle means closed. Open refuses a second open and keeps the block alignment for
 * turning sample positions into bytes. The destructor resets and closes a handle that is still
 * open.
 */
#include "media/wave_device.h"

CWinmmWaveDevice::~CWinmmWaveDevice()
{
    if (m_hWaveOut)
    {
        ::waveOutReset(m_hWaveOut);
        ::waveOutClose(m_hWaveOut);
    }
}

MMRESULT CWinmmWaveDevice::Open(UINT uDeviceId, const WAVEFORMATEX& format, WaveOutProc pCallback, DWORD_PTR dwInstance)
{
    if (m_hWaveOut)
        return MMSYSERR_ALLOCATED;
    const DWORD dwFlags = pCallback ? CALLBACK_FUNCTION : CALLBACK_NULL;
    const MMRESULT result =
        ::waveOutOpen(&m_hWaveOut, uDeviceId, &format, reinterpret_cast<DWORD_PTR>(pCallback), dwInstance, dwFlags);
    if (result != MMSYSERR_NOERROR)
        m_hWaveOut = nullptr;
    else
        m_nBlockAlign = format.nBlockAlign ? format.nBlockAlign : 1;
    return result;
}

MMRESULT CWinmmWaveDevice::PrepareHeader(WAVEHDR* pHeader)
{
    return ::waveOutPrepareHeader(m_hWaveOut, pHeader, sizeof(WAVEHDR));
}

MMRESULT CWinmmWaveDevice::Write(WAVEHDR* pHeader)
{
    return ::waveOutWrite(m_hWaveOut, pHeader, sizeof(WAVEHDR));
}

MMRESULT CWinmmWaveDevice::UnprepareHeader(WAVEHDR* pHeader)
{
    return ::waveOutUnprepareHeader(m_hWaveOut, pHeader, sizeof(WAVEHDR));
}

MMRESULT CWinmmWaveDevice::GetPosition(DWORD& dwBytes)
{
    MMTIME time = {};
    time.wType = TIME_BYTES;
    const MMRESULT result = ::waveOutGetPosition(m_hWaveOut, &time, sizeof(time));
    if (result != MMSYSERR_NOERROR)
        return result;
    // A driver may answer in another unit than the one asked for.
    switch (time.wType)
    {
    case TIME_BYTES:
        dwBytes = time.u.cb;
        return MMSYSERR_NOERROR;
    case TIME_SAMPLES:
        // For example, 16-bit stereo has nBlockAlign 4, so 1000 samples become 4000 bytes.
        dwBytes = time.u.sample * m_nBlockAlign;
        return MMSYSERR_NOERROR;
    default:
        // Other units, such as milliseconds or SMPTE, cannot be turned into bytes here, so the
        // call fails.
        return MMSYSERR_NOTSUPPORTED;
    }
}

MMRESULT CWinmmWaveDevice::Pause()
{
    return ::waveOutPause(m_hWaveOut);
}

MMRESULT CWinmmWaveDevice::Restart()
{
    return ::waveOutRestart(m_hWaveOut);
}

MMRESULT CWinmmWaveDevice::Reset()
{
    return ::waveOutReset(m_hWaveOut);
}

MMRESULT CWinmmWaveDevice::SetVolume(DWORD dwVolume)
{
    return ::waveOutSetVolume(m_hWaveOut, dwVolume);
}

MMRESULT CWinmmWaveDevice::Close()
{
    const MMRESULT result = ::waveOutClose(m_hWaveOut);
    // Only a successful close forgets the handle. On failure the device stays open, so IsOpen
    // stays true and the destructor tries again.
    if (result == MMSYSERR_NOERROR)
        m_hWaveOut = nullptr;
    return result;
}

#include "media/looping_wave_out.h"

#include "afx/afx_joinable_thread.h"

#include <algorithm>
#include <cstring>

namespace
{

// The device loops the ring as good as for ever (about 97 days at 16 kB/s).
constexpr DWORD RING_LOOPS = 0x0FFFFFFF;
// A device that answers closes in milliseconds, a busy machine included.
constexpr DWORD CLOSE_BOUND_MS = 2000;

} // namespace

CLoopingWaveOut::CLoopingWaveOut(int nRingSize, IWaveDevice* pDevice)
    : m_nRingSize(nRingSize), m_pOwnedDevice(pDevice ? nullptr : new CWinmmWaveDevice),
      m_pDevice(pDevice ? pDevice : m_pOwnedDevice.get()), m_pRing(new uint8_t[static_cast<size_t>(nRingSize)]()),
      m_pHeader(new WAVEHDR())
{
}

CLoopingWaveOut::~CLoopingWaveOut()
{
    Close();
}

int CLoopingWaveOut::Open(const WAVEFORMATEX& format, uint8_t nSilence)
{
    if (m_pDevice->IsOpen())
        return 1;
    m_nSilence = nSilence;
    Silence();

    m_format = format;
    WAVEHDR& header = *m_pHeader;
    header = {};
    header.lpData = reinterpret_cast<LPSTR>(m_pRing.get());
    header.dwBufferLength = static_cast<DWORD>(m_nRingSize);
    header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    header.dwLoops = RING_LOOPS;

    if (m_pDevice->Open(0, m_format, nullptr, 0) != MMSYSERR_NOERROR)
        return 0;
    m_bHeaderPrepared = m_pDevice->PrepareHeader(&header) == MMSYSERR_NOERROR;
    if (m_bHeaderPrepared && m_pDevice->Write(&header) == MMSYSERR_NOERROR)
        return 1;
    // A device that cannot play the ring is no device: close it, so that
    // nothing trusts its position.
    Close();
    return 0;
}

void CLoopingWaveOut::Close()
{
    if (!m_pDevice->IsOpen())
        return;
    const bool bPrepared = m_bHeaderPrepared;
    m_bHeaderPrepared = false;
    IWaveDevice* pDevice = m_pDevice;
    // pOwned and pRing only keep the device and what it plays alive for it.
    auto fnClose = [pDevice, bPrepared, pOwned = m_pOwnedDevice, pHeader = m_pHeader, pRing = m_pRing]
    {
        pDevice->Reset();
        if (bPrepared)
            pDevice->UnprepareHeader(pHeader.get());
        pDevice->Close();
    };
    if (AfxRunBounded(fnClose, CLOSE_BOUND_MS, L"CLoopingWaveOut sound device close", &m_nLeftCloses))
        return;
    // The close left running keeps the device, the header and the ring: this
    // object touches none of them again and goes on with fresh ones, the
    // device winmm's, the ring with the same bytes.
    std::shared_ptr<uint8_t[]> pRing(new uint8_t[static_cast<size_t>(m_nRingSize)]);
    std::memcpy(pRing.get(), m_pRing.get(), static_cast<size_t>(m_nRingSize));
    m_pRing = pRing;
    m_pHeader.reset(new WAVEHDR());
    m_pOwnedDevice.reset(new CWinmmWaveDevice);
    m_pDevice = m_pOwnedDevice.get();
}

int CLoopingWaveOut::SetVolume(DWORD dwVolume)
{
    return m_pDevice->IsOpen() && m_pDevice->SetVolume(dwVolume) == MMSYSERR_NOERROR ? 1 : 0;
}

int CLoopingWaveOut::Pause()
{
    return m_pDevice->IsOpen() && m_pDevice->Pause() == MMSYSERR_NOERROR ? 1 : 0;
}

int CLoopingWaveOut::Restart()
{
    return m_pDevice->IsOpen() && m_pDevice->Restart() == MMSYSERR_NOERROR ? 1 : 0;
}

bool CLoopingWaveOut::GetPlayPosition(int& nPosition)
{
    DWORD dwPlayed = 0;
    if (!m_pDevice->IsOpen() || m_pDevice->GetPosition(dwPlayed) != MMSYSERR_NOERROR)
        return false;
    nPosition = static_cast<int>(dwPlayed % static_cast<DWORD>(m_nRingSize)) & ~1;
    return true;
}

void CLoopingWaveOut::Silence()
{
    std::memset(m_pRing.get(), m_nSilence, static_cast<size_t>(m_nRingSize));
}

void CLoopingWaveOut::Silence(int nFrom, int nTo)
{
    uint8_t* pRing = m_pRing.get();
    if (nFrom < nTo)
    {
        std::memset(pRing + nFrom, m_nSilence, static_cast<size_t>(nTo - nFrom));
    }
    else if (nFrom > nTo)
    {
        std::memset(pRing + nFrom, m_nSilence, static_cast<size_t>(m_nRingSize - nFrom));
        std::memset(pRing, m_nSilence, static_cast<size_t>(nTo));
    }
}

void CLoopingWaveOut::CopyIn(int nAt, const uint8_t* pBytes, int nCount)
{
    const int nFirst = std::min(nCount, m_nRingSize - nAt);
    std::memcpy(m_pRing.get() + nAt, pBytes, static_cast<size_t>(nFirst));
    if (nCount > nFirst)
        std::memcpy(m_pRing.get(), pBytes + nFirst, static_cast<size_t>(nCount - nFirst));
}

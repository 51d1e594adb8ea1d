#include "tessaly_hd/engine/audio.h"

#include "afx/afx_joinable_thread.h"
#include "afx/afx_output.h"
#include "media/looping_wave_out.h"
#include "shared/core/adpcm_decoder.h"
#include "tessaly_hd/core/alaw.h"

#include <algorithm>
#include <chrono>

namespace
{

constexpr int SAMPLE_RATE = 8000;
constexpr int BITS_PER_SAMPLE = 16;
// An ADPCM frame is one block: a 4-byte header, then at most 160 data bytes
// (320 samples, 640 bytes of sound).
constexpr int ADPCM_BLOCK_HEADER_SIZE = 4;
constexpr int ADPCM_BLOCK_DATA_BYTES = 160;
constexpr int ADPCM_OUTPUT_BYTES = 4 * ADPCM_BLOCK_DATA_BYTES;
// How often the sweeper silences what was played: far below one pass of the
// ring, and above the 125 ms one frame lasts, so that it costs nothing.
constexpr auto SWEEP_PERIOD = std::chrono::milliseconds(250);
// A stopped sweeper ends at once, unless the sound device holds it inside a
// call under m_lock; one that has not ended after this is left running.
constexpr DWORD SWEEPER_STOP_BOUND_MS = 5000;

bool IsAlawCode(int nDeviceCode)
{
    return nDeviceCode >= ALAW_DEVICE_CODE_FIRST && nDeviceCode <= ALAW_DEVICE_CODE_LAST;
}

} // namespace

CAudio::CAudio(IWaveDevice* pDevice) : m_pLoop(new CLoopingWaveOut(HD_AUDIO_RING_SIZE, pDevice)) {}

CAudio::~CAudio()
{
    Close();
}

void CAudio::Init(int nDeviceType, int nDeviceCode)
{
    CSingleLock lock(m_lock);
    m_nDeviceType = nDeviceType;
    m_nDeviceCode = nDeviceCode;
    m_nLastPlay = 0;
    m_nPlayed = 0;
    m_nWrite = 0;
    m_nWriteAhead = 0;
    m_bPlaced = false;
    m_pAdpcm.reset();
    m_pAlaw.reset();
}

int CAudio::Open()
{
    {
        CSingleLock lock(m_lock);
        if (m_pLoop->IsOpen())
            return 1;
        WAVEFORMATEX format = {};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 1;
        format.nSamplesPerSec = SAMPLE_RATE;
        format.wBitsPerSample = BITS_PER_SAMPLE;
        format.nBlockAlign = BITS_PER_SAMPLE / 8;
        format.nAvgBytesPerSec = SAMPLE_RATE * format.nBlockAlign;
        if (!m_pLoop->Open(format, 0))
        {
            AfxOutputDebugString(L"CAudio::Open: the sound device cannot play the ring\n");
            return 0;
        }
        m_nLastPlay = 0;
        m_nPlayed = 0;
        m_bPlaced = false;
    }
    std::lock_guard<std::mutex> sweepLock(m_sweepMutex);
    m_bSweepStop = false;
    if (!m_pSweeper)
        m_pSweeper = AfxBeginJoinableThread(Sweep_ThreadProc, this);
    return 1;
}

void CAudio::Clear()
{
    CSingleLock lock(m_lock);
    m_pLoop->Silence();
    // What lay between the play position and the write position is silence
    // now: a write position kept there would hold the next sound back by that
    // much for the whole play that follows.
    m_bPlaced = false;
}

void CAudio::SetDevice(int nDeviceCode)
{
    CSingleLock lock(m_lock);
    if (IsAlawCode(nDeviceCode))
    {
        m_pAdpcm.reset();
        if (!m_pAlaw)
            m_pAlaw.reset(new ALAW);
    }
    else
    {
        m_pAlaw.reset();
        if (!m_pAdpcm)
            m_pAdpcm.reset(new CADPCM_Decoder);
        m_pAdpcm->Reset();
    }
    m_nDeviceCode = nDeviceCode;
}

int CAudio::Decode(const uint8_t* pFrame, int nLength)
{
    if (!pFrame || nLength <= 0)
        return 0;
    if (m_pAlaw)
    {
        const int nBytes = ALAW::Decode(pFrame, nLength, m_decodeBuffer, HD_AUDIO_DECODE_BUFFER_SIZE);
        if (nBytes < 0)
            AfxTrace(L"CAudio::Write: an A-law frame of %d bytes is refused (%d)\n", nLength, nBytes);
        return std::max(nBytes, 0);
    }
    if (m_pAdpcm)
    {
        // Only the data bytes the frame holds: a short frame decodes shorter.
        const int nData = std::min(nLength - ADPCM_BLOCK_HEADER_SIZE, ADPCM_BLOCK_DATA_BYTES);
        if (nData <= 0)
            return 0;
        return m_pAdpcm->Decode(pFrame, nData, m_decodeBuffer, ADPCM_OUTPUT_BYTES, ADPCM_HEADER_VARIANT1);
    }
    return 0;
}

int CAudio::SilencePlayedLocked()
{
    int nPlay = m_nLastPlay;
    // Without a device there is no position: the play position stays.
    if (!m_pLoop->GetPlayPosition(nPlay))
        nPlay = m_nLastPlay;
    m_pLoop->Silence(m_nLastPlay, nPlay);
    // The sweeper looks at least every SWEEP_PERIOD, far below one pass of
    // the ring, so the distance since the last look is never a pass short.
    m_nPlayed += static_cast<uint64_t>((nPlay - m_nLastPlay + HD_AUDIO_RING_SIZE) % HD_AUDIO_RING_SIZE);
    m_nLastPlay = nPlay;
    return nPlay;
}

int CAudio::Write(const uint8_t* pFrame, int nLength, int /*nUnused*/)
{
    CSingleLock lock(m_lock);
    const int nCount = Decode(pFrame, nLength);
    if (nCount <= 0)
        return 0;

    const int nPlay = SilencePlayedLocked();
    // The lead is counted in bytes played and written since the device
    // opened, not within the ring: a write position left from a play that
    // ended half a ring or more ago is behind, never far ahead.
    const int64_t nLead = static_cast<int64_t>(m_nWriteAhead) - static_cast<int64_t>(m_nPlayed);
    int nPlaceAt = -1;
    if (!m_bPlaced || nLead < HD_AUDIO_FRAME_BYTES)
    {
        // A fresh start, or the sound ran dry: the device has already taken
        // up to its latency beyond the position it reports (about 120 ms
        // under Wine), so one frame's lead would leave the next frames no
        // room for the decode thread's jitter and every late frame a hole.
        nPlaceAt = HD_AUDIO_FIRST_LEAD;
    }
    else if (nLead > HD_AUDIO_FAR_LEAD)
    {
        nPlaceAt = HD_AUDIO_FAR_LEAD;
    }
    if (nPlaceAt >= 0)
    {
        m_nWrite = (nPlay + nPlaceAt) % HD_AUDIO_RING_SIZE;
        m_nWriteAhead = m_nPlayed + static_cast<uint64_t>(nPlaceAt);
        m_bPlaced = true;
    }

    m_pLoop->CopyIn(m_nWrite, reinterpret_cast<const uint8_t*>(m_decodeBuffer), nCount);
    m_nWrite = (m_nWrite + nCount) % HD_AUDIO_RING_SIZE;
    m_nWriteAhead += static_cast<uint64_t>(nCount);
    return 1;
}

UINT __cdecl CAudio::Sweep_ThreadProc(LPVOID pParam)
{
    static_cast<CAudio*>(pParam)->SweepLoop();
    return 0;
}

void CAudio::SweepLoop()
{
    std::unique_lock<std::mutex> sweepLock(m_sweepMutex);
    while (!m_sweepWake.wait_for(sweepLock, SWEEP_PERIOD, [this] { return m_bSweepStop; }))
    {
        sweepLock.unlock();
        {
            CSingleLock lock(m_lock);
            SilencePlayedLocked();
        }
        sweepLock.lock();
    }
}

void CAudio::StopSweeper()
{
    {
        std::lock_guard<std::mutex> sweepLock(m_sweepMutex);
        m_bSweepStop = true;
    }
    m_sweepWake.notify_all();
    // The device and the ring go right after this: a sweeper left inside
    // them would use them freed, so the process ends instead.
    if (AfxEndJoinableThread(m_pSweeper, SWEEPER_STOP_BOUND_MS, L"CAudio sweeper"))
        return;
    AfxEndProcessIfThreadsLeft(L"CAudio::StopSweeper()");
    // It ended in between: its object is taken at once.
    AfxEndJoinableThread(m_pSweeper, 0, L"CAudio sweeper");
}

int CAudio::SetVolume(DWORD dwVolume)
{
    CSingleLock lock(m_lock);
    return m_pLoop->SetVolume(dwVolume);
}

int CAudio::Pause()
{
    CSingleLock lock(m_lock);
    return m_pLoop->Pause();
}

int CAudio::Restart()
{
    CSingleLock lock(m_lock);
    return m_pLoop->Restart();
}

void CAudio::Close()
{
    // The sweeper takes m_lock: it is stopped before m_lock is held here.
    StopSweeper();
    CSingleLock lock(m_lock);
    m_pLoop->Close();
    m_pAdpcm.reset();
    m_pAlaw.reset();
    m_nDeviceType = 0;
}

bool CAudio::IsOpen() const
{
    CSingleLock lock(m_lock);
    return m_pLoop->IsOpen();
}

bool CAudio::HasAlawDecoder() const
{
    CSingleLock lock(m_lock);
    return m_pAlaw != nullptr;
}

bool CAudio::HasAdpcmDecoder() const
{
    CSingleLock lock(m_lock);
    return m_pAdpcm != nullptr;
}

int CAudio::GetDeviceType() const
{
    CSingleLock lock(m_lock);
    return m_nDeviceType;
}

int CAudio::GetDeviceCode() const
{
    CSingleLock lock(m_lock);
    return m_nDeviceCode;
}

int CAudio::GetWritePosition() const
{
    CSingleLock lock(m_lock);
    return m_nWrite;
}

const uint8_t* CAudio::GetRing() const
{
    return m_pLoop->GetRing();
}

/*
 * Holds the state the playback threads share: a global play state changed by compare-and-swap, and
 * per playback the speed, flags, positions and three manual-reset events. CreateEvents has to
 * succeed before threads wait on the events. SeekReader moves a reader under the reader lock and
 * clears the end-of-data flag.
 */
#include "orvend_viewer/engine/play_state.h"

#include "afx/cfile.h"
#include "orvend_viewer/core/device_types.h"
#include "orvend_viewer/engine/frame_ctrl.h"

std::atomic<int32_t> g_PlayState {PLAYSTATE_READY};

bool PauseFrom(int32_t nState)
{
    // The state becomes pause only if it still equals nState; if another thread changed it first,
    // the exchange fails and false is returned with that state left in place.
    int32_t nExpected = nState;
    return g_PlayState.compare_exchange_strong(nExpected, PLAYSTATE_PAUSE);
}

CPlaybackState::CPlaybackState()
    : m_nSpeed(1), m_nLastCommand(PLAYSTATE_READY), m_bRun(1), m_hStopEvent(nullptr), m_hStepEvent(nullptr),
      m_hReadEvent(nullptr), m_bEndOfData(0), m_bAudioAllowed(1), m_bRestartTiming(1), m_bSound(1), m_bSingleView(0),
      m_nSingleChannel(0), m_bExportHold(0), m_nCurrentTime(0), m_nCurrentPos(0), m_nLastVideoPos(0),
      m_bChannelModel(0), m_nDeviceType(0), m_nChannelCount(0), m_bHeaderV2(0), m_bFileOpen(0), m_nRangeStart(0),
      m_nRangeEnd(0), m_bUnpaced(0)
{
}

CPlaybackState::~CPlaybackState()
{
    CloseEvents();
}

int CPlaybackState::CreateEvents()
{
    CloseEvents();
    m_hStopEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The read event starts signalled and the stop and step events unsignalled; being
    // manual-reset, each stays set until reset.
    m_hReadEvent = ::CreateEventW(nullptr, TRUE, TRUE, nullptr);
    m_hStepEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (m_hStopEvent && m_hReadEvent && m_hStepEvent)
        return 1;
    // When any creation failed, those that were made are closed too, so the object holds all three
    // events or none.
    CloseEvents();
    return 0;
}

void CPlaybackState::CloseEvents()
{
    for (HANDLE* pEvent : {&m_hStopEvent, &m_hStepEvent, &m_hReadEvent})
    {
        // Each handle is nulled after closing, so the destructor's call after an explicit one
        // closes nothing twice.
        if (*pEvent)
            ::CloseHandle(*pEvent);
        *pEvent = nullptr;
    }
}

void CPlaybackState::SignalAll()
{
    // Setting all three wakes any thread waiting on any of them.
    for (HANDLE hEvent : {m_hStopEvent, m_hStepEvent, m_hReadEvent})
        if (hEvent)
            ::SetEvent(hEvent);
}

bool CPlaybackState::WaitStop(DWORD dwMilliseconds) const
{
    // Without a stop event the wait is a plain sleep that never reports a stop.
    if (!m_hStopEvent)
    {
        ::Sleep(dwMilliseconds);
        return false;
    }
    return ::WaitForSingleObject(m_hStopEvent, dwMilliseconds) == WAIT_OBJECT_0;
}

void CPlaybackState::SetBackup(int nDeviceType, int nChannelCount, int bHeaderV2)
{
    m_nDeviceType = nDeviceType;
    m_nChannelCount = nChannelCount;
    m_bHeaderV2 = bHeaderV2;
    // m_bChannelModel is 1 only for devices whose display traits name the per-channel play model.
    m_bChannelModel = GetDeviceTraits(nDeviceType).display.nPlayModel == PLAY_MODEL_PER_CHANNEL ? 1 : 0;
}

uint64_t CPlaybackState::SeekReader(CFrameCtrl* pReader, uint64_t nPosition)
{
    if (!pReader)
        return CFile::SEEK_FAILED;
    CSingleLock lock(m_ReaderLock);
    const uint64_t nResult = pReader->Seek(static_cast<LONGLONG>(nPosition), CFile::begin);
    // The seek, forgetting the last record and clearing end of data happen together under the
    // reader lock; end of data is cleared even when the seek failed.
    pReader->ForgetLastRecord();
    m_bEndOfData = 0;
    return nResult;
}

// The state through which the user-interface thread and the playback threads
// of the multi-device viewer talk: the play state, the speed and the last
// command, a run flag, three manual-reset events and the flags and positions
// the threads publish. The main window owns one CPlaybackState; both playback
// models work on it.
//
// Every item is read and written whole without a lock (32-bit values as
// atomics, 64-bit positions as 64-bit atomics, which a plain store on i686
// could tear); the last writer wins. To change playback the user-interface
// thread writes m_nSpeed, g_PlayState and m_nLastCommand and then sets
// m_hStepEvent; no handler waits for a thread.
#pragma once

#include "afx/afx_windows.h"
#include "afx/ccritical_section.h"
#include "orvend_viewer/engine/play_transitions.h"

#include <atomic>
#include <cstdint>

class CFrameCtrl;

// Written by the user-interface thread, and set to PLAYSTATE_PAUSE by the
// playback threads after a step, at the start and at the end of the data.
extern std::atomic<int32_t> g_PlayState;

// A playback thread's own pause: PLAYSTATE_PAUSE only if the state is still
// nState, so that a command the user gave meanwhile stands. True when it paused.
bool PauseFrom(int32_t nState);

// How long a stop waits for a playback thread that was told to stop (run
// flag cleared, every event set): far more than any pass takes (one read, one
// decode, one draw or a 20 ms slice of a wait). Only a thread stuck where no
// stop reaches it is still running then; it is left running and counted.
constexpr DWORD PLAYBACK_JOIN_BOUND_MS = 10000;

class CPlaybackState
{
public:
    CPlaybackState();
    ~CPlaybackState();
    CPlaybackState(const CPlaybackState&) = delete;
    CPlaybackState& operator=(const CPlaybackState&) = delete;

    // The three events of an open backup: stop and step manual-reset and not
    // signalled, read manual-reset and signalled. 0 when one cannot be made
    // (those made are closed again).
    int CreateEvents();
    // Only once no thread uses them.
    void CloseEvents();
    // Stop, step and read all set: no waiting thread stays blocked.
    void SignalAll();
    // An interruptible sleep: true when the stop event ended it.
    bool WaitStop(DWORD dwMilliseconds) const;

    // The copies of the open backup's reader values; the model follows the device type.
    void SetBackup(int nDeviceType, int nChannelCount, int bHeaderV2);

    // Moves the reader to an absolute position under the reader lock. The
    // reader then forgets the size of the record it returned before, so a
    // backward read starts from the new position, and m_bEndOfData is
    // cleared: the reader no longer stands at the end. Returns the position,
    // or the reader's failure value.
    uint64_t SeekReader(CFrameCtrl* pReader, uint64_t nPosition);

    std::atomic<int32_t> m_nSpeed;
    std::atomic<int32_t> m_nLastCommand;
    std::atomic<int32_t> m_bRun; // the playback threads run while it is 1

    // Created by CreateEvents before any thread starts, closed after all ended.
    HANDLE m_hStopEvent;
    HANDLE m_hStepEvent;
    HANDLE m_hReadEvent;

    std::atomic<int32_t> m_bEndOfData;    // a reader stands at the end (or, backward, the start) of the data
    std::atomic<int32_t> m_bAudioAllowed; // 0 while the position slider is dragged
    std::atomic<int32_t> m_bRestartTiming;
    std::atomic<int32_t> m_bSound;      // the Sound check box
    std::atomic<int32_t> m_bSingleView; // one channel shown alone, from WM_SINGLE_VIEW
    std::atomic<int32_t> m_nSingleChannel;
    std::atomic<int32_t> m_bExportHold;
    std::atomic<int32_t> m_nCurrentTime;  // recorder time of the last picture the display thread took
    std::atomic<int64_t> m_nCurrentPos;   // file position of that picture
    std::atomic<int64_t> m_nLastVideoPos; // file position of the last video picture drawn
    std::atomic<int32_t> m_bChannelModel; // 1: per-channel model (device types 19, 20, 21)
    std::atomic<int32_t> m_nDeviceType;
    std::atomic<int32_t> m_nChannelCount;
    std::atomic<int32_t> m_bHeaderV2;
    std::atomic<int32_t> m_bFileOpen;
    std::atomic<int64_t> m_nRangeStart;
    std::atomic<int64_t> m_nRangeEnd;
    // 1: play draws every picture as soon as it is decoded, without the
    // pacing waits of either model. The program never sets it; the playback
    // benchmark does, to measure what drawing costs beside decoding.
    std::atomic<int32_t> m_bUnpaced;

    // Held around every read and seek of the shared reader, so a seek from
    // the user-interface thread never falls between a frame's header and its payload.
    CCriticalSection m_ReaderLock;
};

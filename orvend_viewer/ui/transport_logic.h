// The transport buttons as a state machine: from the playback state the
// user-interface thread shares with the playback threads, and the button, to
// the values the handler writes and the side actions it takes. The window
// performs the actions and writes the values; this file decides them, for the
// ring model and for the per-channel model alike.
#pragma once

#include <cstdint>

#include "orvend_viewer/engine/play_transitions.h"

enum TransportButton
{
    TRANSPORT_PAUSE,
    TRANSPORT_STEP,
    TRANSPORT_STEPBACK,
    TRANSPORT_BACKPLAY,
    TRANSPORT_REWIND,
    TRANSPORT_FASTFORWARD,
    TRANSPORT_PLAY,
};

// The three values a transport handler writes. The play state is a plain
// 32-bit integer that the playback threads also write, so it is an int here,
// not a PlayState: 7 and other stray values must pass through unharmed.
struct TRANSPORT_STATE
{
    int32_t nPlayState;   // g_PlayState
    int32_t nSpeed;       // m_nSpeed: 0..4 in the ring model, 1/2/4/8 per channel
    int32_t nLastCommand; // m_nLastCommand
};

// What the handler reads besides the state.
struct TRANSPORT_CONTEXT
{
    bool bChannelModel;  // m_bChannelModel
    bool bFileOpen;      // m_bFileOpen
    bool bReaderOpen;    // m_pFrameCtrl exists (the ring model's export deletes it)
    bool bExportHold;    // m_bExportHold
    bool bExportRunning; // the Make AVI dialog is converting right now
    bool bReaderAtEnd;   // per-channel Play: the reader stands at the end of its file (taken before any seek)
};

// Where the per-channel Play resynchronises the channels and puts the reader
// before it writes the new state.
enum TRANSPORT_RESYNC
{
    TRANSPORT_RESYNC_NONE,
    TRANSPORT_RESYNC_DATA_START, // ResetChannelSync, seek to DataStart
    TRANSPORT_RESYNC_LAST_DRAWN, // ResetChannelSync, seek to the display control's m_nLastDrawnPos
};

// The handler's work, in the order the window does it:
//  1. bReopen: delete the Make AVI dialog and BkOpen m_strPath; on failure
//     show the version title and the idle display.
//  2. bClearExportHold: m_bExportHold = 0. nResyncBefore: resync and seek.
//  3. bStepReposition: g_PlayState = PLAYSTATE_PAUSE, m_nLastCommand =
//     state.nLastCommand, ClearRingIndices, every channel back to a key
//     frame, seek the reader to StepSeekOffset(m_nLastVideoPos) -- all
//     before the step state is written, so that the threads never step from
//     the old ring contents or the decoders' references ahead of the screen.
//  4. bSilenceAudio: fill the audio ring with its silence byte.
//  5. bClearEndOfData: m_bEndOfData = 0.
//  6. bWriteSpeed: m_nSpeed = state.nSpeed; bWriteState: g_PlayState and
//     m_nLastCommand from state.
//  7. bResyncAfter: ResetChannelSync and seek to DataStart.
//  8. bSetStepEvent: SetEvent(m_hStepEvent).
// A result with nothing set changes nothing; bRefusedForExport says why.
struct TRANSPORT_RESULT
{
    TRANSPORT_STATE state; // the values after the handler; unchanged unless written
    bool bWriteSpeed;
    bool bWriteState;
    bool bSetStepEvent;
    bool bReopen;
    bool bClearExportHold;
    TRANSPORT_RESYNC nResyncBefore;
    bool bStepReposition;
    bool bSilenceAudio;
    bool bClearEndOfData;
    bool bResyncAfter;
    bool bRefusedForExport; // the press would re-open the backup under a running export
};

// Pure: reads nothing but its arguments. With nothing to control (no backup
// open, or the ring model's reader gone after an export) only Play acts, by
// re-opening the last backup in the ring model.
TRANSPORT_RESULT DecideTransport(TransportButton nButton, const TRANSPORT_STATE& current,
                                 const TRANSPORT_CONTEXT& context);

// The reader offset a ring-model step repositions to: the last drawn video
// picture's position rounded down to the 32-byte record alignment. The whole
// 64-bit position is kept, so a backup beyond 4 GiB steps where it stands.
uint64_t StepSeekOffset(uint64_t nLastVideoPos);

// The per-channel playback model, for device types 19, 20 and 21: one queue
// reader thread and 20 channel threads. The reader reads forward or backward
// as g_PlayState says, measures each channel's frame rate and queues every
// frame in its channel's CChannelQueue, holding back while enough frames
// wait. Each channel thread takes its own queue, decodes with its own
// decoder, paces each frame by its rate and the speed (device type 21: by the
// frames' microsecond stamps against the performance counter), draws it and
// plays the sound of the channel shown alone.
//
// Threads and ownership:
// - m_ReadFrame, the rate members and the time-base reset belong to the
//   queue reader during a pass (m_PassLock); ResetChannelSync takes the same
//   lock, so no frame read before a reset is queued after it.
// - Queue i is pushed by the reader and popped by channel thread i, each
//   operation under the queue's own lock; m_H264Decoder[i] is channel thread
//   i's alone while the threads run.
// - The shared time base of device type 21 is set and read under m_TimeBaseLock.
// - The reader is shared with the user-interface thread's seeks under the
//   state's m_ReaderLock.
#pragma once

#include "afx/afx_windows.h"
#include "afx/ccritical_section.h"
#include "afx/cwinthread.h"
#include "media/timer_resolution.h"
#include "orvend_viewer/engine/channel_pacing.h"
#include "orvend_viewer/engine/channel_queue.h"
#include "orvend_viewer/engine/frame_records.h"
#include "orvend_viewer/engine/h264_decoder.h"
#include "shared/core/backup_format.h"

#include <atomic>
#include <cstdint>
#include <optional>

class CFrameCtrl;
class CPlaybackState;
class IAudioOutput;
class IPictureTarget;

// The reader holds back while this many frames per channel of the backup wait
// in all queues together: it bounds the memory of the queues (each frame
// holds its payload) and the latency of a change of direction.
constexpr int QUEUE_FRAMES_PER_CHANNEL = 30;

struct CHANNEL_STATS
{
    std::atomic<uint32_t> nReaderPasses {0};
    std::atomic<uint32_t> nReaderIdlePasses {0}; // paused, or waiting for a command
    std::atomic<uint32_t> nFlowWaits {0};        // waits of the reader for the queues to drain
    std::atomic<uint32_t> nStepWaits {0};        // step waits the channel threads entered
    std::atomic<int32_t> nFramesInHand {0};      // frames the channel threads took and have not freed yet
    std::atomic<uint32_t> nLeft {0};             // threads a stop had to leave running
};

class CChannelPlayback
{
public:
    // The state must outlive this object: the threads work on it to the end.
    explicit CChannelPlayback(CPlaybackState& state);
    // Stops the threads and releases the decoders.
    ~CChannelPlayback();
    CChannelPlayback(const CChannelPlayback&) = delete;
    CChannelPlayback& operator=(const CChannelPlayback&) = delete;

    // What the threads use; none is owned.
    void Attach(CFrameCtrl* pFrameCtrl, IPictureTarget* pDraw, IAudioOutput* pAudio);

    // The open's resets: no channel thread counted, the reader paused until
    // its first pass, no direction yet, the first seek of a direction change
    // only armed, no resynchronisation pending, no key frame seen.
    void ResetForOpen();
    // The 20 decoders at the device type's channel size; 0 at the first failure.
    int InitDecoders(int nDeviceType);
    void ReleaseDecoders();

    // Play state PLAYSTATE_PLAY, then the queue reader and the 20 channel
    // threads, which take the channel indices 0 to 19 in start order. 1 when
    // all run; otherwise the started ones are stopped again and 0 returned.
    int StartPlayThreads();
    // Clears m_bRun, sets every event, joins the reader and the channel
    // threads (one still running after PLAYBACK_JOIN_BOUND_MS is left running,
    // kept and counted) and empties the queues. Returns the number left. The system
    // timer, fine while the threads run, is given back.
    int StopPlayThreads();
    // Ends one channel thread within the bound, closes its handle and clears
    // it; the result of closing. A handle never set costs no wait.
    int WaitThreadEnd(HANDLE* phThread);

    // Empties the queues and restarts the rate measurement and the time base.
    void ResetChannelSync();
    // Before the reading direction changes: the reader goes back to where the
    // queued frames begin (forward the smallest, backward the largest read
    // position of the queues' oldest frames).
    void SeekToQueuedFrame(int bForward);
    // Frames waiting in all queues.
    int GetQueuedCount();

    static UINT __cdecl QueueReadThreadProc(LPVOID pParam);
    static unsigned __stdcall ChannelThread(void* pParam);

    // For watching the threads: each one's handle (null when it is not
    // running), and the queue length the reader keeps to.
    HANDLE GetQueueReadThreadHandle() const { return m_pQueueReadThread ? m_pQueueReadThread->m_hThread : nullptr; }
    HANDLE GetChannelThreadHandle(int nChannel) const { return m_hChannelThread[nChannel]; }
    int GetQueueThreshold() const { return m_nQueueThreshold; }
    // The position slider's seek while it moves: the reader goes on from
    // nPosition, and the next change of reading direction leaves it there.
    void SeekForSlider(uint64_t nPosition);
    // Its release: ResetChannelSync, with the reader back at the place of the
    // last seek.
    void ResumeAfterSlider();

    CHANNEL_STATS m_Stats;

private:
    // ResetChannelSync; with pSeekTo, the reader is moved there before its next pass.
    void ResetChannelSyncFrom(const uint64_t* pSeekTo);

    CChannelQueue m_ChannelQueue[MAX_CHANNELS];
    CH264Decoder m_H264Decoder[MAX_CHANNELS];
    FRAME_INFO m_ReadFrame;
    CWinThread* m_pQueueReadThread;
    HANDLE m_hChannelThread[MAX_CHANNELS];
    unsigned m_nChannelThreadId[MAX_CHANNELS];
    std::atomic<int32_t> m_nChannelThreadCount;
    std::atomic<int32_t> m_bReaderPaused;
    std::atomic<int32_t> m_nReaderState; // the state the reader acted on last; the channel threads follow it
    std::atomic<int32_t> m_nQueueThreshold;
    std::atomic<int32_t> m_bResyncRequest;
    std::atomic<int32_t> m_bSeekArmed;
    // The slider's last seek since its last release (user-interface thread).
    uint64_t m_nSliderTarget;
    // Counts the times the queues were emptied by ResetChannelSync: a channel
    // thread that sees it change goes on only from a key frame, and drops a
    // frame it took before the reset and has not drawn yet, so no picture of
    // the old place shows after a seek.
    std::atomic<uint32_t> m_nSyncResets;

    void QueueReadThread();
    void ForwardPass(int32_t nState);
    void BackwardPass(int32_t nState);
    // The reader's flow control: waits while the queues hold the threshold or
    // more, until a stop or a new command.
    void HoldBack(int32_t nState, DWORD dwPoll);
    // Reads one frame into m_ReadFrame under the reader lock: the result,
    // the read position before it and the record size.
    template <typename READ> int ReadFrame(READ read, uint64_t& nReadPosition, uint32_t& nRecordSize);
    void ClearReadFrame();
    // Takes the resynchronisation a hidden channel asked for; true when it did.
    bool Resynchronise();
    // The reader acts on nState from now: the channel threads follow it.
    void ActOn(int32_t nState);

    void RunChannel();
    // Waits for the next step; false when the stop ended the wait.
    bool WaitForStep();
    // Decodes a channel's video frame at the size the display shows the
    // channel at, where it asks for one, else whole.
    bool DecodeForShow(CH264Decoder& decoder, const FRAME_ITEM& item);
    void TakeTimeBase(CHANNEL_TIME_BASE& base);
    void StartTimeBase(uint64_t nTimeStamp, int64_t nCounter);

    CPlaybackState& m_state;
    CFrameCtrl* m_pFrameCtrl;
    IPictureTarget* m_pDraw;
    IAudioOutput* m_pAudio;

    CCriticalSection m_PassLock;
    // Under m_PassLock.
    int m_bKeySeen[MAX_CHANNELS];
    CHANNEL_RATE m_Rate[MAX_CHANNELS];
    uint64_t m_nRecordedDataStart;

    // Held from the start of the threads until they all ended.
    std::optional<CTimerResolution> m_timerResolution;

    CCriticalSection m_TimeBaseLock;
    // Under m_TimeBaseLock.
    uint64_t m_nBaseTimeStamp;
    int64_t m_nBaseCounter;
    int64_t m_nCounterFrequency;
};

// The ring playback model, for every device type but 19, 20 and 21: three
// threads joined by two rings. The ring reader reads frames into m_FrameRing
// as g_PlayState says; the ring decode thread turns video frames into
// pictures (passing audio frames through) into m_PictureRing; the display
// thread paces the pictures, draws them and sends the sound of the channel
// shown alone to the audio output.
//
// Threads and ownership:
// - m_FrameRing: the slot at the write index belongs to the ring reader,
//   published slots to the decode thread; m_PictureRing likewise between the
//   decode and the display thread (see CRingStatus).
// - m_pFrameDecode is used by the decode thread, by the decode workers, by
//   the ring reader (which looks at the key-frame waits in a step) and, for
//   the paused slider preview, by the user-interface thread. A channel's
//   decoder and key-frame wait are used only under that channel's
//   m_ChannelLock; a bank whose channels share working state decodes only
//   under m_DecodeLock as well, one frame at a time. Lock order: m_DecodeLock,
//   then a channel's lock.
// - Where the channels' decoders are independent and the machine has more
//   than one core, the decode thread hands video frames to m_decodeWorkers
//   and publishes their pictures in the order the frames came in; a frame in
//   a worker's hands counts as in flight between the two rings.
// - The reader is shared with the user-interface thread's seeks under the
//   state's m_ReaderLock.
// - g_FrameDelay is the display thread's alone.
// - The reader writes g_PlayState only through the display: where it finds no
//   further frame it leaves m_nHaltState, and the display pauses once the
//   rings are drained, so what was read is still shown.
// - Buffers, the bank and the attached objects change only while no thread runs.
#pragma once

#include "afx/afx_windows.h"
#include "afx/ccritical_section.h"
#include "afx/cwinthread.h"
#include "media/sock_delay.h"
#include "media/timer_resolution.h"
#include "orvend_viewer/engine/decode_workers.h"
#include "orvend_viewer/engine/frame_records.h"
#include "orvend_viewer/engine/ring_status.h"
#include "shared/core/backup_format.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CChannelPlayback;
class CFrameCtrl;
class CFrameDecode;
class CPlaybackState;
class IAudioOutput;
class IPictureTarget;

// The display thread's delay per pass in microseconds. It keeps its value
// from one backup to the next.
extern std::atomic<int32_t> g_FrameDelay;

// At most FRAME_RING_SIZE - 1 frames wait for the decoder.
constexpr int FRAME_RING_SIZE = 10;
constexpr int PICTURE_RING_MAX = 50;

// Counters the threads keep, for the log and the tests.
struct RING_STATS
{
    std::atomic<uint32_t> nReaderPasses {0};
    std::atomic<uint32_t> nReaderIdlePasses {0};
    std::atomic<uint32_t> nGroupFullWaits {0}; // waits for room while publishing a backward group
    std::atomic<uint32_t> nDisplayPasses {0};
    std::atomic<uint32_t> nDisplayIdlePasses {0};
    std::atomic<uint32_t> nLeft {0};          // threads a stop had to leave running
    std::atomic<uint32_t> nInlineDecodes {0}; // lone frames the decode thread decoded beside its workers
    std::atomic<uint32_t> nWorkerJobs {0};    // video frames handed to the decode workers
    std::atomic<uint32_t> nBufferWaits {0};   // frames kept in the frame ring while no pixel buffer was free
    std::atomic<uint64_t> nWorkerBusyUs {0};  // time the decode workers spent decoding, all together
    // Where each thread's time goes, in microseconds, for the benchmark.
    std::atomic<uint64_t> nReadUs {0};         // the ring reader reading frames
    std::atomic<uint64_t> nReadFullUs {0};     // the ring reader waiting for room in the frame ring
    std::atomic<uint64_t> nDispatchUs {0};     // the decode thread moving frames and pictures
    std::atomic<uint64_t> nDispatchWaitUs {0}; // ... waiting for the oldest worker's picture
    std::atomic<uint64_t> nDispatchFullUs {0}; // ... waiting for room in the picture ring
    std::atomic<uint64_t> nDisplayDrawUs {0};  // the display thread drawing
    std::atomic<uint64_t> nDisplayEmptyUs {0}; // ... waiting for a picture
    std::atomic<uint32_t> nStaleFrames {0};    // frames read before a ring reset, dropped by it
    // The display's pacing as its last pass left it, for a report of where playback stands.
    std::atomic<int64_t> nPaceDueUs {0};    // where its pace clock has that pass
    std::atomic<uint32_t> nClockSecond {0}; // its measurement's recorder second
    std::atomic<int32_t> nMeasurePhase {0}; // RING_MEASURE_PHASE
};

class CRingPlayback
{
public:
    // The state must outlive this object: the threads work on it to the end.
    explicit CRingPlayback(CPlaybackState& state);
    // Stops the threads and frees the rings and the bank.
    ~CRingPlayback();
    CRingPlayback(const CRingPlayback&) = delete;
    CRingPlayback& operator=(const CRingPlayback&) = delete;

    // What the threads use; none is owned. hNotifyWnd gets WM_PLAY_END with
    // nOpenTag in wParam, so that it can tell an end of the backup it has
    // open from a stale one of a backup closed since.
    void Attach(CFrameCtrl* pFrameCtrl, IPictureTarget* pDraw, IAudioOutput* pAudio, HWND hNotifyWnd,
                WPARAM nOpenTag = 0);

    // The number of decode workers the next CreateBuffers plans for (by
    // default DECODE_WORKERS_PER_PROCESSOR: one for each processor the
    // process may run on when it plans; below 2, one thread decodes). The
    // backup's channel count, when known, caps it.
    static constexpr int DECODE_WORKERS_PER_PROCESSOR = -1;
    void SetDecodeWorkers(int nWorkers) { m_nDecodeWorkers = nWorkers; }
    // The memory the next CreateBuffers gives the decode workers' pixel
    // buffers, each as large as a picture ring slot; whatever it is, there
    // is one buffer for each worker and one more.
    void SetDecodeBufferBudget(uint64_t nBytes) { m_nDecodeBufferBudget = nBytes; }
    // The decode workers running now; 0 when the decode thread decodes alone.
    int GetDecodeWorkerCount() const { return m_decodeWorkers.GetWorkerCount(); }

    // The ten frame slots and the picture ring the device type needs, and
    // the decode workers' jobs; 0 when memory ran out for the rings (what was
    // allocated stays until FreeBuffers). Jobs that cannot be had mean fewer
    // workers, or none.
    int CreateBuffers(int nDeviceType);
    void FreeBuffers();
    // Creates and opens the decoder bank for the device type, after
    // CreateBuffers: a picture that would not fit a ring slot is dropped. 0 on failure.
    int CreateDecoderBank(int nDeviceType);
    void DeleteDecoderBank();

    // Play state PLAYSTATE_PLAY, every channel back to its first key frame,
    // rings empty, then the reader, decode and display threads. 1 when all
    // three run; otherwise the started ones are stopped again and 0 returned.
    int StartPlayThreads();
    // Clears m_bRun, sets every event and joins the three threads. A thread
    // still running after PLAYBACK_JOIN_BOUND_MS is left running, kept and counted.
    // Returns the number left. Safe when nothing runs. The system
    // timer, fine while the threads run, is given back.
    int StopPlayThreads();

    // Both rings empty, from any thread while the threads run.
    void ClearRingIndices();
    // The position slider's move: both rings emptied, with bWaitKeyFrames
    // every channel back to its next key frame, and the reader moved, all
    // under the reader lock, so no frame from the old position follows the reset.
    void Reposition(uint64_t nPosition, bool bWaitKeyFrames);
    // The first press of Step or Step back: as Reposition with every channel
    // back to a key frame, the reader at nPosition (at or just before the
    // picture on screen, at nShownPosition). A step forward passes over that
    // picture and shows the frame after it, decoded from its key frame.
    void RepositionForStep(uint64_t nPosition, int64_t nShownPosition);
    // Every channel of the bank waits for its next key frame.
    void SetWaitKeyFrames();
    // The position slider moved to nTarget in this model: as Reposition with
    // every channel back to a key frame, speed 0 and no sound until the
    // release. Paused, the next key frame from there is read and decoded
    // into slots of the preview's own, which no playback thread touches, and
    // becomes the picture on screen: the picture to draw, or null when none
    // could be read or decoded.
    PICTURE_INFO* SlideTo(uint64_t nTarget);
    // The position slider's release, once a backup is open: resumes either
    // model after a seek (the per-channel model's queues are emptied and its
    // timing starts again when pChannelModel is given). The caller decides
    // whether there is anything to resume: in the per-channel model this
    // object has no reader of its own. In this model the rings start again
    // from the slider's last place, so no frame read since is lost.
    void ResumeAfterSeek(CChannelPlayback* pChannelModel);

    // Where playback stands, in one line: the play state, both rings, the
    // decode workers, the end of the data and the display's pacing. For the
    // log and for a test whose wait for the threads failed.
    std::string DescribeState() const;

    static UINT __cdecl RingReadThreadProc(LPVOID pParam);
    static UINT __cdecl RingDecodeThreadProc(LPVOID pParam);
    static UINT __cdecl DisplayThreadProc(LPVOID pParam);

    // For watching the rings and threads: the indices, the number of picture
    // slots, and each thread's handle (null when it is not running).
    const CRingStatus& GetFrameRingIndices() const { return m_FrameRingIndices; }
    const CRingStatus& GetPictureRingIndices() const { return m_PictureRingIndices; }
    int GetPictureRingSize() const { return m_nPictureRingSize; }
    HANDLE GetReadThreadHandle() const { return ThreadHandle(m_pRingReadThread); }
    HANDLE GetDecodeThreadHandle() const { return ThreadHandle(m_pRingDecodeThread); }
    HANDLE GetDisplayThreadHandle() const { return ThreadHandle(m_pDisplayThread); }

    RING_STATS m_Stats;

private:
    static HANDLE ThreadHandle(const CWinThread* pThread) { return pThread ? pThread->m_hThread : nullptr; }

    FRAME_INFO m_FrameRing[FRAME_RING_SIZE];
    // Bytes each frame slot's read really filled: header and padded payload.
    uint32_t m_nFrameRecordSize[FRAME_RING_SIZE];
    PICTURE_INFO m_PictureRing[PICTURE_RING_MAX];
    // The user-interface thread's own, for the paused slider's preview.
    FRAME_INFO m_PreviewFrame;
    PICTURE_INFO m_PreviewPicture;
    // Under the reader lock: the slider's last place since its last release;
    // NO_SLIDE_TARGET when it has not moved.
    static constexpr int64_t NO_SLIDE_TARGET = -1;
    int64_t m_nSlideTarget = NO_SLIDE_TARGET;
    int m_nPictureRingSize;
    uint32_t m_nPictureBufferSize; // bytes behind each picture slot's pixels
    CRingStatus m_FrameRingIndices;
    CRingStatus m_PictureRingIndices;
    CWinThread* m_pRingReadThread;
    CWinThread* m_pRingDecodeThread;
    CWinThread* m_pDisplayThread;
    CSockDelay m_SockDelay;
    std::unique_ptr<CFrameDecode> m_pFrameDecode;
    CDecodeWorkers m_decodeWorkers;
    int m_nDecodeWorkers;           // asked for; see SetDecodeWorkers
    int m_nPlannedWorkers = 0;      // what CreateBuffers made jobs for
    uint64_t m_nDecodeBufferBudget; // see SetDecodeBufferBudget
    bool m_bChannelsApart = false;  // the bank's channels share no working state
    CCriticalSection m_ChannelLock[MAX_CHANNELS];

    // The slider's preview: the next key frame from the reader's position,
    // decoded into the preview's slots under the bank's lock, so it never
    // runs beside the decode thread's decoding; null when no picture.
    PICTURE_INFO* PreviewKeyFrame();
    // The preview's own frame and picture slots, made at its first use and
    // freed with the rings; false when memory ran out.
    bool MakePreviewSlots();

    void RingReadThread();
    void RingDecodeThread();
    void DisplayThread();

    // One pass of each reading case; a frame published goes to the decoder.
    void ReadForward(int32_t nState, bool bKeyFrames);
    void ReadStep(int32_t nState);
    void ReadPrevKey(int32_t nState);
    void ReadBackGroup(int32_t nState);
    // A step reads its next frame only once the last one has gone through
    // both rings and the display has not paused: true (after a short wait)
    // while that is not so.
    bool StepInFlight(int32_t nState);
    // With a video frame in the slot at the ticket and the reader just past
    // it: publishes its channel's frames from the key frame before it,
    // unfilled (decoded, never shown), then the frame itself filled. False
    // when no key frame lies before it: nothing is published, and the reader
    // stands where the search ended.
    bool PublishFromKeyFrame(RING_TICKET ticket, int32_t nState);
    // Whether the decoder of the channel waits for a key frame.
    bool WaitsForKeyFrame(int nChannel);
    // Reading turns from backward to forward: once the decoder has taken
    // every frame read backward, every channel starts again at a key frame.
    // False (after a short wait) while backward frames remain.
    bool TurnForward();
    // Fills the frame slot at the ticket: 0, the reader's end value, or
    // READ_STALE when a ring reset came since the ticket was taken. The check
    // is made under the reader lock, which every reset that moves the reader
    // holds: a slot of before a reset is never filled from the new place, so
    // the reset drops only frames of the old one.
    static constexpr int READ_STALE = -1000;
    template <typename READ> int ReadInto(const RING_TICKET& ticket, READ read);
    // Takes the next frame slot and reads one frame into it: true when one
    // was read. A full ring waits a moment; a reader that found no further
    // frame halts in nState; a ring reset since the slot was taken does neither.
    template <typename READ> bool ReadOrHalt(RING_TICKET& ticket, int32_t nState, READ read);
    // Publishes a frame slot, waiting while the ring is full; false when a
    // stop or a ring reset ended the wait (the slot is then dropped).
    bool PublishFrame(const RING_TICKET& ticket);
    // The next frame slot of the same generation, waiting while it is not free.
    bool NextFrameSlot(RING_TICKET& ticket);
    // The reader found no further frame in nState (the start of the data
    // backward, the end in a step).
    void HaltAt(int32_t nState);
    // The display's side of a halt: pauses once both rings are drained. True
    // when it paused.
    bool DrainedHalt();

    void DecodeOne(const RING_TICKET& frameTicket, const RING_TICKET& pictureTicket);
    // The payload bytes of a frame slot that may be decoded: never more than its read filled.
    uint32_t PayloadOf(int nFrameSlot) const;
    // Copies what a picture takes from its frame.
    static void TakeFrameFields(const FRAME_INFO& frame, PICTURE_INFO& picture);
    // A sound frame passed through: its header and payload, cut to what the slot holds.
    void PassAudio(const uint8_t* pRecord, uint32_t nPayload, PICTURE_INFO& picture) const;
    // Whether the decode thread decodes the frame's video (its channel is shown).
    bool DecodesVideoOf(const FRAME_INFO& frame) const;
    // Decodes one frame under the channel's lock; with pGeneration, only when
    // no ring reset came since that frame-ring generation. Null when no picture.
    const uint8_t* DecodeChannelFrame(const uint8_t* pBuffer, int nPayload, int nChannel, PICTURE_INFO& picture,
                                      int32_t nShownWidth, int32_t nShownHeight, const uint32_t* pGeneration);
    // A decode worker's job, timed.
    bool DecodeJob(DECODE_JOB& job);
    // Decodes the frame ring's only frame on the decode thread when no
    // worker has work; true when it did.
    bool DecodeAloneInline();
    // The parallel decode's passes on the decode thread: frames from the
    // frame ring to the workers, and the workers' pictures, oldest first, to
    // the picture ring. Each returns whether it moved anything; bBlocked
    // tells that the oldest picture waits for room in the picture ring.
    bool SubmitFrames();
    bool PublishDecoded(bool& bBlocked);
    // A job's picture into a picture ring slot: the fields copied, the pixel
    // buffers traded, so no picture is copied twice.
    void TradePicture(DECODE_JOB& job, PICTURE_INFO& slot);
    // A sound job's record into a picture ring slot, with its fields.
    void CopySound(const DECODE_JOB& job, PICTURE_INFO& slot) const;
    // Nothing read is waiting in the frame ring or the workers.
    bool FramesDecoded() const;
    // Nothing read is waiting anywhere before the screen.
    bool PipelineEmpty() const;
    // False when a stop, a ring reset or a new command cut the wait short.
    bool PaceDelay(uint32_t nMicroseconds);
    // Both rings drained after the reader met the end: pause, back to the
    // data start, one WM_PLAY_END. True when it was the end.
    bool EndOfPlayback(int32_t nState);
    // Sound of the channel shown alone, when the conditions allow; true when they did.
    bool WriteAudioIf(const PICTURE_INFO& picture);
    // The sound pictures that follow, written each when allowed (bWriteEach) or
    // passed over; returns the position of the last one handled.
    int64_t TakeFollowingAudio(bool bWriteEach, int64_t nPassPosition);

    CPlaybackState& m_state;
    CFrameCtrl* m_pFrameCtrl;
    IPictureTarget* m_pDraw;
    IAudioOutput* m_pAudio;
    HWND m_hNotifyWnd;
    WPARAM m_nOpenTag;
    bool m_bSingleChannelBackup;
    CCriticalSection m_DecodeLock;
    static constexpr int32_t NO_HALT = -1;
    // The state in which the reader found no further frame; NO_HALT when none.
    std::atomic<int32_t> m_nHaltState;
    static constexpr int64_t NO_STEP_FROM = -1;
    // Under the reader lock: the picture on screen at the last step
    // reposition, which the next forward step passes over; NO_STEP_FROM when none.
    int64_t m_nStepFrom;
    // The ring reader's own: its last reading pass went backward.
    bool m_bReadBackward;
    // Held from the start of the threads until they all ended.
    std::optional<CTimerResolution> m_timerResolution;
};

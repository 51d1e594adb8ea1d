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
// - m_pFrameDecode is used by the decode thread, by the ring reader (which
//   looks at the key-frame waits in a step) and, for the paused slider
//   preview, by the user-interface thread, always under m_DecodeLock.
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
#include "orvend_viewer/engine/frame_records.h"
#include "orvend_viewer/engine/ring_status.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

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
    std::atomic<uint32_t> nLeft {0}; // threads a stop had to leave running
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

    // The ten frame slots and the picture ring the device type needs; 0 when
    // memory ran out (what was allocated stays until FreeBuffers).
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
    // The position slider's release, once a backup is open: resumes either
    // model after a seek (the per-channel model's queues are emptied and its
    // timing starts again when pChannelModel is given). The caller decides
    // whether there is anything to resume: in the per-channel model this
    // object has no reader of its own.
    void ResumeAfterSeek(CChannelPlayback* pChannelModel);
    // The paused slider's preview: the next key frame from the reader's
    // position, read and decoded into the slots at the write indices (the
    // paused threads do not touch them, and the indices stay). The picture,
    // or null when none could be read or decoded.
    PICTURE_INFO* PreviewKeyFrame();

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
    int m_nPictureRingSize;
    uint32_t m_nPictureBufferSize; // bytes behind each picture slot's pixels
    CRingStatus m_FrameRingIndices;
    CRingStatus m_PictureRingIndices;
    CWinThread* m_pRingReadThread;
    CWinThread* m_pRingDecodeThread;
    CWinThread* m_pDisplayThread;
    CSockDelay m_SockDelay;
    std::unique_ptr<CFrameDecode> m_pFrameDecode;

    // Decodes for the preview under the bank's lock, so it never runs beside
    // the decode thread's decoding; null when no picture.
    const uint8_t* DecodePreview(const FRAME_INFO& frame, PICTURE_INFO& picture);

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
    // Fills the frame slot at the ticket: 0 or the reader's end value.
    template <typename READ> int ReadInto(const RING_TICKET& ticket, READ read);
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
    void PaceDelay(uint32_t nMicroseconds);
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

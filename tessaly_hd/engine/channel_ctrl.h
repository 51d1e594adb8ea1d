// One channel of the high-definition viewer's engine: a five-slot ring of
// frames filled by the engine's ReadFile thread, an H.264 decoder, and a
// decode thread that decodes, converts to YUYV 4:2:2 (640 x 360, or the
// picture's own size up to 1920 x 1080 when the channel is shown full size),
// waits until the picture is due and hands it to the channel's tile through
// the draw callback. Audio frames go to the owner's sound output while the
// channel is full size.
//
// Threads: the decode thread is the ring's only consumer and the only user of
// the decoder and the picture, except that Set_FullSize converts and draws
// the last picture again on the caller's thread: m_DecoderLock separates the
// two uses of the decoder. The picture and its pixels are refilled under the
// picture lock, which the tile's paint handler takes before it reads them.
// Lock order: decoder, picture, then the tile's presenter.
// The engine's thread is the ring's only producer (Put_Frame).
#pragma once

#include "afx/ccritical_section.h"
#include "afx/cwinthread.h"
#include "media/sock_delay.h"
#include "tessaly_hd/core/channel_rules.h"
#include "tessaly_hd/core/frame_queue.h"
#include "tessaly_hd/core/hd_records.h"
#include "tessaly_hd/core/picture_desc.h"
#include "tessaly_hd/core/play_mode.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CH264Decoder;
class IChannelOwner;

// Slots in a channel's ring.
constexpr uint32_t CHANNEL_QUEUE_SLOTS = 5;

// Put_Frame's results.
constexpr int CHANNEL_PUT_DONE = 1;     // the frame is in the ring
constexpr int CHANNEL_PUT_FULL = 0;     // no free slot: try the same frame again later
constexpr int CHANNEL_PUT_DROPPED = -1; // the channel cannot take frames (or this one): it is dropped

// How long a stop waits for the decode thread. A thread still running then
// (held in a draw) is reported and left to end by itself: no second thread
// starts beside it and nothing it uses is reset or freed under it.
constexpr DWORD CHANNEL_STOP_REPORT_MS = 2000;

// The channel's memory: zeroed, or null; freed with std::free. Tests hand in
// one that fails.
using PFN_CHANNEL_ALLOC = PFN_QUEUE_ALLOC;

class CChannelCtrl
{
public:
    // Allocates the ring and its payload blocks, opens the decoder for
    // 640 x 360 YUYV and starts the decode thread. A channel whose memory
    // cannot be had is unusable: no decoder and no thread, and every frame
    // put to it is dropped. pOwner may be null (no skip rules, no sound).
    explicit CChannelCtrl(IChannelOwner* pOwner, PFN_CHANNEL_ALLOC pfnAlloc = nullptr);
    ~CChannelCtrl();
    CChannelCtrl(const CChannelCtrl&) = delete;
    CChannelCtrl& operator=(const CChannelCtrl&) = delete;

    // Creates the stop, frame and step events; 0 when one cannot be made.
    int Create_Event();
    // Stops the decode thread (waiting at most CHANNEL_STOP_REPORT_MS),
    // shows the tile's idle picture when bShowIdle is 1, empties the ring,
    // opens the decoder again at 640 x 360, clears the pacing and starts a new
    // decode thread that waits for a key frame. Called on the engine's
    // caller's thread while the engine's ReadFile thread is parked. A thread
    // that did not end in time keeps the channel as it is: frames put to it
    // are dropped until a later restart finds that thread ended. 1.
    // dwStopBound: what is left of a bound shared by several channels.
    int Restart_Thread(int bShowIdle, DWORD dwStopBound = CHANNEL_STOP_REPORT_MS);
    // Stops the decode thread for good, waiting at most dwBound. False when
    // it is still running (reported): the channel must then outlive it, so
    // its owner does not destroy it.
    bool Stop_Thread(DWORD dwBound = CHANNEL_STOP_REPORT_MS);
    // Tells the decode thread to stop without waiting: an owner stopping
    // many channels asks them all first, so that threads held at once cost
    // one bound, not one each.
    void Ask_Stop();
    // Whether a stopped decode thread is still running past its bound.
    bool Is_ThreadLate() const { return m_pThread != nullptr && m_bStopping.load(); }
    void Set_Window(void* pWindow);
    // Full size converts pictures at their own size (up to 1920 x 1080). A
    // paused channel going full size has its last picture converted and
    // drawn again at once, on this thread.
    void Set_FullSize(int bFullSize);

    int Check_Skip(const FRAME_DESC& frame, int& nFill) const;
    // Sleeps until a picture stamped nTimeMs is due (CFramePacer).
    void Wait_FrameTime(uint64_t nTimeMs);
    static UINT __cdecl Decode_ThreadProc(LPVOID pParam);

    // The ring's producer side, for the engine's ReadFile thread: copies the
    // frame and its payload (at most MAX_FRAME_SIZE bytes) into the slot at
    // the write index and sets the frame event. CHANNEL_PUT_FULL (with the
    // frame event set, so the decode thread makes room) or
    // CHANNEL_PUT_DROPPED (an unusable channel, a channel number out of
    // range, a frame without payload pointer) as above.
    int Put_Frame(const FRAME_DESC& frame);
    void Set_FrameEvent();
    void Reset_FrameEvent();
    // One step: the decode thread shows one picture for each step asked,
    // whatever mode the engine is in by the time the picture is ready.
    void Set_StepEvent();

    // The header offset (low 32 bits) of the picture last drawn; false when
    // the tile shows its idle picture.
    bool Get_ShownOffset(uint32_t& nOffset) const;
    // Pictures up to and including the one at nOffset (low 32 bits) are
    // decoded but not shown: reading resumes before the picture on the
    // screen, from its group's key frame. Cleared by a restart.
    void Hide_Through(uint32_t nOffset);

    bool Is_Usable() const { return m_bUsable; }
    bool Is_FullSize() const { return m_bFullSize.load() != 0; }
    // The tile takes this before it reads the picture handed to its draw
    // callback outside that callback (its paint handler).
    CCriticalSection& Get_PictureLock() { return m_PictureLock; }
    // Decode threads started since construction, those running now, and the
    // most that ever ran at once (never more than one): for the tests of
    // restarts.
    uint32_t Get_ThreadStarts() const { return m_nThreadStarts.load(); }
    int Get_ThreadsRunning() const { return m_nThreadsRunning.load(); }
    int Get_MostThreadsRunning() const { return m_nMostThreadsRunning.load(); }
    // Turns of the decode thread's loop so far, and whether it is parked
    // waiting for a frame with an empty ring.
    uint32_t Get_Turns() const { return m_nTurns.load(); }
    bool Is_Idle() const { return m_bIdle.load(); }
    // Whether the decode thread is blocked waiting for an event now.
    bool Is_Waiting() const { return m_bWaiting.load(); }
    // Whether a step was asked for that the decode thread has not taken yet.
    bool Is_StepPending() const { return m_hStepEvent && ::WaitForSingleObject(m_hStepEvent, 0) == WAIT_OBJECT_0; }

    // Written by the engine, read by the decode thread.
    std::atomic<int> m_nMode {PLAYMODE_PAUSE};
    std::atomic<int> m_nSpeed {0};
    std::atomic<int> m_bVisible {0};
    std::atomic<int> m_bAudio {0};  // the engine hands this channel audio frames
    std::atomic<int> m_bResync {1}; // drop frames until a key frame
    // Paused with the frames held: the frames in the ring are shown one a
    // step, as in a step mode. Not held while paused at the end of the data
    // met by playing: what the ring holds is still shown.
    std::atomic<int> m_bHoldFrames {0};
    std::atomic<PFN_DRAW_FRAME> m_pfnDrawFrame {nullptr};

private:
    void Decode_Thread();
    enum DECODED
    {
        DECODED_NONE,   // no picture to show
        DECODED_SHOWN,  // the picture is ready to be drawn
        DECODED_HIDDEN, // decoded to keep the decoder going, not to be shown
    };
    // One frame through the decoder, the converter and into the picture.
    DECODED DecodeToPicture(const FRAME_DESC& frame, int& nFill);
    // Copies the converter's output into the picture (under the picture lock).
    bool CopyToPicture(int nWidth, int nHeight);
    void CallDraw(PICTURE_DESC* pPicture);
    // A sleep that a stop cuts short.
    void Pause(uint32_t nMilliseconds);
    bool StartThread();
    bool Allocate(PFN_CHANNEL_ALLOC pfnAlloc);

    IChannelOwner* const m_pOwner;
    bool m_bUsable = false;
    std::atomic<void*> m_pWindow {nullptr};
    HANDLE m_hStopEvent = nullptr;
    HANDLE m_hFrameEvent = nullptr;
    HANDLE m_hStepEvent = nullptr;
    CWinThread* m_pThread = nullptr;
    std::atomic<bool> m_bStopping {false};
    CSockDelay m_Delay;

    CFrameQueue m_Queue;
    std::unique_ptr<CH264Decoder> m_pDecoder;
    CCriticalSection m_DecoderLock;
    CCriticalSection m_PictureLock;
    PICTURE_DESC m_Picture {};
    uint32_t m_nPictureCapacity = 0;
    CFramePacer m_Pacer; // the decode thread's
    std::atomic<int> m_bFullSize {0};
    // Steps asked since construction; the decode thread counts those it has
    // shown.
    std::atomic<uint32_t> m_nStepsAsked {0};
    uint32_t m_nStepsAtStart = 0; // written before the decode thread starts
    std::atomic<bool> m_bHasShown {false};
    std::atomic<uint32_t> m_nShownOffset {0};
    std::atomic<bool> m_bHide {false};
    std::atomic<uint32_t> m_nHideThrough {0};

    std::atomic<uint32_t> m_nThreadStarts {0};
    std::atomic<int> m_nThreadsRunning {0};
    std::atomic<int> m_nMostThreadsRunning {0};
    std::atomic<uint32_t> m_nTurns {0};
    std::atomic<bool> m_bIdle {false};
    std::atomic<bool> m_bWaiting {false};
};

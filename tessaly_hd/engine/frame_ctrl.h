// The high-definition viewer's playback engine: one backup reader, the sound
// output, sixteen channel decoders and the ReadFile thread, which reads frames
// in the direction of the play mode and hands each to the ring of its
// channel. The windows drive it with plain calls on the user-interface thread
// and hear back through six plain callbacks.
//
// Threads and what they own:
// - the user-interface thread: every public call; the backup-information and
//   AVI callbacks run on it, inside Open_File;
// - the ReadFile thread: the reader while it runs, its own frame buffer, the
//   producer side of every channel's ring; the position callback, and at the
//   end of the data the pause with its play-state callback;
// - the decode threads (one per channel): see CChannelCtrl.
// The reader and the rings are shared between the first two only under
// m_turnLock: the ReadFile thread holds it while it reads and hands a frame
// on, never while it calls back or waits, and a seek or a turn takes it to
// park the thread between two turns; a scan through non-record data leaves it
// at its next window when they ask (or a stop comes), and they wait for it
// handling sent messages, so the window answers throughout. Mode changes from
// the two threads go through m_modeLock, which is never held across a
// callback.
//
// Sources: frame_ctrl.cpp (construction, teardown, channels, sound),
// frame_ctrl_callbacks.cpp, frame_ctrl_modes.cpp (modes, turns, seeks),
// frame_ctrl_opens.cpp (opens and their queue), frame_ctrl_reading.cpp (the
// ReadFile thread).
#pragma once

#include "afx/afx_windows.h"
#include "afx/ccritical_section.h"
#include "afx/cwinthread.h"
#include "media/sock_delay.h"
#include "tessaly_hd/core/hd_records.h"
#include "tessaly_hd/core/play_rules.h"
#include "tessaly_hd/engine/audio.h"
#include "tessaly_hd/engine/channel_ctrl.h"
#include "tessaly_hd/engine/channel_owner.h"
#include "tessaly_hd/engine/file_ctrl.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class IWaveDevice;

// The engine's callbacks: plain functions with the registrant's context.
typedef int (*PFN_BACKUP_INFO)(void* pContext, BK_FILE_INFO* pInfo);
typedef void (*PFN_ENABLE_AVI)(void* pContext, BOOL bEnable);
typedef int (*PFN_PLAY_STATE)(void* pContext, PlayMode nMode, int nKind);
typedef void (*PFN_LAYOUT)(void* pContext, int nLayout);
typedef void (*PFN_PLAY_POSITION)(void* pContext, unsigned nLow, unsigned nHigh);

// The recorder whose backups cannot be converted to AVI.
constexpr uint32_t NO_AVI_DEVICE_CODE = 1000;

// Audio_Control's commands are AUDIO_CMD_VOLUME and AUDIO_CMD_PAUSE
// (play_mode.h), the values of the window message's wParam.
// One step of the volume slider, in each 16-bit half of waveOut's volume.
constexpr int AUDIO_VOLUME_STEP = 6500;
constexpr int AUDIO_VOLUME_STEPS = 10;

// The box the window shows when the sound device cannot play the engine's
// ring (Get_SoundFailed); the backups then play silent.
constexpr wchar_t HD_SOUND_DEVICE_ERROR_TEXT[] = L"Sound Device Error\n";

// How long a stop waits for the ReadFile thread, which looks for its stop at
// every turn and every window of a scan: only a callback that does not return
// holds it longer.
constexpr DWORD READFILE_STOP_BOUND_MS = 2000;

// The channels an engine serves until a backup says otherwise.
constexpr int HD_DEFAULT_CHANNEL_COUNT = 4;

class CFrameCtrl : public IChannelOwner
{
public:
    // pWaveDevice: not owned; null plays through winmm.
    explicit CFrameCtrl(IWaveDevice* pWaveDevice = nullptr);
    ~CFrameCtrl();
    CFrameCtrl(const CFrameCtrl&) = delete;
    CFrameCtrl& operator=(const CFrameCtrl&) = delete;

    // Opens a backup and plays it forward from its first record. A backup the
    // information callback refuses leaves the one accepted before it as it
    // was, paused. Asked while the engine is inside one of its own operations
    // (an open asking its callback, a seek, a stop: their waits handle the
    // messages other threads and processes send), the path is queued and
    // opened once that operation has ended; a later path replaces a queued
    // one. Always 0.
    int Open_File(LPCWSTR pszPath);
    // nMode 0 to 6; other values are refused (0). The new speed goes to
    // *pSpeed when given. 1 when the mode was taken.
    int Set_PlayMode(int nMode, int* pSpeed, int nKind);
    // 1 with the reader on a key frame near the (shown) position; 0 when
    // refused: no backup, a position outside the data start .. file size, or
    // asked from inside another operation of the engine.
    int Seek_Position(LONGLONG nPosition, int nKind);

    void Set_ChannelCount(int nCount);
    int Get_ChannelCount() const { return m_nChannelCount.load(); }
    void Set_LowSpec(int bLowSpec) { m_bLowSpec.store(bLowSpec != 0); }
    int Get_LowSpec() const override { return m_bLowSpec.load() ? 1 : 0; }
    void Select_Channel(int nIndex);
    void Set_FullChannel(int bOn, int nIndex);
    void Set_ChannelVisible(int nIndex, int bVisible);
    int Restart_Channels(BOOL bShowIdle);
    int Audio_Control(int nCommand, int nValue);

    int Set_InfoCallback(void* pContext, PFN_BACKUP_INFO pfn);
    int Set_AviCallback(void* pContext, PFN_ENABLE_AVI pfn);
    int Set_DrawCallback(int nIndex, void* pWindow, PFN_DRAW_FRAME pfn);
    int Set_StateCallback(void* pContext, PFN_PLAY_STATE pfn);
    int Set_LayoutCallback(void* pContext, PFN_LAYOUT pfn);
    int Set_PositionCallback(void* pContext, PFN_PLAY_POSITION pfn);

    // Starts the ReadFile thread (after the old one, if any, has ended).
    BOOL Create_Thread();
    // Stops the ReadFile thread and waits until it has ended, handling the
    // messages other threads send this one meanwhile: the thread's pause at
    // the end of the data reaches the windows by SendMessage. False when the
    // thread is still running after dwBound: it is left running, with the
    // reader and the channels it uses, and no other starts beside it.
    bool Destroy_Thread(DWORD dwBound = READFILE_STOP_BOUND_MS);
    // Stops every engine thread for good: the window calls it before it
    // destroys the tiles and panels the threads call back. Idempotent; the
    // destructor calls it too. Asked from inside another operation, it is
    // done when that operation has ended.
    void Shutdown();
    // Whether the shutdown had to leave a thread running past its bound (a
    // decode thread held in a draw, say): the program then ends at once,
    // for that thread still uses the engine and its window.
    bool Has_LeftThreads() const { return m_bLeftThreads; }
    // Whether the user-interface thread is inside one of the engine's own
    // operations (open, seek, stop, shutdown).
    bool Is_Busy() const { return m_nOperations > 0; }

    // What the decode threads and the windows read.
    uint32_t Get_DeviceCode() const override { return m_nDeviceCode.load(); }
    CAudio* Get_Audio() override { return m_pAudio.get(); }
    int Get_Mode() const { return m_nMode.load(); }
    int Get_Speed() const { return m_nSpeed.load(); }
    int Get_FullChannel() const { return m_nFullChannel.load(); }
    int Get_AudioChannel() const { return m_nAudioChannel.load(); }
    bool Is_AtEnd() const { return m_bEnd.load(); }
    bool Has_Backup() const { return m_pReader != nullptr; }
    bool Is_ThreadRunning() const { return m_pThread != nullptr; }
    // The accepted backup's information; null before one was accepted.
    const BK_FILE_INFO* Get_FileInfo() const;
    // Why the last open whose header could not be read failed, and its path:
    // the windows tell the user when the information callback gets null.
    // The sound device could not be opened at construction: the backups
    // play silent, and the window says so (HD_SOUND_DEVICE_ERROR_TEXT).
    bool Get_SoundFailed() const { return m_bSoundFailed; }
    HD_HEADER_RESULT Get_HeaderFailure() const { return m_nHeaderFailure; }
    const std::wstring& Get_HeaderFailurePath() const { return m_strHeaderFailurePath; }
    const POSITION_SCALE& Get_PositionScale() const { return m_scale; }
    CChannelCtrl* Get_Channel(int nIndex);

private:
    // What the ReadFile thread shares with the engine and keeps for itself:
    // a thread that had to be left running past the engine's end still has
    // its events and the turn lock, and looks at its stop event through them
    // before it touches the engine again.
    struct CReadLink
    {
        CReadLink();
        ~CReadLink();
        CReadLink(const CReadLink&) = delete;
        CReadLink& operator=(const CReadLink&) = delete;
        bool Is_Stopped() const { return ::WaitForSingleObject(hStopEvent, 0) == WAIT_OBJECT_0; }

        HANDLE hStopEvent = nullptr; // manual reset: ends the thread
        HANDLE hRunEvent = nullptr;  // manual reset: lets it read
        CCriticalSection turnLock;
    };
    struct READFILE_START;

    static UINT __cdecl ReadFile_ThreadProc(LPVOID pParam);
    // One turn of the ReadFile thread after its run event: false when it
    // found its stop.
    bool ReadFile_Turn(FRAME_DESC& frame, const CReadLink& link);
    // Hands the frame to its channel's ring, or drops it; false when the ring
    // is full and the frame must wait for the next turn.
    bool Hand_On(const FRAME_DESC& frame);
    // Whether a frame read backward after a turn lies at or after the
    // picture its channel shows (see Turn_AtScreen). Under m_turnLock.
    bool Is_SkippedAfterTurn(const FRAME_DESC& frame, bool bBackward);
    // The end of the data in the reading direction: pause on this thread.
    // The read under nModeRead found no frame: pause, unless the mode was
    // changed meanwhile (the new mode reads on from here).
    void On_DataEnd(int nModeRead);
    // Set_PlayMode, done only while the mode is still nOnlyFrom (any mode
    // when it is -1); 0 when it was not done.
    // bSettle: a pause waits for the decode threads (Wait_PauseSettled); the
    // ReadFile thread's own pause at the end of the data does not.
    int Change_Mode(int nMode, int* pSpeed, int nKind, int nOnlyFrom, bool bSettle);
    // Until every served decode thread waits for an event, within a bound,
    // handling sent messages meanwhile.
    void Wait_PauseSettled();
    // The reader's scan hook (PFN_SCAN_HOOK).
    static bool On_ScanWindow(void* pContext);
    // Before a mode that reads the other way than the one that read last:
    // the rings hold pictures from the wrong side of the screen, so they are
    // emptied and the reader goes back to the pictures on the screen.
    // Backward, reading starts at the latest of them and each channel skips
    // what lies at or after its own; forward, at the earliest, each channel
    // decoding its own again without showing it.
    void Turn_AtScreen(int nMode);

    // Marks the user-interface thread as inside an operation of the engine
    // for its lifetime; the outermost one, when it ends, carries out the
    // opens (and the shutdown) asked meanwhile.
    class COperation;
    class CTurnPark;
    void End_Operation();
    void Run_QueuedOpens();

    void Open_Now(const std::wstring& path);
    // The pause of an open that played nothing: mode and speed pushed, sound
    // rule, state callback.
    void Pause_Unplayed();
    // Writes mode and speed into the served channels; bHoldFrames: paused
    // with the frames in the rings held for steps (CChannelCtrl::m_bHoldFrames).
    void Push_ModeToChannels(bool bHoldFrames = false);
    void Set_ResyncOfChannels();
    void Apply_AudioRule();
    void Report_State(int nMode, int nKind);
    bool Is_Served(int nIndex) const { return nIndex >= 0 && nIndex < m_nChannelCount.load(); }

    const std::shared_ptr<CReadLink> m_pLink;
    std::unique_ptr<CAudio> m_pAudio;
    std::unique_ptr<CChannelCtrl> m_pChannels[HD_MAX_CHANNELS];

    // The accepted backup's reader; null before one was accepted and after a
    // file whose header could not be read. The ReadFile thread holds it too
    // while it reads.
    std::shared_ptr<CFileCtrl> m_pReader;
    POSITION_SCALE m_scale; // of the accepted backup
    std::atomic<uint32_t> m_nDeviceCode {0};
    std::atomic<uint64_t> m_nDataStart {0};

    std::atomic<bool> m_bLowSpec {false};
    std::atomic<int> m_nChannelCount {HD_DEFAULT_CHANNEL_COUNT};
    std::atomic<int> m_nMode {PLAYMODE_PAUSE};
    std::atomic<int> m_nPrevMode {PLAYMODE_PAUSE};
    std::atomic<int> m_nSpeed {0};
    int m_nFastDirection = FAST_FORWARD; // under m_modeLock
    bool m_bSteppedEnd = false;          // paused at the end of the data by a step; under m_modeLock
    std::atomic<bool> m_bEnd {false};    // a read met the end (or start) of the data
    std::atomic<int> m_nAudioChannel {0};
    std::atomic<int> m_nFullChannel {-1};

    // The ReadFile thread and its link's events.
    CWinThread* m_pThread = nullptr;
    const HANDLE m_hStopEvent;
    const HANDLE m_hRunEvent;
    // 1 = the next turn reads a new frame; 0 = the frame read waits for a free
    // slot. Under m_turnLock.
    bool m_bReadNext = true;
    // The mode that read last (pause reads nothing); -1 before any.
    std::atomic<int> m_nLastReadMode {-1};
    // Reading backward after a turn, a channel's frames at or after this
    // offset are passed over (they are the picture on its screen and what
    // was read ahead of it). Under m_turnLock.
    uint64_t m_nSkipFrom[HD_MAX_CHANNELS] = {};
    bool m_bSkipping[HD_MAX_CHANNELS] = {};
    // Counts seeks, so that a position read before a seek is not reported
    // after it.
    std::atomic<uint32_t> m_nSeekCount {0};
    CCriticalSection& m_turnLock; // the link's
    // User-interface waits for the turn lock: the ReadFile thread leaves a
    // scan when one is asked.
    std::atomic<int> m_nParkRequests {0};
    std::atomic<DWORD> m_dwReadThreadId {0};
    // The user-interface thread is inside a seek's key-frame search.
    bool m_bKeySearch = false;
    CCriticalSection m_modeLock;

    // The user-interface thread's own: how deep it is in the engine's
    // operations, the open asked meanwhile (the latest), whether a shutdown
    // was asked and whether it was done.
    int m_nOperations = 0;

    bool m_bSoundFailed = false;
    HD_HEADER_RESULT m_nHeaderFailure = HD_HEADER_READ;
    std::wstring m_strHeaderFailurePath;

    std::wstring m_strDeferredOpen;
    bool m_bHasDeferredOpen = false;
    bool m_bShutDown = false;
    bool m_bTornDown = false;
    bool m_bLeftThreads = false;

    // The callbacks' contexts and functions. The ones the other threads call
    // are atomic: a window may register while a backup plays.
    void* m_pInfoContext = nullptr;
    PFN_BACKUP_INFO m_pfnInfo = nullptr;
    void* m_pAviContext = nullptr;
    PFN_ENABLE_AVI m_pfnAvi = nullptr;
    std::atomic<void*> m_pStateContext {nullptr};
    std::atomic<PFN_PLAY_STATE> m_pfnState {nullptr};
    void* m_pLayoutContext = nullptr;
    PFN_LAYOUT m_pfnLayout = nullptr;
    std::atomic<void*> m_pPositionContext {nullptr};
    std::atomic<PFN_PLAY_POSITION> m_pfnPosition {nullptr};
};

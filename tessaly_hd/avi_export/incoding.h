// The high-definition viewer's conversion dialog: the operator ticks up to
// four channels, picks a start and an end second, a resolution, a codec and
// whether the sound goes in, and presses START. The dialog reads the backup a
// second time with a reader of its own on its reader thread (its Run), which
// starts one CAVIChannel worker per chosen channel and copies that channel's
// frames of the time window into the worker's slot ring; the workers decode
// and write the AVI files.
//
// Nothing but the user-interface thread touches a window: the reader thread
// posts WM_AVI_PROGRESS and WM_AVI_FINISHED, the workers' events come as
// posted WM_AVI_CHANNEL_EVENT records (the error box is shown from there).
// STOP and Exit only ask the reader thread to stop and show "Stopping": the
// dialog goes on answering while the workers write what they were handed and
// close their files, and the run's WM_AVI_FINISHED completes the stop (and
// ends the dialog after Exit). The main window creates it for one DoModal and
// deletes it after.
#pragma once

#include "afx/cbitmap.h"
#include "afx/cbrush.h"
#include "afx/ccombobox.h"
#include "afx/ccritical_section.h"
#include "afx/cdialog.h"
#include "afx/clistbox.h"
#include "afx/cprogressctrl.h"
#include "afx/cstatic.h"
#include "afx/cstring.h"
#include "tessaly_hd/avi_export/avi_channel.h"
#include "tessaly_hd/avi_export/avi_maker.h"
#include "tessaly_hd/avi_export/thread_ex.h"
#include "tessaly_hd/core/conversion_rules.h"
#include "tessaly_hd/engine/file_ctrl.h"
#include "tessaly_hd/ui/img_button.h"
#include "tessaly_hd/ui/trans_msg.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// Posted by the reader thread to the dialog. wParam: the recorder second of
// the frame just handed to a worker; lParam 1.
constexpr UINT WM_AVI_PROGRESS = 0x32E1;
// Posted by the reader thread when its run has ended. wParam 0, lParam 1.
constexpr UINT WM_AVI_FINISHED = 0x32E2;
// Posted by the reader thread with a line for the message list: lParam a
// heap std::wstring the handler takes over.
constexpr UINT WM_AVI_READER_NOTE = 0x32E4;

// OpenSource's results.
constexpr int INCODING_SOURCE_OPEN = 0;
constexpr int INCODING_SOURCE_NO_FILE = -2;
constexpr int INCODING_SOURCE_NO_HEADER = -3;

class CIncoding : public CDialog, public MOD::NS_THREAD::CThreadEx, public AVIChannel_CallBack
{
public:
    // pParent: the main window, told to pause (WM_PLAY_MODE) at START; the
    // device code and channel count of the open backup.
    CIncoding(CWnd* pParent, int nDeviceCode, int nChannelCount);
    ~CIncoding() override;

    // Opens the settings' source backup with the dialog's own reader and
    // finds its first and last key-frame times; the settings' output path is
    // the folder the files go to. INCODING_SOURCE_OPEN, or NO_FILE / NO_HEADER:
    // the time lists then stay empty.
    int OpenSource(AVI_SETTINGS settings);

    // The reader thread.
    int Run() override;
    // A worker's event, on the worker's thread: posted on to the dialog.
    int OnChannelEvent(int nEvent, int nParam, INT_PTR nValue) override;

    // Whether a run is under way (START pressed, the reader not yet ended).
    bool IsRunning() const { return m_bRunning.load() != 0; }
    // The file position the next run with the same start and channels
    // begins reading at; 0 = the data start.
    uint64_t GetResumePosition() const { return m_resume.nPosition; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Enter and Esc reach STOP and Select All through these: only Exit ends
    // the dialog.
    void OnOK() override;
    void OnCancel() override;

    // Starts worker nIndex for one channel with its settings; the result of
    // CAVIChannel::Start (0 when it runs). Tests stand in their own.
    virtual int StartWorker(int nIndex, const AVI_SETTINGS& settings);
    // Called on the reader thread after each frame it has handed to a
    // worker; nothing by default. Tests hold a run here to stop it midway.
    virtual void FrameHanded() {}

    afx_msg void OnStart();
    afx_msg void OnStop();
    afx_msg void OnSelectAll();
    afx_msg void OnSelectNo();
    afx_msg void OnEnd();
    afx_msg void OnChannelCheck(UINT nID);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnAviProgress(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnAviFinished(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnAviChannelEvent(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnAviReaderNote(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

    CAVIChannel m_workers[EXPORT_CHANNEL_BOXES];

private:
    // Stops the reader thread and every worker, waiting for them.
    void StopAll();
    // Asks the run to stop without waiting, and shows it (see above).
    void BeginStop();
    void EnableControls(BOOL bEnable);
    void InitControls();
    void FillTimeCombos();
    BOOL ParseTimeRange();
    void ShowProgress(uint32_t nTime);
    void AddMessage(const CString& strText);
    // A notice: the popup and the same line in the message list.
    void Notice(const CString& strText);
    CString ErrorText(int nCode);
    CString TextByEncoding(int nStringFormat, const uint8_t* pBytes);
    uint32_t CheckedMask();
    // Frees the records of worker events still queued for a window that is
    // going away.
    void DropQueuedEvents();

    // Reader thread steps.
    void StartWorkers(const RECORDER_TIME& moment);
    // Hands the frames of the run to the workers; false when the stop event
    // ended it.
    bool ReadFrames();
    void DrainWorkers();
    void PostNote(const std::wstring& text);

    CImgButton m_btnExit;
    CBitmap m_bmpTitle;
    int m_nTitleWidth = 0;
    int m_nTitleHeight = 0;
    CTransMsg m_popup;
    CProgressCtrl m_progress;
    CStatic m_stPercent;
    int m_nWidestMessage = 0;
    CComboBox m_comboResolution;
    CComboBox m_comboCodec;
    CComboBox m_comboStart;
    CComboBox m_comboEnd;
    CListBox m_listProgress;
    CBrush m_brBackground;
    std::atomic<int> m_bRunning {0};
    // A stop asked and the run not yet ended; Exit asked meanwhile. The
    // user-interface thread's.
    bool m_bStopping = false;
    bool m_bExitAsked = false;
    int m_nDeviceCode;
    int m_nChannelCount;
    CFileCtrl m_reader;
    CString m_strOutputFolder;
    // The settings of the run: written by the user-interface thread at START
    // before the reader thread starts, then by the reader thread alone.
    AVI_SETTINGS m_settings;
    // The channels whose workers still run: set at START, cleared bit by bit
    // by the workers as they end and by the reader for a worker that did not
    // start.
    std::atomic<uint32_t> m_nChannelMask {0};
    CWnd* m_pChannelBoxes[EXPORT_CHANNEL_BOXES] = {};
    CWnd* m_pChannelLabels[EXPORT_CHANNEL_BOXES] = {};
    uint32_t m_nDuration = 0;
    float m_fLastPercent = 0.0f;
    CCriticalSection m_channelLock;
    RECORDER_TIME m_startMoment {};
    // Where a repeated run may begin: the reader thread's during a run, the
    // user-interface thread's between runs.
    RESUME_POINT m_resume {};
    uint64_t m_nRunStartPosition = 0;
    std::vector<uint8_t> m_readBuffer;
    HWND m_hWndDialog = nullptr; // for the threads' posts
};

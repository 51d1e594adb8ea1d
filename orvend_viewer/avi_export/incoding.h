// The Make AVI dialog: the operator ticks channels, picks a bit rate and
// presses Start; the export then runs on the user-interface thread inside
// the Start handler. It opens the backup a second time with a reader and a
// decoder bank of its own, and for each ticked channel writes that channel's
// video between the two offsets into AVI files (a new file after every
// 600 MiB), through a canvas bitmap that it also shows in its preview. After
// every frame it runs the thread's queued messages, so the windows stay alive
// and Esc, the close command or END stop the run after the frame in hand.
//
// Because every handler of the program can run inside that loop, the main
// window must not delete this object while IsRunning() is true.
#pragma once

#include "afx/cbrush.h"
#include "afx/ccombobox.h"
#include "afx/cdialog.h"
#include "afx/cfont.h"
#include "afx/clistbox.h"
#include "afx/cprogressctrl.h"
#include "afx/cstatic.h"
#include "afx/cstring.h"
#include "orvend_viewer/avi_export/avi_writer.h"

#include <cstdint>
#include <memory>

class CFrameCtrl;
class CFrameDecode;
struct EXPORT_RUN;

class CIncoding : public CDialog
{
public:
    // The offsets are the backup's own 64-bit file positions: a range beyond
    // 4 GiB is exported where it lies.
    CIncoding(const CString& strBackupPath, uint64_t nStartOffset, uint64_t nEndOffset);
    ~CIncoding() override;

    // True while Start's export loop is on the stack.
    bool IsRunning() const { return m_bRunning != 0; }
    uint64_t GetStartOffset() const { return m_nStartOffset; }
    uint64_t GetEndOffset() const { return m_nEndOffset; }

    // Where the files go instead of Documents\CMS\Mpg; empty: Documents.
    void SetOutputFolder(const CString& strFolder) { m_strOutputFolder = strFolder; }
    // The compressor the files are written with (a four-character code);
    // MS Video 1 unless set.
    void SetCodec(DWORD nCodec) { m_nCodec = nCodec; }
    // The size after which a channel goes on in its next file (600 MiB
    // unless set; tests set less to see the split on small backups).
    void SetPartSizeLimit(uint64_t nBytes) { m_nPartSizeLimit = nBytes; }
    // The window told, by a posted nMessage, each time Start returns: what
    // it held back while the run was on the stack can go ahead then.
    void SetRunEndNotify(HWND hWnd, UINT nMessage)
    {
        m_hNotify = hWnd;
        m_nNotifyMessage = nMessage;
    }

    // Appends a line to the progress list and scrolls to it.
    void AddMessage(const CString& strText);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnStart();
    afx_msg void OnSelectAll();
    afx_msg void OnSelectNo();
    afx_msg void OnEnd();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    DECLARE_MESSAGE_MAP()

private:
    // What ends one file (part) of a channel.
    enum PART_END
    {
        PART_END_RANGE,   // the end offset is reached: the channel is done
        PART_END_SPLIT,   // the file passed its size limit: the next file follows
        PART_END_STOPPED, // the operator stopped the run
        PART_END_CHANNEL, // the channel cannot go on (reported in the list)
    };

    // The reader and the decoder bank of one run; false (with a line in the
    // list when the backup cannot be read) when either cannot be made.
    bool OpenSource();
    void ReleaseSource();
    void EnableChoices(BOOL bEnable);
    // One channel, file after file; false when the run was stopped.
    bool ExportChannel(EXPORT_RUN& run, int nChannel);
    PART_END ExportFile(EXPORT_RUN& run, int nChannel, int nPart);
    void ShowProgress(uint64_t nPosition);
    // Runs the thread's queued messages; Esc and the close command stop the run.
    void DrainMessages();
    void ChannelMessage(int nChannel, const wchar_t* pszText);
    void NotifyRunEnd();

    CString m_strBackupPath;
    uint64_t m_nStartOffset;
    uint64_t m_nEndOffset;
    CString m_strOutputFolder;
    DWORD m_nCodec;
    uint64_t m_nPartSizeLimit = AVI_PART_SIZE_LIMIT;
    HWND m_hNotify = nullptr;
    UINT m_nNotifyMessage = 0;
    int m_bRunning = 0;
    // True from Start until it returns, also after a stop has cleared
    // m_bRunning: the close command that stops a run comes back as the
    // dialog's cancel command, whose id is Select All's.
    bool m_bInStart = false;
    // A WM_QUIT met inside the loop is put back for the program's own loop.
    bool m_bQuitSeen = false;
    int m_nQuitCode = 0;
    std::unique_ptr<CFrameCtrl> m_pFrameCtrl;
    std::unique_ptr<CFrameDecode> m_pFrameDecode;
    int m_nDeviceType = 0;
    int m_nWidestLine = 0;
    CFont m_fontCaption[2]; // 12 and 40 pixels high
    CBrush m_brBlack;

    CProgressCtrl m_progress;
    CStatic m_stPreview;
    CStatic m_stPercent;
    CListBox m_listProgress;
    CComboBox m_comboBitRate;
};

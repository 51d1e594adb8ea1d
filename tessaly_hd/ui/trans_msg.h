// The high-definition viewer's message popup: a translucent, captionless box
// centred on its owner with a short notice or a saved file's path, an OK
// button and, for a file, an OPEN button that opens its folder in the file
// explorer. It closes itself after a countdown. Made modeless and hidden
// once, then shown after each SetMessage; OK and the countdown hide it.
#pragma once

#include "afx/cbutton.h"
#include "afx/cdialog.h"
#include "afx/cstring.h"

// The popup's one-second timer.
constexpr UINT_PTR TIMER_COUNTDOWN = 10923;

class CTransMsg : public CDialog
{
public:
    explicit CTransMsg(CWnd* pOwner = nullptr);

    // The owner when not null, the message when not empty, the seconds of an
    // auto-closing message when above 0; restarts the countdown from them.
    void SetInfo(CWnd* pOwner, const CString& strMessage, int nSeconds, int bOpen);
    // Shows strMessage (the caller shows the window). A folder offers OPEN.
    // bAutoClose starts the countdown; a message that stays until OK stops
    // any countdown still running for an earlier one.
    void SetMessage(const CString& strMessage, const CString& strFolder, BOOL bAutoClose);
    // Sizes the popup around its text, centres it on the owner and puts the
    // buttons in its lower right corner.
    void FitToText();

    const CString& GetMessage() const { return m_strMessage; }
    const CString& GetFolder() const { return m_strFolder; }
    int GetCountdown() const { return m_nCountdown; }
    int IsOpenOffered() const { return m_bOpen; }

    // How OPEN starts the explorer: the default runs the shell; tests put a
    // recorder in its place. Returns what the shell returned.
    using PFN_START_EXPLORER = HINSTANCE (*)(HWND hWnd, LPCWSTR pszParameters);
    static PFN_START_EXPLORER SetExplorerStarter(PFN_START_EXPLORER pfn);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnPaint();
    afx_msg void OnOpen();
    afx_msg void OnBnClickedOk();

    DECLARE_MESSAGE_MAP()

private:
    void StartCountdown(int nSeconds);
    void MakeTranslucent();

    CWnd* m_pOwner = nullptr;
    CString m_strMessage;
    CString m_strFolder;
    int m_nCountdown = 0;
    int m_nSeconds = 2;
    int m_bOpen = 0;
    CButton m_btnOpen;
    CButton m_btnOk;
};

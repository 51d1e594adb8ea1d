// The window layer under Wine with a display: message maps, Default(),
// attaching and detaching objects, dialogs driven by posted messages, threads
// and message boxes by string id.
#include "afx/afx_joinable_thread.h"
#include "afx/afx_output.h"
#include "afx/afx_thread_state.h"
#include "afx/cbitmap.h"
#include "afx/cbutton.h"
#include "afx/cclientdc.h"
#include "afx/cdialog.h"
#include "afx/cedit.h"
#include "afx/clistbox.h"
#include "afx/cwinapp.h"
#include "afx/cwinthread.h"
#include "afx/cwnd.h"
#include "tests/afx/test_dialogs_res.h"
#include "tests/support/output_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// Private messages above WM_APP, so none collides with a system message; WM_THROW is WM_APP+3,
// which is the 0x8003 the exception test expects in the debug line.
constexpr UINT WM_PING = WM_APP + 1;
constexpr UINT WM_PONG = WM_APP + 2;
constexpr UINT WM_THROW = WM_APP + 3;
constexpr UINT WM_RUN_SCRIPT = WM_APP + 10;
constexpr UINT WM_SCRIPT_STEP = WM_APP + 11;

// A modal test that has not ended by then has failed; the dialog ends itself
// so that the failure is reported rather than hanging the run.
constexpr UINT kSafetyTimeoutMs = 20000;
// Timer id of the safety timeout; ending with kTimedOut (-2) makes DoModal return a value no test
// expects, so the test fails instead of waiting.
constexpr UINT_PTR kSafetyTimer = 99;
constexpr INT_PTR kTimedOut = -2;

// Reads the text back from the window itself, so it shows what the window procedure stored, not
// what a handler recorded.
std::wstring Text(const CWnd& wnd)
{
    CString str;
    wnd.GetWindowText(str);
    return str.GetString();
}

// ---------------------------------------------------------------------------
// Message maps

class CBaseProbeWnd : public CWnd
{
public:
    // Last event text written by a handler; tests clear it before each message and compare it
    // afterwards.
    std::wstring m_strLast;

protected:
    // The distinct return values 1 and 2 let a test tell which map entry answered.
    afx_msg LRESULT OnPing(WPARAM, LPARAM) { return 1; }
    afx_msg LRESULT OnPong(WPARAM, LPARAM) { return 2; }
    afx_msg void OnTimer(UINT_PTR nIDEvent) { m_strLast = L"Timer " + std::to_wstring(nIDEvent); }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseProbeWnd, CWnd)
ON_MESSAGE(WM_PING, &CBaseProbeWnd::OnPing)
ON_MESSAGE(WM_PONG, &CBaseProbeWnd::OnPong)
ON_WM_TIMER()
END_MESSAGE_MAP()

class CDerivedProbeWnd : public CBaseProbeWnd
{
public:
    bool m_bAttachedAtCreate = false;

protected:
    afx_msg int OnCreate(LPCREATESTRUCTW pCreate)
    {
        // True only if m_hWnd is already set and the permanent map already maps it to this object
        // while WM_CREATE is handled.
        m_bAttachedAtCreate = m_hWnd && FromHandlePermanent(m_hWnd) == this;
        return CBaseProbeWnd::OnCreate(pCreate);
    }
    // Returns 10 so that WM_PING shows the derived entry won over the base's entry, which returns
    // 1.
    afx_msg LRESULT OnPingDerived(WPARAM, LPARAM) { return 10; }
    afx_msg LRESULT OnThrow(WPARAM, LPARAM) { throw std::runtime_error("boom"); }
    afx_msg void OnLButtonDown(UINT nFlags, CPoint pt) { Record(L"LButtonDown", nFlags, pt); }
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint pt) { Record(L"LButtonDblClk", nFlags, pt); }
    afx_msg void OnMouseMove(UINT nFlags, CPoint pt) { Record(L"MouseMove", nFlags, pt); }
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt)
    {
        Record(L"MouseWheel " + std::to_wstring(zDelta), nFlags, pt);
        return TRUE;
    }
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
    {
        m_strLast =
            L"KeyDown " + std::to_wstring(nChar) + L" " + std::to_wstring(nRepCnt) + L" " + std::to_wstring(nFlags);
    }
    afx_msg void OnSize(UINT nType, int cx, int cy)
    {
        m_strLast = L"Size " + std::to_wstring(nType) + L" " + std::to_wstring(cx) + L" " + std::to_wstring(cy);
    }
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
    {
        // The test passes 0x1234 as the HDC in wParam and this window's own handle as lParam, so
        // the recorded text shows whether both were unpacked into the CDC and CWnd arguments.
        m_strLast = L"CtlColor " + std::to_wstring(nCtlColor) + (pWnd == this ? L" self" : L" other") +
                    (pDC->m_hDC == reinterpret_cast<HDC>(0x1234) ? L" dc" : L" wrong dc");
        return static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    }
    // Reached for any BN_CLICKED from ids 1082 through 1103 inclusive, with the sender's id as
    // nID.
    afx_msg void OnChannel(UINT nID) { m_strLast = L"Channel " + std::to_wstring(nID); }
    afx_msg void OnOpen() { m_strLast = L"Open"; }

    DECLARE_MESSAGE_MAP()

private:
    // Formats name, flags and point, e.g. "LButtonDown 1 (-5,7)", so one expected string checks
    // every unpacked field.
    void Record(const std::wstring& strName, UINT nFlags, CPoint pt)
    {
        m_strLast = strName + L" " + std::to_wstring(nFlags) + L" (" + std::to_wstring(pt.x) + L"," +
                    std::to_wstring(pt.y) + L")";
    }
};

BEGIN_MESSAGE_MAP(CDerivedProbeWnd, CBaseProbeWnd)
ON_WM_CREATE()
ON_MESSAGE(WM_PING, &CDerivedProbeWnd::OnPingDerived)
ON_MESSAGE(WM_THROW, &CDerivedProbeWnd::OnThrow)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEWHEEL()
ON_WM_KEYDOWN()
ON_WM_SIZE()
ON_WM_CTLCOLOR()
ON_CONTROL_RANGE(BN_CLICKED, 1082, 1103, &CDerivedProbeWnd::OnChannel)
ON_COMMAND(1005, &CDerivedProbeWnd::OnOpen)
END_MESSAGE_MAP()

struct DispatchCase
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    const wchar_t* pszExpected;
};

TEST(WindowLayerMessageMapTest, DerivedMapOverridesOneHandlerAndInheritsAnother)
{
    CDerivedProbeWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"probe", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    EXPECT_TRUE(wnd.m_bAttachedAtCreate);
    // The derived map answers WM_PING with 10 instead of the base's 1. WM_PONG is mapped only in
    // the base and returns 2. WM_TIMER reaches the base's OnTimer with wParam 77 as the event id.
    EXPECT_EQ(10, wnd.SendMessage(WM_PING));
    EXPECT_EQ(2, wnd.SendMessage(WM_PONG));
    wnd.SendMessage(WM_TIMER, 77);
    EXPECT_EQ(L"Timer 77", wnd.m_strLast);
    wnd.DestroyWindow();
}

TEST(WindowLayerMessageMapTest, EntriesUnpackTheirArguments)
{
    CDerivedProbeWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"probe", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    // This window's own handle is passed as lParam where a control handle is expected, so "self"
    // in the result shows the handler was given this object.
    const LPARAM lSelf = reinterpret_cast<LPARAM>(wnd.m_hWnd);
    // Flags MK_LBUTTON|MK_CONTROL are 1|8 = 9. The wheel delta -120 is the high word of wParam and
    // MK_SHIFT (4) the low word. VK_F5 is 116, and lParam 0x003F0001 gives repeat count 1 and
    // flags 0x3F = 63. SIZE_MAXIMIZED is 2, and the CTLCOLOR codes are 6, 3, 1 and 4. Negative
    // coordinates must come back signed. Id 1104 is one past the range and BN_DOUBLECLICKED is not
    // BN_CLICKED, so both leave the text empty.
    const DispatchCase cases[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-5, 7), L"LButtonDown 1 (-5,7)"},
        {WM_LBUTTONDBLCLK, MK_LBUTTON | MK_CONTROL, MAKELPARAM(3, -2), L"LButtonDblClk 9 (3,-2)"},
        {WM_MOUSEMOVE, 0, MAKELPARAM(640, 480), L"MouseMove 0 (640,480)"},
        {WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, static_cast<WORD>(-120)), MAKELPARAM(300, 200),
         L"MouseWheel -120 4 (300,200)"},
        {WM_KEYDOWN, VK_F5, 0x003F0001, L"KeyDown 116 1 63"},
        {WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(1280, 1000), L"Size 2 1280 1000"},
        {WM_CTLCOLORSTATIC, 0x1234, lSelf, L"CtlColor 6 self dc"},
        {WM_CTLCOLORBTN, 0x1234, lSelf, L"CtlColor 3 self dc"},
        {WM_CTLCOLOREDIT, 0x1234, lSelf, L"CtlColor 1 self dc"},
        {WM_CTLCOLORDLG, 0x1234, lSelf, L"CtlColor 4 self dc"},
        {WM_COMMAND, MAKEWPARAM(1085, BN_CLICKED), lSelf, L"Channel 1085"},
        {WM_COMMAND, MAKEWPARAM(1103, BN_CLICKED), lSelf, L"Channel 1103"},
        {WM_COMMAND, MAKEWPARAM(1104, BN_CLICKED), lSelf, L""},
        {WM_COMMAND, MAKEWPARAM(1085, BN_DOUBLECLICKED), lSelf, L""},
        // A menu command and an accelerator both count as the command.
        {WM_COMMAND, MAKEWPARAM(1005, 0), 0, L"Open"},
        {WM_COMMAND, MAKEWPARAM(1005, 1), 0, L"Open"},
    };
    for (const DispatchCase& c : cases)
    {
        // Cleared first, so a message that no entry handles shows up as an empty string.
        wnd.m_strLast.clear();
        wnd.SendMessage(c.message, c.wParam, c.lParam);
        EXPECT_EQ(c.pszExpected, wnd.m_strLast) << "message 0x" << std::hex << c.message;
    }
    wnd.DestroyWindow();
}

TEST(WindowLayerMessageMapTest, AnExceptionStopsAtTheWindowProcedure)
{
    // The capture must exist before the send so that the window procedure's debug line is
    // recorded.
    COutputCapture capture;
    CDerivedProbeWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"probe", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    // The exception is caught in the window procedure, which returns 0 and logs the message number
    // 0x8003 together with the exception text.
    EXPECT_EQ(0, wnd.SendMessage(WM_THROW));
    EXPECT_TRUE(capture.HasDebugLine(L"window procedure: exception in message 0x8003: boom\n"));
    // The window still works.
    EXPECT_EQ(10, wnd.SendMessage(WM_PING));
    wnd.DestroyWindow();
}

// Default() must pass on the message being handled, also after the handler
// has sent (and so handled) another message in between.
class CNestingWnd : public CWnd
{
public:
    int m_nPings = 0;

protected:
    // WM_PING is sent before Default is called, so Default must pass on the saved WM_SETTEXT
    // rather than the last message seen; otherwise the text check below fails.
    afx_msg LRESULT OnSetText(WPARAM, LPARAM)
    {
        SendMessage(WM_PING);
        return Default();
    }
    afx_msg LRESULT OnPing(WPARAM, LPARAM)
    {
        ++m_nPings;
        return Default();
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CNestingWnd, CWnd)
ON_MESSAGE(WM_SETTEXT, &CNestingWnd::OnSetText)
ON_MESSAGE(WM_PING, &CNestingWnd::OnPing)
END_MESSAGE_MAP()

TEST(WindowLayerMessageMapTest, DefaultHandlesTheMessageBeingHandledAcrossNestedSends)
{
    CNestingWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"before", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    // Reset so that only pings from the SetWindowText below are counted.
    wnd.m_nPings = 0;
    wnd.SetWindowText(L"after a nested send");
    EXPECT_EQ(1, wnd.m_nPings);
    // The text is read back from the window, showing that Default handed WM_SETTEXT with its own
    // parameters to the default procedure.
    EXPECT_EQ(L"after a nested send", Text(wnd));
    wnd.DestroyWindow();
}

// ---------------------------------------------------------------------------
// Attaching and detaching

class CLifetimeWnd : public CWnd
{
public:
    explicit CLifetimeWnd(int* pnPostNcDestroy, bool bDeleteSelf = false)
        : m_pnPostNcDestroy(pnPostNcDestroy), m_bDeleteSelf(bDeleteSelf)
    {
    }

protected:
    // Counts the call through the caller's int, and deletes the object when asked, so a heap
    // object goes away with its window.
    void PostNcDestroy() override
    {
        ++*m_pnPostNcDestroy;
        if (m_bDeleteSelf)
            delete this;
    }

private:
    int* m_pnPostNcDestroy;
    bool m_bDeleteSelf;
};

TEST(WindowLayerLifetimeTest, ObjectsAreAttachedFromCreationToNcDestroy)
{
    int nParentDone = 0;
    int nChildDone = 0;
    int nSelfDeletingDone = 0;
    CLifetimeWnd parent(&nParentDone);
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"parent", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr));
    // The class used for a null class name must carry CS_DBLCLKS, or the window gets no
    // double-click messages.
    const DWORD dwClassStyle = static_cast<DWORD>(::GetClassLongW(parent.m_hWnd, GCL_STYLE));
    EXPECT_TRUE(dwClassStyle & CS_DBLCLKS);

    CLifetimeWnd child(&nChildDone);
    ASSERT_TRUE(child.Create(nullptr, L"child", WS_VISIBLE, CRect(0, 0, 50, 50), &parent, 7));
    auto* pSelfDeleting = new CLifetimeWnd(&nSelfDeletingDone, true);
    // A heap object left to delete itself in PostNcDestroy; the test keeps no pointer to use after
    // the parent is destroyed.
    ASSERT_TRUE(pSelfDeleting->Create(nullptr, L"", 0, CRect(0, 0, 10, 10), &parent, 8));

    const HWND hParent = parent.m_hWnd;
    const HWND hChild = child.m_hWnd;
    // FromHandle returns the permanent object bound at creation, and GetDlgItem finds the child by
    // its id 7.
    EXPECT_EQ(&child, CWnd::FromHandle(hChild));
    EXPECT_EQ(&child, parent.GetDlgItem(7));
    EXPECT_EQ(&parent, child.GetParent());
    EXPECT_EQ(7, child.GetDlgCtrlID());

    // A window no object owns gets a temporary object, the same one while
    // the current message lasts.
    CWnd* pDesktop = CWnd::GetDesktopWindow();
    ASSERT_NE(nullptr, pDesktop);
    EXPECT_EQ(::GetDesktopWindow(), pDesktop->m_hWnd);
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(::GetDesktopWindow()));
    EXPECT_EQ(pDesktop, CWnd::GetDesktopWindow());
    // Drops the temporary objects; afterwards a fresh temporary still wraps the same desktop
    // handle.
    AfxDeleteTempObjects();
    EXPECT_EQ(::GetDesktopWindow(), CWnd::GetDesktopWindow()->m_hWnd);

    // Destroying the parent takes the children with it: each object is
    // detached, and the self-deleting one deletes itself.
    EXPECT_TRUE(parent.DestroyWindow());
    // DestroyWindow clears m_hWnd on both stack objects and takes both handles out of the
    // permanent map; each PostNcDestroy runs exactly once.
    EXPECT_EQ(nullptr, parent.m_hWnd);
    EXPECT_EQ(nullptr, child.m_hWnd);
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hParent));
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hChild));
    EXPECT_EQ(1, nParentDone);
    EXPECT_EQ(1, nChildDone);
    EXPECT_EQ(1, nSelfDeletingDone);
}

TEST(WindowLayerLifetimeTest, SubclassingRoutesAndUnsubclassingRestores)
{
    int nDone = 0;
    CLifetimeWnd parent(&nDone);
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"parent", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr));
    HWND hButton = ::CreateWindowExW(0, L"BUTTON", L"push", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 60, 20, parent.m_hWnd,
                                     reinterpret_cast<HMENU>(static_cast<UINT_PTR>(3)), nullptr, nullptr);
    ASSERT_NE(nullptr, hButton);
    // Saved so the test can check that UnsubclassWindow puts the button's own procedure back.
    const LONG_PTR originalProc = ::GetWindowLongPtrW(hButton, GWLP_WNDPROC);

    CButton button;
    // Subclasses the parent's child with id 3; a second object must then be refused the same
    // handle.
    ASSERT_TRUE(button.SubclassDlgItem(3, &parent));
    CButton second;
    EXPECT_FALSE(second.SubclassWindow(hButton));
    EXPECT_EQ(&button, CWnd::FromHandle(hButton));
    button.SetCheck(BST_CHECKED);
    EXPECT_EQ(BST_CHECKED, button.GetCheck());
    // The low four bits of a button style hold its type, so masking with 0x0F isolates
    // BS_AUTOCHECKBOX.
    EXPECT_EQ(static_cast<UINT>(BS_AUTOCHECKBOX), button.GetButtonStyle() & 0x0F);

    // Unsubclassing returns the handle and leaves the window alive but unbound; destroying the
    // parent later destroys it.
    EXPECT_EQ(hButton, button.UnsubclassWindow());
    EXPECT_EQ(originalProc, ::GetWindowLongPtrW(hButton, GWLP_WNDPROC));
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hButton));
    EXPECT_EQ(nullptr, button.m_hWnd);
    parent.DestroyWindow();
}

// ---------------------------------------------------------------------------
// Dialogs

// An edit that records what reaches it by each way.
class CProbeEdit : public CEdit
{
public:
    int m_nPreTranslatedF5 = 0;
    std::vector<UINT> m_dispatchedKeys;
    std::wstring m_strSetText;

    // Counts F5 and returns TRUE so the key is never dispatched; the F5 test checks that OnKeyDown
    // never saw it.
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F5)
        {
            ++m_nPreTranslatedF5;
            return TRUE;
        }
        return CEdit::PreTranslateMessage(pMsg);
    }

protected:
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
    {
        // Records the key, then passes it on so the edit still handles it as usual.
        m_dispatchedKeys.push_back(nChar);
        CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
    }
    afx_msg LRESULT OnSetText(WPARAM, LPARAM lParam)
    {
        // WM_SETTEXT's lParam is the new text; it is copied before Default hands the message on to
        // the edit's own procedure.
        m_strSetText = reinterpret_cast<LPCWSTR>(lParam);
        return Default();
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProbeEdit, CEdit)
ON_WM_KEYDOWN()
ON_MESSAGE(WM_SETTEXT, &CProbeEdit::OnSetText)
END_MESSAGE_MAP()

// An owner-drawn button: the dialog's WM_DRAWITEM comes here.
class CPictureButton : public CButton
{
public:
    // True makes PreSubclassWindow turn the template's control into an owner-drawn button.
    explicit CPictureButton(bool bMakeOwnerDrawn = false) : m_bMakeOwnerDrawn(bMakeOwnerDrawn) {}

    int m_nDrawn = 0;
    bool m_bDrawnForThisControl = false;

    void DrawItem(LPDRAWITEMSTRUCT pDrawItemStruct) override
    {
        ++m_nDrawn;
        // Checks that the reflected DRAWITEMSTRUCT names this control's handle and id, not another
        // control's.
        m_bDrawnForThisControl =
            pDrawItemStruct->hwndItem == m_hWnd && pDrawItemStruct->CtlID == static_cast<UINT>(GetDlgCtrlID());
        CDC* pDC = CDC::FromHandle(pDrawItemStruct->hDC);
        pDC->FillSolidRect(&pDrawItemStruct->rcItem, RGB(100, 100, 100));
        // Posts a step so the dialog's script can end once both buttons have drawn.
        GetParent()->PostMessage(WM_SCRIPT_STEP);
    }

protected:
    // As the programs' image buttons do: a check box or radio button of the
    // template becomes owner-drawn when it is subclassed.
    void PreSubclassWindow() override
    {
        // Replaces the type bits with BS_OWNERDRAW when the control is bound; a plain check box
        // would never produce WM_DRAWITEM.
        if (m_bMakeOwnerDrawn)
            ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
    }

private:
    bool m_bMakeOwnerDrawn;
};

class CTestDialog : public CDialog
{
public:
    explicit CTestDialog(CWnd* pParent = nullptr) : CDialog(IDD_LAYER_TEST, pParent) {}

    // Run once the dialog is up (posted from OnInitDialog), and on each
    // WM_SCRIPT_STEP.
    std::function<void(CTestDialog&)> m_onStart;
    std::function<void(CTestDialog&)> m_onStep;

    CProbeEdit m_edit;
    CListBox m_list;
    CPictureButton m_picture;
    // The template's check box, made owner-drawn when DDX_Control subclasses it.
    CPictureButton m_option {true};

    int m_nNextDlgCtl = 0;
    // Captured inside OnInitDialog because the tests find the owner enabled again after DoModal
    // returns.
    bool m_bOwnerDisabled = false;
    bool m_bControlsBound = false;
    int m_nOK = 0;
    int m_nCancel = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        CDialog::DoDataExchange(pDX);
        // Each DDX_Control binds the template control with that id to its member, so the control's
        // messages reach the member's map.
        DDX_Control(pDX, IDC_NAME_EDIT, m_edit);
        DDX_Control(pDX, IDC_ITEM_LIST, m_list);
        DDX_Control(pDX, IDC_PICTURE_BUTTON, m_picture);
        DDX_Control(pDX, IDC_OPTION_CHECK, m_option);
    }

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // Checked after CDialog::OnInitDialog, which runs the data exchange that binds the
        // members.
        m_bControlsBound = GetDlgItem(IDC_NAME_EDIT) == &m_edit && GetDlgItem(IDC_ITEM_LIST) == &m_list;
        if (m_pParentWnd)
            m_bOwnerDisabled = !m_pParentWnd->IsWindowEnabled();
        SetTimer(kSafetyTimer, kSafetyTimeoutMs);
        // Posted rather than called, so the script runs from the modal loop once initialisation
        // has finished.
        PostMessage(WM_RUN_SCRIPT);
        return TRUE;
    }

    void OnOK() override
    {
        ++m_nOK;
        CDialog::OnOK();
    }

    void OnCancel() override
    {
        ++m_nCancel;
        CDialog::OnCancel();
    }

    afx_msg LRESULT OnRunScript(WPARAM, LPARAM)
    {
        if (m_onStart)
            m_onStart(*this);
        return 0;
    }

    afx_msg LRESULT OnScriptStep(WPARAM, LPARAM)
    {
        if (m_onStep)
            m_onStep(*this);
        return 0;
    }

    // What the dialog manager sends itself for Tab.
    afx_msg LRESULT OnNextDlgCtl(WPARAM, LPARAM)
    {
        ++m_nNextDlgCtl;
        // Counts the Tab request, then Default lets the dialog procedure move the focus.
        return Default();
    }

    afx_msg void OnTimer(UINT_PTR nIDEvent)
    {
        // Only the safety timer ends the dialog; other timer ids are ignored.
        if (nIDEvent == kSafetyTimer)
            EndDialog(static_cast<int>(kTimedOut));
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestDialog, CDialog)
ON_MESSAGE(WM_RUN_SCRIPT, &CTestDialog::OnRunScript)
ON_MESSAGE(WM_SCRIPT_STEP, &CTestDialog::OnScriptStep)
ON_MESSAGE(WM_NEXTDLGCTL, &CTestDialog::OnNextDlgCtl)
ON_WM_TIMER()
END_MESSAGE_MAP()

void PostKey(CWnd& target, WPARAM vk)
{
    // Posts a key-down with repeat count 1 and a key-up whose lParam 0xC0000001 sets the
    // previous-state and transition bits. Both pass through the message loop and
    // PreTranslateMessage like typed keys.
    target.PostMessage(WM_KEYDOWN, vk, 1);
    target.PostMessage(WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001));
}

struct EndCase
{
    const char* pszName;
    std::function<void(CTestDialog&)> action;
    INT_PTR nExpected;
    int nOK;
    int nCancel;
};

TEST(DialogTest, ModalEndsWithItsEndCodeAndDisablesTheOwnerMeanwhile)
{
    // WM_CLOSE and Esc go through OnCancel and return IDCANCEL. Enter and a clicked OK go through
    // OnOK and return IDOK. EndDialog(42) bypasses both counters.
    const EndCase cases[] = {
        {"EndDialog", [](CTestDialog& dlg) { dlg.EndDialog(42); }, 42, 0, 0},
        {"WM_CLOSE", [](CTestDialog& dlg) { dlg.PostMessage(WM_CLOSE); }, IDCANCEL, 0, 1},
        {"Enter",
         [](CTestDialog& dlg)
         {
             dlg.m_edit.SetFocus();
             PostKey(dlg.m_edit, VK_RETURN);
         },
         IDOK, 1, 0},
        {"Esc",
         [](CTestDialog& dlg)
         {
             dlg.m_edit.SetFocus();
             PostKey(dlg.m_edit, VK_ESCAPE);
         },
         IDCANCEL, 0, 1},
        {"OK clicked", [](CTestDialog& dlg) { dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED)); }, IDOK, 1, 0},
    };
    for (const EndCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        int nOwnerDone = 0;
        CLifetimeWnd owner(&nOwnerDone);
        ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr));
        CTestDialog dlg(&owner);
        dlg.m_onStart = c.action;
        // DoModal returns only once the action has ended the dialog, or with -2 after the safety
        // timeout.
        EXPECT_EQ(c.nExpected, dlg.DoModal());
        // The owner was disabled while the modal loop ran and is enabled again afterwards.
        EXPECT_TRUE(dlg.m_bOwnerDisabled);
        EXPECT_TRUE(owner.IsWindowEnabled());
        EXPECT_EQ(c.nOK, dlg.m_nOK);
        EXPECT_EQ(c.nCancel, dlg.m_nCancel);
        EXPECT_EQ(nullptr, dlg.m_hWnd);
        owner.DestroyWindow();
    }
}

TEST(DialogTest, DdxControlSubclassesTheControlWithItsObject)
{
    CTestDialog dlg;
    std::wstring strEditText;
    int nListCount = -1;
    CString strSecondItem;
    dlg.m_onStart = [&](CTestDialog& d)
    {
        // SetDlgItemText sends WM_SETTEXT, which the edit's map records before Default stores the
        // text.
        d.SetDlgItemText(IDC_NAME_EDIT, L"through the map");
        strEditText = Text(d.m_edit);
        d.m_list.AddString(L"first");
        d.m_list.AddString(L"second");
        nListCount = d.m_list.GetCount();
        d.m_list.GetText(1, strSecondItem);
        d.EndDialog(IDOK);
    };
    ASSERT_EQ(IDOK, dlg.DoModal());
    EXPECT_TRUE(dlg.m_bControlsBound);
    EXPECT_EQ(L"through the map", dlg.m_edit.m_strSetText);
    // Default() reached the edit's own procedure.
    EXPECT_EQ(L"through the map", strEditText);
    EXPECT_EQ(2, nListCount);
    EXPECT_STREQ(L"second", strSecondItem);
    // Detached with their windows; a second DoModal binds them again.
    EXPECT_EQ(nullptr, dlg.m_edit.m_hWnd);
    EXPECT_EQ(nullptr, dlg.m_list.m_hWnd);
    // Ends with 7 only if the second DoModal bound the edit object to the newly created control.
    dlg.m_onStart = [](CTestDialog& d) { d.EndDialog(d.GetDlgItem(IDC_NAME_EDIT) == &d.m_edit ? 7 : 8); };
    EXPECT_EQ(7, dlg.DoModal());
}

TEST(DialogTest, PreTranslateMessageReachesTheChildControlFirst)
{
    CTestDialog dlg;
    dlg.m_onStart = [](CTestDialog& d)
    {
        // The keys go to the thread's queue, and the modal loop offers each to the edit's
        // PreTranslateMessage before dispatching it.
        PostKey(d.m_edit, VK_F5);
        // Handled after the keys: posted messages keep their order.
        d.PostMessage(WM_SCRIPT_STEP);
    };
    dlg.m_onStep = [](CTestDialog& d) { d.EndDialog(IDOK); };
    ASSERT_EQ(IDOK, dlg.DoModal());
    // F5 was seen once in PreTranslateMessage and never reached OnKeyDown.
    EXPECT_EQ(1, dlg.m_edit.m_nPreTranslatedF5);
    EXPECT_TRUE(dlg.m_edit.m_dispatchedKeys.empty());
}

// Nothing here looks at which window has the focus: under Xvfb without a
// window manager, activation follows X focus events that arrive late, and
// test programs running side by side on one display move it between a
// program's own windows.
TEST(DialogTest, ModelessDesktopDialogGetsTabAndEnterWhileAModalLoopRuns)
{
    CTestDialog modeless;
    CTestDialog modal;
    bool bVisibleAfterEnter = true;
    int nNextDlgCtlAfterTab = 0;
    int nStep = 0;
    modal.m_onStart = [&](CTestDialog& d)
    {
        // Given the desktop as parent, the modeless dialog must end up with no owner window.
        ASSERT_TRUE(modeless.Create(IDD_LAYER_TEST, CWnd::GetDesktopWindow()));
        EXPECT_EQ(nullptr, ::GetWindow(modeless.m_hWnd, GW_OWNER));
        modeless.ShowWindow(SW_SHOW);
        // The Tab posted to the modeless dialog's edit is pumped by the modal dialog's loop; the
        // test expects it to reach the modeless dialog as WM_NEXTDLGCTL.
        PostKey(modeless.m_edit, VK_TAB);
        d.PostMessage(WM_SCRIPT_STEP);
    };
    modal.m_onStep = [&](CTestDialog& d)
    {
        // Step 1 runs after the Tab was handled, since posted messages keep their order; it then
        // posts Enter to the list and one more step to check the result.
        if (++nStep == 1)
        {
            nNextDlgCtlAfterTab = modeless.m_nNextDlgCtl;
            PostKey(modeless.m_list, VK_RETURN);
            d.PostMessage(WM_SCRIPT_STEP);
        }
        else
        {
            // Enter went to the modeless dialog's OnOK, which hides the dialog without destroying
            // it.
            bVisibleAfterEnter = modeless.IsWindowVisible();
            d.EndDialog(IDOK);
        }
    };
    ASSERT_EQ(IDOK, modal.DoModal());
    // Tab went to the dialog manager, not to the edit.
    EXPECT_EQ(1, nNextDlgCtlAfterTab);
    EXPECT_TRUE(modeless.m_edit.m_dispatchedKeys.empty());
    EXPECT_EQ(1, modeless.m_nOK);
    // A modeless dialog's OK only hides it.
    EXPECT_FALSE(bVisibleAfterEnter);
    EXPECT_NE(nullptr, modeless.m_hWnd);
    EXPECT_EQ(0, modal.m_nOK);
    // The modal dialog itself saw neither the Tab nor the Enter.
    EXPECT_EQ(0, modal.m_nNextDlgCtl);
    modeless.DestroyWindow();
    // Destroying the modeless dialog also detaches its bound controls.
    EXPECT_EQ(nullptr, modeless.m_edit.m_hWnd);
}

TEST(DialogTest, DrawItemIsReflectedToTheOwnerDrawnButton)
{
    CTestDialog dlg;
    // No start action: showing the dialog makes both owner-drawn buttons draw, each DrawItem posts
    // a step, and the dialog ends once both counts are positive.
    dlg.m_onStep = [](CTestDialog& d)
    {
        if (d.m_picture.m_nDrawn > 0 && d.m_option.m_nDrawn > 0)
            d.EndDialog(IDOK);
    };
    ASSERT_EQ(IDOK, dlg.DoModal());
    EXPECT_TRUE(dlg.m_picture.m_bDrawnForThisControl);
    EXPECT_TRUE(dlg.m_option.m_bDrawnForThisControl);
}

// ---------------------------------------------------------------------------
// Threads, application, message boxes, GDI

UINT __cdecl CountAndAnswer(LPVOID pParam)
{
    static_cast<std::atomic<int>*>(pParam)->fetch_add(1);
    // 42 becomes the thread's exit code, read back through its handle.
    return 42;
}

UINT __cdecl Throw(LPVOID)
{
    throw std::runtime_error("thread failure");
}

TEST(WindowLayerThreadTest, JoinsThroughTheHandleWithAutoDeleteOff)
{
    std::atomic<int> nRuns {0};
    // Started suspended so that m_bAutoDelete can be cleared before the thread can finish and
    // delete its object; the handle must stay valid for the wait and GetExitCodeThread.
    CWinThread* pThread = AfxBeginThread(CountAndAnswer, &nRuns, THREAD_PRIORITY_BELOW_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(nullptr, pThread);
    EXPECT_EQ(THREAD_PRIORITY_BELOW_NORMAL, pThread->GetThreadPriority());
    pThread->m_bAutoDelete = FALSE;
    // ResumeThread returns the previous suspend count, which is 1.
    EXPECT_EQ(1u, pThread->ResumeThread());
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(pThread->m_hThread, 30000));
    DWORD dwExitCode = 0;
    ASSERT_TRUE(::GetExitCodeThread(pThread->m_hThread, &dwExitCode));
    EXPECT_EQ(42u, dwExitCode);
    EXPECT_EQ(1, nRuns.load());
    // With auto-delete off, the test owns the object and deletes it.
    delete pThread;
}

UINT __cdecl WaitForEvent(LPVOID pParam)
{
    ::WaitForSingleObject(static_cast<HANDLE>(pParam), INFINITE);
    return 0;
}

// A joinable thread is waited for through its handle; one that a stop cannot
// reach is left running after the bound (never terminated: it still ends by
// itself), named in the debug output and counted, and stays its owner's.
TEST(WindowLayerThreadTest, JoinableThreadEndsOnItsOwnOrIsLeftAndCounted)
{
    COutputCapture capture;
    std::atomic<uint32_t> nLeft {0};
    const HANDLE hRelease = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(nullptr, hRelease);

    CWinThread* pThread = AfxBeginJoinableThread(WaitForEvent, hRelease);
    ASSERT_NE(nullptr, pThread);
    ::SetEvent(hRelease);
    // The event is already set, so the join ends, nulls the caller's pointer and leaves nothing
    // counted.
    EXPECT_TRUE(AfxEndJoinableThread(pThread, 30000, L"released thread", &nLeft));
    EXPECT_EQ(nullptr, pThread);
    EXPECT_EQ(0u, nLeft.load());
    EXPECT_EQ(0u, AfxGetLeftThreadCount());

    ::ResetEvent(hRelease);
    pThread = AfxBeginJoinableThread(WaitForEvent, hRelease);
    ASSERT_NE(nullptr, pThread);
    // With the event reset, the 50 ms bound passes. The join returns false and keeps the pointer,
    // logs the name, and counts the thread in both nLeft and AfxGetLeftThreadCount.
    EXPECT_FALSE(AfxEndJoinableThread(pThread, 50, L"stuck thread", &nLeft));
    ASSERT_NE(nullptr, pThread);
    EXPECT_EQ(1u, nLeft.load());
    EXPECT_EQ(1u, AfxGetLeftThreadCount());
    EXPECT_TRUE(capture.HasDebugLine(L"stuck thread did not end within 50 ms: left running\n"));
    // Not terminated: released, it ends by itself, and the owner's next join
    // takes it.
    ::SetEvent(hRelease);
    // Once released, a later join of the same pointer succeeds and brings the process-wide count
    // back to 0.
    EXPECT_TRUE(AfxEndJoinableThread(pThread, 30000, L"stuck thread", &nLeft));
    EXPECT_EQ(nullptr, pThread);
    EXPECT_EQ(0u, AfxGetLeftThreadCount());

    CWinThread* pNone = nullptr;
    // A null pointer counts as already ended and leaves nLeft unchanged.
    EXPECT_TRUE(AfxEndJoinableThread(pNone, 50, L"no thread", &nLeft));
    EXPECT_EQ(1u, nLeft.load());
    ::CloseHandle(hRelease);
}

// Work run bounded holds what it uses: left running it is named and counted
// as a thread is, but the process is not marked for an early end, and the
// work keeps what it holds until it ends by itself.
TEST(WindowLayerThreadTest, BoundedWorkLeftRunningKeepsWhatItHoldsAndLeavesTheProcessUnmarked)
{
    COutputCapture capture;
    std::atomic<uint32_t> nLeft {0};
    auto pHeld = std::make_shared<std::atomic<int>>(0);
    // The lambda captures pHeld by value, so the work holds its own reference.
    EXPECT_TRUE(AfxRunBounded([pHeld] { ++*pHeld; }, 30000, L"quick work", &nLeft));
    EXPECT_EQ(1, pHeld->load());
    EXPECT_EQ(0u, nLeft.load());

    const HANDLE hRelease = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(nullptr, hRelease);
    EXPECT_FALSE(
        AfxRunBounded([pHeld, hRelease] { ::WaitForSingleObject(hRelease, INFINITE); }, 50, L"stuck work", &nLeft));
    EXPECT_EQ(1u, nLeft.load());
    // Bounded work left running counts in nLeft but not in the process-wide left-thread count.
    EXPECT_EQ(0u, AfxGetLeftThreadCount());
    EXPECT_TRUE(capture.HasDebugLine(L"stuck work did not end within 50 ms: left running\n"));
    const std::weak_ptr<std::atomic<int>> pWatch = pHeld;
    // Dropping the test's reference leaves only the work's copy, which the weak pointer still sees
    // as alive.
    pHeld.reset();
    EXPECT_FALSE(pWatch.expired()) << "the left work no longer holds what it uses";
    ::SetEvent(hRelease);
    // Polls for up to 30 s until the released work ends and drops its capture.
    const ULONGLONG nDeadline = ::GetTickCount64() + 30000;
    while (!pWatch.expired() && ::GetTickCount64() < nDeadline)
        ::Sleep(10);
    EXPECT_TRUE(pWatch.expired()) << "the released work did not end";
    ::CloseHandle(hRelease);
}

// The wait handles what other threads send to this one's windows meanwhile:
// a thread that stops only after its SendMessage was answered ends in time.
namespace
{
// A message-only window of this thread, of a class of its own.
HWND MessageWindow(WNDPROC pfnWndProc, LPCWSTR pszClass)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = pfnWndProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = pszClass;
    ::RegisterClassW(&wc);
    // HWND_MESSAGE makes a message-only window belonging to the calling thread; a failed
    // RegisterClassW is not checked here, and the creation result is returned.
    return ::CreateWindowW(pszClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}
constexpr UINT WM_TEST_SENT = WM_APP + 41;
struct SENDER
{
    HWND hWnd;
    std::atomic<int> nAnswered {0};
};
UINT __cdecl SendThenEnd(LPVOID pParam)
{
    auto* pSender = static_cast<SENDER*>(pParam);
    // SendMessageW blocks until the test's thread answers, so the thread can only end after that
    // answer.
    pSender->nAnswered += static_cast<int>(::SendMessageW(pSender->hWnd, WM_TEST_SENT, 0, 0));
    return 0;
}
LRESULT CALLBACK AnswerSent(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // Answers 1 to the test message, so nAnswered rises to 1.
    return uMsg == WM_TEST_SENT ? 1 : ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
}
} // namespace

TEST(WindowLayerThreadTest, JoinHandlesMessagesTheThreadSendsMeanwhile)
{
    SENDER sender;
    sender.hWnd = MessageWindow(AnswerSent, L"AfxJoinSentWindow");
    ASSERT_NE(nullptr, sender.hWnd);
    CWinThread* pThread = AfxBeginJoinableThread(SendThenEnd, &sender);
    ASSERT_NE(nullptr, pThread);
    // The join must handle sent messages while it waits; otherwise the thread and the join would
    // wait on each other until the bound ran out.
    EXPECT_TRUE(AfxEndJoinableThread(pThread, 30000, L"sending thread"));
    EXPECT_EQ(1, sender.nAnswered.load());
    ::DestroyWindow(sender.hWnd);
}

// A message handled inside the join may reach the same join (a stop asked
// from another process while the owner stops): the thread ends there, its
// object and handle go, and the outer join still ends cleanly, nothing left.
namespace
{
constexpr UINT WM_TEST_JOIN = WM_APP + 42;
struct REENTRY
{
    HWND hWnd = nullptr;
    HANDLE hRelease = nullptr;
    CWinThread* pThread = nullptr;
    std::atomic<int> nInnerEnded {0};
};
// The window procedure reaches the test's state only through this pointer, which is set before the
// sender starts and cleared afterwards.
REENTRY* g_pReentry = nullptr;
UINT __cdecl SendJoin(LPVOID pParam)
{
    auto* pReentry = static_cast<REENTRY*>(pParam);
    ::SendMessageW(pReentry->hWnd, WM_TEST_JOIN, 0, 0);
    return 0;
}
LRESULT CALLBACK JoinOnMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg != WM_TEST_JOIN)
        return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
    ::SetEvent(g_pReentry->hRelease);
    if (AfxEndJoinableThread(g_pReentry->pThread, 30000, L"joined inside the join"))
        ++g_pReentry->nInnerEnded;
    return 0;
}
} // namespace

TEST(WindowLayerThreadTest, AJoinReachedAgainByASentMessageEndsOnce)
{
    COutputCapture capture;
    REENTRY reentry;
    g_pReentry = &reentry;
    reentry.hWnd = MessageWindow(JoinOnMessage, L"AfxJoinReentryWindow");
    ASSERT_NE(nullptr, reentry.hWnd);
    reentry.hRelease = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(nullptr, reentry.hRelease);
    reentry.pThread = AfxBeginJoinableThread(WaitForEvent, reentry.hRelease);
    ASSERT_NE(nullptr, reentry.pThread);
    CWinThread* pSender = AfxBeginJoinableThread(SendJoin, &reentry);
    ASSERT_NE(nullptr, pSender);

    std::atomic<uint32_t> nLeft {0};
    // The outer join handles the sender's WM_TEST_JOIN, whose inner join ends the thread and nulls
    // the shared pointer. The outer join must still return true with nothing counted as left.
    EXPECT_TRUE(AfxEndJoinableThread(reentry.pThread, 30000, L"outer join", &nLeft));
    EXPECT_EQ(nullptr, reentry.pThread);
    EXPECT_EQ(1, reentry.nInnerEnded.load());
    EXPECT_EQ(0u, nLeft.load());
    EXPECT_EQ(0u, AfxGetLeftThreadCount());
    // No timeout line may appear for the outer join.
    EXPECT_FALSE(capture.HasDebugLine(L"outer join did not end within 30000 ms: left running\n"));
    EXPECT_TRUE(AfxEndJoinableThread(pSender, 30000, L"sender"));
    g_pReentry = nullptr;
    ::DestroyWindow(reentry.hWnd);
    ::CloseHandle(reentry.hRelease);
}

TEST(WindowLayerThreadTest, AnExceptionEndsOnlyTheThread)
{
    COutputCapture capture;
    // Started suspended with auto-delete off, as in the first thread test, so the handle outlives
    // the thread.
    CWinThread* pThread = AfxBeginThread(Throw, nullptr, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(nullptr, pThread);
    pThread->m_bAutoDelete = FALSE;
    pThread->ResumeThread();
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(pThread->m_hThread, 30000));
    DWORD dwExitCode = 0;
    ASSERT_TRUE(::GetExitCodeThread(pThread->m_hThread, &dwExitCode));
    // The exception is caught in the thread's entry routine, which ends the thread with exit code
    // -1 and logs the thread id and message.
    EXPECT_EQ(static_cast<DWORD>(-1), dwExitCode);
    const std::wstring strExpected =
        L"thread " + std::to_wstring(pThread->m_nThreadID) + L": exception: thread failure\n";
    EXPECT_TRUE(capture.HasDebugLine(strExpected));
    delete pThread;
}

class CProbeApp : public CWinApp
{
public:
    std::wstring m_strCmdLine;
    bool m_bIsTheApp = false;
    bool m_bMainWndClearedWithItsWindow = false;

    BOOL InitInstance() override
    {
        // m_lpCmdLine is the raw tail given to AfxWinMain, with its quotes and trailing space
        // kept.
        m_strCmdLine = m_lpCmdLine;
        SetRegistryKey(L"Local AppWizard-Generated Applications");
        m_bIsTheApp = AfxGetApp() == this && AfxGetInstanceHandle() == m_hInstance;
        auto* pMainWnd = new CWnd;
        pMainWnd->CreateEx(0, nullptr, L"main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
        m_pMainWnd = pMainWnd;
        // Destroying the main window must also clear the app's m_pMainWnd, so AfxGetMainWnd
        // returns null straight after.
        pMainWnd->DestroyWindow();
        m_bMainWndClearedWithItsWindow = AfxGetMainWnd() == nullptr;
        delete pMainWnd;
        // FALSE from InitInstance skips the message loop; AfxWinMain then returns ExitInstance's
        // 7.
        return FALSE;
    }
    int ExitInstance() override { return 7; }
};

TEST(WindowLayerAppTest, EntryRunsInitInstanceWithTheRawCommandLine)
{
    CProbeApp app;
    WCHAR szCmdLine[] = L"\"C:\\recorder backups\" ";
    EXPECT_EQ(7, AfxWinMain(::GetModuleHandleW(nullptr), nullptr, szCmdLine, SW_SHOWNORMAL));
    EXPECT_EQ(L"\"C:\\recorder backups\" ", app.m_strCmdLine);
    EXPECT_TRUE(app.m_bIsTheApp);
    EXPECT_TRUE(app.m_bMainWndClearedWithItsWindow);
    EXPECT_STREQ(L"Local AppWizard-Generated Applications", app.m_pszRegistryKey);
}

TEST(WindowLayerMessageBoxTest, StringIdLoadsTheProgramsStringTable)
{
    COutputCapture capture;
    capture.AnswerBoxes({IDYES});
    // The first box takes the queued IDYES; the others, with no answers left, get IDOK.
    EXPECT_EQ(IDYES, AfxMessageBox(IDS_QUIT_PROMPT, MB_YESNO));
    EXPECT_EQ(IDOK, AfxMessageBox(IDS_LONG_TEXT));
    // Id 9999 loads no string, yet the box is still shown and recorded with empty text.
    EXPECT_EQ(IDOK, AfxMessageBox(9999u));
    const std::vector<std::wstring> boxes = capture.Boxes();
    ASSERT_EQ(3u, boxes.size());
    EXPECT_EQ(L"Would you like to quit?", boxes[0]);
    // Longer than a fixed buffer for a string would hold.
    std::wstring strLong;
    // Thirty copies of ten digits make 300 characters.
    for (int i = 0; i < 30; ++i)
        strLong += L"0123456789";
    EXPECT_EQ(strLong, boxes[1]);
    EXPECT_EQ(L"", boxes[2]);
}

TEST(WindowLayerGdiTest, MemoryDCDrawsIntoItsBitmap)
{
    // The screen DC, made from a null window, serves only as the format for the memory DC and the
    // bitmap.
    CClientDC screen(nullptr);
    CDC memDC;
    ASSERT_TRUE(memDC.CreateCompatibleDC(&screen));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 8, 4));
    BITMAP info {};
    ASSERT_NE(0, bitmap.GetBitmap(&info));
    EXPECT_EQ(8, info.bmWidth);
    EXPECT_EQ(4, info.bmHeight);

    CBitmap* pOld = memDC.SelectObject(&bitmap);
    ASSERT_NE(nullptr, pOld);
    memDC.FillSolidRect(CRect(0, 0, 8, 4), RGB(10, 20, 30));
    // FillSolidRect(x, y, cx, cy) covers x 2..4 and y 1..2, so (2,1) and (4,2) are red, while
    // (5,1) and (2,3) lie just outside it.
    memDC.FillSolidRect(2, 1, 3, 2, RGB(200, 0, 0));
    EXPECT_EQ(RGB(200, 0, 0), memDC.GetPixel(2, 1));
    EXPECT_EQ(RGB(200, 0, 0), memDC.GetPixel(4, 2));
    EXPECT_EQ(RGB(10, 20, 30), memDC.GetPixel(5, 1));
    EXPECT_EQ(RGB(10, 20, 30), memDC.GetPixel(2, 3));
    // The fill leaves its colour as the background colour.
    EXPECT_EQ(RGB(200, 0, 0), memDC.GetBkColor());
    // Selecting the old bitmap back hands out the test's own bitmap handle.
    EXPECT_EQ(bitmap.m_hObject, memDC.SelectObject(pOld)->m_hObject);
}

} // namespace

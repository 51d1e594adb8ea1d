/*
 * Ties HWNDs to CWnd objects and routes window messages to them. A locked process-wide map links
 * each attached handle to its object. Windows made by CreateEx reach AfxWndProc either through the
 * default class, where the first message attaches the object the thread state names as being
 * created, or by being subclassed right after creation. AfxCallWndProc keeps the current message
 * in the thread state for Default, calls WindowProc, and at WM_NCDESTROY detaches the object and
 * calls PostNcDestroy. WindowProc searches the chain of message maps, matching WM_COMMAND by ID
 * range and code, and otherwise passes the message to the earlier procedure or DefWindowProcW.
 */
#include "afx/cwnd.h"

#include "afx/afx_output.h"
#include "afx/afx_thread_state.h"
#include "afx/ccritical_section.h"
#include "afx/cfont.h"
#include "afx/cwinapp.h"

#include <exception>
#include <unordered_map>
#include <vector>

namespace
{

// HWND -> attached object, for every thread: objects are found from worker
// threads too (a drawing thread asking for a parent), so the map is shared and
// locked. Never destroyed: static CWnd objects look into it at exit.
struct CHandleMap
{
    CCriticalSection lock;
    std::unordered_map<HWND, CWnd*> objects;
};

CHandleMap& HandleMap()
{
    // Allocated once and never deleted, so lookups made by static destructors at exit still find a
    // live map; the local static is initialized only once even when several threads call first.
    static CHandleMap* pMap = new CHandleMap;
    return *pMap;
}

void MapAdd(HWND hWnd, CWnd* pWnd)
{
    CSingleLock lock(HandleMap().lock);
    HandleMap().objects[hWnd] = pWnd;
}

void MapRemove(HWND hWnd, CWnd* pWnd)
{
    CSingleLock lock(HandleMap().lock);
    auto it = HandleMap().objects.find(hWnd);
    // Erases only while the entry still points at this object, so an object detaching late cannot
    // remove a newer object that took the same handle.
    if (it != HandleMap().objects.end() && it->second == pWnd)
        HandleMap().objects.erase(it);
}

WNDPROC CurrentWndProc(HWND hWnd)
{
    return reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hWnd, GWLP_WNDPROC));
}

void SetWndProc(HWND hWnd, WNDPROC pfn)
{
    ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pfn));
}

LPCWSTR DefaultWndClass()
{
    // Registered once per process on first use; if registration fails the atom is zero and every
    // later call returns null, which makes CreateEx fail.
    static const ATOM atom = []
    {
        WNDCLASSEXW wc {};
        wc.cbSize = sizeof(wc);
        // CS_DBLCLKS lets windows of this class receive double-click messages.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = AfxWndProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = L"AfxLayerWnd";
        return ::RegisterClassExW(&wc);
    }();
    return atom ? L"AfxLayerWnd" : nullptr;
}

} // namespace

const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (!pWnd)
    {
        // The first message of a window this thread's CreateEx is making:
        // WM_GETMINMAXINFO comes before WM_NCCREATE for top-level windows.
        AfxThreadState& state = AfxGetThreadState();
        // A dialog being created is left to the default procedure here, and so is any unattached
        // window while this thread is creating none.
        if (!state.pCreating || state.bCreatingDialog)
            return ::DefWindowProcW(hWnd, message, wParam, lParam);
        pWnd = state.pCreating;
        // Cleared before attaching, so only one window is attached to the object; any further
        // unattached window reaching here gets the default procedure.
        state.pCreating = nullptr;
        // No earlier procedure: the class procedure is AfxWndProc itself, so DefWindowProc falls
        // through to DefWindowProcW.
        pWnd->AttachRouted(hWnd, nullptr);
    }
    return AfxCallWndProc(pWnd, hWnd, message, wParam, lParam);
}

LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    AfxThreadState& state = AfxGetThreadState();
    // The previous message is restored at the end, so a message sent from inside a handler does
    // not leave Default working on the wrong message.
    const MSG previous = state.current;
    state.current.hwnd = hWnd;
    state.current.message = message;
    state.current.wParam = wParam;
    state.current.lParam = lParam;

    LRESULT lResult = 0;
    try
    {
        // An exception is traced and the message answered with 0, instead of unwinding through the
        // system's dispatch.
        lResult = pWnd->WindowProc(message, wParam, lParam);
    }
    catch (const std::exception& e)
    {
        AfxTrace(L"window procedure: exception in message 0x%04X: %hs\n", message, e.what());
    }
    catch (...)
    {
        AfxTrace(L"window procedure: exception in message 0x%04X\n", message);
    }
    // The handle check skips an object that was detached or given another window during the
    // message; OnFinalDestroy may delete the object, so pWnd is not used after it.
    if (message == WM_NCDESTROY && pWnd->m_hWnd == hWnd)
        pWnd->OnFinalDestroy();

    state.current = previous;
    return lResult;
}

// The root record: its null base ends IsDerivedFrom's walk.
const CRuntimeClass CWnd::classCWnd = {"CWnd", nullptr};

const CRuntimeClass* CWnd::GetRuntimeClass() const
{
    return RUNTIME_CLASS(CWnd);
}

CWnd::~CWnd()
{
    // Cleared so the application's main-window pointer never outlives the object.
    if (CWinApp* pApp = AfxGetApp(); pApp && pApp->m_pMainWnd == this)
        pApp->m_pMainWnd = nullptr;
    // Only an object still attached to its handle destroys the window. When DestroyWindow succeeds
    // for a routed window, WM_NCDESTROY has already detached it; otherwise the object detaches
    // here, restoring the earlier procedure only when DestroyWindow failed.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this)
    {
        // Virtual calls reach only CWnd here: the derived parts are gone.
        if (!::DestroyWindow(m_hWnd) && m_hWnd)
            DetachRouted();
        else if (m_hWnd)
            Detach();
    }
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    // An attached object comes first; otherwise a temporary wrapper is made for the handle.
    if (CWnd* pWnd = FromHandlePermanent(hWnd))
        return pWnd;
    return AfxTempWnd(hWnd);
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    CSingleLock lock(HandleMap().lock);
    auto it = HandleMap().objects.find(hWnd);
    return it == HandleMap().objects.end() ? nullptr : it->second;
}

CScrollBar* CScrollBar::FromHandle(HWND hWnd)
{
    // dynamic_cast gives null when the attached object is some other CWnd type, and then a
    // temporary CScrollBar is used instead.
    if (CScrollBar* pBar = dynamic_cast<CScrollBar*>(FromHandlePermanent(hWnd)))
        return pBar;
    return AfxTempScrollBar(hWnd);
}

BOOL CWnd::Create(LPCWSTR pszClassName, LPCWSTR pszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, CCreateContext* pContext)
{
    // WS_CHILD is always added, so Create makes only child windows; top-level windows go through
    // CreateEx.
    return CreateEx(0, pszClassName, pszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCWSTR pszClassName, LPCWSTR pszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    // Converts edges to position and size: (10,20,110,70) becomes x 10, y 20, width 100, height
    // 50; the control ID travels in the HMENU argument.
    return CreateEx(dwExStyle, pszClassName, pszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCWSTR pszClassName, LPCWSTR pszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    // An object holds at most one window, so a second create fails.
    if (m_hWnd)
        return FALSE;
    if (!pszClassName && !(pszClassName = DefaultWndClass()))
        return FALSE;

    AfxThreadState& state = AfxGetThreadState();
    // The outer values are saved and restored, so a window created while another is still being
    // created does not lose the outer one's pending attach.
    CWnd* const pOuter = state.pCreating;
    const bool bOuterDialog = state.bCreatingDialog;
    state.pCreating = this;
    state.bCreatingDialog = false;
    HWND hWnd = ::CreateWindowExW(dwExStyle, pszClassName, pszWindowName, dwStyle, x, y, nWidth, nHeight, hWndParent,
                                  nIDorHMenu, ::GetModuleHandleW(nullptr), lpParam);
    state.pCreating = pOuter;
    state.bCreatingDialog = bOuterDialog;

    // If AfxWndProc attached the object during creation, m_hWnd is already set here.
    if (!hWnd)
        return FALSE;
    // A class with a procedure of its own (a common control) never passed
    // through AfxWndProc: take it over now, its creation messages are past.
    if (!m_hWnd && !SubclassWindow(hWnd))
        return FALSE;
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    HWND hWnd = m_hWnd;
    if (!hWnd)
        return FALSE;
    // Decided before destruction, because the map and the window procedure can no longer be read
    // once the handle is gone.
    const bool bRouted = FromHandlePermanent(hWnd) == this && CurrentWndProc(hWnd) == AfxWndProc;
    const BOOL bResult = ::DestroyWindow(hWnd);
    // A routed object detached itself at WM_NCDESTROY and may be deleted by
    // now (PostNcDestroy): it is not touched again.
    if (!bRouted && bResult && m_hWnd == hWnd)
        Detach();
    return bResult;
}

void CWnd::AttachRouted(HWND hWnd, WNDPROC pfnSuper)
{
    m_hWnd = hWnd;
    m_pfnSuper = pfnSuper;
    // Mapped before PreSubclassWindow, so handlers reached from it find this object.
    MapAdd(hWnd, this);
    PreSubclassWindow();
}

void CWnd::DetachRouted()
{
    // The earlier procedure goes back only while AfxWndProc is still installed, so a procedure set
    // on top of it later is not overwritten.
    if (m_pfnSuper && CurrentWndProc(m_hWnd) == AfxWndProc)
        SetWndProc(m_hWnd, m_pfnSuper);
    MapRemove(m_hWnd, this);
    m_hWnd = nullptr;
    m_pfnSuper = nullptr;
}

void CWnd::OnFinalDestroy()
{
    // Runs at WM_NCDESTROY; the object is detached before PostNcDestroy, which may delete it, so
    // nothing touches members afterwards.
    if (CWinApp* pApp = AfxGetApp(); pApp && pApp->m_pMainWnd == this)
        pApp->m_pMainWnd = nullptr;
    DetachRouted();
    PostNcDestroy();
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    // Fails for a null handle, for an object that already holds a window, and for a handle another
    // object holds.
    if (!hWnd || m_hWnd || FromHandlePermanent(hWnd))
        return FALSE;
    m_hWnd = hWnd;
    // Mapped before the procedure is swapped, so the first message through AfxWndProc already
    // finds this object.
    MapAdd(hWnd, this);
    PreSubclassWindow();
    WNDPROC pfnOld =
        reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    if (!pfnOld)
    {
        // Another process's window, or one already gone.
        MapRemove(hWnd, this);
        m_hWnd = nullptr;
        return FALSE;
    }
    // A window of the layer's class that nobody attached has no procedure to
    // go back to but the default one.
    m_pfnSuper = pfnOld == AfxWndProc ? nullptr : pfnOld;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    // GetDlgItem gives null for an unknown ID, which SubclassWindow rejects.
    return SubclassWindow(::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID)));
}

HWND CWnd::UnsubclassWindow()
{
    HWND hWnd = m_hWnd;
    if (hWnd)
        DetachRouted();
    return hWnd;
}

BOOL CWnd::Attach(HWND hWnd)
{
    if (!hWnd || m_hWnd || FromHandlePermanent(hWnd))
        return FALSE;
    // Unlike SubclassWindow, the window procedure is left alone, so messages of an attached window
    // do not reach this object.
    m_hWnd = hWnd;
    MapAdd(hWnd, this);
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND hWnd = m_hWnd;
    if (hWnd)
        MapRemove(hWnd, this);
    m_hWnd = nullptr;
    return hWnd;
}

const AFX_MSGMAP* CWnd::GetMessageMap() const
{
    return GetThisMessageMap();
}

const AFX_MSGMAP* CWnd::GetThisMessageMap()
{
    typedef CWnd ThisClass;
    // The base map handles only WM_DRAWITEM; the zero entry ends each scan and the null base ends
    // the chain.
    static const AFX_MSGMAP_ENTRY s_entries[] = {ON_WM_DRAWITEM() {0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP s_map = {nullptr, s_entries};
    return &s_map;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult = 0;
    if (!OnWndMsg(message, wParam, lParam, &lResult))
        lResult = DefWindowProc(message, wParam, lParam);
    return lResult;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A subclassed window passes unhandled messages to the procedure it had before; a window of
    // the layer's own class goes to DefWindowProcW.
    if (m_pfnSuper)
        return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    // Meaningful only inside a handler: it repeats the message AfxCallWndProc is dispatching now.
    const MSG& current = AfxGetThreadState().current;
    return DefWindowProc(current.message, current.wParam, current.lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_COMMAND)
    {
        // WM_COMMAND is looked up only by ID and code; when no entry matches, WindowProc hands it
        // to the default procedure.
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *pResult = 0;
        return TRUE;
    }
    // Any WM_CTLCOLOR message also matches an AFX_WM_CTLCOLOR_ANY entry; the first match wins,
    // with the derived map searched before its bases.
    const bool bCtlColor = message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
    for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap; pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr)
    {
        for (const AFX_MSGMAP_ENTRY* pEntry = pMap->pEntries; pEntry->nMessage; ++pEntry)
        {
            if (pEntry->nMessage == message || (bCtlColor && pEntry->nMessage == AFX_WM_CTLCOLOR_ANY))
            {
                *pResult = pEntry->pfnThunk(this, message, wParam, lParam);
                return TRUE;
            }
        }
    }
    return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT nCode = HIWORD(wParam);
    // An accelerator (code 1, no control) counts as the command itself.
    if (lParam == 0 && nCode == 1)
        nCode = 0;
    return OnCmdMsg(LOWORD(wParam), nCode, wParam, lParam);
}

BOOL CWnd::OnCmdMsg(UINT nID, UINT nCode, WPARAM wParam, LPARAM lParam)
{
    for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap; pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr)
    {
        for (const AFX_MSGMAP_ENTRY* pEntry = pMap->pEntries; pEntry->nMessage; ++pEntry)
        {
            // An entry covers IDs nID through nLastID inclusive: an entry for 100 to 105 takes
            // command 103.
            if (pEntry->nMessage == WM_COMMAND && pEntry->nCode == nCode && nID >= pEntry->nID &&
                nID <= pEntry->nLastID)
            {
                pEntry->pfnThunk(this, nID, wParam, lParam);
                return TRUE;
            }
        }
    }
    return FALSE;
}

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*)
{
    return FALSE;
}

void CWnd::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT pDrawItemStruct)
{
    // Menu items have no child window, so they go straight to Default.
    if (pDrawItemStruct->CtlType != ODT_MENU)
    {
        if (CWnd* pChild = FromHandlePermanent(pDrawItemStruct->hwndItem))
        {
            LRESULT lResult = 0;
            // The child control gets the first chance to draw itself; if it declines, the parent
            // falls back to Default.
            if (pChild->OnChildNotify(WM_DRAWITEM, static_cast<WPARAM>(nIDCtl),
                                      reinterpret_cast<LPARAM>(pDrawItemStruct), &lResult))
                return;
        }
    }
    Default();
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

void CWnd::GetWindowText(CString& rString) const
{
    const int nLength = ::GetWindowTextLengthW(m_hWnd);
    // Room for the reported length plus the terminator; the copied count, which can be smaller
    // than the reported length, sets the string's length.
    std::vector<WCHAR> buffer(static_cast<size_t>(nLength) + 1);
    const int nCopied = ::GetWindowTextW(m_hWnd, buffer.data(), nLength + 1);
    rString = CString(buffer.data(), nCopied);
}

void CWnd::SetFont(CFont* pFont, BOOL bRedraw)
{
    ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(pFont ? pFont->m_hObject : nullptr), bRedraw);
}

CFont* CWnd::GetFont() const
{
    // The handle is wrapped by CFont::FromHandle; with no font set it is null.
    return CFont::FromHandle(reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0)));
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    const DWORD dwStyle = GetStyle();
    // Removal comes before addition: style 0x0F with dwRemove 0x03 and dwAdd 0x10 becomes 0x1C.
    const DWORD dwNewStyle = (dwStyle & ~dwRemove) | dwAdd;
    if (dwStyle == dwNewStyle)
        return FALSE;
    ::SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>(dwNewStyle));
    // Zero skips the call; otherwise nFlags, such as SWP_FRAMECHANGED, is added to flags that keep
    // size, position, Z order and activation.
    if (nFlags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    // The same steps as ModifyStyle, on the extended style.
    const DWORD dwStyle = GetExStyle();
    const DWORD dwNewStyle = (dwStyle & ~dwRemove) | dwAdd;
    if (dwStyle == dwNewStyle)
        return FALSE;
    ::SetWindowLongW(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(dwNewStyle));
    if (nFlags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    const DWORD dwStyle = GetStyle();
    HWND hWndCenter = pAlternateOwner ? pAlternateOwner->m_hWnd : nullptr;
    if (!hWndCenter)
        hWndCenter = (dwStyle & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
    // A hidden or minimized owner is ignored for a top-level window, which then centers on the
    // work area.
    if (hWndCenter && (!::IsWindowVisible(hWndCenter) || ::IsIconic(hWndCenter)) && !(dwStyle & WS_CHILD))
        hWndCenter = nullptr;

    CRect rcWindow;
    GetWindowRect(rcWindow);
    CRect rcCenter;
    CRect rcArea;
    if (dwStyle & WS_CHILD)
    {
        // Child windows work in the parent's client coordinates, so the screen rectangles are
        // mapped into them.
        HWND hWndParent = ::GetParent(m_hWnd);
        ::GetClientRect(hWndParent, rcArea);
        rcCenter = rcArea;
        if (hWndCenter && hWndCenter != hWndParent)
        {
            ::GetWindowRect(hWndCenter, rcCenter);
            ::MapWindowPoints(nullptr, hWndParent, reinterpret_cast<LPPOINT>(&rcCenter), 2);
        }
        ::MapWindowPoints(nullptr, hWndParent, reinterpret_cast<LPPOINT>(&rcWindow), 2);
    }
    else
    {
        // Top-level windows use the work area of the monitor nearest the owner, or nearest the
        // window itself when there is none.
        MONITORINFO info {};
        info.cbSize = sizeof(info);
        ::GetMonitorInfoW(::MonitorFromWindow(hWndCenter ? hWndCenter : m_hWnd, MONITOR_DEFAULTTONEAREST), &info);
        rcArea = info.rcWork;
        if (hWndCenter)
            ::GetWindowRect(hWndCenter, rcCenter);
        else
            rcCenter = rcArea;
    }

    // Example: a center at x 500 and a window 200 wide give x 400.
    int x = rcCenter.CenterPoint().x - rcWindow.Width() / 2;
    int y = rcCenter.CenterPoint().y - rcWindow.Height() / 2;
    if (!(dwStyle & WS_CHILD))
    {
        // Keep the frame on the work area, the top left corner above all.
        if (x + rcWindow.Width() > rcArea.right)
            x = rcArea.right - rcWindow.Width();
        // With a work area from 0 to 1000, a window 1200 wide first gets x -200 and then 0.
        if (x < rcArea.left)
            x = rcArea.left;
        if (y + rcWindow.Height() > rcArea.bottom)
            y = rcArea.bottom - rcWindow.Height();
        if (y < rcArea.top)
            y = rcArea.top;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

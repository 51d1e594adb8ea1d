// Message maps: a class lists the messages it handles between
// BEGIN_MESSAGE_MAP(theClass, baseClass) and END_MESSAGE_MAP(); a message
// that no entry of a class takes is looked up in its base class's map, and
// finally handled by the default window procedure.
//
// Each entry holds a small function, made by the entry macro, that unpacks
// wParam / lParam and calls the handler with its usual signature, so a handler
// with the wrong signature is a compile error rather than a bad cast.
// Handlers named by ON_COMMAND, ON_BN_CLICKED, ON_MESSAGE, ... are written as
// member pointers (&CMyDlg::OnOpen).
#pragma once

#include "afx/afx_windows.h"
#include "afx/cpoint.h"

// Only pointers to CWnd appear here, so its declaration is enough.
class CWnd;

// wMsgOrID is the message for message entries, the control id for command entries.
using AFX_MSG_THUNK_FN = LRESULT (*)(CWnd* pWnd, UINT nMsgOrID, WPARAM wParam, LPARAM lParam);

// One row of a class's table, built by AFX_MSG_ENTRY or AFX_COMMAND_ENTRY; message rows leave
// nCode, nID and nLastID at 0.
struct AFX_MSGMAP_ENTRY
{
    // For ON_WM_CTLCOLOR this is AFX_WM_CTLCOLOR_ANY, and its thunk derives the kind as nMsgOrID
    // minus WM_CTLCOLORMSGBOX: WM_CTLCOLORBTN gives 3, which is CTLCOLOR_BTN.
    UINT nMessage; // WM_COMMAND for command entries; 0 ends the table
    UINT nCode;    // command entries: the notification code
    // ON_COMMAND and ON_CONTROL set nID and nLastID to the same id, so a single control is a range
    // of one.
    UINT nID;      // command entries: first and last control id
    UINT nLastID;
    // Every row but the ending one holds a lambda made by AFX_MSG_THUNK, so only that last row has
    // a null thunk.
    AFX_MSG_THUNK_FN pfnThunk;
};

// Holding a function rather than the base map's address lets the base's function-local static map
// be built on its first call, so the order in which files' statics start does not matter.
struct AFX_MSGMAP
{
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    // Points at the class's static table, which ends at its all-zero row.
    const AFX_MSGMAP_ENTRY* pEntries;
};

// Stands in a table for every WM_CTLCOLOR* message; no real message is this high.
constexpr UINT AFX_WM_CTLCOLOR_ANY = 0x10001;

// Mouse coordinates are signed: left of or above the window they are negative.
inline CPoint AfxPointFromLParam(LPARAM lParam)
{
    // Casting each word to short first sign-extends it: a low word of 0xFFFF becomes x = -1, not
    // 65535.
    return CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
}

#define afx_msg

// Goes inside the class body; it leaves the access at protected for the members that follow, and
// its override needs a virtual GetMessageMap in a base class.
#define DECLARE_MESSAGE_MAP()                                                                                          \
protected:                                                                                                             \
    static const AFX_MSGMAP* GetThisMessageMap();                                                                      \
    const AFX_MSGMAP* GetMessageMap() const override;

// Opens GetThisMessageMap and the brace of its table; the ThisClass and TheBaseClass typedefs are
// what the entry macros and END_MESSAGE_MAP name, so entries compile only between the two macros,
// and sizeof(ThisClass) needs the class complete there.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                                         \
    const AFX_MSGMAP* theClass::GetMessageMap() const                                                                  \
    {                                                                                                                  \
        return GetThisMessageMap();                                                                                    \
    }                                                                                                                  \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                                                    \
    {                                                                                                                  \
        typedef theClass ThisClass;                                                                                    \
        typedef baseClass TheBaseClass;                                                                                \
        static_cast<void>(sizeof(ThisClass));                                                                          \
        static const AFX_MSGMAP_ENTRY s_entries[] = {

// Closes the table with the zero row, then the function. s_map is a function-local static, so its
// address stays valid for the whole run. The base link names TheBaseClass::GetThisMessageMap,
// which ordinary lookup finds in the nearest base that has a map of its own.
#define END_MESSAGE_MAP()                                                                                              \
    {                                                                                                                  \
        0, 0, 0, 0, nullptr                                                                                            \
    }                                                                                                                  \
    }                                                                                                                  \
    ;                                                                                                                  \
    static const AFX_MSGMAP s_map = {&TheBaseClass::GetThisMessageMap, s_entries};                                     \
    return &s_map;                                                                                                     \
    }

// The function of one entry; the body sees pThis_, nMsgOrID_, wParam_, lParam_.
#define AFX_MSG_THUNK(...)                                                                                             \
    [](CWnd* pWnd_, UINT nMsgOrID_, WPARAM wParam_, LPARAM lParam_) -> LRESULT                                         \
    {                                                                                                                  \
        ThisClass* pThis_ = static_cast<ThisClass*>(pWnd_);                                                            \
        static_cast<void>(pThis_);                                                                                     \
        static_cast<void>(nMsgOrID_);                                                                                  \
        static_cast<void>(wParam_);                                                                                    \
        static_cast<void>(lParam_);                                                                                    \
        __VA_ARGS__                                                                                                    \
    }

// The lambda captures nothing, so it converts to the plain function pointer that pfnThunk holds;
// the body is the macro's trailing arguments, so commas inside it are kept.
#define AFX_MSG_ENTRY(message, ...) {message, 0, 0, 0, AFX_MSG_THUNK(__VA_ARGS__)},
// Command rows put WM_COMMAND in nMessage and the notification code and the id range in the other
// fields; the casts let enum or signed ids go into the UINT fields.
#define AFX_COMMAND_ENTRY(code, id, lastId, ...)                                                                       \
    {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(lastId), AFX_MSG_THUNK(__VA_ARGS__)},

// Casts a wParam or lParam that carries a window back to its HWND.
#define AFX_HWND(value) reinterpret_cast<HWND>(value)

// Window messages.
#define ON_WM_CREATE() AFX_MSG_ENTRY(WM_CREATE, return pThis_->OnCreate(reinterpret_cast<LPCREATESTRUCTW>(lParam_));)
// The thunk must return an LRESULT, so a void handler is followed by an explicit return; 0 is what
// these messages expect once handled.
#define ON_WM_DESTROY() AFX_MSG_ENTRY(WM_DESTROY, pThis_->OnDestroy(); return 0;)
#define ON_WM_PAINT() AFX_MSG_ENTRY(WM_PAINT, pThis_->OnPaint(); return 0;)
// wParam carries the device context, wrapped by CDC::FromHandle; the handler's result is returned
// as is, nonzero meaning the background is erased.
#define ON_WM_ERASEBKGND()                                                                                             \
    AFX_MSG_ENTRY(WM_ERASEBKGND, return pThis_->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam_)));)
// wParam is the SIZE_* kind; the low and high words of lParam are the new client width and height,
// taken unsigned.
#define ON_WM_SIZE()                                                                                                   \
    AFX_MSG_ENTRY(WM_SIZE, pThis_->OnSize(static_cast<UINT>(wParam_), LOWORD(lParam_), HIWORD(lParam_)); return 0;)
// The client position can be negative, for example on a monitor left of the primary one, hence the
// short casts: a low word of 0xFFF6 gives x = -10.
#define ON_WM_MOVE()                                                                                                   \
    AFX_MSG_ENTRY(WM_MOVE, pThis_->OnMove(static_cast<short>(LOWORD(lParam_)), static_cast<short>(HIWORD(lParam_)));   \
                  return 0;)
// wParam is the timer id that was given to SetTimer.
#define ON_WM_TIMER() AFX_MSG_ENTRY(WM_TIMER, pThis_->OnTimer(static_cast<UINT_PTR>(wParam_)); return 0;)
#define ON_WM_CLOSE() AFX_MSG_ENTRY(WM_CLOSE, pThis_->OnClose(); return 0;)
// Builds each mouse entry: wParam is the MK_* key flags, and lParam is the point relative to the
// client area.
#define AFX_MOUSE_ENTRY(message, handler)                                                                              \
    AFX_MSG_ENTRY(message, pThis_->handler(static_cast<UINT>(wParam_), AfxPointFromLParam(lParam_)); return 0;)
#define ON_WM_LBUTTONDOWN() AFX_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_MOUSEMOVE() AFX_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_MOUSEHOVER() AFX_MOUSE_ENTRY(WM_MOUSEHOVER, OnMouseHover)
// WM_MOUSELEAVE carries no parameters.
#define ON_WM_MOUSELEAVE() AFX_MSG_ENTRY(WM_MOUSELEAVE, pThis_->OnMouseLeave(); return 0;)
// The point of a wheel message is in screen coordinates.
#define ON_WM_MOUSEWHEEL()                                                                                             \
    AFX_MSG_ENTRY(WM_MOUSEWHEEL, return pThis_->OnMouseWheel(LOWORD(wParam_), static_cast<short>(HIWORD(wParam_)),     \
                                                             AfxPointFromLParam(lParam_));)
// wParam is the top-level parent being activated; the hit-test code and the mouse message are the
// low and high words of lParam, and the handler's MA_* result is returned.
#define ON_WM_MOUSEACTIVATE()                                                                                          \
    AFX_MSG_ENTRY(WM_MOUSEACTIVATE, return pThis_->OnMouseActivate(CWnd::FromHandle(AFX_HWND(wParam_)),                \
                                                                   LOWORD(lParam_), HIWORD(lParam_));)
// The low word of lParam is the repeat count; the high word holds the scan code and the key flags.
#define ON_WM_KEYDOWN()                                                                                                \
    AFX_MSG_ENTRY(WM_KEYDOWN, pThis_->OnKeyDown(static_cast<UINT>(wParam_), LOWORD(lParam_), HIWORD(lParam_));         \
                  return 0;)
#define ON_WM_KEYUP()                                                                                                  \
    AFX_MSG_ENTRY(WM_KEYUP, pThis_->OnKeyUp(static_cast<UINT>(wParam_), LOWORD(lParam_), HIWORD(lParam_)); return 0;)
// wParam is the window that lost the focus, which may be null.
#define ON_WM_SETFOCUS() AFX_MSG_ENTRY(WM_SETFOCUS, pThis_->OnSetFocus(CWnd::FromHandle(AFX_HWND(wParam_))); return 0;)
// wParam is the window that gets the focus, which may be null.
#define ON_WM_KILLFOCUS()                                                                                              \
    AFX_MSG_ENTRY(WM_KILLFOCUS, pThis_->OnKillFocus(CWnd::FromHandle(AFX_HWND(wParam_))); return 0;)
// The handler's DLGC_* flags tell a dialog which keys the control wants for itself.
#define ON_WM_GETDLGCODE() AFX_MSG_ENTRY(WM_GETDLGCODE, return pThis_->OnGetDlgCode();)
// The low word of wParam is the SB_* request and the high word the thumb position, which is only
// 16 bits; lParam is the scroll-bar control, or null for a window's own standard bar.
#define ON_WM_HSCROLL()                                                                                                \
    AFX_MSG_ENTRY(WM_HSCROLL,                                                                                          \
                  pThis_->OnHScroll(LOWORD(wParam_), HIWORD(wParam_), CScrollBar::FromHandle(AFX_HWND(lParam_)));      \
                  return 0;)
// One entry for every WM_CTLCOLOR* message; nCtlColor is the CTLCOLOR_* kind.
#define ON_WM_CTLCOLOR()                                                                                               \
    AFX_MSG_ENTRY(AFX_WM_CTLCOLOR_ANY, return reinterpret_cast<LRESULT>(pThis_->OnCtlColor(                            \
                                           CDC::FromHandle(reinterpret_cast<HDC>(wParam_)),                            \
                                           CWnd::FromHandle(AFX_HWND(lParam_)), nMsgOrID_ - WM_CTLCOLORMSGBOX));)
// wParam is the control id and lParam the DRAWITEMSTRUCT; TRUE tells the system that the item was
// drawn.
#define ON_WM_DRAWITEM()                                                                                               \
    AFX_MSG_ENTRY(WM_DRAWITEM,                                                                                         \
                  pThis_->OnDrawItem(static_cast<int>(wParam_), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam_));          \
                  return TRUE;)
// This point is in screen coordinates, and the handler's HT* code is returned.
#define ON_WM_NCHITTEST() AFX_MSG_ENTRY(WM_NCHITTEST, return pThis_->OnNcHitTest(AfxPointFromLParam(lParam_));)
// The cast holds whatever wParam says, because NCCALCSIZE_PARAMS begins with the one rectangle
// that a FALSE wParam's lParam points to; beyond that first rectangle the handler must check the
// flag.
#define ON_WM_NCCALCSIZE()                                                                                             \
    AFX_MSG_ENTRY(WM_NCCALCSIZE,                                                                                       \
                  pThis_->OnNcCalcSize(static_cast<BOOL>(wParam_), reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam_));     \
                  return 0;)
// The low word of lParam is the hit-test code and the high word the mouse message; a TRUE from the
// handler stops further cursor processing.
#define ON_WM_SETCURSOR()                                                                                              \
    AFX_MSG_ENTRY(WM_SETCURSOR,                                                                                        \
                  return pThis_->OnSetCursor(CWnd::FromHandle(AFX_HWND(wParam_)), LOWORD(lParam_), HIWORD(lParam_));)
// wParam is the sending window; the data in the COPYDATASTRUCT is valid only during the call.
#define ON_WM_COPYDATA()                                                                                               \
    AFX_MSG_ENTRY(WM_COPYDATA, return pThis_->OnCopyData(CWnd::FromHandle(AFX_HWND(wParam_)),                          \
                                                         reinterpret_cast<PCOPYDATASTRUCT>(lParam_));)
// wParam is the HDROP; the thunk does not release it, so DragFinish is left to the handler.
#define ON_WM_DROPFILES() AFX_MSG_ENTRY(WM_DROPFILES, pThis_->OnDropFiles(reinterpret_cast<HDROP>(wParam_)); return 0;)
// The system uses the low four bits of wParam, so the handler masks them off (nID & 0xFFF0) before
// comparing with SC_* values.
#define ON_WM_SYSCOMMAND()                                                                                             \
    AFX_MSG_ENTRY(WM_SYSCOMMAND, pThis_->OnSysCommand(static_cast<UINT>(wParam_), lParam_); return 0;)
// The icon handle is returned as the LRESULT.
#define ON_WM_QUERYDRAGICON()                                                                                          \
    AFX_MSG_ENTRY(WM_QUERYDRAGICON, return reinterpret_cast<LRESULT>(pThis_->OnQueryDragIcon());)
// lParam points to the WINDOWPOS that the system is about to apply, so changes the handler makes
// to it take effect.
#define ON_WM_WINDOWPOSCHANGING()                                                                                      \
    AFX_MSG_ENTRY(WM_WINDOWPOSCHANGING, pThis_->OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(lParam_)); return 0;)
// Here lParam's WINDOWPOS describes a change that has already been made.
#define ON_WM_WINDOWPOSCHANGED()                                                                                       \
    AFX_MSG_ENTRY(WM_WINDOWPOSCHANGED, pThis_->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(lParam_)); return 0;)

// Any message, handled by LRESULT memberFxn(WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn) AFX_MSG_ENTRY(message, return (pThis_->*(memberFxn))(wParam_, lParam_);)

// Commands and control notifications (WM_COMMAND), handled by void memberFxn().
#define ON_COMMAND(id, memberFxn) AFX_COMMAND_ENTRY(0, id, id, (pThis_->*(memberFxn))(); return 0;)
// The row is for one notification code and one id; ON_COMMAND is the same row with code 0.
#define ON_CONTROL(code, id, memberFxn) AFX_COMMAND_ENTRY(code, id, id, (pThis_->*(memberFxn))(); return 0;)
// A range of controls, handled by void memberFxn(UINT nID).
#define ON_CONTROL_RANGE(code, id, idLast, memberFxn)                                                                  \
    AFX_COMMAND_ENTRY(code, id, idLast, (pThis_->*(memberFxn))(nMsgOrID_); return 0;)
// Through nMsgOrID_ the handler learns which control sent the command, for example 1003 from a
// range of 1001 to 1005.
#define ON_COMMAND_RANGE(id, idLast, memberFxn) ON_CONTROL_RANGE(0, id, idLast, memberFxn)
// Each notification macro is ON_CONTROL with a fixed code, so its handler takes no arguments.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
// EN_CHANGE comes after the edit's text has changed on the screen.
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)

// A small remote control for the end-to-end tests: one command per run,
// each a plain window-message operation on another process's windows, with
// the result on standard output. The test script (viewer_e2e.py) decides
// what to do and polls by running it again.
//
//   window_driver list                    top-level windows: hwnd pid visible class "title"
//   window_driver children HWND           child windows: hwnd id class "text"
//   window_driver text HWND ID            the text of a dialog item
//   window_driver lines HWND ID           the lines of a dialog item that is a list box, one quoted a line
//   window_driver visible HWND ID         1 when a dialog item is visible, else 0
//   window_driver settext HWND ID TEXT    WM_SETTEXT on a dialog item
//   window_driver command HWND ID         a posted BN_CLICKED from that item
//   window_driver post HWND MSG WP LP [HWND MSG WP LP ...]
//                                         PostMessage with numeric arguments, each in turn
//   window_driver rect HWND               window rectangle in screen pixels
//   window_driver rects HWND              direct child windows: hwnd left top right bottom
//   window_driver send HWND MSG WP LP     SendMessage with numeric arguments, prints the result
//   window_driver timesend HWND MSG WP LP As send; prints the milliseconds the window took instead
//   window_driver fit HWND ID             how wide a dialog item's light text on a dark ground shows
//                                         when the item has room, then the item's client width
//   window_driver place HWND              window rectangle in the parent's client pixels
//   window_driver thumb HWND              where a horizontal slider's thumb shows on screen: the x of
//                                         its centre in client pixels (-1: none), then the client width
//   window_driver watch SLIDER MS HWND MSG WP LP [HWND MSG WP LP ...]
//                                         posts the messages in order, then reads SLIDER's thumb from
//                                         the screen again and again for MS milliseconds: one x a line,
//                                         each time it changes.
//                                         A thumb that jumps for a moment is seen; a run per look
//                                         would start too late.
//   window_driver thumbthen SLIDER LO HI MS HWND MSG WP LP [...] -- HWND MSG WP LP [...]
//                                         posts the messages before "--", reads SLIDER's thumb until
//                                         it shows between LO and HI, then posts the ones after it and
//                                         prints the x seen; exit code 3 when MS pass first. A press
//                                         due once the window shows a seek comes as a hand would, not
//                                         a look of the test's later, when playback has moved on.
//   window_driver move HWND X Y W H       moves and sizes a window without waiting for its program
//   window_driver workarea                the work area of the primary screen: left top right bottom
//   window_driver memory PID              private bytes, working set, handles, GDI objects of a process
//   window_driver foreground              the foreground window: hwnd pid
//   window_driver style HWND              the extended window style and the owner window: 0xSTYLE 0xHWND
//   window_driver tiles HWND              direct child windows in one run:
//                                         hwnd id visible left top right bottom "class" "text"
//   window_driver copydata HWND DATA BYTES TEXT
//                                         WM_COPYDATA with dwData DATA and the first BYTES bytes of
//                                         TEXT in UTF-16 (more than TEXT holds: zeros after it);
//                                         prints the result
//
// Commands are posted, never sent, where they can open a modal box: a sent
// message would hold this program until someone answered the box. `send` is
// for queries only (a count, a check state, an item height), and gives up on
// a program that does not answer.
#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

HWND ParseHwnd(const wchar_t* pszText)
{
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(wcstoul(pszText, nullptr, 0)));
}

// Texts go out as UTF-8 with quotes and backslashes escaped, one window a line.
void PrintQuoted(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
    {
        if (c == L'"' || c == L'\\')
            out += '\\';
        if (c == L'\n')
        {
            out += "\\n";
            continue;
        }
        // Other controls and the characters a reader may take for a line's
        // end are written as their number: one window, one line.
        if (c < 0x20 || c == 0x85 || c == 0x2028 || c == 0x2029)
        {
            char code[8];
            std::snprintf(code, sizeof(code), "\\u%04x", static_cast<unsigned>(c));
            out += code;
            continue;
        }
        char utf8[8] = {};
        const int n = ::WideCharToMultiByte(CP_UTF8, 0, &c, 1, utf8, sizeof(utf8), nullptr, nullptr);
        out.append(utf8, static_cast<size_t>(n > 0 ? n : 0));
    }
    std::printf("\"%s\"", out.c_str());
}

std::wstring WindowText(HWND hWnd)
{
    // WM_GETTEXT works across processes, also for controls of a busy program.
    wchar_t szText[1024] = {};
    DWORD_PTR nResult = 0;
    ::SendMessageTimeoutW(hWnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(szText), SMTO_ABORTIFHUNG, 5000, &nResult);
    return szText;
}

std::wstring ClassName(HWND hWnd)
{
    wchar_t szClass[256] = {};
    ::GetClassNameW(hWnd, szClass, 256);
    return szClass;
}

BOOL CALLBACK ListTop(HWND hWnd, LPARAM)
{
    DWORD dwPid = 0;
    ::GetWindowThreadProcessId(hWnd, &dwPid);
    std::printf("0x%lx %lu %d ", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hWnd)),
                static_cast<unsigned long>(dwPid), ::IsWindowVisible(hWnd) ? 1 : 0);
    PrintQuoted(ClassName(hWnd));
    std::printf(" ");
    PrintQuoted(WindowText(hWnd));
    std::printf("\n");
    return TRUE;
}

BOOL CALLBACK ListChild(HWND hWnd, LPARAM)
{
    std::printf("0x%lx %d ", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hWnd)), ::GetDlgCtrlID(hWnd));
    PrintQuoted(ClassName(hWnd));
    std::printf(" ");
    PrintQuoted(WindowText(hWnd));
    std::printf("\n");
    return TRUE;
}

// LB_GETTEXT's buffer is copied across processes like WM_GETTEXT's.
int PrintListLines(HWND hList)
{
    DWORD_PTR nCount = 0;
    if (!::SendMessageTimeoutW(hList, LB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &nCount))
        return 1;
    for (DWORD_PTR i = 0; i < nCount && i < 10000; ++i)
    {
        DWORD_PTR nLength = 0;
        if (!::SendMessageTimeoutW(hList, LB_GETTEXTLEN, i, 0, SMTO_ABORTIFHUNG, 5000, &nLength) ||
            nLength == static_cast<DWORD_PTR>(LB_ERR))
            return 1;
        std::wstring line(static_cast<size_t>(nLength) + 1, L'\0');
        DWORD_PTR nCopied = 0;
        if (!::SendMessageTimeoutW(hList, LB_GETTEXT, i, reinterpret_cast<LPARAM>(&line[0]), SMTO_ABORTIFHUNG, 5000,
                                   &nCopied))
            return 1;
        line.resize(nCopied == static_cast<DWORD_PTR>(LB_ERR) ? 0 : static_cast<size_t>(nCopied));
        PrintQuoted(line);
        std::printf("\n");
    }
    return 0;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: window_driver "
                 "list|children|text|lines|visible|settext|command|post|rect|rects|send|timesend|fit|place|thumb|watch|"
                 "thumbthen|"
                 "move|memory|workarea ...\n");
    return 2;
}

// The screen pixels of a window's client area, 32 bits each, top-down.
struct SCREEN_PIXELS
{
    int cx = 0;
    int cy = 0;
    std::vector<uint32_t> pixels;
};

SCREEN_PIXELS ReadClientPixels(HWND hWnd)
{
    SCREEN_PIXELS out;
    RECT rc {};
    ::GetClientRect(hWnd, &rc);
    out.cx = rc.right - rc.left;
    out.cy = rc.bottom - rc.top;
    if (out.cx <= 0 || out.cy <= 0)
        return out;
    POINT origin {0, 0};
    ::ClientToScreen(hWnd, &origin);
    HDC hScreen = ::GetDC(nullptr);
    HDC hMem = ::CreateCompatibleDC(hScreen);
    BITMAPINFO bmi {};
    bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
    bmi.bmiHeader.biWidth = out.cx;
    bmi.bmiHeader.biHeight = -out.cy;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* pBits = nullptr;
    HBITMAP hBitmap = ::CreateDIBSection(hMem, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    if (hBitmap && pBits)
    {
        HGDIOBJ hOld = ::SelectObject(hMem, hBitmap);
        ::BitBlt(hMem, 0, 0, out.cx, out.cy, hScreen, origin.x, origin.y, SRCCOPY);
        ::GdiFlush();
        const uint32_t* p = static_cast<const uint32_t*>(pBits);
        out.pixels.assign(p, p + static_cast<size_t>(out.cx) * out.cy);
        ::SelectObject(hMem, hOld);
    }
    if (hBitmap)
        ::DeleteObject(hBitmap);
    ::DeleteDC(hMem);
    ::ReleaseDC(nullptr, hScreen);
    return out;
}

// One past the rightmost column with a light pixel: the end of light text on
// a dark background.
int LitWidth(const SCREEN_PIXELS& screen)
{
    int nWidth = 0;
    for (int y = 0; y < screen.cy; ++y)
        for (int x = 0; x < screen.cx; ++x)
        {
            const uint32_t c = screen.pixels[static_cast<size_t>(y) * screen.cx + x];
            if (((c >> 16) & 0xFF) > 96 || ((c >> 8) & 0xFF) > 96 || (c & 0xFF) > 96)
                nWidth = x + 1 > nWidth ? x + 1 : nWidth;
        }
    return nWidth;
}

// How wide the item's text really is, against its client width. A text cut at
// the control's edge (or wrapped onto a hidden line) cannot be measured where
// it is, and the item's font belongs to the other process; so the item is
// widened for a moment, repainted by its own thread, read from the screen and
// put back.
int FitText(HWND hItem)
{
    RECT rcWindow {};
    ::GetWindowRect(hItem, &rcWindow);
    RECT rcClient {};
    ::GetClientRect(hItem, &rcClient);
    const int cxWindow = rcWindow.right - rcWindow.left;
    const int cyWindow = rcWindow.bottom - rcWindow.top;
    constexpr int kWide = 400;
    ::SetWindowPos(hItem, nullptr, 0, 0, cxWindow + kWide, cyWindow, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::RedrawWindow(hItem, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    const int nText = LitWidth(ReadClientPixels(hItem));
    ::SetWindowPos(hItem, nullptr, 0, 0, cxWindow, cyWindow, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::RedrawWindow(hItem, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    std::printf("%d %ld\n", nText, rcClient.right - rcClient.left);
    return 0;
}

// Reads the slider's client area back from the screen and finds the columns
// of its middle row that differ from the row's most common colour (the
// stretched track): the thumb.
// The thumb's centre in client pixels, -1 when none shows, -2 when the
// slider cannot be read.
int ThumbX(HWND hSlider, int* pWidth)
{
    const SCREEN_PIXELS screen = ReadClientPixels(hSlider);
    if (pWidth)
        *pWidth = screen.cx;
    if (screen.pixels.empty())
        return -2;
    const uint32_t* pRow = &screen.pixels[static_cast<size_t>(screen.cy / 2) * screen.cx];
    const int cx = screen.cx;
    // The track's colour: the one that most columns show.
    uint32_t nTrack = pRow[0] & 0xFFFFFF;
    int nBest = 0;
    for (int x = 0; x < cx; x += 7)
    {
        int n = 0;
        for (int i = 0; i < cx; ++i)
            n += (pRow[i] & 0xFFFFFF) == (pRow[x] & 0xFFFFFF) ? 1 : 0;
        if (n > nBest)
        {
            nBest = n;
            nTrack = pRow[x] & 0xFFFFFF;
        }
    }
    int nFirst = -1;
    int nLast = -1;
    for (int x = 0; x < cx; ++x)
    {
        if ((pRow[x] & 0xFFFFFF) != nTrack)
        {
            if (nFirst < 0)
                nFirst = x;
            nLast = x;
        }
    }
    return nFirst < 0 ? -1 : (nFirst + nLast) / 2;
}

int FindThumb(HWND hSlider)
{
    int cx = 0;
    const int x = ThumbX(hSlider, &cx);
    if (x == -2)
        return 1;
    std::printf("%d %d\n", x, cx);
    return 0;
}

// Posts argv[from, to) as HWND MSG WP LP groups; false when a post fails.
bool PostGroups(wchar_t** argv, int nFrom, int nTo)
{
    for (int i = nFrom; i + 3 < nTo; i += 4)
    {
        const HWND hTarget = ParseHwnd(argv[i]);
        const UINT nMessage = static_cast<UINT>(wcstoul(argv[i + 1], nullptr, 0));
        const WPARAM wParam = static_cast<WPARAM>(wcstoul(argv[i + 2], nullptr, 0));
        const LPARAM lParam = static_cast<LPARAM>(wcstol(argv[i + 3], nullptr, 0));
        if (!::PostMessageW(hTarget, nMessage, wParam, lParam))
            return false;
    }
    return true;
}

int PostAndWatch(int argc, wchar_t** argv)
{
    const HWND hSlider = ParseHwnd(argv[2]);
    const DWORD nWatchMs = static_cast<DWORD>(wcstoul(argv[3], nullptr, 0));
    if (!PostGroups(argv, 4, argc))
        return 1;
    // Only the changes: the screen is read far more often than it changes.
    const DWORD nStart = ::GetTickCount();
    int nLast = -3;
    do
    {
        const int x = ThumbX(hSlider, nullptr);
        if (x != nLast)
            std::printf("%d\n", x);
        nLast = x;
    } while (::GetTickCount() - nStart < nWatchMs);
    return 0;
}

int PostWhenThumb(int argc, wchar_t** argv)
{
    const HWND hSlider = ParseHwnd(argv[2]);
    const int nLo = static_cast<int>(wcstol(argv[3], nullptr, 0));
    const int nHi = static_cast<int>(wcstol(argv[4], nullptr, 0));
    const DWORD nBoundMs = static_cast<DWORD>(wcstoul(argv[5], nullptr, 0));
    int nSplit = 6;
    while (nSplit < argc && std::wcscmp(argv[nSplit], L"--") != 0)
        ++nSplit;
    if (nSplit == argc || !PostGroups(argv, 6, nSplit))
        return 1;
    const DWORD nStart = ::GetTickCount();
    do
    {
        const int x = ThumbX(hSlider, nullptr);
        if (x >= nLo && x <= nHi)
        {
            std::printf("%d\n", x);
            return PostGroups(argv, nSplit + 1, argc) ? 0 : 1;
        }
    } while (::GetTickCount() - nStart < nBoundMs);
    return 3;
}

// One line for a soak's log: what a leak would make grow.
int PrintMemory(DWORD dwPid)
{
    const HANDLE hProcess = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, dwPid);
    if (!hProcess)
    {
        std::fprintf(stderr, "no such process\n");
        return 1;
    }
    PROCESS_MEMORY_COUNTERS_EX counters {};
    counters.cb = sizeof(counters);
    const BOOL bMemory =
        ::GetProcessMemoryInfo(hProcess, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof(counters));
    DWORD dwHandles = 0;
    ::GetProcessHandleCount(hProcess, &dwHandles);
    const DWORD dwGdiObjects = ::GetGuiResources(hProcess, GR_GDIOBJECTS);
    ::CloseHandle(hProcess);
    if (!bMemory)
        return 1;
    std::printf("private %lu working %lu handles %lu gdi %lu\n", static_cast<unsigned long>(counters.PrivateUsage),
                static_cast<unsigned long>(counters.WorkingSetSize), static_cast<unsigned long>(dwHandles),
                static_cast<unsigned long>(dwGdiObjects));
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
        return Usage();
    const std::wstring command = argv[1];
    if (command == L"list")
    {
        ::EnumWindows(ListTop, 0);
        return 0;
    }
    if (command == L"foreground")
    {
        const HWND hForeground = ::GetForegroundWindow();
        DWORD dwPid = 0;
        ::GetWindowThreadProcessId(hForeground, &dwPid);
        std::printf("0x%lx %lu\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hForeground)),
                    static_cast<unsigned long>(dwPid));
        return 0;
    }
    if (command == L"workarea")
    {
        RECT rc {};
        if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &rc, 0))
            return 1;
        std::printf("%ld %ld %ld %ld\n", rc.left, rc.top, rc.right, rc.bottom);
        return 0;
    }
    if (argc < 3)
        return Usage();
    if (command == L"memory")
        return PrintMemory(static_cast<DWORD>(wcstoul(argv[2], nullptr, 0)));
    const HWND hWnd = ParseHwnd(argv[2]);
    if (!::IsWindow(hWnd))
    {
        std::fprintf(stderr, "no such window\n");
        return 1;
    }
    if (command == L"children")
    {
        ::EnumChildWindows(hWnd, ListChild, 0);
        return 0;
    }
    if (command == L"rect")
    {
        RECT rc {};
        ::GetWindowRect(hWnd, &rc);
        std::printf("%ld %ld %ld %ld\n", rc.left, rc.top, rc.right, rc.bottom);
        return 0;
    }
    if (command == L"rects")
    {
        // One run for a whole grid of channel windows: a run per window
        // would take longer than a short backup plays.
        for (HWND hChild = ::GetWindow(hWnd, GW_CHILD); hChild; hChild = ::GetWindow(hChild, GW_HWNDNEXT))
        {
            RECT rc {};
            ::GetWindowRect(hChild, &rc);
            std::printf("0x%lx %ld %ld %ld %ld\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hChild)),
                        rc.left, rc.top, rc.right, rc.bottom);
        }
        return 0;
    }
    if (command == L"tiles")
    {
        for (HWND hChild = ::GetWindow(hWnd, GW_CHILD); hChild; hChild = ::GetWindow(hChild, GW_HWNDNEXT))
        {
            RECT rc {};
            ::GetWindowRect(hChild, &rc);
            std::printf("0x%lx %d %d %ld %ld %ld %ld ", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hChild)),
                        ::GetDlgCtrlID(hChild), ::IsWindowVisible(hChild) ? 1 : 0, rc.left, rc.top, rc.right,
                        rc.bottom);
            PrintQuoted(ClassName(hChild));
            std::printf(" ");
            PrintQuoted(WindowText(hChild));
            std::printf("\n");
        }
        return 0;
    }
    if (command == L"style")
    {
        std::printf("0x%lx 0x%lx\n", static_cast<unsigned long>(::GetWindowLongW(hWnd, GWL_EXSTYLE)),
                    static_cast<unsigned long>(reinterpret_cast<uintptr_t>(::GetWindow(hWnd, GW_OWNER))));
        return 0;
    }
    if (command == L"copydata" && argc >= 6)
    {
        // The bytes are exactly what the receiver is told it gets: a buffer
        // of that size, holding no terminator unless TEXT was short.
        const std::wstring text = argv[5];
        const size_t nBytes = static_cast<size_t>(wcstoul(argv[4], nullptr, 0));
        std::vector<unsigned char> bytes(nBytes, 0);
        std::memcpy(bytes.data(), text.data(), std::min(nBytes, text.size() * sizeof(wchar_t)));
        COPYDATASTRUCT data {};
        data.dwData = static_cast<ULONG_PTR>(wcstoul(argv[3], nullptr, 0));
        data.cbData = static_cast<DWORD>(nBytes);
        data.lpData = bytes.empty() ? nullptr : bytes.data();
        DWORD_PTR nResult = 0;
        if (!::SendMessageTimeoutW(hWnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 10000,
                                   &nResult))
            return 1;
        std::printf("%ld\n", static_cast<long>(nResult));
        return 0;
    }
    if (command == L"place")
    {
        RECT rc {};
        ::GetWindowRect(hWnd, &rc);
        ::MapWindowPoints(nullptr, ::GetParent(hWnd), reinterpret_cast<POINT*>(&rc), 2);
        std::printf("%ld %ld %ld %ld\n", rc.left, rc.top, rc.right, rc.bottom);
        return 0;
    }
    if (command == L"thumb")
        return FindThumb(hWnd);
    if (command == L"watch" && argc >= 8)
        return PostAndWatch(argc, argv);
    if (command == L"thumbthen" && argc >= 11)
        return PostWhenThumb(argc, argv);
    if (command == L"timesend" && argc >= 6)
    {
        // As send, then the milliseconds the window took to answer.
        const UINT nMessage = static_cast<UINT>(wcstoul(argv[3], nullptr, 0));
        const WPARAM wParam = static_cast<WPARAM>(wcstoul(argv[4], nullptr, 0));
        const LPARAM lParam = static_cast<LPARAM>(wcstol(argv[5], nullptr, 0));
        DWORD_PTR nResult = 0;
        LARGE_INTEGER f {}, t0 {}, t1 {};
        ::QueryPerformanceFrequency(&f);
        ::QueryPerformanceCounter(&t0);
        if (!::SendMessageTimeoutW(hWnd, nMessage, wParam, lParam, SMTO_ABORTIFHUNG, 10000, &nResult))
            return 1;
        ::QueryPerformanceCounter(&t1);
        std::printf("%.1f\n", double(t1.QuadPart - t0.QuadPart) * 1000.0 / double(f.QuadPart));
        return 0;
    }
    if (command == L"send" && argc >= 6)
    {
        const UINT nMessage = static_cast<UINT>(wcstoul(argv[3], nullptr, 0));
        const WPARAM wParam = static_cast<WPARAM>(wcstoul(argv[4], nullptr, 0));
        const LPARAM lParam = static_cast<LPARAM>(wcstol(argv[5], nullptr, 0));
        DWORD_PTR nResult = 0;
        if (!::SendMessageTimeoutW(hWnd, nMessage, wParam, lParam, SMTO_ABORTIFHUNG, 5000, &nResult))
            return 1;
        std::printf("%ld\n", static_cast<long>(nResult));
        return 0;
    }
    if (command == L"move" && argc >= 7)
    {
        // Asynchronous: the move is queued to the window's own thread, so a
        // program that has stopped answering cannot hold this one.
        const int x = static_cast<int>(wcstol(argv[3], nullptr, 0));
        const int y = static_cast<int>(wcstol(argv[4], nullptr, 0));
        const int cx = static_cast<int>(wcstol(argv[5], nullptr, 0));
        const int cy = static_cast<int>(wcstol(argv[6], nullptr, 0));
        return ::SetWindowPos(hWnd, nullptr, x, y, cx, cy, SWP_ASYNCWINDOWPOS | SWP_NOZORDER | SWP_NOACTIVATE) ? 0 : 1;
    }
    if (command == L"post" && argc >= 6)
    {
        // Several messages in one run reach the program's queue together, in order.
        for (int i = 2; i + 3 < argc; i += 4)
        {
            const UINT nMessage = static_cast<UINT>(wcstoul(argv[i + 1], nullptr, 0));
            const WPARAM wParam = static_cast<WPARAM>(wcstoul(argv[i + 2], nullptr, 0));
            const LPARAM lParam = static_cast<LPARAM>(wcstol(argv[i + 3], nullptr, 0));
            if (!::PostMessageW(ParseHwnd(argv[i]), nMessage, wParam, lParam))
                return 1;
        }
        return 0;
    }
    if (argc < 4)
        return Usage();
    const int nId = static_cast<int>(wcstol(argv[3], nullptr, 0));
    const HWND hItem = ::GetDlgItem(hWnd, nId);
    if (command == L"text")
    {
        if (!hItem)
            return 1;
        PrintQuoted(WindowText(hItem));
        std::printf("\n");
        return 0;
    }
    if (command == L"lines")
        return hItem ? PrintListLines(hItem) : 1;
    if (command == L"visible")
    {
        if (!hItem)
            return 1;
        std::printf("%d\n", ::IsWindowVisible(hItem) ? 1 : 0);
        return 0;
    }
    if (command == L"fit")
        return hItem ? FitText(hItem) : 1;
    if (command == L"settext" && argc >= 5)
    {
        DWORD_PTR nResult = 0;
        return hItem && ::SendMessageTimeoutW(hItem, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[4]), SMTO_ABORTIFHUNG,
                                              5000, &nResult)
                   ? 0
                   : 1;
    }
    if (command == L"command")
    {
        const WPARAM wParam = MAKEWPARAM(static_cast<WORD>(nId), BN_CLICKED);
        return ::PostMessageW(hWnd, WM_COMMAND, wParam, reinterpret_cast<LPARAM>(hItem)) ? 0 : 1;
    }
    return Usage();
}

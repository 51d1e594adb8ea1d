// Memory benchmark of the display control's DirectDraw mode (not a test):
// draws many pictures of one channel and prints, every STEP pictures, the
// process's private bytes (0 under Wine, which keeps no such figure) and its
// host process's resident anonymous memory, with the growth in bytes per
// picture since the first figure and over the last step. Once a channel has
// had its first picture the control allocates nothing per picture: what grows
// here grows inside the system's DirectDraw calls.
//
// Under Wine every DirectDraw call is queued as a command in a ring of fixed
// size (one ring for locks, one for the rest) whose pages become resident the
// first time the ring goes round: the memory grows by the size of each call's
// command until then, and stays flat after (about 4 MiB a ring). The last
// column falls to 0 once both rings have gone round.
//
// "control" draws through CDrawCtrl as playback does. Any other mode makes
// the control's calls for each picture itself, each step chosen by a letter,
// to tell which call grows (a mode with none of them, e.g. "-", draws nothing):
//   L  lock the picture surface, copy the picture in, unlock
//   C  scale it onto the compose surface (Blt)
//   G  a drawing context of the compose surface, got and given back
//   F  the same with the caption font selected into it
//   T  the same with the captions' text drawn (font, colours, TextOut)
//   P  the compose surface to the primary surface (Blt)
//   W  the wait for the screen blit (the compose surface's context once more)
// Needs a display: tests/bench/ddraw_memory_bench.sh starts one.
//
// Usage: bench_ddraw_memory [PICTURES [STEP [MODE [DEVICE_TYPE]]]]
//        (default 20000 pictures, a figure every 2000, "control", type 5)
#include "afx/cwnd.h"
#include "orvend_viewer/ui/draw_ctrl.h"
#include "tests/bench/bench_picture.h"

#include <ddraw.h>
#include <psapi.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int kWidth = 704;
constexpr int kHeight = 576;
constexpr int kClientWidth = 800;
constexpr int kClientHeight = 600;

void PumpMessages()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

std::string ReadWholeFile(const std::wstring& path)
{
    const HANDLE hFile = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return std::string();
    std::string text;
    char buffer[4096];
    DWORD nRead = 0;
    while (::ReadFile(hFile, buffer, sizeof(buffer), &nRead, nullptr) && nRead > 0)
        text.append(buffer, nRead);
    ::CloseHandle(hFile);
    return text;
}

// The folder under /proc of the host process that runs this program. Files
// are opened by Wine's server, so /proc/self would be the server's: the host
// is found by its command line.
std::wstring HostProcFolder()
{
    WIN32_FIND_DATAW found {};
    const HANDLE hFind = ::FindFirstFileW(L"Z:\\proc\\*", &found);
    if (hFind == INVALID_HANDLE_VALUE)
        return std::wstring();
    std::wstring folder;
    do
    {
        if (found.cFileName[0] < L'0' || found.cFileName[0] > L'9')
            continue;
        const std::wstring candidate = std::wstring(L"Z:\\proc\\") + found.cFileName;
        const std::string cmdline = ReadWholeFile(candidate + L"\\cmdline");
        if (cmdline.find("bench_ddraw_memory") != std::string::npos &&
            ReadWholeFile(candidate + L"\\status").find("Name:\twineserver") == std::string::npos)
        {
            folder = candidate;
            break;
        }
    } while (::FindNextFileW(hFind, &found));
    ::FindClose(hFind);
    return folder;
}

// The host process's resident anonymous memory (what the soak script reads);
// 0 where it cannot be read.
long long ResidentAnonBytes()
{
    static const std::wstring folder = HostProcFolder();
    if (folder.empty())
        return 0;
    const std::string text = ReadWholeFile(folder + L"\\status");
    const size_t nAt = text.find("RssAnon:");
    return nAt == std::string::npos ? 0 : std::atoll(text.c_str() + nAt + 8) * 1024;
}

long long PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS_EX counters {};
    counters.cb = sizeof(counters);
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                sizeof(counters)))
        return 0;
    return static_cast<long long>(counters.PrivateUsage);
}

// The control's per-picture DirectDraw calls, made one by one.
class CRawDraw
{
public:
    explicit CRawDraw(const std::wstring& steps) : m_steps(steps) {}
    ~CRawDraw()
    {
        if (m_hFont)
            ::DeleteObject(m_hFont);
        for (IUnknown* p :
             {static_cast<IUnknown*>(m_pCompose), static_cast<IUnknown*>(m_pPicture),
              static_cast<IUnknown*>(m_pClipper), static_cast<IUnknown*>(m_pPrimary), static_cast<IUnknown*>(m_pDD)})
            if (p)
                p->Release();
    }

    bool Init(HWND hWnd)
    {
        if (FAILED(::DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&m_pDD), IID_IDirectDraw7, nullptr)) ||
            FAILED(m_pDD->SetCooperativeLevel(hWnd, DDSCL_NORMAL)))
            return false;
        DDSURFACEDESC2 primary {};
        primary.dwSize = sizeof(primary);
        primary.dwFlags = DDSD_CAPS;
        primary.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        if (FAILED(m_pDD->CreateSurface(&primary, &m_pPrimary, nullptr)) ||
            FAILED(m_pDD->CreateClipper(0, &m_pClipper, nullptr)) || FAILED(m_pClipper->SetHWnd(0, hWnd)) ||
            FAILED(m_pPrimary->SetClipper(m_pClipper)))
            return false;
        DDSURFACEDESC2 desc {};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
        desc.dwWidth = kWidth;
        desc.dwHeight = kHeight;
        desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
        desc.ddpfPixelFormat.dwRGBBitCount = 32;
        desc.ddpfPixelFormat.dwRBitMask = 0xFF0000;
        desc.ddpfPixelFormat.dwGBitMask = 0xFF00;
        desc.ddpfPixelFormat.dwBBitMask = 0xFF;
        desc.ddpfPixelFormat.dwRGBAlphaBitMask = 0xFF000000;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        m_hWnd = hWnd;
        m_hFont = ::CreateFontW(15, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, L"MS Sans Serif");
        return SUCCEEDED(m_pDD->CreateSurface(&desc, &m_pPicture, nullptr)) &&
               SUCCEEDED(m_pDD->CreateSurface(&desc, &m_pCompose, nullptr));
    }

    void Draw(const std::vector<uint8_t>& pixels, unsigned nPicture)
    {
        RECT rc {0, 0, kWidth, kHeight};
        if (Has(L'L'))
        {
            DDSURFACEDESC2 desc {};
            desc.dwSize = sizeof(desc);
            if (SUCCEEDED(m_pPicture->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr)))
            {
                for (int y = 0; y < kHeight; ++y)
                    std::memcpy(static_cast<uint8_t*>(desc.lpSurface) + ptrdiff_t(y) * desc.lPitch,
                                &pixels[size_t(y) * kWidth * 4], size_t(kWidth) * 4);
                m_pPicture->Unlock(nullptr);
            }
        }
        if (Has(L'C'))
            m_pCompose->Blt(&rc, m_pPicture, &rc, 0, nullptr);
        for (wchar_t step : {L'G', L'F', L'T'})
        {
            if (!Has(step))
                continue;
            HDC hDC = nullptr;
            if (FAILED(m_pCompose->GetDC(&hDC)))
                continue;
            const HGDIOBJ hOld = step != L'G' ? ::SelectObject(hDC, m_hFont) : nullptr;
            if (step == L'T')
            {
                wchar_t szText[64];
                const int nLength =
                    std::swprintf(szText, 64, L"CH1 2024-05-01 12:%02u:%02u", nPicture / 60 % 60, nPicture % 60);
                ::SetBkMode(hDC, TRANSPARENT);
                ::SetTextColor(hDC, RGB(0, 0, 0));
                ::TextOutW(hDC, 5, 5, szText, nLength);
                ::SetTextColor(hDC, RGB(255, 255, 255));
                ::TextOutW(hDC, 4, 4, szText, nLength);
            }
            if (hOld)
                ::SelectObject(hDC, hOld);
            m_pCompose->ReleaseDC(hDC);
        }
        if (Has(L'P'))
        {
            RECT rcScreen {};
            ::GetWindowRect(m_hWnd, &rcScreen);
            m_pPrimary->Blt(&rcScreen, m_pCompose, &rc, 0, nullptr);
        }
        if (Has(L'W'))
        {
            HDC hDC = nullptr;
            if (SUCCEEDED(m_pCompose->GetDC(&hDC)))
                m_pCompose->ReleaseDC(hDC);
        }
    }

private:
    bool Has(wchar_t step) const { return m_steps.find(step) != std::wstring::npos; }

    std::wstring m_steps;
    HWND m_hWnd = nullptr;
    HFONT m_hFont = nullptr;
    IDirectDraw7* m_pDD = nullptr;
    IDirectDrawSurface7* m_pPrimary = nullptr;
    IDirectDrawClipper* m_pClipper = nullptr;
    IDirectDrawSurface7* m_pPicture = nullptr;
    IDirectDrawSurface7* m_pCompose = nullptr;
};

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const unsigned nPictures = argc > 1 ? static_cast<unsigned>(std::wcstoul(argv[1], nullptr, 10)) : 20000;
    const unsigned nStep = argc > 2 ? static_cast<unsigned>(std::wcstoul(argv[2], nullptr, 10)) : 2000;
    const std::wstring mode = argc > 3 ? argv[3] : L"control";
    const int nDeviceType = argc > 4 ? static_cast<int>(std::wcstol(argv[4], nullptr, 10)) : 5;
    if (nPictures == 0 || nStep == 0)
    {
        std::fprintf(stderr, "usage: bench_ddraw_memory [PICTURES [STEP [MODE [DEVICE_TYPE]]]]\n");
        return 2;
    }

    CWnd host;
    if (!host.CreateEx(0, nullptr, L"bench_ddraw_memory", WS_POPUP | WS_VISIBLE, 0, 0, kClientWidth + 2,
                       kClientHeight + 2, nullptr, nullptr))
    {
        std::fprintf(stderr, "cannot create the host window\n");
        return 1;
    }
    PumpMessages();

    std::unique_ptr<CDrawCtrl> pDraw;
    std::unique_ptr<CRawDraw> pRaw;
    if (mode == L"control")
    {
        BK_INFO_V1 idle {};
        pDraw = std::make_unique<CDrawCtrl>(idle, nDeviceType);
        const RECT rc {0, 0, kClientWidth + 2, kClientHeight + 2};
        if (!pDraw->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, rc, &host, 0) ||
            pDraw->m_nDrawMode != DRAW_DDRAW)
        {
            std::fprintf(stderr, "no DirectDraw control\n");
            return 1;
        }
        pDraw->m_strChannelName[0] = L"CH1";
    }
    else
    {
        pRaw = std::make_unique<CRawDraw>(mode);
        if (!pRaw->Init(host.m_hWnd))
        {
            std::fprintf(stderr, "no DirectDraw\n");
            return 1;
        }
    }
    PumpMessages();

    const std::vector<uint8_t> pixels = MakeBenchPicture(kWidth, kHeight);
    PICTURE_INFO info {};
    InitPictureInfo(info);
    info.pPixels = const_cast<uint8_t*>(pixels.data());
    info.nChannel = 0;
    info.nFrameType = FRAME_TYPE_I;
    info.nWidth = kWidth;
    info.nHeight = kHeight;

    std::printf("# mode %ls type %d: pictures private_bytes rss_anon_bytes private/picture rss_anon/picture "
                "rss_anon/picture_last_step\n",
                mode.c_str(), nDeviceType);
    long long nPrivate0 = 0;
    long long nRss0 = 0;
    long long nRssLast = 0;
    for (unsigned n = 1; n <= nPictures; ++n)
    {
        // A new second every 25 pictures: the caption changes as in playback.
        info.nTime = 1714564800u + n / 25;
        if (pDraw)
            pDraw->Draw(&info);
        else
            pRaw->Draw(pixels, n / 25);
        PumpMessages();
        if (n % nStep != 0)
            continue;
        const long long nPrivate = PrivateBytes();
        const long long nRss = ResidentAnonBytes();
        if (n == nStep)
        {
            nPrivate0 = nPrivate;
            nRss0 = nRss;
        }
        const double fSince = double(n - nStep);
        std::printf("%u %lld %lld %.1f %.1f %.1f\n", n, nPrivate, nRss,
                    fSince > 0 ? double(nPrivate - nPrivate0) / fSince : 0.0,
                    fSince > 0 ? double(nRss - nRss0) / fSince : 0.0,
                    fSince > 0 ? double(nRss - nRssLast) / double(nStep) : 0.0);
        nRssLast = nRss;
        std::fflush(stdout);
    }
    pDraw.reset();
    pRaw.reset();
    host.DestroyWindow();
    return 0;
}

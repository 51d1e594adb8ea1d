/*
 * Presents YUY2 pictures in a window through a Direct3D 9 device, converting and stretching them
 * with a DXVA2 video processor or, where no processor qualifies, with the device's StretchRect.
 * Create sizes the upload surface once and makes the device, back buffer, video service, processor
 * and caption font. DrawFrame then uploads the picture (or fills the background), blits it into
 * the back buffer, writes the caption and presents. m_Lock guards these objects and m_bAway. A
 * draw that finds the device unusable marks it away, and StartRecovery runs a joinable thread that
 * remakes the whole device and posts a message once it is back. Destroy stops that thread before
 * it takes the lock.
 */
#include "tessaly_hd/ui/d3d_video_render.h"

#include "afx/afx_joinable_thread.h"
#include "afx/afx_output.h"
#include "tessaly_hd/core/present_rules.h"
#include "tessaly_hd/ui/d3d_libraries.h"

#include <mmsystem.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace
{

// A lost device is made again on the presenter's own thread: the first
// tries this far apart, so that a display change can settle, ...
constexpr DWORD REMAKE_QUICK_INTERVAL_MS = 500;
// Tries 1 to 5 each wait 500 ms first, and later tries wait 5000 ms, so the sixth try begins no
// sooner than 5×500 + 5000 = 7500 ms after recovery starts.
constexpr int REMAKE_QUICK_TRIES = 5;
// ... then at a slow pace for as long as it stays away (another program in
// exclusive full screen, a locked screen): each try makes a whole device.
constexpr DWORD REMAKE_SLOW_INTERVAL_MS = 5000;
// Other threads use the device too, and its making must leave the calling
// thread's floating-point precision alone (the decoders need it).
constexpr DWORD DEVICE_THREAD_FLAGS = D3DCREATE_MULTITHREADED | D3DCREATE_FPU_PRESERVE;
// The sample times the processor sees: one frame period of 33 ms.
constexpr LONGLONG FRAME_PERIOD_100NS = 330000;
// GetFrameNumber divides the millisecond clock by this, so the frame number goes up by one each
// time this many milliseconds pass; DrawFrame multiplies it by FRAME_PERIOD_100NS.
constexpr DWORD FRAME_NUMBER_MS = 30450;

// The caption's first line starts this far inside the target.
constexpr int CAPTION_INSET = 5;
// Measured from the target's top, not from the inset: with a target top of 0 the caption rectangle
// spans y 5 to 20.
constexpr int CAPTION_LINE_HEIGHT = 20;

// Null is a no-op and the pointer is cleared afterwards, so the release functions may run again on
// objects that are already gone, as Destroy and TryRemake do.
template <typename T> void ReleaseObject(T*& p)
{
    if (p)
    {
        p->Release();
        p = nullptr;
    }
}

// Used both for the description that picks a processor (BT.709 matrix) and for each drawn sample
// (BT.601 matrix); only the matrix differs.
DXVA2_ExtendedFormat SampleFormat(UINT matrix)
{
    DXVA2_ExtendedFormat format {};
    format.SampleFormat = DXVA2_SampleProgressiveFrame;
    format.VideoChromaSubsampling = DXVA2_VideoChromaSubsampling_MPEG2;
    format.NominalRange = DXVA2_NominalRange_16_235;
    format.VideoTransferMatrix = matrix;
    format.VideoLighting = DXVA2_VideoLighting_dim;
    format.VideoPrimaries = DXVA2_VideoPrimaries_BT709;
    format.VideoTransferFunction = DXVA2_VideoTransFunc_709;
    return format;
}

// The packed 4:4:4 format's code, which the platform headers leave out.
constexpr D3DFORMAT FORMAT_AYUV = static_cast<D3DFORMAT>(MAKEFOURCC('A', 'Y', 'U', 'V'));

// A linear search of a list the caller frees afterwards; a count of zero gives false.
bool ListHasFormat(const D3DFORMAT* pFormats, UINT nCount, D3DFORMAT wanted)
{
    return std::find(pFormats, pFormats + nCount, wanted) != pFormats + nCount;
}

// Converts field by field between Win32 RECT and the TILE_RECT taken by the presentation rules.
TILE_RECT ToTile(const RECT& r)
{
    return TILE_RECT {r.left, r.top, r.right, r.bottom};
}
RECT ToRect(const TILE_RECT& r)
{
    return RECT {r.left, r.top, r.right, r.bottom};
}

} // namespace

// The event is manual-reset, so once StopRecovery signals it, every later wait in Recover returns
// at once until StartRecovery resets it.
CD3DVideoRender::CD3DVideoRender() : m_hStopRecovery(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CD3DVideoRender::~CD3DVideoRender()
{
    Destroy();
    if (m_hCaptionFont)
        ::DeleteObject(m_hCaptionFont);
    if (m_hStopRecovery)
        ::CloseHandle(m_hStopRecovery);
}

// Fails without changing anything for a handle that is no window. The surface is sized from the
// requested size through UploadSurfaceSide, capped by the largest picture, and keeps that size
// until the next Create.
BOOL CD3DVideoRender::Create(HWND hWnd, int nWidth, int nHeight)
{
    if (!::IsWindow(hWnd))
        return FALSE;
    // Before the lock: a recovery that is stopped may be waiting for it.
    Destroy();
    // Held across the whole making, so that draws and queries see either no objects or a finished
    // set.
    CSingleLock lock(m_Lock);
    m_hWnd = hWnd;
    m_nSurfaceWidth = UploadSurfaceSide(nWidth, MAX_PICTURE_WIDTH);
    m_nSurfaceHeight = UploadSurfaceSide(nHeight, MAX_PICTURE_HEIGHT);
    return MakeDevice();
}

// InitDXVA2 runs only after InitD3D succeeds. Objects made before a failure stay until the next
// ReleaseAll; DrawFrame refuses to draw without a processor or the stretch path.
BOOL CD3DVideoRender::MakeDevice()
{
    return InitD3D() && InitDXVA2();
}

// Stops recovery outside the lock, then releases everything and clears m_bAway under it, so a
// later Create starts from no device.
void CD3DVideoRender::Destroy()
{
    StopRecovery();
    CSingleLock lock(m_Lock);
    ReleaseAll();
    m_bAway = false;
    ForgetSource();
}

// DXVA2 objects go first because they were made from the device. Clearing m_bStretchOnly makes
// HasVideoProcessor false until a path is made again.
void CD3DVideoRender::ReleaseAll()
{
    ReleaseDXVA2();
    ReleaseObject(m_pDevice);
    ReleaseObject(m_pD3D);
    m_bStretchOnly = false;
}

BOOL CD3DVideoRender::InitD3D()
{
    const CD3DLibraries& libraries = CD3DLibraries::Get();
    if (!libraries.pfnDirect3DCreate9)
        return FALSE;
    m_pD3D = libraries.pfnDirect3DCreate9(D3D_SDK_VERSION);
    if (!m_pD3D)
        return FALSE;
    // The display mode's format becomes the back buffer's format.
    if (FAILED(m_pD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &m_DisplayMode)))
        return FALSE;
    D3DCAPS9 caps {};
    // Software vertex processing unless the HAL caps can be read and report hardware transform and
    // lighting.
    DWORD nVertexProcessing = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    if (SUCCEEDED(m_pD3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps)) &&
        (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
        nVertexProcessing = D3DCREATE_HARDWARE_VERTEXPROCESSING;

    // Sized once for the largest monitor, so that moving or resizing a tile
    // never resets the device: each frame uses only the top-left part.
    std::vector<TILE_RECT> monitors;
    // Adapters whose monitor cannot be described are skipped; BackBufferSize chooses the size from
    // the rectangles that remain.
    const UINT nAdapters = m_pD3D->GetAdapterCount();
    for (UINT i = 0; i < nAdapters; ++i)
    {
        MONITORINFOEXW info {};
        info.cbSize = sizeof(info);
        if (::GetMonitorInfoW(m_pD3D->GetAdapterMonitor(i), &info))
            monitors.push_back(ToTile(info.rcMonitor));
    }
    int nBackWidth = 0;
    int nBackHeight = 0;
    BackBufferSize(monitors.data(), monitors.size(), nBackWidth, nBackHeight);

    m_PresentParams = D3DPRESENT_PARAMETERS {};
    m_PresentParams.BackBufferWidth = static_cast<UINT>(nBackWidth);
    m_PresentParams.BackBufferHeight = static_cast<UINT>(nBackHeight);
    m_PresentParams.BackBufferFormat = m_DisplayMode.Format;
    m_PresentParams.BackBufferCount = 1;
    m_PresentParams.MultiSampleType = D3DMULTISAMPLE_NONE;
    m_PresentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    m_PresentParams.hDeviceWindow = m_hWnd;
    m_PresentParams.Windowed = TRUE;
    m_PresentParams.EnableAutoDepthStencil = TRUE;
    m_PresentParams.AutoDepthStencilFormat = D3DFMT_D24S8;
    // Lockable, so that CopyFrame can read the presented part back.
    m_PresentParams.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    // Present does not wait for the vertical blank, so a decode thread's draw is not paced by the
    // display.
    m_PresentParams.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return SUCCEEDED(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_hWnd,
                                          nVertexProcessing | DEVICE_THREAD_FLAGS, &m_PresentParams, &m_pDevice));
}

// The caption font comes first and its failure is ignored. Then come the back buffer and the
// processor service, then a processor from the GUIDs that fit m_VideoDesc, and otherwise the
// stretch-only surface.
BOOL CD3DVideoRender::InitDXVA2()
{
    if (!m_pDevice)
        return FALSE;
    CreateCaptionFont(); // without it the tile only lacks its caption
    if (FAILED(m_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &m_pBackBuffer)))
        return FALSE;
    const CD3DLibraries::PFN_DXVA2_CREATE_VIDEO_SERVICE pfnCreateService =
        CD3DLibraries::Get().pfnDXVA2CreateVideoService;
    if (!pfnCreateService || FAILED(pfnCreateService(m_pDevice, __uuidof(IDirectXVideoProcessorService),
                                                     reinterpret_cast<void**>(&m_pVideoService))))
        return FALSE;

    m_VideoDesc = DXVA2_VideoDesc {};
    // The description uses the upload surface's size, not the picture's, so a single processor
    // serves every picture that fits the surface.
    m_VideoDesc.SampleWidth = static_cast<UINT>(m_nSurfaceWidth);
    m_VideoDesc.SampleHeight = static_cast<UINT>(m_nSurfaceHeight);
    m_VideoDesc.SampleFormat = SampleFormat(DXVA2_VideoTransferMatrix_BT709);
    m_VideoDesc.Format = D3DFMT_YUY2;
    m_VideoDesc.InputSampleFreq = DXVA2_Frequency {30, 1};
    m_VideoDesc.OutputFrameFreq = DXVA2_Frequency {30, 1};

    UINT nGuids = 0;
    GUID* pGuids = nullptr;
    if (FAILED(m_pVideoService->GetVideoProcessorDeviceGuids(&m_VideoDesc, &nGuids, &pGuids)))
        return FALSE;
    // The first GUID for which CreateVideoProcessor succeeds is kept; later GUIDs are not tried.
    for (UINT i = 0; i < nGuids && !m_pVideoProcessor; ++i)
        CreateVideoProcessor(pGuids[i]);
    ::CoTaskMemFree(pGuids);
    if (m_pVideoProcessor)
        return TRUE;

    // No processor converts and stretches YUY2 here: the device's own
    // StretchRect from a YUY2 surface does both, without the processor's
    // background and filters.
    ReleaseObject(m_pUploadSurface);
    if (FAILED(m_pDevice->CreateOffscreenPlainSurface(static_cast<UINT>(m_nSurfaceWidth),
                                                      static_cast<UINT>(m_nSurfaceHeight), D3DFMT_YUY2, D3DPOOL_DEFAULT,
                                                      &m_pUploadSurface, nullptr)))
        return FALSE;
    m_bStretchOnly = true;
    return TRUE;
}

// Checks run in this order: an X8R8G8B8 target, an AYUV sub-stream format (or no list at all), no
// reference samples, and YUV-to-RGB conversion with both stretches. Then it makes a YUY2 input
// surface in the processor's pool, reads the ranges and creates the processor. Any FALSE makes the
// caller try the next GUID.
BOOL CD3DVideoRender::CreateVideoProcessor(const GUID& guid)
{
    UINT nCount = 0;
    D3DFORMAT* pFormats = nullptr;
    if (FAILED(m_pVideoService->GetVideoProcessorRenderTargets(guid, &m_VideoDesc, &nCount, &pFormats)))
        return FALSE;
    const bool bTarget = ListHasFormat(pFormats, nCount, D3DFMT_X8R8G8B8);
    ::CoTaskMemFree(pFormats);
    if (!bTarget)
        return FALSE;

    // Sub-streams are never drawn; a device that cannot list them at all
    // (E_NOTIMPL) is taken as having no list rather than as refusing.
    nCount = 0;
    pFormats = nullptr;
    const HRESULT hr =
        m_pVideoService->GetVideoProcessorSubStreamFormats(guid, &m_VideoDesc, D3DFMT_X8R8G8B8, &nCount, &pFormats);
    if (hr != E_NOTIMPL)
    {
        if (FAILED(hr))
            return FALSE;
        const bool bSubStream = ListHasFormat(pFormats, nCount, FORMAT_AYUV);
        ::CoTaskMemFree(pFormats);
        if (!bSubStream)
            return FALSE;
    }

    DXVA2_VideoProcessorCaps caps {};
    if (FAILED(m_pVideoService->GetVideoProcessorCaps(guid, &m_VideoDesc, D3DFMT_X8R8G8B8, &caps)))
        return FALSE;
    const UINT nNeeded = DXVA2_VideoProcess_YUV2RGB | DXVA2_VideoProcess_StretchX | DXVA2_VideoProcess_StretchY;
    // DrawFrame passes exactly one sample per blit, so a processor that needs past or future
    // samples is rejected.
    if (caps.NumForwardRefSamples != 0 || caps.NumBackwardRefSamples != 0 ||
        (caps.VideoProcessorOperations & nNeeded) != nNeeded)
        return FALSE;
    m_ProcessorCaps = caps;

    // A rejected candidate's surface is replaced by the next one's.
    ReleaseObject(m_pUploadSurface);
    if (FAILED(m_pVideoService->CreateSurface(static_cast<UINT>(m_nSurfaceWidth), static_cast<UINT>(m_nSurfaceHeight),
                                              0, D3DFMT_YUY2, static_cast<D3DPOOL>(caps.InputPool), 0,
                                              DXVA2_VideoSoftwareRenderTarget, &m_pUploadSurface, nullptr)))
        return FALSE;

    // Proc-amp bits 1<<0 to 1<<3, stored in the order DrawFrame reads as brightness, contrast, hue
    // and saturation; a control the processor lacks or whose range cannot be read is left as it
    // was.
    for (UINT i = 0; i < 4; ++i)
    {
        if (!(caps.ProcAmpControlCaps & (1u << i)))
            continue;
        DXVA2_ValueRange range {};
        if (FAILED(m_pVideoService->GetProcAmpRange(guid, &m_VideoDesc, D3DFMT_X8R8G8B8, 1u << i, &range)))
            continue;
        // A range equal to the stored one keeps the current value, so a device remade with the
        // same ranges keeps its settings; a new range resets the value to its default.
        if (std::memcmp(&range, &m_ProcAmpRanges[i], sizeof(range)) != 0)
        {
            m_ProcAmpRanges[i] = range;
            m_ProcAmpValues[i] = range.DefaultValue;
        }
    }
    // Properties 1 to 12: indices 0–5 are the noise filter and 6–11 the detail filter, each luma
    // then chroma as level, threshold and radius, which is the order of DrawFrame's filters array.
    for (UINT i = 0; i < 12; ++i)
    {
        const UINT nOperation = i < 6 ? DXVA2_VideoProcess_NoiseFilter : DXVA2_VideoProcess_DetailFilter;
        if (!(caps.VideoProcessorOperations & nOperation))
            continue;
        DXVA2_ValueRange range {};
        if (FAILED(m_pVideoService->GetFilterPropertyRange(guid, &m_VideoDesc, D3DFMT_X8R8G8B8, i + 1, &range)))
            continue;
        if (std::memcmp(&range, &m_FilterRanges[i], sizeof(range)) != 0)
        {
            m_FilterRanges[i] = range;
            m_FilterValues[i] = range.DefaultValue;
        }
    }

    if (FAILED(m_pVideoService->CreateVideoProcessor(guid, &m_VideoDesc, D3DFMT_X8R8G8B8, 0, &m_pVideoProcessor)))
        return FALSE;
    m_ProcessorGuid = guid;
    return TRUE;
}

void CD3DVideoRender::ReleaseDXVA2()
{
    ReleaseObject(m_pUploadSurface);
    ReleaseObject(m_pVideoProcessor);
    ReleaseObject(m_pVideoService);
    ReleaseObject(m_pBackBuffer);
    ReleaseObject(m_pFont);
}

// The description is filled from CaptionFont only while FaceName is empty, so each remake reuses
// it. Without the font library m_pFont stays null and DrawCaptions falls back to GDI.
BOOL CD3DVideoRender::CreateCaptionFont()
{
    if (!m_pDevice)
        return FALSE;
    ReleaseObject(m_pFont);
    const CD3DLibraries::PFN_D3DX_CREATE_FONT pfnCreateFont = CD3DLibraries::Get().pfnD3DXCreateFontW;
    if (!pfnCreateFont)
        return FALSE;
    if (m_FontDesc.FaceName[0] == L'\0')
    {
        const LOGFONTW font = CaptionFont();
        m_FontDesc.Height = font.lfHeight;
        m_FontDesc.Width = static_cast<UINT>(font.lfWidth);
        m_FontDesc.Weight = static_cast<UINT>(font.lfWeight);
        m_FontDesc.Italic = font.lfItalic;
        m_FontDesc.CharSet = font.lfCharSet;
        m_FontDesc.OutputPrecision = font.lfOutPrecision;
        m_FontDesc.Quality = font.lfQuality;
        m_FontDesc.PitchAndFamily = font.lfPitchAndFamily;
        ::lstrcpynW(m_FontDesc.FaceName, font.lfFaceName, LF_FACESIZE);
    }
    return SUCCEEDED(pfnCreateFont(m_pDevice, m_FontDesc.Height, m_FontDesc.Width, m_FontDesc.Weight, 0,
                                   m_FontDesc.Italic, m_FontDesc.CharSet, m_FontDesc.OutputPrecision,
                                   m_FontDesc.Quality, m_FontDesc.PitchAndFamily, m_FontDesc.FaceName, &m_pFont));
}

// Fills the whole upload surface with one colour. RgbToYuv packs Y in bits 16–23, U in bits 8–15
// and V in bits 0–7, and each 32-bit store covers two pixels: a 1920-wide surface takes 960 stores
// per row.
BOOL CD3DVideoRender::FillBackground(D3DCOLOR colour)
{
    if (!m_pUploadSurface)
        return FALSE;
    D3DLOCKED_RECT locked {};
    if (FAILED(m_pUploadSurface->LockRect(&locked, nullptr, D3DLOCK_NOSYSLOCK)))
        return FALSE;
    const uint32_t ayuv = RgbToYuv(colour);
    const uint32_t y = (ayuv >> 16) & 0xff;
    const uint32_t u = (ayuv >> 8) & 0xff;
    const uint32_t v = ayuv & 0xff;
    // Bytes Y U Y V of two pixels, as one little-endian value.
    const uint32_t pair = y | u << 8 | y << 16 | v << 24;
    for (int row = 0; row < m_nSurfaceHeight; ++row)
    {
        // Rows are found through Pitch, which can be wider than two bytes per pixel.
        uint32_t* pRow = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(locked.pBits) + locked.Pitch * row);
        std::fill(pRow, pRow + m_nSurfaceWidth / 2, pair);
    }
    return SUCCEEDED(m_pUploadSurface->UnlockRect());
}

// Copies YUY2 rows, two bytes per pixel, into the surface's top-left corner. A 704-wide picture
// has 1408-byte rows; if the pitch is also 1408, one memcpy of 1408×nHeight bytes does it all,
// otherwise it copies row by row.
BOOL CD3DVideoRender::Upload(int nWidth, int nHeight, const BYTE* pData, UINT nSize)
{
    if (!m_pUploadSurface)
        return FALSE;
    // A picture must lie inside the surface and bring all of its rows.
    if (!UploadFits(nWidth, nHeight, nSize, m_nSurfaceWidth, m_nSurfaceHeight))
        return FALSE;
    D3DLOCKED_RECT locked {};
    if (FAILED(m_pUploadSurface->LockRect(&locked, nullptr, D3DLOCK_NOSYSLOCK)))
        return FALSE;
    const size_t nRowBytes = static_cast<size_t>(nWidth) * 2;
    BYTE* pBits = static_cast<BYTE*>(locked.pBits);
    if (static_cast<size_t>(locked.Pitch) == nRowBytes)
        std::memcpy(pBits, pData, nRowBytes * static_cast<size_t>(nHeight));
    else
        for (int row = 0; row < nHeight; ++row)
            std::memcpy(pBits + static_cast<size_t>(locked.Pitch) * static_cast<size_t>(row),
                        pData + nRowBytes * static_cast<size_t>(row), nRowBytes);
    return SUCCEEDED(m_pUploadSurface->UnlockRect());
}

UINT CD3DVideoRender::GetFrameNumber()
{
    return ::timeGetTime() / FRAME_NUMBER_MS;
}

// D3D_OK while the device is usable; DrawFrame and TryRemake treat any other result as lost. Needs
// a device.
HRESULT CD3DVideoRender::DeviceState()
{
    return m_pDevice->TestCooperativeLevel();
}

// True once the whole interval has passed, false as soon as StopRecovery signals the event, which
// ends Recover.
bool CD3DVideoRender::WaitBeforeTry(DWORD nMs)
{
    return ::WaitForSingleObject(m_hStopRecovery, nMs) == WAIT_TIMEOUT;
}

bool CD3DVideoRender::TryRemake()
{
    // Made without the lock: while away no draw touches the objects, and a
    // paint on the window's thread must not wait for a making the runtime
    // may be sending that window messages from.
    ReleaseAll();
    // A device made while the display is still taken (another program in
    // exclusive full screen) is lost at once: that try failed too.
    const bool bBack = MakeDevice() && DeviceState() == D3D_OK;
    // A failed try leaves no objects behind, so the next try starts clean.
    if (!bBack)
        ReleaseAll();
    CSingleLock lock(m_Lock);
    // m_bAway is cleared under the lock and only on success, so draws resume only with a complete
    // device.
    if (bBack)
        m_bAway = false;
    return bBack;
}

// The presenter must outlive this thread; StopRecovery, called from Destroy, joins it.
UINT CD3DVideoRender::RecoveryThread(LPVOID pParam)
{
    static_cast<CD3DVideoRender*>(pParam)->Recover();
    return 0;
}

// Loops until a remake succeeds or StopRecovery asks it to stop. Success posts the notify message
// once; the debug line about slow retries appears once, after the last quick try fails.
void CD3DVideoRender::Recover()
{
    for (int nTry = 1;; ++nTry)
    {
        if (!WaitBeforeTry(nTry <= REMAKE_QUICK_TRIES ? REMAKE_QUICK_INTERVAL_MS : REMAKE_SLOW_INTERVAL_MS))
            return;
        if (TryRemake())
        {
            AfxOutputDebugString(L"CD3DVideoRender: device made again\n");
            ::PostMessageW(m_hNotify, m_nNotifyMessage, 0, 0);
            return;
        }
        if (nTry == REMAKE_QUICK_TRIES)
            AfxOutputDebugString(L"CD3DVideoRender: device still lost, trying again every few seconds\n");
    }
}

// Returns if a recovery thread is still running and joins one that has ended. A new thread starts
// only when a draw has marked the device away; the notify window and message are set before it
// starts, and Recover reads them.
void CD3DVideoRender::StartRecovery(HWND hNotify, UINT nMessage)
{
    // A zero-timeout wait on the thread handle gives WAIT_TIMEOUT while the thread still runs.
    if (m_pRecovery && ::WaitForSingleObject(m_pRecovery->m_hThread, 0) == WAIT_TIMEOUT)
        return;
    StopRecovery();
    {
        CSingleLock lock(m_Lock);
        if (!m_bAway)
            return;
    }
    m_hNotify = hNotify;
    m_nNotifyMessage = nMessage;
    ::ResetEvent(m_hStopRecovery);
    m_pRecovery = AfxBeginJoinableThread(RecoveryThread, this);
}

// Setting the event makes the next WaitBeforeTry in Recover return false, so the thread ends after
// the try it may be in.
void CD3DVideoRender::StopRecovery()
{
    if (!m_pRecovery)
        return;
    ::SetEvent(m_hStopRecovery);
    // A try in progress ends first: it may be inside the runtime, which may
    // be sending this thread's windows messages meanwhile (the wait handles
    // them).
    AfxEndJoinableThread(m_pRecovery, INFINITE, L"CD3DVideoRender recovery");
}

bool CD3DVideoRender::DeviceAway()
{
    CSingleLock lock(m_Lock);
    return m_bAway;
}

// Under the lock, in order: state checks, upload or background fill, target and source rectangles,
// back buffer fill, blit or stretch, caption, optional copy, present. Once a draw has set m_bAway,
// every later draw returns FALSE at once until TryRemake succeeds.
BOOL CD3DVideoRender::DrawFrame(int nWidth, int nHeight, const BYTE* pData, UINT nSize, D3DCOLOR background)
{
    // Nothing below waits for a device to be made: a lost one is made again
    // on the presenter's own thread (StartRecovery), and every draw returns
    // at once meanwhile.
    CSingleLock lock(m_Lock);
    if (m_bAway || !m_pDevice)
        return FALSE;
    if (!::IsWindow(m_hWnd) || (!m_pVideoProcessor && !m_bStretchOnly))
        return FALSE;
    if (DeviceState() != D3D_OK)
    {
        AfxOutputDebugString(L"CD3DVideoRender: device lost\n");
        m_bAway = true;
        return FALSE;
    }

    // With no data the surface gets the background colour. A picture that does not fit fails the
    // draw and nothing is presented.
    if (pData && nSize > 0)
    {
        if (!Upload(nWidth, nHeight, pData, nSize))
            return FALSE;
    }
    else
    {
        FillBackground(background);
    }

    // Frame number 10 gives start 10×330000 = 3,300,000 and end 3,630,000, in 100 ns units.
    const LONGLONG nStart = static_cast<LONGLONG>(GetFrameNumber()) * FRAME_PERIOD_100NS;
    const LONGLONG nEnd = nStart + FRAME_PERIOD_100NS;

    RECT client {};
    ::GetClientRect(m_hWnd, &client);
    const int nBackWidth = static_cast<int>(m_PresentParams.BackBufferWidth);
    const int nBackHeight = static_cast<int>(m_PresentParams.BackBufferHeight);
    // An empty target, such as a 0×0 client, ends the draw with TRUE and presents nothing.
    const RECT target = ToRect(TargetRect(client.right, client.bottom, nBackWidth, nBackHeight));
    if (IsRectEmpty(ToTile(target)))
        return TRUE;

    const RECT source = ChooseSourceRect(nWidth, nHeight, m_nSurfaceWidth, m_nSurfaceHeight);
    // The view never reads outside the upload surface.
    RECT srcRect = ToRect(IntersectRect(ToTile(source), TILE_RECT {0, 0, m_nSurfaceWidth, m_nSurfaceHeight}));

    const D3DCOLOR frame = FrameColour();
    // If the back buffer cannot be filled, the picture and caption are skipped, but the frame is
    // still presented.
    const bool bFilled = SUCCEEDED(m_pDevice->SetRenderTarget(0, m_pBackBuffer)) &&
                         SUCCEEDED(m_pDevice->ColorFill(m_pBackBuffer, nullptr, frame));
    if (bFilled && !IsRectEmpty(ToTile(srcRect)))
    {
        if (m_pVideoProcessor)
        {
            m_BltParams = DXVA2_VideoProcessBltParams {};
            m_BltParams.TargetFrame = nStart;
            m_BltParams.TargetRect = target;
            m_BltParams.ConstrictionSize = SIZE {target.right - target.left, target.bottom - target.top};
            m_BltParams.StreamingFlags = 0;
            m_BltParams.BackgroundColor = DXVA2_AYUVSample16 {0x8000, 0x8000, 0x1000, 0xffff};
            DXVA2_ExtendedFormat dest {};
            dest.SampleFormat = DXVA2_SampleProgressiveFrame;
            dest.VideoLighting = DXVA2_VideoLighting_dim;
            dest.VideoPrimaries = DXVA2_VideoPrimaries_BT709;
            dest.VideoTransferFunction = DXVA2_VideoTransFunc_709;
            m_BltParams.DestFormat = dest;
            m_BltParams.ProcAmpValues.Brightness = m_ProcAmpValues[0];
            m_BltParams.ProcAmpValues.Contrast = m_ProcAmpValues[1];
            m_BltParams.ProcAmpValues.Hue = m_ProcAmpValues[2];
            m_BltParams.ProcAmpValues.Saturation = m_ProcAmpValues[3];
            m_BltParams.Alpha = DXVA2FloatToFixed(1.0f);
            DXVA2_Fixed32* const filters[12] = {
                &m_BltParams.NoiseFilterLuma.Level,        &m_BltParams.NoiseFilterLuma.Threshold,
                &m_BltParams.NoiseFilterLuma.Radius,       &m_BltParams.NoiseFilterChroma.Level,
                &m_BltParams.NoiseFilterChroma.Threshold,  &m_BltParams.NoiseFilterChroma.Radius,
                &m_BltParams.DetailFilterLuma.Level,       &m_BltParams.DetailFilterLuma.Threshold,
                &m_BltParams.DetailFilterLuma.Radius,      &m_BltParams.DetailFilterChroma.Level,
                &m_BltParams.DetailFilterChroma.Threshold, &m_BltParams.DetailFilterChroma.Radius,
            };
            for (int i = 0; i < 12; ++i)
                *filters[i] = m_FilterValues[i];

            m_Sample = DXVA2_VideoSample {};
            m_Sample.Start = nStart;
            m_Sample.End = nEnd;
            // Decoded pictures are standard definition's matrix, whatever
            // the description says.
            m_Sample.SampleFormat = SampleFormat(DXVA2_VideoTransferMatrix_BT601);
            m_Sample.SrcSurface = m_pUploadSurface;
            m_Sample.SrcRect = srcRect;
            m_Sample.DstRect = target;
            m_Sample.PlanarAlpha = DXVA2FloatToFixed(1.0f);
            // The blit's result is not checked; Present decides what the draw returns.
            m_pVideoProcessor->VideoProcessBlt(m_pBackBuffer, &m_BltParams, &m_Sample, 1, nullptr);
        }
        else
        {
            // StretchRect converts YUY2 and scales with linear filtering.
            m_pDevice->StretchRect(m_pUploadSurface, &srcRect, m_pBackBuffer, &target, D3DTEXF_LINEAR);
        }
        DrawCaptions(target);
    }

    // Only this part of the oversized back buffer reaches the window. The copy comes before
    // Present because a discard swap leaves the back buffer's contents undefined afterwards.
    const RECT present = ToRect(PresentRect(client.right, client.bottom, nBackWidth, nBackHeight));
    if (m_bKeepFrames)
        CopyFrame(present);
    return SUCCEEDED(m_pDevice->Present(&present, nullptr, nullptr, nullptr));
}

// With target (100,50,740,530) the caption rectangle is (105,55,640,70); DT_NOCLIP lets text run
// past it.
void CD3DVideoRender::DrawCaptions(const RECT& target)
{
    if (!m_pDevice)
        return;
    RECT rect {target.left + CAPTION_INSET, target.top + CAPTION_INSET, target.right - target.left,
               target.top + CAPTION_LINE_HEIGHT};
    if (!m_pFont)
    {
        // No Direct3D font (its library is missing): GDI writes the caption
        // into the back buffer with the same font, place and colour.
        DrawCaptionsWithGdi(rect);
        return;
    }
    // The Direct3D font draws inside a scene; an empty caption still begins and ends one.
    if (FAILED(m_pDevice->BeginScene()))
        return;
    if (m_szCaption[0] != L'\0')
        m_pFont->DrawTextW(nullptr, m_szCaption, -1, &rect, DT_NOCLIP, m_CaptionColour);
    m_pDevice->EndScene();
}

// The GDI font is made once and kept until the destructor. The 0x00RRGGBB colour is split into
// RGB. The back buffer's DC must be released before the device uses the surface again.
void CD3DVideoRender::DrawCaptionsWithGdi(RECT rect)
{
    if (m_szCaption[0] == L'\0' || !m_pBackBuffer)
        return;
    if (!m_hCaptionFont)
    {
        const LOGFONTW font = CaptionFont();
        m_hCaptionFont = ::CreateFontIndirectW(&font);
        if (!m_hCaptionFont)
            return;
    }
    HDC hDC = nullptr;
    if (FAILED(m_pBackBuffer->GetDC(&hDC)))
        return;
    const HGDIOBJ hOldFont = ::SelectObject(hDC, m_hCaptionFont);
    ::SetBkMode(hDC, TRANSPARENT);
    ::SetTextColor(hDC, RGB((m_CaptionColour >> 16) & 0xff, (m_CaptionColour >> 8) & 0xff, m_CaptionColour & 0xff));
    ::DrawTextW(hDC, m_szCaption, -1, &rect, DT_NOCLIP);
    ::SelectObject(hDC, hOldFont);
    m_pBackBuffer->ReleaseDC(hDC);
}

// Both of these queries report false while the device is away.
bool CD3DVideoRender::HasDevice()
{
    CSingleLock lock(m_Lock);
    return !m_bAway && m_pDevice != nullptr;
}

bool CD3DVideoRender::HasVideoProcessor()
{
    CSingleLock lock(m_Lock);
    return !m_bAway && (m_pVideoProcessor != nullptr || m_bStretchOnly);
}

// Works only for 32-bit XRGB or ARGB back buffers. It locks just the presented rectangle,
// read-only, and hands its pitch and size to KeepFrame; it returns false on an empty rectangle or
// a failed lock. It runs under m_Lock from DrawFrame.
bool CD3DVideoRender::CopyFrame(const RECT& present)
{
    D3DSURFACE_DESC desc {};
    if (!m_pBackBuffer || FAILED(m_pBackBuffer->GetDesc(&desc)) ||
        (desc.Format != D3DFMT_X8R8G8B8 && desc.Format != D3DFMT_A8R8G8B8))
        return false;
    const int nWidth = present.right - present.left;
    const int nHeight = present.bottom - present.top;
    if (nWidth <= 0 || nHeight <= 0)
        return false;
    D3DLOCKED_RECT locked {};
    if (FAILED(m_pBackBuffer->LockRect(&locked, &present, D3DLOCK_READONLY)))
        return false;
    KeepFrame(static_cast<const BYTE*>(locked.pBits), locked.Pitch, nWidth, nHeight);
    m_pBackBuffer->UnlockRect();
    return true;
}

bool CD3DVideoRender::UsesStretchRect()
{
    CSingleLock lock(m_Lock);
    return !m_bAway && m_bStretchOnly;
}

// Read under the lock, so a caller never sees a size half-written by a remake.
void CD3DVideoRender::GetBackBufferSize(int& nWidth, int& nHeight)
{
    CSingleLock lock(m_Lock);
    nWidth = static_cast<int>(m_PresentParams.BackBufferWidth);
    nHeight = static_cast<int>(m_PresentParams.BackBufferHeight);
}

void CD3DVideoRender::GetSurfaceSize(int& nWidth, int& nHeight)
{
    CSingleLock lock(m_Lock);
    nWidth = m_nSurfaceWidth;
    nHeight = m_nSurfaceHeight;
}

// The display control's DirectDraw mode: each picture is copied row by row
// into an off-screen surface, scaled by the blitter onto a second one where
// the captions are drawn with GDI, and that goes to the primary surface in
// one blit, clipped to the control.
#include "orvend_viewer/ui/draw_ctrl.h"

#include "shared/window/system_library.h"

#include <ddraw.h>

#include <algorithm>
#include <cstring>

namespace
{

using PFN_DIRECTDRAW_CREATE_EX = HRESULT(WINAPI*)(GUID*, LPVOID*, REFIID, IUnknown*);

// Looked up at run time: a machine without ddraw.dll, or with it disabled,
// draws through GDI instead of failing to start. From the system folder only
// (a ddraw.dll beside a self-playing backup is not ours). The library stays
// loaded for the life of the process.
PFN_DIRECTDRAW_CREATE_EX DirectDrawCreateExEntry()
{
    static const PFN_DIRECTDRAW_CREATE_EX pfnCreate =
        SystemEntryPoint<PFN_DIRECTDRAW_CREATE_EX>(L"ddraw.dll", "DirectDrawCreateEx");
    return pfnCreate;
}

template <typename T> void ReleaseInterface(T*& pInterface)
{
    if (pInterface)
    {
        pInterface->Release();
        pInterface = nullptr;
    }
}

// 32-bit rows whose bytes are in the order of a picture's BGRA pixels.
DDSURFACEDESC2 OffscreenDesc(PICTURE_SIZE size)
{
    DDSURFACEDESC2 desc {};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.dwWidth = static_cast<DWORD>(size.nWidth);
    desc.dwHeight = static_cast<DWORD>(size.nHeight);
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
    desc.ddpfPixelFormat.dwRGBBitCount = 32;
    desc.ddpfPixelFormat.dwRBitMask = 0xFF0000;
    desc.ddpfPixelFormat.dwGBitMask = 0xFF00;
    desc.ddpfPixelFormat.dwBBitMask = 0xFF;
    desc.ddpfPixelFormat.dwRGBAlphaBitMask = 0xFF000000;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
    return desc;
}

// Video memory first; where it is short, system memory. The description
// keeps the fallback, so a second surface made from it goes there directly.
HRESULT CreateOffscreenSurface(IDirectDraw7* pDD, DDSURFACEDESC2& desc, IDirectDrawSurface7** ppSurface)
{
    HRESULT hr = pDD->CreateSurface(&desc, ppSurface, nullptr);
    if (hr == DDERR_OUTOFVIDEOMEMORY)
    {
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        hr = pDD->CreateSurface(&desc, ppSurface, nullptr);
    }
    return hr;
}

// The size of a locked surface, which the copies must never pass.
PICTURE_SIZE LockedSize(const DDSURFACEDESC2& desc)
{
    return PICTURE_SIZE {static_cast<int32_t>(desc.dwWidth), static_cast<int32_t>(desc.dwHeight)};
}

} // namespace

BOOL CDrawCtrl::InitDirectDraw(HWND hWnd)
{
    CSingleLock lock(m_Lock);
    m_bRefChannelSet = 0;

    const auto createObjects = [&]() -> bool
    {
        const PFN_DIRECTDRAW_CREATE_EX pfnCreate = DirectDrawCreateExEntry();
        if (!pfnCreate || FAILED(pfnCreate(nullptr, reinterpret_cast<void**>(&m_pDD), IID_IDirectDraw7, nullptr)))
            return false;
        if (FAILED(m_pDD->SetCooperativeLevel(hWnd, DDSCL_NORMAL)))
            return false;

        DDSURFACEDESC2 primary {};
        primary.dwSize = sizeof(primary);
        primary.dwFlags = DDSD_CAPS;
        primary.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        if (FAILED(m_pDD->CreateSurface(&primary, &m_pPrimary, nullptr)))
            return false;
        if (FAILED(m_pDD->CreateClipper(0, &m_pClipper, nullptr)) || FAILED(m_pClipper->SetHWnd(0, hWnd)) ||
            FAILED(m_pPrimary->SetClipper(m_pClipper)))
            return false;

        DDSURFACEDESC2 offscreen = OffscreenDesc(GetPictureSurfaceSize(m_nDeviceType));
        return SUCCEEDED(CreateOffscreenSurface(m_pDD, offscreen, &m_pPictureSurface)) &&
               SUCCEEDED(CreateOffscreenSurface(m_pDD, offscreen, &m_pComposeSurface));
    };
    if (!createObjects())
    {
        ReleaseDirectDraw();
        return FALSE;
    }

    return TRUE;
}

BOOL CDrawCtrl::ReleaseDirectDraw()
{
    CSingleLock lock(m_Lock);
    ReleaseInterface(m_pPictureSurface);
    ReleaseInterface(m_pComposeSurface);
    ReleaseInterface(m_pClipper);
    ReleaseInterface(m_pPrimary);
    ReleaseInterface(m_pDD);
    return TRUE;
}

BOOL CDrawCtrl::DrawDDraw(PICTURE_INFO* pPicture, bool* pbShown)
{
    // A hidden channel of a page: nothing to see.
    if (IsChannelHidden(pPicture->nChannel))
        return 1;
    CChannelWnd& wnd = m_ChannelWnd[pPicture->nChannel];
    RECT rcClient {};
    wnd.GetClientRect(&rcClient);

    if (!m_pPictureSurface)
    {
        InitDirectDraw(m_hWnd);
        return 0;
    }
    DDSURFACEDESC2 desc {};
    desc.dwSize = sizeof(desc);
    if (FAILED(m_pPictureSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr)))
    {
        // A lost surface (a display mode change, another program taking the
        // screen): this picture is dropped and the objects are made anew.
        ReleaseDirectDraw();
        InitDirectDraw(m_hWnd);
        return 0;
    }
    const PICTURE_SIZE surface = LockedSize(desc);
    const ROW_COPY copy = PlanRowCopy(pPicture->nWidth, pPicture->nHeight, IsBottomUpType(m_nDeviceType), surface);
    if (!pPicture->pPixels || copy.nRows == 0)
    {
        m_pPictureSurface->Unlock(nullptr);
        return 0;
    }
    uint8_t* const pSurface = static_cast<uint8_t*>(desc.lpSurface);
    for (int32_t nRow = 0; nRow < copy.nRows; ++nRow)
        std::memcpy(pSurface + ptrdiff_t(nRow) * desc.lPitch,
                    pPicture->pPixels + ptrdiff_t(copy.SourceRow(nRow)) * copy.nSourceStride, size_t(copy.nRowBytes));
    m_pPictureSurface->Unlock(nullptr);

    // Oversize pictures were cut to the surface: every source rectangle stays on it.
    // Read once: the user-interface thread may end the single view meanwhile.
    const bool bSingle = m_bSingle != 0;
    const UI_RECT rcPicture = ClampPictureRect(pPicture->nWidth, pPicture->nHeight, surface);
    m_Zoom.rcPicture = ToRect(rcPicture);
    if (bSingle)
        m_Zoom.rcZoom = ToRect(ClampZoomRect(m_Zoom.bZoom ? ToUiRect(m_Zoom.rcZoom) : rcPicture, rcPicture));

    RECT rcCompose = rcClient;
    rcCompose.right = std::min<LONG>(rcCompose.right, surface.nWidth);
    rcCompose.bottom = std::min<LONG>(rcCompose.bottom, surface.nHeight);
    RECT rcSource = bSingle ? m_Zoom.rcZoom : m_Zoom.rcPicture;
    m_pComposeSurface->Blt(&rcCompose, m_pPictureSurface, &rcSource, 0, nullptr);

    HDC hDC = nullptr;
    if (SUCCEEDED(m_pComposeSurface->GetDC(&hDC)))
    {
        DrawCaptions(hDC, *pPicture, rcCompose.right, rcCompose.bottom, true);
        m_pComposeSurface->ReleaseDC(hDC);
    }

    if (wnd.m_hWnd)
    {
        // A window larger than the surface gets the composed picture stretched.
        RECT rcScreen {};
        wnd.GetWindowRect(&rcScreen);
        m_pPrimary->Blt(&rcScreen, m_pComposeSurface, &rcCompose, 0, nullptr);
        WaitForScreenBlits(m_pComposeSurface);
        // A copy: the caller's buffer is refilled or freed once Draw returns.
        CSingleLock keep(m_Canvas[pPicture->nChannel].lock);
        if (pPicture->pPixels != m_KeptPicture[pPicture->nChannel].pPixels)
            KeepPicture(*pPicture);
        if (pbShown)
            *pbShown = true;
    }
    return 1;
}

void CDrawCtrl::ClearSurface()
{
    CSingleLock lock(m_Lock);
    if (m_nDrawMode == DRAW_GDI)
        return;
    if (!m_pPictureSurface)
    {
        InitDirectDraw(m_hWnd);
        return;
    }
    DDSURFACEDESC2 desc {};
    desc.dwSize = sizeof(desc);
    if (FAILED(m_pPictureSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr)))
    {
        ReleaseDirectDraw();
        InitDirectDraw(m_hWnd);
        return;
    }
    const PICTURE_SIZE surface = LockedSize(desc);
    uint8_t* const pSurface = static_cast<uint8_t*>(desc.lpSurface);
    for (int32_t nRow = 0; nRow < surface.nHeight; ++nRow)
        std::memset(pSurface + ptrdiff_t(nRow) * desc.lPitch, 0, size_t(surface.nWidth) * 4);
    m_pPictureSurface->Unlock(nullptr);

    // Any black part of the surface will do: the smallest surface is this large.
    RECT rcSource {0, 0, std::min<LONG>(720, surface.nWidth), std::min<LONG>(576, surface.nHeight)};
    RECT rcScreen {};
    GetWindowRect(&rcScreen);
    m_pPrimary->Blt(&rcScreen, m_pPictureSurface, &rcSource, 0, nullptr);
    WaitForScreenBlits(m_pPictureSurface);
}

void CDrawCtrl::WaitForScreenBlits(IDirectDrawSurface7* pSource)
{
    // A drawing context of a surface is handed out only once the blits
    // queued before it are done. (Under Wine a lock with DDLOCK_WAIT was seen
    // to return while the copy of the primary surface onto the window was
    // still under way.)
    HDC hDC = nullptr;
    if (pSource && SUCCEEDED(pSource->GetDC(&hDC)))
        pSource->ReleaseDC(hDC);
}

// One channel tile's Direct3D 9 presenter: a device whose back buffer is as
// large as the largest monitor, a YUY2 surface the decoded picture is
// uploaded into, a DXVA2 video processor that converts and stretches it into
// the tile (or the device's own stretch when no processor qualifies), and a
// font for the caption over the picture.
//
// The tile's way of drawing where the platform shows what is presented into
// a child window (see shared/window/child_presents.h).
//
// Threads: as CTilePresenter. Every use of the device and its objects is
// under the presenter's lock; Create and Destroy take it themselves,
// DrawFrame calls them while holding it.
#pragma once

#include "tessaly_hd/ui/tile_presenter.h"

#include "tessaly_hd/ui/d3d_libraries.h"

#include <cstdint>
#include <vector>

class CD3DVideoRender : public CTilePresenter
{
public:
    CD3DVideoRender();
    ~CD3DVideoRender() override;

    // Builds device and processor for the window with an upload surface of at
    // least the largest picture (0 or less selects exactly that). FALSE, and
    // nothing changed, for a window that no longer exists.
    BOOL Create(HWND hWnd, int nWidth, int nHeight) override;
    void Destroy() override;
    // Without data, the upload surface filled with the background colour is
    // shown. TRUE when presented or when the window has no room to draw into.
    BOOL DrawFrame(int nWidth, int nHeight, const BYTE* pData, UINT nSize, D3DCOLOR background) override;

    // Whether the presenter has a device (it may still lack a processor).
    bool HasDevice() override;
    // After a device loss every re-creation attempt failed: nothing is drawn
    // any more, and the tile draws through GDI instead.
    bool LostForGood() override;
    // Releases everything and never makes a device again.
    void GiveUp();
    // Whether frames can be drawn: through the DXVA2 video processor, or
    // through StretchRect where no processor qualified.
    bool HasVideoProcessor();
    bool UsesStretchRect();
    // A kept frame (KeepFrameCopies) is copied out of the back buffer just
    // before Present: a discarded back buffer holds nothing after it.
    void GetBackBufferSize(int& nWidth, int& nHeight);
    void GetSurfaceSize(int& nWidth, int& nHeight);

protected:
    // The clock of the re-creation attempts and the device's state: a test
    // stands in for them to lose a device the platform would keep.
    virtual DWORD NowMs();
    virtual HRESULT DeviceState();

private:
    BOOL InitD3D();
    BOOL InitDXVA2();
    BOOL CreateVideoProcessor(const GUID& guid);
    void ReleaseDXVA2();
    BOOL CreateCaptionFont();
    BOOL FillBackground(D3DCOLOR colour);
    BOOL Upload(int nWidth, int nHeight, const BYTE* pData, UINT nSize);
    void DrawCaptions(const RECT& target);
    static UINT GetFrameNumber();
    // Rebuilds everything after a lost or missing device once the interval
    // since the loss or the last failed attempt has passed; false, with
    // everything released, when it is not yet due or fails. Under the lock.
    bool TryRecreate();
    void OnDeviceLost();
    void DrawCaptionsWithGdi(RECT rect);

    HWND m_hWnd = nullptr;
    int m_nSurfaceWidth = 0;
    int m_nSurfaceHeight = 0;
    int m_nBytesPerPixel = 2;

    IDirect3D9* m_pD3D = nullptr;
    D3DPRESENT_PARAMETERS m_PresentParams {};
    D3DDISPLAYMODE m_DisplayMode {};
    IDirect3DDevice9* m_pDevice = nullptr;
    IDirect3DSurface9* m_pBackBuffer = nullptr;
    IDirect3DSurface9* m_pUploadSurface = nullptr;
    ID3DXFont* m_pFont = nullptr;
    D3DXFONT_DESCW m_FontDesc {};

    IDirectXVideoProcessorService* m_pVideoService = nullptr;
    IDirectXVideoProcessor* m_pVideoProcessor = nullptr;
    GUID m_ProcessorGuid {};
    DXVA2_VideoDesc m_VideoDesc {};
    DXVA2_VideoProcessorCaps m_ProcessorCaps {};
    DXVA2_ValueRange m_ProcAmpRanges[4] {};
    DXVA2_Fixed32 m_ProcAmpValues[4] {};
    DXVA2_ValueRange m_FilterRanges[12] {};
    DXVA2_Fixed32 m_FilterValues[12] {};
    DXVA2_VideoProcessBltParams m_BltParams {};
    DXVA2_VideoSample m_Sample {};
    bool CopyFrame(const RECT& present);

    // No processor qualified: the device's StretchRect converts and scales.
    bool m_bStretchOnly = false;

    // Re-creation after a loss: failed attempts in a row, when the next one
    // is due, and whether it was given up.
    int m_nRecreateFailures = 0;
    bool m_bAttemptScheduled = false;
    DWORD m_nNextAttemptMs = 0;
    bool m_bLostForGood = false;
    // The caption's font for GDI, where the Direct3D font cannot be made.
    HFONT m_hCaptionFont = nullptr;
};

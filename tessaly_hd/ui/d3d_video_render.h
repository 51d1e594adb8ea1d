// One channel tile's Direct3D 9 presenter: a device whose back buffer is as
// large as the largest monitor, a YUY2 surface the decoded picture is
// uploaded into, a DXVA2 video processor that converts and stretches it into
// the tile (or the device's own stretch when no processor qualifies), and a
// font for the caption over the picture.
//
// The tile's way of drawing where the platform shows what is presented into
// a child window (see shared/window/child_presents.h).
//
// Threads: as CTilePresenter, and a thread of the presenter's own that makes
// a lost device again. The device is made with Direct3D's own locking and
// with the calling threads' floating-point precision kept, for it is used
// from several threads and made on one that does not own the window. Every
// draw is under the presenter's lock; a device is never made while the lock
// is held by another thread than the window's, so the window's thread, to
// which the runtime may send messages while it makes a device, never waits
// for a making.
#pragma once

#include "tessaly_hd/ui/tile_presenter.h"

#include "tessaly_hd/ui/d3d_libraries.h"

#include "afx/cwinthread.h"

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
    // The device was lost and is not yet made again: every draw returns
    // FALSE at once, and the tile draws through GDI meanwhile.
    bool DeviceAway() override;
    // Tries to make the device again on the presenter's own thread, five
    // times half a second apart, then every few seconds, until it succeeds
    // (nMessage is then posted to hNotify) or the presenter is destroyed.
    // Nothing when already trying. The window's thread only.
    void StartRecovery(HWND hNotify, UINT nMessage);
    // Whether frames can be drawn: through the DXVA2 video processor, or
    // through StretchRect where no processor qualified.
    bool HasVideoProcessor();
    bool UsesStretchRect();
    // A kept frame (KeepFrameCopies) is copied out of the back buffer just
    // before Present: a discarded back buffer holds nothing after it.
    void GetBackBufferSize(int& nWidth, int& nHeight);
    void GetSurfaceSize(int& nWidth, int& nHeight);

protected:
    // The device's state, the pause before each try at making it again
    // (false: stop trying) and the making itself: a test stands in for them
    // to lose a device the platform would keep, on a clock of its own.
    virtual HRESULT DeviceState();
    virtual bool WaitBeforeTry(DWORD nMs);
    virtual BOOL MakeDevice();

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
    // Releases every Direct3D object. Under the lock, or while away on the
    // thread that makes the device again.
    void ReleaseAll();
    // One try at making a lost device again; true when it is back.
    bool TryRemake();
    static UINT RecoveryThread(LPVOID pParam);
    void Recover();
    void StopRecovery();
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

    // Set under the lock by the draw that finds the device lost, cleared
    // under it once the device is made again; while set, only the recovery
    // thread touches the Direct3D objects.
    bool m_bAway = false;
    // The thread that makes the device again, its stop signal, and whom it
    // tells when the device is back. Owned by the window's thread.
    CWinThread* m_pRecovery = nullptr;
    HANDLE m_hStopRecovery = nullptr;
    HWND m_hNotify = nullptr;
    UINT m_nNotifyMessage = 0;
    // The caption's font for GDI, where the Direct3D font cannot be made.
    HFONT m_hCaptionFont = nullptr;
};

// One channel tile's Direct3D 9 presenter: a device whose back buffer is as
// large as the largest monitor, a YUY2 surface the decoded picture is
// uploaded into, a DXVA2 video processor that converts and stretches it into
// the tile (or the device's own stretch when no processor qualifies), and a
// font for the caption over the picture.
//
// Threads: the channel's decode thread (through the tile's draw callback)
// and the user-interface thread. Every use of the device and its objects is
// under the presenter's re-entrant lock; Create and Destroy take it
// themselves, DrawFrame calls them while holding it. Callers that hold the
// engine's decoder or picture lock take this one last.
#pragma once

#include "afx/afx_windows.h"
#include "afx/ccritical_section.h"

#include <d3d9.h>
#include <d3dx9core.h>
#include <dxva2api.h>

#include <cstdint>
#include <vector>

// flags: draw the one-pixel frame around the picture in red.
constexpr UINT RENDER_FLAG_SELECTED = 0x20;

class CD3DVideoRender
{
public:
    CD3DVideoRender();
    ~CD3DVideoRender();
    CD3DVideoRender(const CD3DVideoRender&) = delete;
    CD3DVideoRender& operator=(const CD3DVideoRender&) = delete;

    // Builds device and processor for the window with an upload surface of at
    // least the largest picture (0 or less selects exactly that). FALSE, and
    // nothing changed, for a window that no longer exists.
    BOOL Create(HWND hWnd, int nWidth, int nHeight);
    void Destroy();
    // Shows the picture (YUY2, rows of width x 2 bytes), or without data the
    // upload surface filled with the background colour, with the caption.
    // TRUE when presented or when the window has no room to draw into.
    BOOL DrawFrame(int nWidth, int nHeight, const BYTE* pData, UINT nSize, D3DCOLOR background);
    bool SetCaption(const wchar_t* pszText, D3DCOLOR colour);

    // Whether the presenter has a device (it may still lack a processor).
    bool HasDevice();
    // Whether frames can be drawn: through the DXVA2 video processor, or
    // through StretchRect where no processor qualified.
    bool HasVideoProcessor();
    bool UsesStretchRect();
    // While on, every presented frame is also copied out of the back buffer
    // just before Present (a discarded back buffer holds nothing after it):
    // for still captures, and for reading a tile back where the screen does
    // not show what a child window presents.
    void KeepFrameCopies(bool bKeep);
    // The top-left width x height pixels of the last copied frame as
    // 0x00RRGGBB, row after row; false when no copy that large exists.
    bool ReadBackBuffer(int nWidth, int nHeight, std::vector<uint32_t>& pixels);
    void GetBackBufferSize(int& nWidth, int& nHeight);
    void GetSurfaceSize(int& nWidth, int& nHeight);

    // Written by the tile on the user-interface thread, read by DrawFrame.
    UINT m_nFlags = 0;
    RECT m_rcSource {-1, -1, -1, -1};  // part of the picture shown; -1s = not set
    RECT m_rcPicture {0, 0, 0, 0};     // (0, 0, width, height) of the picture last drawn
    int m_bZoomEnabled = 0;
    int m_bZoomActive = 0;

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
    // Rebuilds everything after a lost or missing device; FALSE with
    // everything released when that fails.
    BOOL Recreate();

    HWND m_hWnd = nullptr;
    int m_nSurfaceWidth = 0;
    int m_nSurfaceHeight = 0;
    int m_nBytesPerPixel = 2;
    CCriticalSection m_Lock;
    D3DCOLOR m_FrameColour = 0xff101010;
    D3DCOLOR m_CaptionColour = 0xffebebeb;
    wchar_t m_szCaption[128] {};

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

    bool m_bKeepFrames = false;
    std::vector<uint32_t> m_FrameCopy;
    int m_nCopyWidth = 0;
    int m_nCopyHeight = 0;
    // No processor qualified: the device's StretchRect converts and scales.
    bool m_bStretchOnly = false;
};

#include "tessaly_hd/ui/gdi_video_render.h"

#include "tessaly_hd/core/present_rules.h"

extern "C"
{
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

namespace
{

// The largest picture the decoders allocate for: a tile draws whatever they
// hand over, there is no upload surface to outgrow.
constexpr int LARGEST_PICTURE_WIDTH = 4096;
constexpr int LARGEST_PICTURE_HEIGHT = 2304;

// The client area starts this many pixels into each DIB row, so that the
// picture's first pixel (client column 1) lies on a 16-byte boundary, as
// swscale's fast paths want; rows are a multiple of 16 bytes for the same
// reason. swscale's vector code writes up to a few pixels past the width it
// is given: each row has room for that after the client area, and the frame
// is drawn after the picture.
constexpr int DIB_LEFT_PAD = 3;
constexpr int DIB_RIGHT_PAD = 16;
constexpr int DIB_ROW_PIXELS = 4;

// The caption's first line starts this far inside the target.
constexpr int CAPTION_INSET = 5;
constexpr int CAPTION_LINE_HEIGHT = 20;

COLORREF ToColorRef(PRESENT_COLOUR colour)
{
    return RGB((colour >> 16) & 0xff, (colour >> 8) & 0xff, colour & 0xff);
}

TILE_RECT ToTile(const RECT& r)
{
    return TILE_RECT {r.left, r.top, r.right, r.bottom};
}
RECT ToRect(const TILE_RECT& r)
{
    return RECT {r.left, r.top, r.right, r.bottom};
}

} // namespace

CGdiVideoRender::~CGdiVideoRender()
{
    Destroy();
}

BOOL CGdiVideoRender::Create(HWND hWnd, int, int)
{
    if (!::IsWindow(hWnd))
        return FALSE;
    CSingleLock lock(m_Lock);
    Destroy();
    m_hWnd = hWnd;
    return TRUE;
}

void CGdiVideoRender::Destroy()
{
    CSingleLock lock(m_Lock);
    ReleaseDib();
    sws_freeContext(m_pScaler);
    m_pScaler = nullptr;
    m_hWnd = nullptr;
    ForgetSource();
}

bool CGdiVideoRender::HasDevice()
{
    CSingleLock lock(m_Lock);
    return m_hWnd != nullptr;
}

void CGdiVideoRender::ReleaseDib()
{
    if (m_Dib.IsMade() && m_hOldFont)
        ::SelectObject(m_Dib.GetDC(), m_hOldFont);
    m_Dib.Free();
    if (m_hFont)
        ::DeleteObject(m_hFont);
    m_hFont = nullptr;
    m_hOldFont = nullptr;
}

bool CGdiVideoRender::PrepareDib(int nClientWidth, int nClientHeight)
{
    const int nWidth =
        (nClientWidth + DIB_LEFT_PAD + DIB_RIGHT_PAD + DIB_ROW_PIXELS - 1) / DIB_ROW_PIXELS * DIB_ROW_PIXELS;
    if (m_Dib.IsMade() && nWidth == m_Dib.GetWidth() && nClientHeight == m_Dib.GetHeight())
        return true;
    ReleaseDib();
    // Top-down, as swscale writes.
    if (!m_Dib.Make(nWidth, nClientHeight))
        return false;
    const HDC hMemDC = m_Dib.GetDC();
    // Client coordinates everywhere: the pad lies left of x = 0.
    ::SetViewportOrgEx(hMemDC, DIB_LEFT_PAD, 0, nullptr);
    const LOGFONTW font = CaptionFont();
    m_hFont = ::CreateFontIndirectW(&font);
    if (m_hFont)
        m_hOldFont = ::SelectObject(hMemDC, m_hFont);
    ::SetBkMode(hMemDC, TRANSPARENT);
    return true;
}

BYTE* CGdiVideoRender::PixelAt(int x, int y) const
{
    return m_Dib.GetBits() + static_cast<ptrdiff_t>(Pitch()) * y + static_cast<ptrdiff_t>(x + DIB_LEFT_PAD) * 4;
}

void CGdiVideoRender::FillArea(const RECT& rect, PRESENT_COLOUR colour)
{
    // Straight into the bits: GDI may still be batching for this DC.
    const uint32_t value = colour & 0x00ffffff;
    for (int y = rect.top; y < rect.bottom; ++y)
    {
        uint32_t* pRow = reinterpret_cast<uint32_t*>(PixelAt(rect.left, y));
        std::fill(pRow, pRow + (rect.right - rect.left), value);
    }
}

bool CGdiVideoRender::ScalePicture(int nWidth, int nHeight, const BYTE* pData, const RECT& source, const RECT& target)
{
    // The view never reads outside the picture; it starts and ends on pixel
    // pairs, as YUY2 keeps chroma per pair.
    RECT src = ToRect(IntersectRect(ToTile(source), TILE_RECT {0, 0, nWidth, nHeight}));
    src.left &= ~1;
    src.right = std::min<LONG>(src.left + ((src.right - src.left + 1) & ~1), nWidth & ~1);
    if (IsRectEmpty(ToTile(src)))
    {
        FillArea(target, FrameColour());
        return true;
    }
    const int nSrcWidth = src.right - src.left;
    const int nSrcHeight = src.bottom - src.top;
    const int nDstWidth = target.right - target.left;
    const int nDstHeight = target.bottom - target.top;
    m_pScaler = sws_getCachedContext(m_pScaler, nSrcWidth, nSrcHeight, AV_PIX_FMT_YUYV422, nDstWidth, nDstHeight,
                                     AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_pScaler)
        return false;
    const int nRowBytes = nWidth * 2;
    const uint8_t* const srcPlanes[4] = {pData + static_cast<ptrdiff_t>(nRowBytes) * src.top + src.left * 2, nullptr,
                                         nullptr, nullptr};
    const int srcStrides[4] = {nRowBytes, 0, 0, 0};
    uint8_t* const dstPlanes[4] = {PixelAt(target.left, target.top), nullptr, nullptr, nullptr};
    const int dstStrides[4] = {Pitch(), 0, 0, 0};
    return sws_scale(m_pScaler, srcPlanes, srcStrides, 0, nSrcHeight, dstPlanes, dstStrides) > 0;
}

void CGdiVideoRender::DrawCaption(const RECT& target)
{
    if (m_szCaption[0] == L'\0')
        return;
    // Where the Direct3D font puts it: left and top aligned, not clipped; a
    // line feed starts the second line.
    RECT rect {target.left + CAPTION_INSET, target.top + CAPTION_INSET, target.right - target.left,
               target.top + CAPTION_LINE_HEIGHT};
    ::SetTextColor(m_Dib.GetDC(), ToColorRef(m_CaptionColour));
    ::DrawTextW(m_Dib.GetDC(), m_szCaption, -1, &rect, DT_NOCLIP);
    ::GdiFlush();
}

BOOL CGdiVideoRender::DrawFrame(int nWidth, int nHeight, const BYTE* pData, UINT nSize, PRESENT_COLOUR background)
{
    CSingleLock lock(m_Lock);
    if (!m_hWnd || !::IsWindow(m_hWnd))
        return FALSE;
    const bool bPicture = pData && nSize > 0;
    if (bPicture && !UploadFits(nWidth, nHeight, nSize, LARGEST_PICTURE_WIDTH, LARGEST_PICTURE_HEIGHT))
        return FALSE;

    RECT client {};
    ::GetClientRect(m_hWnd, &client);
    const RECT target = ToRect(TargetRect(client.right, client.bottom, client.right, client.bottom));
    if (IsRectEmpty(ToTile(target)))
        return TRUE;
    if (!PrepareDib(client.right, client.bottom))
        return FALSE;

    const RECT source = ChooseSourceRect(nWidth, nHeight, MAX_PICTURE_WIDTH, MAX_PICTURE_HEIGHT);
    ::GdiFlush();
    if (bPicture)
    {
        if (!ScalePicture(nWidth, nHeight, pData, source, target))
            return FALSE;
    }
    else
    {
        FillArea(target, background);
    }
    const PRESENT_COLOUR frame = FrameColour();
    FillArea(RECT {0, 0, client.right, 1}, frame);
    FillArea(RECT {0, client.bottom - 1, client.right, client.bottom}, frame);
    FillArea(RECT {0, 1, 1, client.bottom - 1}, frame);
    FillArea(RECT {client.right - 1, 1, client.right, client.bottom - 1}, frame);
    DrawCaption(target);
    KeepFrame(PixelAt(0, 0), Pitch(), client.right, client.bottom);

    HDC hDC = ::GetDC(m_hWnd);
    if (!hDC)
        return FALSE;
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = m_Dib.GetWidth();
    info.bmiHeader.biHeight = -m_Dib.GetHeight();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const int nLines = ::SetDIBitsToDevice(
        hDC, 0, 0, static_cast<DWORD>(client.right), static_cast<DWORD>(client.bottom), DIB_LEFT_PAD, 0, 0,
        static_cast<UINT>(m_Dib.GetHeight()), m_Dib.GetBits(), &info, DIB_RGB_COLORS);
    ::ReleaseDC(m_hWnd, hDC);
    return nLines > 0 ? TRUE : FALSE;
}

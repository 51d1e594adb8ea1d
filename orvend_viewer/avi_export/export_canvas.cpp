/*
 * Owns the GDI objects behind one exported file: a 32-bit canvas bitmap selected into a memory DC
 * made from the preview window's DC, and that preview DC itself. The calls for each picture run in
 * order: Draw fills the whole canvas, Caption stamps text over it in the font from SelectFont,
 * ShowPreview copies a part to the preview, and then the writer reads Bitmap(). A picture of
 * another size, and the preview, are scaled by CPictureScaler into top-down buffers that GDI
 * copies unscaled; GDI's halftone stretch is used only when the scaler declines. The destructor
 * selects the original font and bitmap back before it deletes anything.
 */
#include "orvend_viewer/avi_export/export_canvas.h"

namespace
{

// The caption's two colours: red for the text, black for the outline copies, picked by each
// CAPTION_PASS's bRed.
constexpr COLORREF kCaptionRed = RGB(255, 0, 0);
constexpr COLORREF kCaptionOutline = RGB(0, 0, 0);

// A 32-bit top-down DIB of the given size.
BITMAPINFO TopDownInfo(int nWidth, int nHeight)
{
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = nWidth;
    // A negative height makes the first buffer row the top row, the order that both scaler buffers
    // hold.
    info.bmiHeader.biHeight = -nHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

} // namespace

CExportCanvas::CExportCanvas(HWND hPreview, const EXPORT_SIZE& size) : m_hPreview(hPreview), m_canvasSize(size)
{
    m_hPreviewDC = ::GetDC(hPreview);
    if (!m_hPreviewDC)
        return;
    ::GetClientRect(hPreview, &m_rcPreview);
    BITMAPINFOHEADER header {};
    header.biSize = sizeof(header);
    header.biWidth = size.nWidth;
    header.biHeight = size.nHeight;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    // Four bytes a pixel: a 720x480 canvas takes 1,382,400 bytes. With no init flag the canvas
    // starts with undefined pixels, and it takes the preview DC's format.
    header.biSizeImage = static_cast<DWORD>(size.nWidth) * static_cast<DWORD>(size.nHeight) * 4;
    m_hCanvas = ::CreateDIBitmap(m_hPreviewDC, &header, 0, nullptr, nullptr, 0);
    m_hMemDC = ::CreateCompatibleDC(m_hPreviewDC);
    // The constructor returns early here with m_hOldBitmap still null, so IsReady reports false;
    // the destructor still frees whatever was made.
    if (!m_hCanvas || !m_hMemDC)
        return;
    // m_hOldBitmap is set only here, which makes it the readiness mark. Each halftone stretch mode
    // is followed by a brush-origin reset, as GDI requires after HALFTONE is set.
    m_hOldBitmap = ::SelectObject(m_hMemDC, m_hCanvas);
    ::SetStretchBltMode(m_hMemDC, HALFTONE);
    ::SetStretchBltMode(m_hPreviewDC, HALFTONE);
    ::SetBrushOrgEx(m_hMemDC, 0, 0, nullptr);
    ::SetBrushOrgEx(m_hPreviewDC, 0, 0, nullptr);
}

CExportCanvas::~CExportCanvas()
{
    if (m_hMemDC)
    {
        // The original objects go back in first, so the canvas and the caption font are no longer
        // selected when the DC and the canvas are deleted.
        if (m_hOldFont)
            ::SelectObject(m_hMemDC, m_hOldFont);
        if (m_hOldBitmap)
            ::SelectObject(m_hMemDC, m_hOldBitmap);
        ::DeleteDC(m_hMemDC);
    }
    if (m_hCanvas)
        ::DeleteObject(m_hCanvas);
    if (m_hPreviewDC)
        ::ReleaseDC(m_hPreview, m_hPreviewDC);
}

void CExportCanvas::SelectFont(HFONT hFont)
{
    const HGDIOBJ hOld = ::SelectObject(m_hMemDC, hFont);
    // Only the first call keeps the displaced object, which is the DC's own font; a later call
    // would return a caption font instead.
    if (!m_hOldFont)
        m_hOldFont = hOld;
}

void CExportCanvas::Draw(const PICTURE_INFO& picture, const EXPORT_CANVAS& layout)
{
    // A missing or empty picture leaves the previous picture on the canvas.
    if (!picture.pPixels || picture.nWidth <= 0 || picture.nHeight <= 0)
        return;
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = picture.nWidth;
    // The decoders deliver their rows top-down except for the types the
    // layout takes as they come; a negative height reads them so.
    info.bmiHeader.biHeight = layout.bRowsReversed ? -picture.nHeight : picture.nHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const int nWidth = layout.canvas.nWidth;
    const int nHeight = layout.canvas.nHeight;
    // A picture of the canvas's size skips the scaler and falls through to a 1:1 StretchDIBits.
    if (picture.nWidth != nWidth || picture.nHeight != nHeight)
    {
        // The picture's top row: the first row delivered when the rows are
        // read top-down, else the last.
        const ptrdiff_t nStride = static_cast<ptrdiff_t>(picture.nWidth) * 4;
        // For example, a 704x576 picture read from its last row has a stride of 2816, so pTop is
        // pPixels + 2816 * 575, and the negative stride then walks up the buffer.
        const uint8_t* pTop =
            layout.bRowsReversed ? picture.pPixels : picture.pPixels + nStride * (picture.nHeight - 1);
        m_vDrawn.resize(static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight) * 4);
        // If Scale fails, control falls through to StretchDIBits, which uses the HALFTONE mode set
        // in the constructor.
        if (m_drawScaler.Scale(pTop, picture.nWidth, picture.nHeight, layout.bRowsReversed ? nStride : -nStride,
                               m_vDrawn.data(), nWidth, nHeight, static_cast<ptrdiff_t>(nWidth) * 4))
        {
            const BITMAPINFO drawn = TopDownInfo(nWidth, nHeight);
            ::SetDIBitsToDevice(m_hMemDC, 0, 0, static_cast<DWORD>(nWidth), static_cast<DWORD>(nHeight), 0, 0, 0,
                                static_cast<UINT>(nHeight), m_vDrawn.data(), &drawn, DIB_RGB_COLORS);
            return;
        }
    }
    ::StretchDIBits(m_hMemDC, 0, 0, nWidth, nHeight, 0, 0, picture.nWidth, picture.nHeight, picture.pPixels, &info,
                    DIB_RGB_COLORS, SRCCOPY);
}

void CExportCanvas::Caption(const std::wstring& strText)
{
    // Empty text draws nothing, so the canvas keeps only the picture.
    if (strText.empty())
        return;
    ::SetBkMode(m_hMemDC, TRANSPARENT);
    // The passes run in table order with a transparent background, so no copy paints a box over
    // another and the last pass lies on top.
    for (const CAPTION_PASS& pass : kCaptionPasses)
    {
        ::SetTextColor(m_hMemDC, pass.bRed ? kCaptionRed : kCaptionOutline);
        ::TextOutW(m_hMemDC, pass.x, pass.y, strText.c_str(), static_cast<int>(strText.size()));
    }
}

void CExportCanvas::ShowPreview(const EXPORT_SIZE& source)
{
    // The preview's size is the client rectangle read once at construction.
    const int nWidth = m_rcPreview.right - m_rcPreview.left;
    const int nHeight = m_rcPreview.bottom - m_rcPreview.top;
    if (ScalePreview(source, nWidth, nHeight))
    {
        const BITMAPINFO info = TopDownInfo(nWidth, nHeight);
        ::SetDIBitsToDevice(m_hPreviewDC, 0, 0, static_cast<DWORD>(nWidth), static_cast<DWORD>(nHeight), 0, 0, 0,
                            static_cast<UINT>(nHeight), m_vPreview.data(), &info, DIB_RGB_COLORS);
        return;
    }
    ::StretchBlt(m_hPreviewDC, 0, 0, nWidth, nHeight, m_hMemDC, 0, 0, source.nWidth, source.nHeight, SRCCOPY);
}

bool CExportCanvas::ScalePreview(const EXPORT_SIZE& source, int nWidth, int nHeight)
{
    // A source larger than the canvas is refused, so reading it with the canvas stride stays
    // inside m_vCanvas.
    if (nWidth <= 0 || nHeight <= 0 || source.nWidth <= 0 || source.nHeight <= 0 ||
        source.nWidth > m_canvasSize.nWidth || source.nHeight > m_canvasSize.nHeight)
        return false;
    const size_t nCanvasStride = static_cast<size_t>(m_canvasSize.nWidth) * 4;
    m_vCanvas.resize(nCanvasStride * static_cast<size_t>(m_canvasSize.nHeight));
    m_vPreview.resize(static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight) * 4);
    BITMAPINFO info = TopDownInfo(m_canvasSize.nWidth, m_canvasSize.nHeight);
    // GetDIBits returns the number of rows copied; anything short of every row counts as failure.
    if (::GetDIBits(m_hMemDC, m_hCanvas, 0, static_cast<UINT>(m_canvasSize.nHeight), m_vCanvas.data(), &info,
                    DIB_RGB_COLORS) != m_canvasSize.nHeight)
        return false;
    // The source is the canvas's top-left source.nWidth x source.nHeight block, read with the full
    // canvas stride.
    return m_scaler.Scale(m_vCanvas.data(), source.nWidth, source.nHeight, static_cast<ptrdiff_t>(nCanvasStride),
                          m_vPreview.data(), nWidth, nHeight, static_cast<ptrdiff_t>(nWidth) * 4);
}

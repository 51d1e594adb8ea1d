/*
 * Captures a screen rectangle by blitting the screen into a 24-bit DIB section, then writes the
 * prepared BMP headers and the DIB's pixel bytes to a file. The pixel byte count is the stride
 * times the height, from the same helpers that build the headers.
 */
#include "shared/window/screen_capture.h"

#include "afx/cbitmap.h"
#include "afx/cclientdc.h"
#include "afx/cdc.h"
#include "afx/cfile.h"
#include "shared/core/bmp_headers.h"

namespace
{

BOOL WriteBmpFile(LPCWSTR pszPath, const uint8_t (&headers)[BMP_HEADERS_SIZE], const void* pPixels, UINT nImageSize)
{
    CFile file;
    if (!file.Open(pszPath, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary))
        return FALSE;
    const bool bWritten =
        file.Write(headers, BMP_HEADERS_SIZE) == BMP_HEADERS_SIZE && file.Write(pPixels, nImageSize) == nImageSize;
    file.Close();
    // A partly written file is deleted, so a failed write leaves no truncated image.
    if (!bWritten)
        ::DeleteFileW(pszPath);
    return bWritten;
}

} // namespace

BOOL CaptureScreenToBmp(LPCWSTR pszPath, const RECT& rcScreen)
{
    if (!pszPath || !*pszPath)
        return FALSE;
    const int nWidth = rcScreen.right - rcScreen.left;
    const int nHeight = rcScreen.bottom - rcScreen.top;
    uint8_t headers[BMP_HEADERS_SIZE];
    // A size that BuildBmpHeaders refuses ends the capture before any GDI object is made.
    if (!BuildBmpHeaders(nWidth, nHeight, headers))
        return FALSE;

    BITMAPINFO bmi {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = nWidth;
    bmi.bmiHeader.biHeight = nHeight; // positive: bottom-up, as the file stores it
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    bmi.bmiHeader.biCompression = BI_RGB;

    CClientDC screen(nullptr);
    void* pBits = nullptr;
    CBitmap dib;
    dib.Attach(::CreateDIBSection(screen, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0));
    if (!dib.GetSafeHandle() || !pBits)
        return FALSE;
    CDC memDC;
    if (!memDC.CreateCompatibleDC(&screen))
        return FALSE;
    CBitmap* pOld = memDC.SelectObject(&dib);
    memDC.BitBlt(0, 0, nWidth, nHeight, &screen, rcScreen.left, rcScreen.top, SRCCOPY);
    // The DIB is selected out and GdiFlush waits for pending GDI drawing, so pBits holds the
    // finished blit before it is written.
    memDC.SelectObject(pOld);
    ::GdiFlush();
    return WriteBmpFile(pszPath, headers, pBits, static_cast<UINT>(BmpStride(nWidth) * nHeight));
}

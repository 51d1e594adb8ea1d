/*
 * Make frees any earlier DIB, then creates the bitmap and a memory DC and selects one into the
 * other; Free puts the DC's old bitmap back before deleting both, since a bitmap still selected
 * into a DC cannot be deleted.
 */
#include "shared/window/dib_section.h"

bool CDibSection::Make(int nWidth, int nHeight)
{
    Free();
    BITMAPINFO bmi {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = nWidth;
    bmi.bmiHeader.biHeight = -nHeight; // top-down
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* pBits = nullptr;
    m_hBitmap = ::CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    m_hDC = m_hBitmap ? ::CreateCompatibleDC(nullptr) : nullptr;
    // Whatever part was made is released, leaving the object empty.
    if (!m_hBitmap || !m_hDC || !pBits)
    {
        Free();
        return false;
    }
    m_hOldBitmap = ::SelectObject(m_hDC, m_hBitmap);
    m_pBits = static_cast<uint8_t*>(pBits);
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    return true;
}

void CDibSection::Free()
{
    if (m_hDC)
    {
        if (m_hOldBitmap)
            ::SelectObject(m_hDC, m_hOldBitmap);
        ::DeleteDC(m_hDC);
    }
    if (m_hBitmap)
        ::DeleteObject(m_hBitmap);
    m_hDC = nullptr;
    m_hBitmap = nullptr;
    m_hOldBitmap = nullptr;
    m_pBits = nullptr;
    m_nWidth = m_nHeight = 0;
}

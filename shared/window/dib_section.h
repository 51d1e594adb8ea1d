// A top-down 32-bit DIB section selected into a memory DC of its own: a
// picture put together off the screen, written pixel by pixel and drawn on
// with GDI alike, then put to a window in one call.
#pragma once

#include <windows.h>

#include <cstdint>

class CDibSection
{
public:
    CDibSection() = default;
    CDibSection(const CDibSection&) = delete;
    CDibSection& operator=(const CDibSection&) = delete;
    ~CDibSection() { Free(); }

    // A DIB of nWidth x nHeight in place of any before; false, with none
    // kept, when one cannot be made.
    bool Make(int nWidth, int nHeight);
    void Free();

    bool IsMade() const { return m_hDC != nullptr; }
    HDC GetDC() const { return m_hDC; }
    // Rows of nWidth x 4 bytes, the top row first. GDI may still be drawing
    // into them: GdiFlush before writing after a GDI call.
    uint8_t* GetBits() const { return m_pBits; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }

private:
    HDC m_hDC = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    uint8_t* m_pBits = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
};

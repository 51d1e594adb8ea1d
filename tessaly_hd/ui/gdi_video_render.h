// The tile's way of drawing where the platform does not show what is
// presented into a child window (Wine: a child window's device context has no
// X drawable there, while GDI drawing into it shows). The YUY2 picture is
// converted in software straight to BGRA at the tile's size less its frame,
// frame and caption are drawn with GDI into the same DIB section, and the DIB
// goes to the window in one SetDIBitsToDevice. No Direct3D device is made, so
// the tile never gets a pixel format (which would stop Wine from showing GDI
// output there too).
//
// Threads: as CTilePresenter; the DIB, its memory DC, the font and the
// scaler are used under the presenter's lock only.
#pragma once

#include "shared/window/dib_section.h"
#include "tessaly_hd/ui/tile_presenter.h"

struct SwsContext;

class CGdiVideoRender : public CTilePresenter
{
public:
    CGdiVideoRender() = default;
    ~CGdiVideoRender() override;

    BOOL Create(HWND hWnd, int nWidth, int nHeight) override;
    void Destroy() override;
    // Without data, the area inside the frame is filled with the background
    // colour. FALSE for a window that no longer exists or a picture whose
    // bytes do not cover its rows.
    BOOL DrawFrame(int nWidth, int nHeight, const BYTE* pData, UINT nSize, PRESENT_COLOUR background) override;
    bool HasDevice() override;

private:
    // A DIB section of at least the client area, its memory DC and font.
    bool PrepareDib(int nClientWidth, int nClientHeight);
    void ReleaseDib();
    bool ScalePicture(int nWidth, int nHeight, const BYTE* pData, const RECT& source, const RECT& target);
    void FillArea(const RECT& rect, PRESENT_COLOUR colour);
    void DrawCaption(const RECT& target);
    BYTE* PixelAt(int x, int y) const;
    int Pitch() const { return m_Dib.GetWidth() * 4; }

    HWND m_hWnd = nullptr;
    CDibSection m_Dib;
    HFONT m_hFont = nullptr;
    HGDIOBJ m_hOldFont = nullptr;
    SwsContext* m_pScaler = nullptr;
};

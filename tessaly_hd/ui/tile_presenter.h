// What a channel tile draws through: one decoded YUY2 picture stretched into
// the tile less a one-pixel frame (red for the selected tile), with the
// caption over it. Two ways to do it: a Direct3D device presenting into the
// tile, where the platform shows what is presented into a child window, and
// GDI, where it does not (Wine) or where Direct3D cannot be had. The tile
// chooses once and keeps its choice, except that it draws through GDI while
// its Direct3D device is lost; everything above the drawing itself is shared
// here.
//
// Threads: the channel's decode thread (through the tile's draw callback)
// and the user-interface thread (paint, idle picture, zoom, pan, selection).
// Every draw, and every read or write of the caption and of the view (flags,
// zoom and the two rectangles), is under the presenter's re-entrant lock.
// Callers that hold the engine's decoder or picture lock take this one last.
#pragma once

#include "afx/afx_windows.h"
#include "afx/ccritical_section.h"

#include <cstdint>
#include <vector>

// flags: draw the one-pixel frame around the picture in red.
constexpr UINT RENDER_FLAG_SELECTED = 0x20;

// What part of the picture a tile shows, and how: written by the tile on the
// user-interface thread, read and rewritten by every draw.
struct TILE_VIEW
{
    UINT nFlags = 0;
    RECT rcSource {-1, -1, -1, -1}; // part of the picture shown; -1s = not set
    RECT rcPicture {0, 0, 0, 0};    // (0, 0, width, height) of the picture last drawn
    int bZoomEnabled = 0;
    int bZoomActive = 0;
};

// An opaque 0xAARRGGBB colour, as Direct3D takes it.
typedef DWORD PRESENT_COLOUR;

class CTilePresenter
{
public:
    CTilePresenter() = default;
    virtual ~CTilePresenter() = default;
    CTilePresenter(const CTilePresenter&) = delete;
    CTilePresenter& operator=(const CTilePresenter&) = delete;

    // Prepares drawing into the window for pictures up to width x height (0
    // or less: the largest picture). FALSE for a window that no longer exists.
    virtual BOOL Create(HWND hWnd, int nWidth, int nHeight) = 0;
    virtual void Destroy() = 0;
    // Shows the picture (YUY2, rows of width x 2 bytes), or without data an
    // area of the background colour, with the caption. TRUE when drawn or
    // when the window has no room to draw into.
    virtual BOOL DrawFrame(int nWidth, int nHeight, const BYTE* pData, UINT nSize, PRESENT_COLOUR background) = 0;
    // Whether Create succeeded and nothing has been destroyed since.
    virtual bool HasDevice() = 0;
    // Whether the presenter cannot draw for now (its device is lost), so
    // that the tile has to draw another way until it is back.
    virtual bool DeviceAway() { return false; }

    bool SetCaption(const wchar_t* pszText, PRESENT_COLOUR colour);

    // While on, every drawn frame is also kept as 0x00RRGGBB pixels: for
    // reading a tile back where the screen does not show what a child
    // window presents, and for comparing the two ways of drawing.
    void KeepFrameCopies(bool bKeep);
    // The top-left width x height pixels of the last kept frame, row after
    // row; false when no copy that large exists.
    bool ReadBackBuffer(int nWidth, int nHeight, std::vector<uint32_t>& pixels);

    // The lock every draw and every look at the view below holds.
    CCriticalSection& Lock() { return m_Lock; }

    // The view, read and written only under the presenter's lock: a draw
    // on a decode thread never sees half of a change.
    TILE_VIEW GetView();
    void SetView(const TILE_VIEW& view);
    // Runs change(view) under the lock and returns what it returns: a change
    // that depends on the view as it stands.
    template <typename Change> auto ChangeView(Change change)
    {
        CSingleLock lock(m_Lock);
        return change(m_View);
    }

protected:
    // The part of a width x height picture the next frame shows; a picture
    // of unknown size (0) stands for the whole nFullWidth x nFullHeight.
    // Rewrites the view when zoom is off or the source rectangle unusable.
    // Under the lock.
    RECT ChooseSourceRect(int nWidth, int nHeight, int nFullWidth, int nFullHeight);
    // The colour of the one-pixel frame for the current flags. Under the lock.
    PRESENT_COLOUR FrameColour() const;
    // The source rectangle is chosen afresh by the next draw. Under the lock.
    void ForgetSource() { m_View.rcSource = RECT {-1, -1, -1, -1}; }
    // The caption's font: 9 points at the screen's resolution, bold Arial
    // with the Hangul character set, antialiased. Both ways draw with it.
    static LOGFONTW CaptionFont();
    // Keeps nWidth x nHeight pixels of rows nPitch bytes apart, when asked to.
    void KeepFrame(const BYTE* pFirstRow, int nPitch, int nWidth, int nHeight);

    CCriticalSection m_Lock;
    PRESENT_COLOUR m_CaptionColour = 0xffebebeb;
    wchar_t m_szCaption[128] {};
    bool m_bKeepFrames = false;

private:
    TILE_VIEW m_View;
    std::vector<uint32_t> m_FrameCopy;
    int m_nCopyWidth = 0;
    int m_nCopyHeight = 0;
};

// A slider drawn entirely from bitmaps: a channel (the track) and a thumb,
// each with an optional "active" variant (the channel on the minimum side of
// the thumb, the thumb while dragged) and an optional colour key. The range
// and position are unsigned 64-bit so that a slider can stand for a file
// offset. User moves reach the parent as posted WM_SLIDER_MOVING (while
// dragging) and WM_SLIDER_MOVED (release, keys), with the control's id in
// wParam and the low 32 bits of the position in lParam.
//
// A slider whose channel is set with a size of its own (the high-definition
// viewer's) takes that size and stretches the channel bitmaps to it, so that
// one pair of channel images serves sliders of any length; its SetRange
// turns a maximum of 0 into 1.
//
// Threads: everything runs on the user-interface thread except UpdatePos,
// which the playback engine's reading thread calls. The range, the position
// and the drag flag are therefore held under m_csPos and read and written
// whole; the other thread only asks for a repaint (invalidation).
#pragma once

#include "afx/cbitmap.h"
#include "afx/ccritical_section.h"
#include "afx/cstatic.h"
#include "shared/core/slider_math.h"

#include <cstdint>

constexpr UINT WM_SLIDER_MOVING = 0x28D1;
constexpr UINT WM_SLIDER_MOVED = 0x28D2;

// Takes the key colour from the bitmap's own pixel at the given point.
constexpr COLORREF kSliderKeyFromPixel = 0xFF000000;

class CBitmapSlider : public CStatic
{
public:
    CBitmapSlider() = default;
    ~CBitmapSlider() override;

    // From the program's resources; id 0 removes the bitmaps. The control
    // takes the channel bitmap's size.
    BOOL SetChannelBitmap(UINT nChannelID, UINT nActiveID, BOOL bTransparent, COLORREF clrKey, int xKey, int yKey);
    BOOL SetThumbBitmap(UINT nThumbID, UINT nActiveID, BOOL bTransparent, COLORREF clrKey, int xKey, int yKey);
    // The same for bitmaps made in memory; the control takes ownership of the
    // handles, also when it fails. A null channel or thumb removes them.
    BOOL SetChannelBitmaps(HBITMAP hChannel, HBITMAP hActive, BOOL bTransparent, COLORREF clrKey, int xKey, int yKey);
    BOOL SetThumbBitmaps(HBITMAP hThumb, HBITMAP hActive, BOOL bTransparent, COLORREF clrKey, int xKey, int yKey);
    // The channel at a size of the caller's: the control takes nWidth x
    // nHeight (x and y are not used: the window is not moved) and the
    // channel bitmaps are stretched to it. A missing resource returns FALSE
    // and leaves the control as it was.
    BOOL SetChannelBitmap(int x, int y, int nWidth, int nHeight, UINT nChannelID, UINT nActiveID, BOOL bTransparent,
                          COLORREF clrKey, int xKey, int yKey);
    BOOL SetChannelBitmaps(int nWidth, int nHeight, HBITMAP hChannel, HBITMAP hActive, BOOL bTransparent,
                           COLORREF clrKey, int xKey, int yKey);

    void SetMax(uint64_t nMax, BOOL bRedraw = FALSE);
    void SetMin(uint64_t nMin, BOOL bRedraw = FALSE);
    // The position is not clamped again.
    void SetRange(uint64_t nMin, uint64_t nMax, BOOL bRedraw = FALSE);
    // Only a minimum below the maximum (0 standing for 1) is taken, and then
    // the position goes to the minimum; anything else changes nothing.
    void InitRange(uint64_t nMin, uint64_t nMax, BOOL bRedraw = FALSE);
    uint64_t GetMax() const;
    uint64_t GetMin() const;
    // Clamped to the range (a minimum above the maximum wins); posts nothing.
    void SetPos(uint64_t nPos);
    uint64_t GetPos() const;
    // A position reported by the playback engine, from any thread: ignored
    // while the user drags the thumb, else as SetPos.
    void UpdatePos(uint64_t nPos);
    // Between the button going down on the control and coming up again.
    bool IsDragging() const;
    void SetPageSize(uint64_t nPageSize) { m_nPageSize = nPageSize; }
    void EnableFocusRect(BOOL bEnable = TRUE, BOOL bRedraw = FALSE);
    // Moves and sizes the control, switches the focus rectangle off and
    // applies the position again.
    void SetBounds(int x, int y, int nWidth, int nHeight);

    // The thumb centre's pixel on the control, and the same place within the
    // channel bitmap's own width.
    int64_t PosToPixel(uint64_t nPos) const;
    int64_t PosToBitmapPixel(uint64_t nPos) const;
    uint64_t PixelToPos(int64_t nPixel) const;

    // Set by the owner directly.
    BOOL m_bStretchChannel = FALSE;
    int64_t m_nMarginLeft = 0;
    int64_t m_nMarginRight = 0;
    int64_t m_nMarginTop = 0;
    int64_t m_nMarginBottom = 0;

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnDestroy();

    // The thumb's or channel's bitmap through its mask when bTransparent,
    // else copied.
    virtual void DrawBitmap(CDC* pDC, int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                            CBitmap* pMask, BOOL bTransparent);
    // Through the mask (unstretched) when bTransparent, else the source
    // rectangle stretched onto the destination.
    void DrawBitmap(CDC* pDC, int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                    int nSrcHeight, CBitmap* pMask, BOOL bTransparent);
    // The channel bitmap's own size stretched onto the destination.
    void DrawChannel(CDC* pDC, int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, CBitmap* pMask,
                     BOOL bTransparent);
    static void DrawTransparent(CDC* pDC, int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                                CBitmap* pMask);
    // Makes pMask from the key colour and blackens the key pixels of pBitmap.
    static void MakeMask(CBitmap* pBitmap, CBitmap* pMask, COLORREF clrKey, int xKey, int yKey);

    slider_math::SliderAxis Axis() const;
    slider_math::SliderAxis BitmapAxis() const;
    slider_math::SliderRange Range() const;
    void PaintChannel(CDC* pDC, CDC* pBitmapDC, int64_t nPixel, uint64_t nPos);
    // The thumb centre follows the mouse; posts WM_SLIDER_MOVING when its
    // pixel changed.
    void TrackMouse(CPoint point);
    void NotifyParent(UINT nMessage);
    void ClearChannel();
    void ClearThumb();
    // The control's size, and the window's when it exists (not moved).
    void ResizeControl(int nWidth, int nHeight);

    DECLARE_MESSAGE_MAP()

    // Guards the range, the position and the drag flag (see the top).
    mutable CCriticalSection m_csPos;
    uint64_t m_nRangeMax = 100;
    uint64_t m_nRangeMin = 0;
    uint64_t m_nPosition = 0;
    uint64_t m_nPageSize = 20;
    RECT m_rcClient {};
    int64_t m_cxControl = 0;
    int64_t m_cyControl = 0;
    // The channel bitmap's own size; a caller-sized slider stretches it.
    int64_t m_cxBitmap = 0;
    int64_t m_cyBitmap = 0;
    BOOL m_bCallerSized = FALSE;
    int64_t m_cxThumb = 0;
    int64_t m_cyThumb = 0;
    int64_t m_xThumbBack = -1;
    int64_t m_yThumbBack = -1;
    int64_t m_nGrabOffset = 0;
    BOOL m_bVertical = FALSE;
    BOOL m_bHasActiveChannel = FALSE;
    BOOL m_bHasActiveThumb = FALSE;
    BOOL m_bChannelKeyed = FALSE;
    BOOL m_bThumbKeyed = FALSE;
    BOOL m_bHasThumb = FALSE;
    BOOL m_bHasChannel = FALSE;
    BOOL m_bDragging = FALSE;
    BOOL m_bHasFocus = FALSE;
    BOOL m_bFocusRectShown = FALSE;
    BOOL m_bShowFocusRect = TRUE;
    BOOL m_bEnabled = TRUE;
    CBitmap m_bmpChannel;
    CBitmap m_bmpChannelMask;
    CBitmap m_bmpChannelActive;
    CBitmap m_bmpChannelActiveMask;
    CBitmap m_bmpThumb;
    CBitmap m_bmpThumbMask;
    CBitmap m_bmpThumbActive;
    CBitmap m_bmpThumbActiveMask;
    CBitmap m_bmpThumbBack;
};

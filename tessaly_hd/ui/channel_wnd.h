// One channel tile of the high-definition viewer: a child window that shows
// its channel's pictures through its own presenter (Direct3D, or GDI where
// child windows do not show presents or Direct3D cannot be had; chosen once,
// when the tile first makes its presenter; GDI also while the Direct3D
// device is lost, back to Direct3D once it is made again; changed on the
// window's thread only),
// with the channel number, date and time and name as caption. A click selects the
// channel, a double click toggles the single-channel view, and when the tile
// is shown alone the wheel zooms and a drag pans the picture.
//
// Threads: DrawCallback runs on the channel's decode thread, holding the
// channel's picture lock; everything else on the user-interface thread. The
// paint handler reads the last picture only under the same lock, which it
// takes only when it is free (otherwise it paints again a moment later), so
// the lock order is decoder, picture, presenter everywhere and a paint never
// waits behind a draw. Selection, zoom and pan change the presenter's view
// under the presenter's lock alone: they wait for a draw in progress, never
// for a decoder.
#pragma once

#include "afx/ccritical_section.h"
#include "afx/cstring.h"
#include "afx/cwnd.h"
#include "shared/core/recorder_time.h"
#include "tessaly_hd/core/picture_desc.h"
#include "tessaly_hd/ui/tile_presenter.h"

#include <atomic>
#include <memory>

class CD3DVideoRender;
class CGdiVideoRender;

class CChannelWnd : public CWnd
{
public:
    CChannelWnd();
    ~CChannelWnd() override;

    BOOL Create(LPCWSTR pszClassName, LPCWSTR pszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nIndex, CCreateContext* pContext = nullptr) override;
    BOOL InitRender();
    BOOL MoveTile(const RECT& rect, BOOL bRepaint);
    BOOL SetFrameFlag(int bOn, UINT nBits);
    void EnableZoom(int bEnable);
    // nStringFormat: FMT_ANSI .. FMT_UTF32; entry: one 32-byte name field of
    // the backup header, read no further than its 32 bytes.
    void SetChannelName(int nStringFormat, const char* pEntry);
    BOOL DrawIdle(int bWithCaption);
    // The lock the channel holds while it refills and hands over its
    // picture; the paint handler takes it before reading that picture.
    void SetPictureLock(CCriticalSection* pLock) { m_pPictureLock = pLock; }

    // The caption of the last picture handed to the tile (empty before one):
    // also the tile's window text, so that other programs can read what the
    // tile shows. Read under a lock of its own, never the picture lock: a
    // decode thread holds that through a whole Direct3D draw, and a window
    // text asked meanwhile must not wait for it.
    CString GetCaption() const;

    // The presenter in use. A decode thread reads it once per draw; the old
    // one lives on with the tile, so a draw that began before a change ends
    // safely on it.
    CTilePresenter& Render() { return *m_pRender.load(); }

    // Puts another Direct3D presenter in place of the tile's own, before the
    // first InitRender of a tile that draws through Direct3D: for tests that
    // stand in for a device the platform would never lose.
    void ReplaceDirect3DPresenter(std::unique_ptr<CD3DVideoRender> pRender);

    static int DrawCallback(CChannelWnd* pTile, PICTURE_DESC* pPicture, int* pStatus);
    static PFN_DRAW_FRAME GetDrawCallback();

    RECT m_rcTile {0, 0, 0, 0};
    CWnd* m_pParent = nullptr;
    std::atomic<int> m_bVisible {0}; // read by the decode thread's draw
    int m_nChannel = 0;
    CString m_strName;
    int m_nLastWidth = 0;
    int m_nLastHeight = 0;
    PICTURE_DESC* m_pLastPicture = nullptr;
    std::atomic<CTilePresenter*> m_pRender {nullptr};
    POINT m_ptAnchor {-1, -1};
    RECORDER_TIME m_Time {};
    wchar_t m_szCaption[126] {};
    mutable CCriticalSection m_CaptionLock;
    int m_bZoomEnabled = 0;

protected:
    afx_msg void OnPaint();
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnGetText(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetTextLength(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPresenterLost(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPresenterBack(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    static int DrawFrameCallback(void* pWindow, PICTURE_DESC* pPicture, int* pStatus);
    // Draws through the presenter in use; a lost Direct3D device is
    // reported to the window's thread, which draws through GDI meanwhile.
    BOOL DrawThrough(CTilePresenter& render, int nWidth, int nHeight, const BYTE* pData, UINT nSize);
    BOOL FallBackToGdi(LPCWSTR pszWhy);
    // Draws through the other presenter from now on, with the selection and
    // the zoom permission; pszWhy completes the debug line "Tile N draws
    // through ...".
    BOOL SwitchPresenter(CTilePresenter& to, LPCWSTR pszWhy);

    std::unique_ptr<CD3DVideoRender> m_pD3DRender;
    std::unique_ptr<CGdiVideoRender> m_pGdiRender;
    bool m_bChoiceLogged = false;

    CCriticalSection* m_pPictureLock = nullptr;
};

// The multi-device viewer's video area: a child window holding one window per
// channel, into which the playback threads draw decoded pictures with their
// captions, through DirectDraw where it can be set up and through GDI
// otherwise. It keeps what the rest of the user interface reads back: the
// position and time of the picture on screen, the last picture of each
// channel (for repainting), the single-channel view and the zoom. It also
// saves its area of the screen as a BMP file.
//
// Threads: Draw is called from the playback threads and the user-interface
// thread; everything else runs on the user-interface thread. Each channel
// window draws from a private copy of its last picture, kept under that
// channel's lock (a caller's buffer is refilled or freed as soon as Draw
// returns, and a repaint may come at any time after). In DirectDraw mode
// m_Lock is held around every whole draw and around ClearSurface, so the
// DirectDraw objects are only ever re-created by one thread at a time; in
// GDI mode the channels draw side by side under their own locks, each with
// its own scaler, and m_Lock covers only the bookkeeping. A thread that
// holds a channel's lock never waits for m_Lock. The values the other side
// reads without the lock are atomics.
//
// In DirectDraw mode every DirectDraw call is made on the user-interface
// thread: a playback thread's picture is copied and handed over, and the
// window's thread shows it. DirectDraw finishes its blits to the screen on a
// thread of its own; when that work overlapped a move or resize of the
// windows, or a read of the screen, the window system could hang the whole
// process. So each draw also waits until its blits are on the screen, and
// the window's thread never moves a window or reads the screen while one is
// under way.
#pragma once

#include "afx/ccritical_section.h"
#include "afx/cfont.h"
#include "afx/cstring.h"
#include "afx/cwnd.h"
#include "orvend_viewer/core/picture_scaler.h"
#include "orvend_viewer/engine/frame_records.h"
#include "orvend_viewer/engine/picture_target.h"
#include "orvend_viewer/ui/channel_wnd.h"
#include "orvend_viewer/ui/draw_layout.h"
#include "orvend_viewer/ui/wheel_zoom.h"
#include "shared/core/backup_format.h"
#include "shared/window/dib_section.h"

#include <atomic>
#include <cstdint>
#include <memory>

struct IDirectDraw7;
struct IDirectDrawSurface7;
struct IDirectDrawClipper;

// The wheel zoom of the channel shown alone, as one look under the
// control's lock.
struct DRAW_ZOOM
{
    int bZoom;      // the wheel zoom is in force
    int nLevel;     // 0..29; 0 = whole picture
    RECT rcZoom;    // the zoom source, in picture pixels
    RECT rcPicture; // (0, 0, width, height) of the last picture drawn, cut to the surface
};

enum DRAW_MODE
{
    DRAW_GDI = 0,
    DRAW_DDRAW = 1,
};

class CDrawCtrl : public CWnd, public IPictureTarget
{
public:
    // The open sequence builds the control from the header version the reader
    // found; the idle control is built from an all-zero BK_INFO_V1 and type 0.
    CDrawCtrl(BK_INFO_V1 info, int nDeviceType);
    CDrawCtrl(BK_INFO_V2 info, int nDeviceType);
    ~CDrawCtrl() override;

    // Creates the control and its channel windows and chooses the draw mode;
    // FALSE when a window cannot be created.
    BOOL Create(LPCWSTR pszClassName, LPCWSTR pszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID, CCreateContext* pContext = nullptr) override;

    // Draws one picture into its channel's window and keeps its position and
    // time. 0 for a picture whose channel is not 0..19, which is dropped.
    int Draw(PICTURE_INFO* pPicture) override;
    // As Draw; the last drawn position is kept only when bRememberPos is set.
    int Redraw(PICTURE_INFO* pPicture, int bRememberPos);
    int IsSingleView() const override { return m_bSingle; }
    int GetSingleChannel() const override { return m_nSingleChannel; }
    int64_t GetLastDrawnPos() const override { return m_nLastDrawnPos; }
    // In GDI mode, a channel of the grid: its window's size. The single view
    // takes whole pictures (the zoom cuts from them), and DirectDraw scales
    // whole pictures itself.
    bool GetShownSize(int nChannel, int32_t& nWidth, int32_t& nHeight) const override;

    // The record of the channel's kept picture, without its pixels (the
    // channel may replace them at any time).
    PICTURE_INFO GetKeptPicture(int nChannel);

    // Writes the control's area of the screen, whatever covers it, as a 24-bit
    // BMP file. 0 when the image, the file or a write fails (a file begun is
    // removed).
    BOOL SaveBitmap(CString strPath);

    // Division 0..10 (see draw_layout.h), laid out at once.
    void SetDivision(int nDivision);
    // Places the channel windows for the division or the single view and
    // posts WM_SINGLE_VIEW to the parent.
    void Relayout();

    // The DirectDraw objects: TRUE when all are ready; on FALSE none is left.
    BOOL InitDirectDraw(HWND hWnd);
    BOOL ReleaseDirectDraw();
    // Paints the whole control black (DirectDraw mode only).
    void ClearSurface();

    // The zoom is read and changed only through these, under m_Lock: a draw
    // on a playback thread rewrites the source and the picture's rectangle
    // as pictures of another size come, and a change worked out from a look
    // taken before such a draw would undo it (or a pan made meanwhile).
    DRAW_ZOOM GetZoom();
    // Sets the flag, the level and the source; the picture's rectangle stays
    // the draws'.
    void SetZoom(int bZoom, int nLevel, const RECT& rcZoom);
    // Whole pictures again.
    void EndZoom() { SetZoom(0, 0, GetZoom().rcZoom); }
    // One wheel notch of delta nDelta at (x, y), rcWindow being the channel
    // window shown alone in the same coordinates (see WheelZoom).
    WHEEL_ZOOM_RESULT ZoomByWheel(int32_t nDelta, int32_t x, int32_t y, const UI_RECT& rcWindow);
    // Moves the zoom source by a drag over the channel shown alone.
    void PanZoom(int nMouseDx, int nMouseDy);

    // What reached the screen, for measurements: pictures put on the screen
    // (repaints not counted), pictures handed over to the window's thread
    // that a newer picture of their channel replaced before they were shown,
    // and the performance-counter times of the first and the last picture
    // put on the screen.
    struct SCREEN_COUNTS
    {
        uint64_t nShown;
        uint64_t nReplaced;
        int64_t nFirstShown;
        int64_t nLastShown;
    };
    SCREEN_COUNTS GetScreenCounts() const;

    int m_nDrawMode = DRAW_GDI; // fixed by Create
    int m_nDeviceType;
    BK_INFO_V1 m_BkInfoV1 {};
    BK_INFO_V2 m_BkInfoV2 {}; // only BKTYPE and ChannelMask are consulted
    CChannelWnd m_ChannelWnd[MAX_CHANNELS];
    // Black, as large as the largest picture: drawn for a channel that has
    // nothing to repaint.
    std::unique_ptr<uint8_t[]> m_pBlankPicture;
    std::atomic<int> m_bSingle {0};         // one channel shown alone
    std::atomic<int> m_nSingleChannel {0};  // which, 0..19
    CString m_strChannelName[MAX_CHANNELS]; // titles, set by the open sequence
    int m_nCellWidth = 0;
    int m_nCellHeight = 0;
    // The last picture drawn per channel, its pixels the channel's own copy;
    // the blank picture after a repaint of a channel that had none. Under
    // the channel's lock in m_Canvas.
    PICTURE_INFO m_KeptPicture[MAX_CHANNELS];
    std::atomic<int64_t> m_nShownPos {0};  // file position of the reference channel's picture
    std::atomic<int32_t> m_nShownTime {0}; // recorder time of the last picture, any channel
    int m_nRefChannel = 0;                 // under m_Lock
    int m_bRefChannelSet = 0;              // under m_Lock
    IDirectDraw7* m_pDD = nullptr;
    IDirectDrawSurface7* m_pPrimary = nullptr;
    IDirectDrawClipper* m_pClipper = nullptr;
    IDirectDrawSurface7* m_pPictureSurface = nullptr; // the picture, row by row
    IDirectDrawSurface7* m_pComposeSurface = nullptr; // scaled to the window, with captions
    CCriticalSection m_Lock;
    CFont m_Font[2]; // captions, 12 and 15 pixels; made by Create in both draw modes
    int m_nDivision = 0;
    std::atomic<int64_t> m_nLastDrawnPos {0}; // last picture with a time drawn by Draw, any channel

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg LRESULT OnRePaint(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnShowHandedOver(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    // What a channel window draws from: the pixels of its kept picture and,
    // in GDI mode, its scaler and the picture at the window's size.
    struct CHANNEL_CANVAS
    {
        CCriticalSection lock;
        std::unique_ptr<uint8_t[]> pPixels;
        size_t nCapacity = 0;
        CPictureScaler scaler;
        // The window's picture with its captions, put together off the screen.
        CDibSection compose;

        // compose made nWidth x nHeight unless it is; false when none could be.
        bool ReserveCompose(int nWidth, int nHeight);
    };

    void Construct();
    // Copies a picture into the channel's kept picture; with the channel's
    // lock held. A picture without pixels is not kept.
    void KeepPicture(const PICTURE_INFO& picture);
    // The channel's kept picture, or the blank picture where none is kept;
    // with the channel's lock held.
    const PICTURE_INFO& KeptOrBlank(int nChannel, const BLANK_PICTURE& blank);
    // The part of a picture its window shows: for the channel shown alone
    // the zoom source (which it keeps, with the picture's rectangle, as DirectDraw
    // does), else the whole picture. Takes m_Lock: never with a channel's
    // lock held.
    UI_RECT ShownSource(const PICTURE_INFO& picture);
    // The GDI path: rcSource of the channel's kept picture scaled to its
    // window, and its captions; with the channel's lock held.
    // *pbShown tells whether it reached the screen.
    BOOL DrawGdi(int nChannel, const UI_RECT& rcSource, bool* pbShown = nullptr);
    // The two caption fonts, where the device type has them.
    void MakeCaptionFonts();
    // The DirectDraw path, with m_Lock held; a picture shown is kept unless
    // it is the kept picture itself.
    // *pbShown tells whether it reached the screen.
    BOOL DrawDDraw(PICTURE_INFO* pPicture, bool* pbShown = nullptr);
    // The captions of a picture, and with bLetter its frame-type letter, into
    // a drawing context nWidth x nHeight.
    void DrawCaptions(HDC hDC, const PICTURE_INFO& picture, int nWidth, int nHeight, bool bLetter);
    // The shown positions and time after a picture was drawn; takes m_Lock.
    void NoteDrawn(const PICTURE_INFO& picture, int bRememberPos);
    // Moves a channel window; one whose size changed is drawn again.
    void PlaceChannel(CChannelWnd& wnd, int x, int y, int nWidth, int nHeight);
    // Draws every channel window the layout left something to paint in.
    void PaintPlacedChannels();
    // Whether the channel's window is too small to show anything (a
    // channel off the page).
    bool IsChannelHidden(int nChannel);
    // A playback thread's picture in DirectDraw mode: kept for the window's
    // thread to show. With m_Lock held.
    void HandOver(const PICTURE_INFO& picture);
    // Returns once DirectDraw's blits from pSource to the screen are done.
    void WaitForScreenBlits(IDirectDrawSurface7* pSource);
    // One picture more on the screen.
    void NoteShown();

    CHANNEL_CANVAS m_Canvas[MAX_CHANNELS];
    DRAW_ZOOM m_Zoom {}; // under m_Lock
    // Each channel window's size as the layout left it, width in the high
    // half: the playback threads read it before every decode.
    std::atomic<uint32_t> m_nWindowSize[MAX_CHANNELS] = {};

    // Channels whose kept picture was handed over and is not shown yet.
    // Under m_Lock.
    bool m_bShowWaiting[MAX_CHANNELS] = {};
    bool m_bShowPosted = false; // a WM_SHOW_HANDED_OVER is on its way; under m_Lock
    std::atomic<uint64_t> m_nShownPictures {0};
    std::atomic<uint64_t> m_nReplacedPictures {0};
    std::atomic<int64_t> m_nFirstShown {0};
    std::atomic<int64_t> m_nLastShown {0};
    DWORD m_dwWindowThread = 0; // the user-interface thread, set by Create
};

inline UI_RECT ToUiRect(const RECT& rc)
{
    return UI_RECT {rc.left, rc.top, rc.right, rc.bottom};
}

inline RECT ToRect(const UI_RECT& rc)
{
    return RECT {rc.left, rc.top, rc.right, rc.bottom};
}

// The display control's arithmetic and decisions, free of Windows headers so
// that tests call them without a window: surface sizes, the screen divisions,
// the pan of a zoomed picture, caption texts and places, the row copy of a
// picture into a surface, the shown-position bookkeeping and the still-image
// file header. (The wheel zoom itself is the main window's: wheel_zoom.h.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "orvend_viewer/ui/ui_rect.h"
#include "shared/core/backup_format.h"

// ---------------------------------------------------------------------------
// Pictures and surfaces by device type

struct PICTURE_SIZE
{
    int32_t nWidth;
    int32_t nHeight;
};

// The largest picture surface of any device type: the blank picture is made
// this large once, so that a repaint never allocates.
constexpr int32_t BLANK_PICTURE_WIDTH = 1920;
constexpr int32_t BLANK_PICTURE_HEIGHT = 1100;
constexpr size_t BLANK_PICTURE_BYTES = size_t(BLANK_PICTURE_WIDTH) * BLANK_PICTURE_HEIGHT * 4;

// The off-screen surfaces and the GDI bitmap header are made this large.
PICTURE_SIZE GetPictureSurfaceSize(int nDeviceType);
// Cameras are always shown one channel at a time and ignore double clicks.
bool IsIpCameraType(int nDeviceType);
// The decoder of these types delivers bottom-up rows.
bool IsBottomUpType(int nDeviceType);
// The caption is the channel title alone.
bool IsTitleOnlyCaption(int nDeviceType);
// False: the captions use the drawing context's default font.
bool HasCaptionFonts(int nDeviceType);

enum REPAINT_LOG
{
    REPAINT_LOG_NONE,
    REPAINT_LOG_IP,  // "RePaint IP"
    REPAINT_LOG_DVR, // "RePaint DVR"
};

struct BLANK_PICTURE
{
    PICTURE_SIZE size;
    REPAINT_LOG nLog;
};

// The size of the black picture a channel with nothing to repaint is drawn
// with. Never more than the blank buffer holds, whatever rcPicture says.
BLANK_PICTURE GetBlankPictureSize(int nDeviceType, bool bSingle, const UI_RECT& rcPicture);

// (0, 0, width, height) of a picture, cut to the surface it is copied into.
UI_RECT ClampPictureRect(int32_t nWidth, int32_t nHeight, PICTURE_SIZE surface);
// The zoom source cut to the picture; an empty or inverted result (a zoom
// never set, or set for a larger picture) shows the whole picture instead.
UI_RECT ClampZoomRect(const UI_RECT& rcZoom, const UI_RECT& rcPicture);

// A rectangle given in rcFrom's pixels, in rcTo's (both starting at 0, 0):
// the zoom source carried onto a picture of another size.
UI_RECT ScaleRect(const UI_RECT& rc, const UI_RECT& rcFrom, const UI_RECT& rcTo);

// A part of a picture as the scaler reads it: the byte offset of its first
// row as shown, its size, and the distance between its rows (negative for a
// picture stored bottom-up, read from its last row up). rcShown is in shown
// coordinates and must lie inside the picture.
struct SOURCE_CUT
{
    ptrdiff_t nFirstByte;
    int32_t nWidth;
    int32_t nHeight;
    ptrdiff_t nStride;
};
SOURCE_CUT PlanSourceCut(int32_t nWidth, int32_t nHeight, bool bBottomUp, const UI_RECT& rcShown);

// Where the rows of a picture go in a surface: nRows rows of nRowBytes each;
// destination row j takes source row SourceRow(j). A picture larger than the
// surface is cut at the right and at the bottom of the image as shown, so a
// bottom-up picture keeps its top rows too.
struct ROW_COPY
{
    int32_t nRows;
    int32_t nRowBytes;
    int32_t nSourceStride;
    bool bBottomUp;
    int32_t nSourceRows;

    int32_t SourceRow(int32_t nDestRow) const { return bBottomUp ? nSourceRows - 1 - nDestRow : nDestRow; }
};

// nRows 0 when there is nothing to copy.
ROW_COPY PlanRowCopy(int32_t nWidth, int32_t nHeight, bool bBottomUp, PICTURE_SIZE surface);

// ---------------------------------------------------------------------------
// Screen divisions

constexpr int MAX_DIVISION = 10;

struct DIVISION_LAYOUT
{
    int nColumns;
    int nRows;
    int nFirstChannel; // window index of the page's first cell
    int nChannels;     // windows on the page
    bool bClearAfter;  // cells are left empty: the control is cleared to black
};

// False for a division outside 0..10.
bool GetDivisionLayout(int nDivision, DIVISION_LAYOUT& layout);
// The cell of window nChannel in a W x H client area; false (and an empty
// rectangle at the origin) when the window is not on the page.
bool GetChannelCell(const DIVISION_LAYOUT& layout, int32_t nClientWidth, int32_t nClientHeight, int nChannel,
                    UI_RECT& rcCell);

// The first channel whose bit is set among the MAX_CHANNELS low bits, or -1.
int LowestMaskChannel(uint32_t nChannelMask);

// ---------------------------------------------------------------------------
// Pan

// Moves the zoom source by a mouse drag of (nMouseDx, nMouseDy) window pixels
// and keeps it inside rcPicture without changing its size. The drag is slowed
// by how far the picture is zoomed; dragging right shows content further left.
void PanZoomRect(UI_RECT& rcZoom, const UI_RECT& rcPicture, int32_t nMouseDx, int32_t nMouseDy);

// ---------------------------------------------------------------------------
// Captions

// "CH%-2d %04d/%02d/%02d %02d:%02d:%02d" with a time, "CH%-2d" without.
std::wstring FormatCaption(int nChannel, bool bHasTime, int nYear, int nMonth, int nDay, int nHour, int nMinute,
                           int nSecond);
// "I", "P", or empty.
std::wstring FrameTypeLetter(int32_t nFrameType);
// Index into the control's two caption fonts: 1 (15 pixels) above 360 pixels wide, else 0 (12 pixels).
int CaptionFontIndex(int32_t nWidth);

enum CAPTION_LINE
{
    CAPTION_LINE_TEXT,   // channel and time
    CAPTION_LINE_TITLE,  // the channel's title
    CAPTION_LINE_LETTER, // the frame-type letter
};

// One TextOut of a caption; the colour is a Windows colour value (0x00BBGGRR).
struct CAPTION_STROKE
{
    CAPTION_LINE nLine;
    int32_t x;
    int32_t y;
    uint32_t nColour;
};

constexpr uint32_t CAPTION_BLACK = 0x000000;
constexpr uint32_t CAPTION_WHITE = 0xFFFFFF;
constexpr uint32_t CAPTION_RED = 0x0000FF;
constexpr uint32_t CAPTION_YELLOW = 0x00FFFF;

// Every caption of the type is drawn with a black outline at four offsets
// first, then the coloured text.
constexpr size_t MAX_CAPTION_STROKES = 10;

// The strokes of a channel's caption and title, in drawing order; returns
// how many.
size_t GetCaptionStrokes(int nDeviceType, bool bHasTitle, CAPTION_STROKE (&strokes)[MAX_CAPTION_STROKES]);
// The strokes of the frame-type letter for a window w x h; none for the idle
// control (device type 0).
size_t GetLetterStrokes(int nDeviceType, int32_t nWidth, int32_t nHeight,
                        CAPTION_STROKE (&strokes)[MAX_CAPTION_STROKES]);

// ---------------------------------------------------------------------------
// Shown position

// Which channel's pictures move the shown position: the first channel drawn
// with a time, or the channel shown alone once a single view has been seen.
struct SHOWN_CHANNEL
{
    int nRefChannel = 0;
    bool bRefChannelSet = false;
};

struct SHOWN_UPDATE
{
    bool bShownPos;     // the shown position takes the picture's position
    bool bLastDrawnPos; // the last drawn position does
};

// The bookkeeping of one drawn picture; a picture without a time moves no position.
SHOWN_UPDATE UpdateShownChannel(SHOWN_CHANNEL& state, int nChannel, int32_t nTime, bool bSingle, int nSingleChannel,
                                bool bRememberPos);

// The arithmetic of the high-definition viewer's main window: its size on
// the screen, the picture area and its grid of channel tiles, the pages of
// channels a grid shows, the checks on what other windows and processes hand
// it (layouts, channel indexes, a second instance's path), seek targets, and
// the names and folders of still captures. Pure decisions with no windows.h,
// so the host build checks them under the sanitizers; the window applies them.
#pragma once

#include "tessaly_hd/core/hd_records.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The grids the tiles are laid out in: tile counts of square grids.
constexpr int LAYOUT_1 = 1;
constexpr int LAYOUT_4 = 4;
constexpr int LAYOUT_9 = 9;
constexpr int LAYOUT_16 = 16;

constexpr int WINDOW_MODE_NORMAL = 0;
constexpr int WINDOW_MODE_MAXIMIZED = 1;
constexpr int WINDOW_MODE_FULLSCREEN = 2;

// The main window's frame around the picture area, in client pixels.
constexpr int HD_TITLE_BAR_HEIGHT = 30;
constexpr int HD_LEFT_PANEL_WIDTH = 200;
constexpr int HD_PLAY_BAR_HEIGHT = 60;
constexpr int HD_RIGHT_MARGIN = 2;

// The longest path a Windows file call takes, terminator included.
constexpr size_t HD_MAX_PATH_CHARS = 260;

struct HD_RECT
{
    int left;
    int top;
    int right;
    int bottom;
};

inline bool operator==(const HD_RECT& a, const HD_RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The main window's rectangle on a screen of the given size: 1280 x 720 or
// 1024 x 768 centred where the screen is larger, else 970 x 728 centred
// across at the top edge.
HD_RECT HdWindowRect(int nScreenWidth, int nScreenHeight);

// The picture area inside a client rectangle: the whole client in full
// screen, else what the title bar, the left panel and the play bar leave.
HD_RECT HdPictureArea(const HD_RECT& client, int nWindowMode);

// Whether a value names one of the four grids.
bool IsHdLayout(int nLayout);
// Tiles per row of a grid: 2, 3 or 4; 1 for any other value.
int HdGridSize(int nLayout);
// Cell nCell (counted row by row) of a grid of nLayout tiles over area; the
// remainder of the division stays empty at the right and bottom.
HD_RECT HdCellRect(const HD_RECT& area, int nLayout, int nCell);

// The first channel of the page of grid nLayout that shows channel a, among
// nChannels channels: always one of the pages NextPage steps through, so the
// channel stays on screen when the grid changes.
int HdFirstChannelOfPage(int a, int nChannels, int nLayout);
// The page after the one starting at nFirst: nFirst + nLayout when that is a
// channel, else 0.
int HdNextPage(int nFirst, int nChannels, int nLayout);

// Which channel each cell of a page shows (-1: the cell stays empty) and
// which of the sixteen tiles are visible. Pages wrap from the last channel
// to channel 0; a channel is never shown twice, and no tile at or beyond
// nChannels is shown.
struct HD_PAGE
{
    int nCellChannel[HD_MAX_CHANNELS];
    bool bVisible[HD_MAX_CHANNELS];
};
HD_PAGE HdPageTiles(int nFirst, int nChannels, int nLayout);

// Whether a channel index handed in by a message names one of the served
// channels.
inline bool IsHdChannelIndex(int nIndex, int nChannels)
{
    return nIndex >= 0 && nIndex < nChannels && nIndex < HD_MAX_CHANNELS;
}

// Where a seek to nPosition goes: down to a multiple of 32 bytes, but never
// below the first frame of the data.
uint64_t HdSeekTarget(uint64_t nPosition, uint64_t nDataStart);

// Where Start Pos (PLAYMODE_START_POS) and End Pos (PLAYMODE_END_POS) go, as
// a position the windows show: the data start, or the end position of the
// backup's information. That end is already in shown units (a large file's is
// the whole shown range), so it is not scaled again here; the engine scales
// the target up to the file's end.
uint64_t HdGoToTarget(int nMode, const BK_FILE_INFO& info);

// The path a second instance hands over: WM_COPYDATA's cbData bytes at
// pData, UTF-16 with a terminator inside them, at most HD_MAX_PATH_CHARS
// characters with it. False (out untouched) for an odd size, an oversized
// or empty buffer, or one without a terminator; nothing past nBytes is read.
bool HdCopyDataPath(const void* pData, size_t nBytes, std::u16string& out);

// The folders "<base>\<name>" for each "|"-separated name of the list, each
// the one before it with the next name: what is created, in order. False when
// one of them would not fit a Windows path: nothing may be made then.
bool HdDocumentsFolders(const std::u16string& base, const std::u16string& list, std::vector<std::u16string>& folders);

// "<folder>\<name>"; false when it would not fit a Windows path.
bool HdJoinPath(const std::u16string& folder, const std::u16string& name, std::u16string& path);

struct HD_LOCAL_TIME
{
    int nYear;
    int nMonth;
    int nDay;
    int nHour;
    int nMinute;
    int nSecond;
    int nMilliseconds;
};
// "Viewer_YYYY_MM_DD_hh_mm_ss_mmmm.bmp" of a capture taken at that local time.
std::u16string HdCaptureFileName(const HD_LOCAL_TIME& time);

#include "tessaly_hd/core/main_window_rules.h"

#include "tessaly_hd/core/play_mode.h"

#include <cstdio>
#include <cstring>

namespace
{

struct WINDOW_SIZE_ROW
{
    int nMinScreenWidth;  // the screen must be wider than this ...
    int nMinScreenHeight; // ... and higher than this
    int nWidth;
    int nHeight;
    bool bCentredDown; // false: the window sits at the top edge
};

// The first row the screen is larger than gives the size; the last fits any.
const WINDOW_SIZE_ROW WINDOW_SIZES[] = {
    {1280, 720, 1280, 720, true},
    {1024, 768, 1024, 768, true},
    {-1, -1, 970, 728, false},
};

// The C++ division truncates toward zero, as the placement wants for a
// screen smaller than the window.
int Centre(int nScreen, int nWindow)
{
    return (nScreen - nWindow) / 2;
}

} // namespace

HD_RECT HdWindowRect(int nScreenWidth, int nScreenHeight)
{
    for (const WINDOW_SIZE_ROW& row : WINDOW_SIZES)
    {
        if (nScreenWidth > row.nMinScreenWidth && nScreenHeight > row.nMinScreenHeight)
        {
            const int x = Centre(nScreenWidth, row.nWidth);
            const int y = row.bCentredDown ? Centre(nScreenHeight, row.nHeight) : 0;
            return HD_RECT {x, y, x + row.nWidth, y + row.nHeight};
        }
    }
    return HD_RECT {0, 0, 0, 0}; // not reached: the last row takes every screen
}

HD_RECT HdPictureArea(const HD_RECT& client, int nWindowMode)
{
    if (nWindowMode == WINDOW_MODE_FULLSCREEN)
        return client;
    return HD_RECT {client.left + HD_LEFT_PANEL_WIDTH, client.top + HD_TITLE_BAR_HEIGHT, client.right - HD_RIGHT_MARGIN,
                    client.bottom - HD_PLAY_BAR_HEIGHT};
}

bool IsHdLayout(int nLayout)
{
    return nLayout == LAYOUT_1 || nLayout == LAYOUT_4 || nLayout == LAYOUT_9 || nLayout == LAYOUT_16;
}

int HdGridSize(int nLayout)
{
    switch (nLayout)
    {
    case LAYOUT_4:
        return 2;
    case LAYOUT_9:
        return 3;
    case LAYOUT_16:
        return 4;
    default:
        return 1;
    }
}

HD_RECT HdCellRect(const HD_RECT& area, int nLayout, int nCell)
{
    const int g = HdGridSize(nLayout);
    const int w = (area.right - area.left) / g;
    const int h = (area.bottom - area.top) / g;
    const int x = area.left + (nCell % g) * w;
    const int y = area.top + (nCell / g) * h;
    return HD_RECT {x, y, x + w, y + h};
}

int HdFirstChannelOfPage(int a, int nChannels, int nLayout)
{
    if (nChannels <= 0 || nLayout <= 0)
        return 0;
    if (a < 0 || a >= nChannels)
        a = 0;
    // The page NextPage reaches that holds a. Where that page runs past the
    // last channel it wraps round to channel 0: starting it anywhere else
    // (or on a tile beyond the served channels) would leave a off the screen.
    return a / nLayout * nLayout;
}

int HdNextPage(int nFirst, int nChannels, int nLayout)
{
    const int nNext = nFirst + nLayout;
    return nNext < nChannels ? nNext : 0;
}

HD_PAGE HdPageTiles(int nFirst, int nChannels, int nLayout)
{
    HD_PAGE page {};
    for (int i = 0; i < HD_MAX_CHANNELS; ++i)
    {
        page.nCellChannel[i] = -1;
        page.bVisible[i] = false;
    }
    if (nChannels > HD_MAX_CHANNELS)
        nChannels = HD_MAX_CHANNELS;
    if (nChannels <= 0)
        return page;
    int e = (nFirst >= 0 && nFirst < nChannels) ? nFirst : 0;
    const int nCells = nLayout < HD_MAX_CHANNELS ? nLayout : HD_MAX_CHANNELS;
    for (int i = 0; i < nCells && i < nChannels; ++i)
    {
        page.nCellChannel[i] = e;
        page.bVisible[e] = true;
        e = e + 1 < nChannels ? e + 1 : 0;
    }
    return page;
}

uint64_t HdSeekTarget(uint64_t nPosition, uint64_t nDataStart)
{
    const uint64_t nDown = nPosition / 32 * 32;
    return nDown < nDataStart ? nDataStart : nDown;
}

uint64_t HdGoToTarget(int nMode, const BK_FILE_INFO& info)
{
    const uint64_t nShown = nMode == PLAYMODE_END_POS ? info.EndPosition : info.DataStart;
    return HdSeekTarget(nShown, info.DataStart);
}

bool HdCopyDataPath(const void* pData, size_t nBytes, std::u16string& out)
{
    if (!pData || nBytes == 0 || nBytes % 2 != 0 || nBytes > HD_MAX_PATH_CHARS * 2)
        return false;
    const unsigned char* pBytes = static_cast<const unsigned char*>(pData);
    std::u16string path;
    for (size_t i = 0; i < nBytes / 2; ++i)
    {
        char16_t ch;
        std::memcpy(&ch, pBytes + 2 * i, sizeof(ch)); // the sender's buffer need not be aligned
        if (ch == u'\0')
        {
            if (path.empty())
                return false;
            out = path;
            return true;
        }
        path += ch;
    }
    return false;
}

bool HdJoinPath(const std::u16string& folder, const std::u16string& name, std::u16string& path)
{
    const std::u16string joined = folder + u"\\" + name;
    if (joined.size() + 1 > HD_MAX_PATH_CHARS)
        return false;
    path = joined;
    return true;
}

bool HdDocumentsFolders(const std::u16string& base, const std::u16string& list, std::vector<std::u16string>& folders)
{
    std::vector<std::u16string> made;
    std::u16string current = base;
    size_t nStart = 0;
    while (nStart <= list.size())
    {
        size_t nEnd = list.find(u'|', nStart);
        if (nEnd == std::u16string::npos)
            nEnd = list.size();
        const std::u16string name = list.substr(nStart, nEnd - nStart);
        if (!name.empty())
        {
            if (!HdJoinPath(current, name, current))
                return false;
            made.push_back(current);
        }
        nStart = nEnd + 1;
    }
    folders = made;
    return true;
}

std::u16string HdCaptureFileName(const HD_LOCAL_TIME& t)
{
    char szName[64] = {};
    std::snprintf(szName, sizeof(szName), "Viewer_%04d_%02d_%02d_%02d_%02d_%02d_%04d.bmp", t.nYear, t.nMonth, t.nDay,
                  t.nHour, t.nMinute, t.nSecond, t.nMilliseconds);
    return std::u16string(szName, szName + std::strlen(szName));
}

/*
 * Computes the display control's layout decisions as plain functions. The only fixed data is the
 * division table; all other state comes from the caller, such as the SHOWN_CHANNEL that
 * UpdateShownChannel updates. Device-type questions are answered from GetDeviceTraits. The drawing
 * code first cuts the picture rectangle to the surface with ClampPictureRect and then cuts the
 * zoom source to that rectangle, so each later blit reads only surface pixels. Caption functions
 * fill a caller's fixed stroke array in drawing order.
 */
#include "orvend_viewer/ui/draw_layout.h"

#include "orvend_viewer/core/device_types.h"
#include "shared/core/text_format.h"

#include <algorithm>

namespace
{

// The divisions in button order: five pages of 2 x 2, two pages of 3 x 3 and
// a last one holding channels 19 and 20, one page of 4 x 4 and a last one
// with channels 17 to 20, and the 5 x 4 grid of every channel.
const DIVISION_LAYOUT kDivisions[MAX_DIVISION + 1] = {
    {2, 2, 0, 4, false},  {2, 2, 4, 4, false}, {2, 2, 8, 4, false},  {2, 2, 12, 4, false},
    {2, 2, 16, 4, false}, {3, 3, 0, 9, false}, {3, 3, 9, 9, true},   {3, 3, 18, 2, true},
    {4, 4, 0, 16, false}, {4, 4, 16, 4, true}, {5, 4, 0, 20, false},
};

// When nLow exceeds nHigh, nLow wins: Clamp(5, 0, -1) gives 0.
int32_t Clamp(int32_t nValue, int32_t nLow, int32_t nHigh)
{
    return std::max(nLow, std::min(nValue, nHigh));
}

// One axis of a pan: the step divisor grows with the zoom, so that a drag
// moves the magnified picture about as far as the mouse went.
void PanAxis(int32_t& nLow, int32_t& nHigh, int32_t nPictureLow, int32_t nPictureHigh, int32_t nMouseDelta)
{
    // A zoom source ending at -1 (never set sensibly) gets no step.
    const int32_t nZoomEnd = nHigh + 1;
    if (nZoomEnd != 0)
    {
        // The divisor uses the zoom's right or bottom edge plus one, not its width. For a 0..720
        // picture with a zoom ending at 359, 720 / 360 = 2, so the divisor is 5 and a 50-pixel
        // drag moves the source 10 pixels. An unzoomed source ending at 720 gives 720 / 721 = 0, a
        // divisor of 1, and the full drag. Integer division truncates, so a small drag can move
        // nothing.
        const int32_t nStep = nMouseDelta / (2 * ((nPictureHigh - nPictureLow) / nZoomEnd) + 1);
        nLow -= nStep;
        nHigh -= nStep;
    }
    // Both corrections shift the two edges by the same amount, so the source keeps its size while
    // it is pushed back inside the picture.
    if (nLow < nPictureLow)
    {
        nHigh += nPictureLow - nLow;
        nLow = nPictureLow;
    }
    if (nHigh > nPictureHigh)
    {
        nLow -= nHigh - nPictureHigh;
        nHigh = nPictureHigh;
    }
}

// Writes five strokes and returns the slot after them, so the caller needs five free slots. Two
// outlined captions fill MAX_CAPTION_STROKES exactly.
CAPTION_STROKE* PutOutlined(CAPTION_STROKE* p, CAPTION_LINE nLine, int32_t x, int32_t y, uint32_t nColour)
{
    // The outline: one pixel off the text's place on each diagonal.
    *p++ = {nLine, x + 1, y - 1, CAPTION_BLACK};
    *p++ = {nLine, x + 1, y + 1, CAPTION_BLACK};
    *p++ = {nLine, x - 1, y - 1, CAPTION_BLACK};
    *p++ = {nLine, x - 1, y + 1, CAPTION_BLACK};
    *p++ = {nLine, x, y, nColour};
    return p;
}

} // namespace

PICTURE_SIZE GetPictureSurfaceSize(int nDeviceType)
{
    const DISPLAY_TRAITS& display = GetDeviceTraits(nDeviceType).display;
    return PICTURE_SIZE {display.nDecodeWidth, display.nDecodeHeight};
}

bool IsIpCameraType(int nDeviceType)
{
    return GetDeviceTraits(nDeviceType).display.nView == VIEW_SINGLE_CHANNEL;
}

bool IsBottomUpType(int nDeviceType)
{
    return GetDeviceTraits(nDeviceType).video.bFlipBottomUp;
}

bool IsTitleOnlyCaption(int nDeviceType)
{
    return GetDeviceTraits(nDeviceType).display.nCaption == CAPTION_TITLE_ONLY;
}

bool HasCaptionFonts(int nDeviceType)
{
    return GetDeviceTraits(nDeviceType).display.bCaptionFonts;
}

BLANK_PICTURE GetBlankPictureSize(int nDeviceType, bool bSingle, const UI_RECT& rcPicture)
{
    BLANK_PICTURE blank {{UiRectWidth(rcPicture), UiRectHeight(rcPicture)}, REPAINT_LOG_NONE};
    // These ranges depend on the numeric order of the device type constants. A type added between
    // their ends falls into a range.
    const bool bPictureSized = (nDeviceType >= DEVTYPE_NETCAM_1100 && nDeviceType <= DEVTYPE_NETCAM_1600) ||
                               nDeviceType == DEVTYPE_NETCAM_1700 ||
                               (nDeviceType >= DEVTYPE_DVR_23000 && nDeviceType <= DEVTYPE_NETCAM_2200);
    if (!bPictureSized)
    {
        // Grid types show the fixed grid size only in the divided view. In the single view they
        // keep the picture's own size and only the log tag changes.
        PICTURE_SIZE grid {720, 576};
        blank.nLog = REPAINT_LOG_DVR;
        if (nDeviceType == DEVTYPE_CHANNEL_ADPCM)
        {
            grid = {1920, 1080};
            blank.nLog = REPAINT_LOG_IP;
        }
        else if (nDeviceType == DEVTYPE_CHANNEL_ADPCM_7600)
        {
            grid = {960, 576};
            blank.nLog = REPAINT_LOG_IP;
        }
        if (!bSingle)
            blank.size = grid;
    }
    // A negative size from an inverted rcPicture becomes 0. For example, DEVTYPE_CHANNEL_ADPCM in
    // the divided view gives 1920 x 1080, which fits inside 1920 x 1100 and is kept.
    blank.size.nWidth = Clamp(blank.size.nWidth, 0, BLANK_PICTURE_WIDTH);
    blank.size.nHeight = Clamp(blank.size.nHeight, 0, BLANK_PICTURE_HEIGHT);
    return blank;
}

UI_RECT ClampPictureRect(int32_t nWidth, int32_t nHeight, PICTURE_SIZE surface)
{
    // A negative picture size clamps to 0, which gives an empty rectangle and so an empty blit
    // source.
    return UI_RECT {0, 0, Clamp(nWidth, 0, surface.nWidth), Clamp(nHeight, 0, surface.nHeight)};
}

UI_RECT ClampZoomRect(const UI_RECT& rcZoom, const UI_RECT& rcPicture)
{
    const UI_RECT rc {std::max(rcZoom.left, rcPicture.left), std::max(rcZoom.top, rcPicture.top),
                      std::min(rcZoom.right, rcPicture.right), std::min(rcZoom.bottom, rcPicture.bottom)};
    // This test also catches a zoom lying wholly outside the picture, where the max/min
    // intersection inverts.
    if (rc.right <= rc.left || rc.bottom <= rc.top)
        return rcPicture;
    return rc;
}

UI_RECT ScaleRect(const UI_RECT& rc, const UI_RECT& rcFrom, const UI_RECT& rcTo)
{
    // The right and bottom edges serve as widths because both rectangles start at the origin. The
    // products are taken in 64 bits so that large coordinates cannot overflow. Scaling (100, 50,
    // 460, 338) from 720 x 576 to 1920 x 1080 gives (266, 93, 1226, 633); each edge truncates.
    const int64_t nFromWidth = rcFrom.right;
    const int64_t nFromHeight = rcFrom.bottom;
    if (nFromWidth <= 0 || nFromHeight <= 0)
        return rcTo;
    return UI_RECT {
        int32_t(rc.left * int64_t(rcTo.right) / nFromWidth), int32_t(rc.top * int64_t(rcTo.bottom) / nFromHeight),
        int32_t(rc.right * int64_t(rcTo.right) / nFromWidth), int32_t(rc.bottom * int64_t(rcTo.bottom) / nFromHeight)};
}

SOURCE_CUT PlanSourceCut(int32_t nWidth, int32_t nHeight, bool bBottomUp, const UI_RECT& rcShown)
{
    // Rows are taken to be four bytes per pixel, packed with no padding.
    const ptrdiff_t nStride = ptrdiff_t(nWidth) * 4;
    // Shown row r is stored row r, or row height - 1 - r bottom-up.
    const ptrdiff_t nFirstRow = bBottomUp ? ptrdiff_t(nHeight) - 1 - rcShown.top : rcShown.top;
    // Example: a bottom-up 720 x 576 picture with rcShown starting at (20, 10) has a stride of
    // 2880 and a first stored row of 565. The first byte is 565 * 2880 + 80 = 1627280, and the
    // stride is -2880.
    return SOURCE_CUT {nFirstRow * nStride + ptrdiff_t(rcShown.left) * 4, rcShown.right - rcShown.left,
                       rcShown.bottom - rcShown.top, bBottomUp ? -nStride : nStride};
}

ROW_COPY PlanRowCopy(int32_t nWidth, int32_t nHeight, bool bBottomUp, PICTURE_SIZE surface)
{
    ROW_COPY copy {0, 0, 0, bBottomUp, 0};
    if (nWidth <= 0 || nHeight <= 0)
        return copy;
    // Only the byte count per row is cut to the surface; the source stride stays the full picture
    // width. A bottom-up 1920 x 1088 picture copied into a 1920 x 1080 surface gives 1080 rows.
    // Destination row 0 takes stored row 1087 and row 1079 takes stored row 8. Stored rows 0 to 7,
    // the bottom of the shown image, are dropped.
    copy.nRows = std::min(nHeight, surface.nHeight);
    copy.nRowBytes = std::min(nWidth, surface.nWidth) * 4;
    copy.nSourceStride = nWidth * 4;
    copy.nSourceRows = nHeight;
    return copy;
}

bool GetDivisionLayout(int nDivision, DIVISION_LAYOUT& layout)
{
    if (nDivision < 0 || nDivision > MAX_DIVISION)
        return false;
    // The caller receives a copy of the table entry.
    layout = kDivisions[nDivision];
    return true;
}

bool GetChannelCell(const DIVISION_LAYOUT& layout, int32_t nClientWidth, int32_t nClientHeight, int nChannel,
                    UI_RECT& rcCell)
{
    rcCell = UI_RECT {0, 0, 0, 0};
    const int nCell = nChannel - layout.nFirstChannel;
    if (nCell < 0 || nCell >= layout.nChannels || layout.nColumns <= 0 || layout.nRows <= 0)
        return false;
    // Integer division leaves any remainder pixels at the right and bottom outside every cell. In
    // a 3 x 3 page of 1000 x 700, cells are 333 x 233. Window 13 on the page starting at window 9
    // is cell 4, at (333, 233, 666, 466).
    const int32_t nCellWidth = nClientWidth / layout.nColumns;
    const int32_t nCellHeight = nClientHeight / layout.nRows;
    const int32_t x = (nCell % layout.nColumns) * nCellWidth;
    const int32_t y = (nCell / layout.nColumns) * nCellHeight;
    rcCell = UI_RECT {x, y, x + nCellWidth, y + nCellHeight};
    return true;
}

int LowestMaskChannel(uint32_t nChannelMask)
{
    // Bits at or above MAX_CHANNELS are ignored, and an empty mask gives -1.
    for (int i = 0; i < MAX_CHANNELS; ++i)
        if (nChannelMask & (1u << i))
            return i;
    return -1;
}

void PanZoomRect(UI_RECT& rcZoom, const UI_RECT& rcPicture, int32_t nMouseDx, int32_t nMouseDy)
{
    // The two axes are panned and clamped independently, each with its own zoom divisor.
    PanAxis(rcZoom.left, rcZoom.right, rcPicture.left, rcPicture.right, nMouseDx);
    PanAxis(rcZoom.top, rcZoom.bottom, rcPicture.top, rcPicture.bottom, nMouseDy);
}

std::wstring FormatCaption(int nChannel, bool bHasTime, int nYear, int nMonth, int nDay, int nHour, int nMinute,
                           int nSecond)
{
    // "CH%-2d": the number left-aligned in two characters.
    std::wstring text = L"CH";
    // Channels are numbered from zero here and shown from one. Channel 0 gives "CH1 " and channel
    // 9 gives "CH10". Numbers of three digits get no padding.
    AppendDecimal(text, nChannel + 1);
    while (text.size() < 4)
        text += L' ';
    if (bHasTime)
        text += L' ' + FormatCalendar(nYear, nMonth, nDay, nHour, nMinute, nSecond, L'/', L' ', L':');
    return text;
}

std::wstring FrameTypeLetter(int32_t nFrameType)
{
    if (nFrameType == FRAME_TYPE_I)
        return L"I";
    if (nFrameType == FRAME_TYPE_P)
        return L"P";
    return std::wstring();
}

int CaptionFontIndex(int32_t nWidth)
{
    return nWidth > 360 ? 1 : 0;
}

size_t GetCaptionStrokes(int nDeviceType, bool bHasTitle, CAPTION_STROKE (&strokes)[MAX_CAPTION_STROKES])
{
    CAPTION_STROKE* p = strokes;
    // The result is 0, 5 or 10 strokes. A title-only type without a title draws nothing. Otherwise
    // the title sits 15 pixels below the channel text.
    if (IsTitleOnlyCaption(nDeviceType))
    {
        if (bHasTitle)
            p = PutOutlined(p, CAPTION_LINE_TITLE, 5, 5, CAPTION_WHITE);
    }
    else
    {
        p = PutOutlined(p, CAPTION_LINE_TEXT, 5, 5, CAPTION_RED);
        if (bHasTitle)
            p = PutOutlined(p, CAPTION_LINE_TITLE, 5, 20, CAPTION_WHITE);
    }
    return static_cast<size_t>(p - strokes);
}

size_t GetLetterStrokes(int nDeviceType, int32_t nWidth, int32_t nHeight,
                        CAPTION_STROKE (&strokes)[MAX_CAPTION_STROKES])
{
    if (nDeviceType == DEVTYPE_NONE)
        return 0;
    // The letter is placed 20 pixels in from the bottom-right corner of the window.
    return static_cast<size_t>(PutOutlined(strokes, CAPTION_LINE_LETTER, nWidth - 20, nHeight - 20, CAPTION_YELLOW) -
                               strokes);
}

SHOWN_UPDATE UpdateShownChannel(SHOWN_CHANNEL& state, int nChannel, int32_t nTime, bool bSingle, int nSingleChannel,
                                bool bRememberPos)
{
    if (nTime == 0)
        return SHOWN_UPDATE {false, false};
    // The first timed picture fixes the reference channel, and the flag then stays set. A single
    // view overrides the channel on every call, and that channel remains the reference after the
    // single view ends.
    if (!state.bRefChannelSet)
    {
        state.nRefChannel = nChannel;
        state.bRefChannelSet = true;
    }
    if (bSingle)
        state.nRefChannel = nSingleChannel;
    return SHOWN_UPDATE {nChannel == state.nRefChannel, bRememberPos};
}

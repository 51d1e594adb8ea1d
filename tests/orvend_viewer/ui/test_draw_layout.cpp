// The display control's arithmetic and decisions, without a window: surface
// sizes, divisions, the pan, captions, the row copy, the shown position
// and the still image's header.
#include "orvend_viewer/ui/draw_layout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

// Renders a rectangle as "(left, top, right, bottom)" so that rectangle checks compare strings and
// a failure prints every edge. For example, {0, 0, 704, 576} becomes "(0, 0, 704, 576)".
std::string Describe(const UI_RECT& rc)
{
    return "(" + std::to_string(rc.left) + ", " + std::to_string(rc.top) + ", " + std::to_string(rc.right) + ", " +
           std::to_string(rc.bottom) + ")";
}

TEST(DrawLayout, SurfaceSizeAndTraitsByDeviceType)
{
    // Each row gives a device type, the surface size GetPictureSurfaceSize returns for it, and the
    // four yes/no traits the other helpers report for the same type.
    struct Case
    {
        int nType;
        int nWidth;
        int nHeight;
        bool bCamera;
        bool bTitleOnly;
        bool bFonts;
        bool bBottomUp;
    };
    // Types -1 and 1000 fall outside the listed ones and get the same answers as type 0: 720 x
    // 576, not a camera, with caption fonts. In this table only types 1 and 2 are bottom-up and
    // only type 22 lacks caption fonts. Types 20 to 22 are not cameras, although 20 and 22 share
    // the 1920 x 1100 surface.
    const Case cases[] = {
        {-1, 720, 576, false, false, true, false},  {0, 720, 576, false, false, true, false},
        {1, 720, 576, false, false, true, true},    {2, 720, 576, false, false, true, true},
        {3, 720, 576, false, false, true, false},   {5, 720, 576, false, false, true, false},
        {6, 1920, 1100, true, true, true, false},   {12, 1920, 1100, true, true, true, false},
        {13, 1920, 1100, true, false, true, false}, {16, 1920, 1100, true, false, true, false},
        {17, 720, 576, false, false, true, false},  {18, 1920, 1100, true, false, true, false},
        {19, 720, 576, false, false, true, false},  {20, 1920, 1100, false, false, true, false},
        {21, 960, 576, false, false, true, false},  {22, 1920, 1100, false, false, false, false},
        {23, 1920, 1100, true, false, true, false}, {27, 1920, 1100, true, false, true, false},
        {28, 720, 576, false, false, true, false},  {1000, 720, 576, false, false, true, false},
    };
    // The 8448000 bytes checked after the loop are 1920 * 1100 * 4, the largest surface here at
    // four bytes a pixel.
    for (const Case& c : cases)
    {
        SCOPED_TRACE("device type " + std::to_string(c.nType));
        const PICTURE_SIZE size = GetPictureSurfaceSize(c.nType);
        EXPECT_EQ(c.nWidth, size.nWidth);
        EXPECT_EQ(c.nHeight, size.nHeight);
        EXPECT_EQ(c.bCamera, IsIpCameraType(c.nType));
        EXPECT_EQ(c.bTitleOnly, IsTitleOnlyCaption(c.nType));
        EXPECT_EQ(c.bFonts, HasCaptionFonts(c.nType));
        EXPECT_EQ(c.bBottomUp, IsBottomUpType(c.nType));
    }
    // The blank picture covers the largest surface.
    EXPECT_EQ(8448000u, BLANK_PICTURE_BYTES);
}

TEST(DrawLayout, BlankPictureSizeByTypeAndViewNeverExceedsTheBuffer)
{
    // Each case holds the type, whether it is shown alone, the rectangle passed in, and the
    // expected blank size and log kind.
    struct Case
    {
        int nType;
        bool bSingle;
        UI_RECT rcPicture;
        int nWidth;
        int nHeight;
        REPAINT_LOG nLog;
    };
    const UI_RECT kAfterCreate {0, 0, 1920, 1100};
    const UI_RECT kHd {0, 0, 1280, 720};
    // In a grid, types 0, 3, 17, 19 and 28 keep 720 x 576 and log as DVR whatever the rectangle,
    // while type 0 shown alone takes the rectangle's 1280 x 720. Type 20 gives 1920 x 1080 in a
    // grid and the rectangle when alone. Types 13, 22 and 6 take the rectangle even in a grid and
    // log nothing.
    const Case cases[] = {
        {0, false, kAfterCreate, 720, 576, REPAINT_LOG_DVR},
        {0, true, kHd, 1280, 720, REPAINT_LOG_DVR},
        {3, false, kHd, 720, 576, REPAINT_LOG_DVR},
        {17, false, kHd, 720, 576, REPAINT_LOG_DVR},
        {19, false, kHd, 720, 576, REPAINT_LOG_DVR},
        {28, false, kHd, 720, 576, REPAINT_LOG_DVR},
        {20, false, kHd, 1920, 1080, REPAINT_LOG_IP},
        {20, true, kHd, 1280, 720, REPAINT_LOG_IP},
        {21, false, kHd, 960, 576, REPAINT_LOG_IP},
        {13, false, kHd, 1280, 720, REPAINT_LOG_NONE},
        {22, false, kHd, 1280, 720, REPAINT_LOG_NONE},
        {6, false, kAfterCreate, 1920, 1100, REPAINT_LOG_NONE},
        // A rectangle larger than the buffer is cut to it; a negative one is empty.
        {13, true, {0, 0, 4000, 3000}, 1920, 1100, REPAINT_LOG_NONE},
        {0, true, {0, 0, -5, 10}, 0, 10, REPAINT_LOG_DVR},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("device type " + std::to_string(c.nType) + (c.bSingle ? " alone" : " in a grid"));
        const BLANK_PICTURE blank = GetBlankPictureSize(c.nType, c.bSingle, c.rcPicture);
        EXPECT_EQ(c.nWidth, blank.size.nWidth);
        EXPECT_EQ(c.nHeight, blank.size.nHeight);
        EXPECT_EQ(c.nLog, blank.nLog);
        // At four bytes a pixel every result must fit the blank buffer; the cut 1920 x 1100 case
        // fills it exactly.
        EXPECT_LE(size_t(blank.size.nWidth) * blank.size.nHeight * 4, BLANK_PICTURE_BYTES);
    }
}

TEST(DrawLayout, RowCopyCutsOversizePicturesAndKeepsThemUpright)
{
    const PICTURE_SIZE kDvr {720, 576};
    const PICTURE_SIZE kHd {1920, 1100};

    // A 704 x 576 picture fits, so each row is copied whole at 704 * 4 = 2816 bytes. The source
    // stride equals that row length, so rows map one to one.
    ROW_COPY copy = PlanRowCopy(704, 576, false, kDvr);
    EXPECT_EQ(576, copy.nRows);
    EXPECT_EQ(2816, copy.nRowBytes);
    EXPECT_EQ(2816, copy.nSourceStride);
    EXPECT_EQ(0, copy.SourceRow(0));
    EXPECT_EQ(575, copy.SourceRow(575));

    // Bottom-up: the surface's top row takes the picture's last row.
    copy = PlanRowCopy(352, 288, true, kDvr);
    EXPECT_EQ(288, copy.nRows);
    // For a bottom-up picture of 288 rows, surface row r reads source row 287 - r.
    EXPECT_EQ(287, copy.SourceRow(0));
    EXPECT_EQ(0, copy.SourceRow(287));

    // Too wide and too tall for 1920 x 1100: 1100 rows of 1920 * 4 = 7680 bytes are taken. The
    // source still advances 2560 * 4 = 10240 bytes a row.
    copy = PlanRowCopy(2560, 1440, false, kHd);
    EXPECT_EQ(1100, copy.nRows);
    EXPECT_EQ(7680, copy.nRowBytes);
    EXPECT_EQ(10240, copy.nSourceStride);
    EXPECT_EQ(1099, copy.SourceRow(1099));

    // A bottom-up picture too tall keeps its top rows, upright.
    copy = PlanRowCopy(1920, 1100, true, kDvr);
    // The copy is cut to 576 rows of 720 * 4 = 2880 bytes, read downward from the last source row
    // as 1099 - r. So surface row 575 reads row 524, and source rows 0 to 523 are left out.
    EXPECT_EQ(576, copy.nRows);
    EXPECT_EQ(2880, copy.nRowBytes);
    EXPECT_EQ(1099, copy.SourceRow(0));
    EXPECT_EQ(524, copy.SourceRow(575));

    // A zero width or a negative height leaves no rows to copy.
    EXPECT_EQ(0, PlanRowCopy(0, 576, false, kDvr).nRows);
    EXPECT_EQ(0, PlanRowCopy(704, -1, false, kDvr).nRows);
}

TEST(DrawLayout, PictureAndZoomRectanglesStayOnTheSurfaceAndPicture)
{
    // Width and height are each cut to the surface, so 1920 x 1100 becomes 720 x 576 and negatives
    // become 0.
    EXPECT_EQ(Describe({0, 0, 704, 576}), Describe(ClampPictureRect(704, 576, {720, 576})));
    EXPECT_EQ(Describe({0, 0, 720, 576}), Describe(ClampPictureRect(1920, 1100, {720, 576})));
    EXPECT_EQ(Describe({0, 0, 0, 0}), Describe(ClampPictureRect(-3, -3, {720, 576})));

    const UI_RECT picture {0, 0, 720, 576};
    EXPECT_EQ(Describe({10, 20, 300, 400}), Describe(ClampZoomRect({10, 20, 300, 400}, picture)));
    // Only the edges beyond the picture are cut; the left and top that lie on it are kept.
    EXPECT_EQ(Describe({600, 20, 720, 576}), Describe(ClampZoomRect({600, 20, 1900, 1000}, picture)));
    // Never set, inverted, or wholly off a smaller picture: the whole picture.
    EXPECT_EQ(Describe(picture), Describe(ClampZoomRect({0, 0, 0, 0}, picture)));
    // This rectangle is inverted because left 300 exceeds right 100. The next one starts at 900,
    // past the picture's right edge of 720.
    EXPECT_EQ(Describe(picture), Describe(ClampZoomRect({300, 10, 100, 200}, picture)));
    EXPECT_EQ(Describe(picture), Describe(ClampZoomRect({900, 700, 1900, 1000}, picture)));
}

TEST(DrawLayout, DivisionPagesAndCells)
{
    struct Case
    {
        int nDivision;
        int nChannel;
        bool bOnPage;
        UI_RECT rcCell;
    };
    // A 1001 x 601 client area.
    const Case cases[] = {
        {0, 0, true, {0, 0, 500, 300}},       {0, 3, true, {500, 300, 1000, 600}},   {0, 4, false, {0, 0, 0, 0}},
        {4, 16, true, {0, 0, 500, 300}},      {4, 19, true, {500, 300, 1000, 600}},  {4, 15, false, {0, 0, 0, 0}},
        {5, 8, true, {666, 400, 999, 600}},   {6, 9, true, {0, 0, 333, 200}},        {6, 18, false, {0, 0, 0, 0}},
        {7, 18, true, {0, 0, 333, 200}},      {7, 19, true, {333, 0, 666, 200}},     {7, 17, false, {0, 0, 0, 0}},
        {8, 15, true, {750, 450, 1000, 600}}, {9, 16, true, {0, 0, 250, 150}},       {9, 19, true, {750, 0, 1000, 150}},
        {10, 0, true, {0, 0, 200, 150}},      {10, 19, true, {800, 450, 1000, 600}}, {10, 20, false, {0, 0, 0, 0}},
    };
    // Cells come from whole-number division of 1001 x 601, leaving the odd pixel unused: 2 x 2
    // cells are 500 x 300, 3 x 3 are 333 x 200, 4 x 4 are 250 x 150 and 5 x 4 are 200 x 150. The
    // pages checked are: division 0 holds channels 0 to 3, 4 holds 16 to 19, 5 ends at 8 bottom
    // right, 6 starts at 9 and excludes 18, 7 holds only 18 and 19, 8 ends at 15, 9 starts at 16,
    // and 10 holds 0 to 19.
    for (const Case& c : cases)
    {
        SCOPED_TRACE("division " + std::to_string(c.nDivision) + ", window " + std::to_string(c.nChannel));
        DIVISION_LAYOUT layout {};
        ASSERT_TRUE(GetDivisionLayout(c.nDivision, layout));
        // The output starts non-zero, so the zero rectangles expected for off-page channels show
        // that GetChannelCell clears it rather than leaving it.
        UI_RECT rc {1, 1, 1, 1};
        EXPECT_EQ(c.bOnPage, GetChannelCell(layout, 1001, 601, c.nChannel, rc));
        EXPECT_EQ(Describe(c.rcCell), Describe(rc));
    }

    // bClearAfter is expected only for divisions 6, 7 and 9.
    const bool kClears[MAX_DIVISION + 1] = {false, false, false, false, false, false, true, true, false, true, false};
    for (int nDivision = 0; nDivision <= MAX_DIVISION; ++nDivision)
    {
        DIVISION_LAYOUT layout {};
        ASSERT_TRUE(GetDivisionLayout(nDivision, layout));
        EXPECT_EQ(kClears[nDivision], layout.bClearAfter) << "division " << nDivision;
    }
    DIVISION_LAYOUT layout {};
    EXPECT_FALSE(GetDivisionLayout(-1, layout));
    EXPECT_FALSE(GetDivisionLayout(MAX_DIVISION + 1, layout));
    // An empty client area gives empty cells, not a division by zero.
    ASSERT_TRUE(GetDivisionLayout(10, layout));
    UI_RECT rc {};
    // Channel 7 is on division 10's page, so the call succeeds, but the cell has zero size.
    EXPECT_TRUE(GetChannelCell(layout, 0, 0, 7, rc));
    EXPECT_EQ(Describe({0, 0, 0, 0}), Describe(rc));
}

TEST(DrawLayout, LowestChannelOfTheMask)
{
    // The result is the index of the lowest set bit: 0x18 has bits 3 and 4, giving 3, and 0x80000
    // is bit 19. A mask with no bit set gives -1.
    EXPECT_EQ(-1, LowestMaskChannel(0));
    EXPECT_EQ(0, LowestMaskChannel(0xFFFFFFFF));
    EXPECT_EQ(3, LowestMaskChannel(0x18));
    EXPECT_EQ(19, LowestMaskChannel(0x80000));
    // Bits past the last channel name none.
    EXPECT_EQ(-1, LowestMaskChannel(0x100000));
}

TEST(DrawLayout, APanMovesTheZoomAgainstTheDragAndStaysOnThePicture)
{
    struct Case
    {
        UI_RECT rcZoom;
        int dx;
        int dy;
        UI_RECT rcExpected;
    };
    // The zoom moves opposite to the drag by the drag divided by a divisor. The divisor is the
    // picture size over the zoom's far edge plus one, doubled, plus one. The zoom is then held on
    // this picture.
    const UI_RECT picture {0, 0, 1920, 1080};
    const Case cases[] = {
        // Divisors 2 * (1920 / 1281) + 1 = 3 and 2 * (1080 / 721) + 1 = 3.
        {{640, 360, 1280, 720}, 30, -30, {630, 370, 1270, 730}},
        // Divisors 2 * (1920 / 65) + 1 = 59 and 2 * (1080 / 37) + 1 = 59.
        {{0, 0, 64, 36}, 58, 58, {0, 0, 64, 36}},
        // The divisor follows the zoom's far edge: 2 * (1920 / 165) + 1 = 23, 2 * (1080 / 137) + 1 = 15.
        {{100, 100, 164, 136}, 118, -118, {95, 107, 159, 143}},
        // Kept on the picture without changing size.
        {{10, 10, 650, 370}, 300, 300, {0, 0, 640, 360}},
        {{1270, 710, 1910, 1070}, -300, -300, {1280, 720, 1920, 1080}},
        // A zoom never set is kept on the picture; one ending at -1 takes no step.
        {{0, 0, 0, 0}, 5000, 0, {0, 0, 0, 0}},
        {{-5, -5, -1, -1}, 300, 300, {0, 0, 4, 4}},
    };
    // For the zoom never set, the far edge 0 gives a divisor of 2 * 1920 + 1 = 3841. 5000 / 3841 =
    // 1 moves left to -1, and holding the zoom on the picture brings it back to 0.
    for (const Case& c : cases)
    {
        SCOPED_TRACE("zoom " + Describe(c.rcZoom) + " dragged " + std::to_string(c.dx) + ", " + std::to_string(c.dy));
        // The rectangle is changed in place, so each case works on its own copy.
        UI_RECT rc = c.rcZoom;
        PanZoomRect(rc, picture, c.dx, c.dy);
        // In the third case, 118 / 23 = 5 moves left from 100 to 95, and -118 / 15 truncates to
        // -7, moving top from 100 to 107. In the fourth, 1920 / 651 = 2 gives a divisor of 5, so
        // 300 / 5 = 60 would take left to -50. It is held at 0 with the width of 640 kept.
        EXPECT_EQ(Describe(c.rcExpected), Describe(rc));
    }
}

TEST(DrawLayout, CaptionTextsAndFonts)
{
    // Channel numbers are shown from one, padded to four characters, so "CH1 " gains a trailing
    // space and "CH20" none. Date and time fields are zero-padded, and -1 prints with its sign.
    EXPECT_EQ(L"CH1  2024/02/29 13:05:09", FormatCaption(0, true, 2024, 2, 29, 13, 5, 9));
    EXPECT_EQ(L"CH20 1970/01/01 00:00:00", FormatCaption(19, true, 1970, 1, 1, 0, 0, 0));
    // Without the time, only the padded channel label remains.
    EXPECT_EQ(L"CH1 ", FormatCaption(0, false, 2024, 2, 29, 13, 5, 9));
    EXPECT_EQ(L"CH12", FormatCaption(11, false, 0, 0, 0, 0, 0, 0));
    // A camera time the computer could not convert.
    EXPECT_EQ(L"CH3  0000/00/00 -1:-1:-1", FormatCaption(2, true, 0, 0, 0, -1, -1, -1));

    EXPECT_EQ(L"I", FrameTypeLetter(FRAME_TYPE_I));
    EXPECT_EQ(L"P", FrameTypeLetter(FRAME_TYPE_P));
    EXPECT_EQ(L"", FrameTypeLetter(FRAME_TYPE_AUDIO));
    EXPECT_EQ(L"", FrameTypeLetter(0));

    // The index switches from 0 to 1 between 360 and 361.
    EXPECT_EQ(0, CaptionFontIndex(0));
    EXPECT_EQ(0, CaptionFontIndex(360));
    EXPECT_EQ(1, CaptionFontIndex(361));
}

std::vector<std::string> Strokes(const CAPTION_STROKE* p, size_t n)
{
    // Each stroke becomes "kind x,y colour", so a whole caption compares as one vector and a
    // failure lists every stroke.
    std::vector<std::string> out;
    for (size_t i = 0; i < n; ++i)
    {
        // Any line value other than text or title is labelled as a letter.
        const char* pszLine = p[i].nLine == CAPTION_LINE_TEXT    ? "text"
                              : p[i].nLine == CAPTION_LINE_TITLE ? "title"
                                                                 : "letter";
        char szColour[8];
        // The colour is written as six upper-case hex digits, which with the terminator fills 7 of
        // the 8 bytes.
        std::snprintf(szColour, sizeof(szColour), "%06X", p[i].nColour);
        out.push_back(std::string(pszLine) + " " + std::to_string(p[i].x) + "," + std::to_string(p[i].y) + " " +
                      szColour);
    }
    return out;
}

TEST(DrawLayout, CaptionStrokesOutlineEachTextInBlackFirst)
{
    // Each text is drawn five times. Four black strokes sit one pixel off diagonally, then the
    // coloured stroke is drawn at the centre, here (5, 5), so black outlines it.
    const std::vector<std::string> kText = {"text 6,4 000000", "text 6,6 000000", "text 4,4 000000", "text 4,6 000000",
                                            "text 5,5 0000FF"};
    // With the text above it, the title sits 15 pixels lower at y 20. Alone, it takes the text's
    // place at y 5.
    const std::vector<std::string> kTitleBelow = {"title 6,19 000000", "title 6,21 000000", "title 4,19 000000",
                                                  "title 4,21 000000", "title 5,20 FFFFFF"};
    const std::vector<std::string> kTitleAlone = {"title 6,4 000000", "title 6,6 000000", "title 4,4 000000",
                                                  "title 4,6 000000", "title 5,5 FFFFFF"};
    std::vector<std::string> kTextAndTitle = kText;
    kTextAndTitle.insert(kTextAndTitle.end(), kTitleBelow.begin(), kTitleBelow.end());

    struct Case
    {
        int nType;
        bool bTitle;
        std::vector<std::string> expected;
    };
    // Types 3 and 0 draw only the text without a title. Type 6, title-only in the first test,
    // draws just the title. Type 12, also title-only, draws nothing when no title is asked for.
    const Case cases[] = {
        {3, true, kTextAndTitle},  {3, false, kText},      {0, false, kText},
        {13, true, kTextAndTitle}, {6, true, kTitleAlone}, {12, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("device type " + std::to_string(c.nType) + (c.bTitle ? " with a title" : ""));
        // The array is sized to the most strokes a call may write; the returned count says how
        // many were filled.
        CAPTION_STROKE strokes[MAX_CAPTION_STROKES];
        const size_t n = GetCaptionStrokes(c.nType, c.bTitle, strokes);
        EXPECT_EQ(c.expected, Strokes(strokes, n));
    }

    CAPTION_STROKE strokes[MAX_CAPTION_STROKES];
    // Type 0 yields no letter strokes.
    EXPECT_EQ(0u, GetLetterStrokes(0, 200, 150, strokes)) << "the idle control";
    // For type 3 in a 200 x 150 area, the letter's centre is 20 pixels in from the bottom-right
    // corner, at (180, 130), outlined the same way.
    const size_t n = GetLetterStrokes(3, 200, 150, strokes);
    const std::vector<std::string> kLetter = {"letter 181,129 000000", "letter 181,131 000000", "letter 179,129 000000",
                                              "letter 179,131 000000", "letter 180,130 00FFFF"};
    EXPECT_EQ(kLetter, Strokes(strokes, n));
}

TEST(DrawLayout, ShownPositionFollowsTheReferenceChannel)
{
    struct Step
    {
        int nChannel;
        int32_t nTime;
        bool bSingle;
        int nSingleChannel;
        bool bRemember;
        bool bShownPos;
        bool bLastDrawn;
    };
    // The reference becomes channel 2 at the first timed step. Showing 5 alone moves it to 5, and
    // it stays there after the view ends, so channel 2 no longer reports the shown position.
    const Step steps[] = {
        {4, 0, false, 0, true, false, false}, // no time: no reference chosen yet
        {2, 100, false, 0, true, true, true}, // the first with a time becomes the reference
        {0, 100, false, 0, true, false, true},
        {2, 101, false, 0, false, true, false}, // a repaint is not remembered
        {5, 102, true, 5, true, true, true},    // shown alone: the reference follows
        {2, 103, true, 5, true, false, true},
        {5, 104, false, 5, true, true, true}, // and keeps following after the view ends
        {2, 105, false, 5, true, false, true},
        {5, 0, false, 5, true, false, false},
    };
    // One state is carried through every step, so their order matters: each result depends on the
    // reference chosen earlier.
    SHOWN_CHANNEL state;
    int nStep = 0;
    for (const Step& s : steps)
    {
        SCOPED_TRACE("step " + std::to_string(nStep++));
        const SHOWN_UPDATE update =
            UpdateShownChannel(state, s.nChannel, s.nTime, s.bSingle, s.nSingleChannel, s.bRemember);
        // In these steps, bShownPos is set only for the reference channel's frames with a non-zero
        // time, remembered or not. bLastDrawnPos is set for any remembered frame with a non-zero
        // time.
        EXPECT_EQ(s.bShownPos, update.bShownPos);
        EXPECT_EQ(s.bLastDrawn, update.bLastDrawnPos);
    }
}

} // namespace

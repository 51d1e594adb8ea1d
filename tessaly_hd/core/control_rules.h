// The decisions of the high-definition viewer's owner-drawn controls, apart
// from any window: which state image an image button shows, how its state
// follows a click, which image of its strip a check box draws and how a click
// advances it, and the speed indicator's running light.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------
// Image button

// Style bits given with the button's bitmap.
constexpr uint32_t IMGBTN_SHOW_STATE = 0x01; // state 1 shows image 2, highlight image 1
constexpr uint32_t IMGBTN_TOGGLE = 0x02;     // a click flips the state
constexpr uint32_t IMGBTN_HIGHLIGHT = 0x20;  // the highlighted state may be set

// A strip holds one to four state images side by side.
constexpr int kImgButtonMaxImages = 4;
constexpr int kImgNormal = 0;
constexpr int kImgPressed = 1; // also the highlighted state
constexpr int kImgActive = 2;  // also any styled button while disabled
constexpr int kImgDisabled = 3;

struct ImgButtonLook
{
    bool bDisabled = false; // ODS_DISABLED
    bool bSelected = false; // ODS_SELECTED: the button is held down
    uint32_t nStyle = 0;
    int nState = 0;
    int nHighlighted = 0;
};

// The image the look asks for, before falling back for a missing image.
int ImgButtonImageFor(const ImgButtonLook& look);

// The image drawn from a strip of nImageCount images: a state whose image the
// strip lacks shows image 0.
int ImgButtonImageDrawn(const ImgButtonLook& look, int nImageCount);

// A strip of nCount images in a bitmap nBitmapWidth wide: the width of one
// image, or 0 when the count or the bitmap cannot make one.
int ImgButtonStateWidth(int nBitmapWidth, int nCount);

// The state after the left button went down on the button: a plain (not
// toggling) button loses its state at the press.
int ImgButtonStateAfterPress(uint32_t nStyle, int nState);

// The state after the left button came up. Only a release inside the button
// is a click; a press dragged out and released elsewhere changes nothing.
int ImgButtonStateAfterRelease(uint32_t nStyle, int nState, bool bInside);

// ---------------------------------------------------------------------------
// Check box

// Image-strip width of one check-box image.
constexpr int kAdvCheckImageWidth = 14;

struct AdvCheckBoxKind
{
    bool bOwnerDraw = false; // the style was turned into BS_OWNERDRAW
    bool bThreeState = false;
    bool bCheckBox = false;
    bool bRadio = false;
    uint32_t nStyle = 0; // the style to give the window
};

// From the window style at subclassing. A disabled window is left a standard
// button.
AdvCheckBoxKind AdvCheckBoxKindFromStyle(uint32_t nStyle);

// The state a click inside the control leaves: radio buttons check, three
// state boxes cycle 0 -> 1 -> 2 -> 0, others 0 -> 1 -> 0.
int AdvCheckBoxNextState(int nState, bool bThreeState, bool bRadio);

// The index into the image strip: 0 unchecked, 1 unchecked with hover,
// 2 checked, 3 checked with hover, 4 disabled checked, 5 disabled unchecked,
// 6 to 9 the same four for radio buttons.
int AdvCheckBoxImageIndex(bool bEnabled, bool bRadio, bool bHover, int nState);

// ---------------------------------------------------------------------------
// Speed indicator

// The blink period in milliseconds for a play speed: 1, 2, 4 and 8 halve it
// from one second; another non-zero speed runs as fast as the system allows
// (0); speed 0 blinks not at all (-1).
int SpeedBlinkPeriod(int nSpeed);

// The lit triangle's next place: 1 -> 2 -> 3 -> 1, from none to 1.
int SpeedNextLit(int nLit);

struct SpeedTriangle
{
    int x[3];
    int y[3];
};

// The six triangles: 1 to 3 point right (left to right), 4 to 6 point left.
const SpeedTriangle& SpeedTriangleShape(int nTriangle);

// The triangle (1 to 6) that stands at place nPlace (1 to 3) of a direction:
// forward runs over 1, 2, 3, backward over 6, 5, 4.
int SpeedTriangleAt(bool bForward, int nPlace);

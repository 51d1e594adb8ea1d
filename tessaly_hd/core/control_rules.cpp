#include "tessaly_hd/core/control_rules.h"

namespace
{

// Button styles of the window layer, repeated here so that the core stays
// free of Windows headers.
constexpr uint32_t kStyleCheckBox = 0x2;        // BS_CHECKBOX
constexpr uint32_t kStyleAutoCheckBox = 0x3;    // BS_AUTOCHECKBOX
constexpr uint32_t kStyleRadioButton = 0x4;     // BS_RADIOBUTTON
constexpr uint32_t kStyleAutoRadio = 0x9;       // BS_AUTORADIOBUTTON
constexpr uint32_t kStyleOwnerDraw = 0xB;       // BS_OWNERDRAW
constexpr uint32_t kStyleTypeMask = 0xF;        // BS_TYPEMASK
constexpr uint32_t kStyleDisabled = 0x08000000; // WS_DISABLED

constexpr int kBlinkSlowestMs = 1000;

const SpeedTriangle kTriangles[6] = {
    {{8, 8, 16}, {11, 19, 15}},  {{20, 20, 28}, {11, 19, 15}}, {{32, 32, 40}, {11, 19, 15}},
    {{8, 16, 16}, {15, 19, 11}}, {{20, 28, 28}, {15, 19, 11}}, {{32, 40, 40}, {15, 19, 11}},
};

} // namespace

int ImgButtonImageFor(const ImgButtonLook& look)
{
    if (look.bDisabled)
        return look.nStyle != 0 ? kImgActive : kImgDisabled;
    if (look.bSelected)
        return kImgPressed;
    if (!(look.nStyle & IMGBTN_SHOW_STATE))
        return kImgNormal;
    if (look.nState == 1)
        return kImgActive;
    if (look.nHighlighted == 1 && (look.nStyle & IMGBTN_HIGHLIGHT))
        return kImgPressed;
    return kImgNormal;
}

int ImgButtonImageDrawn(const ImgButtonLook& look, int nImageCount)
{
    const int nImage = ImgButtonImageFor(look);
    return nImage < nImageCount ? nImage : kImgNormal;
}

int ImgButtonStateWidth(int nBitmapWidth, int nCount)
{
    if (nCount < 1 || nCount > kImgButtonMaxImages || nBitmapWidth <= 0)
        return 0;
    return nBitmapWidth / nCount;
}

int ImgButtonStateAfterPress(uint32_t nStyle, int nState)
{
    return (nStyle & IMGBTN_TOGGLE) ? nState : 0;
}

int ImgButtonStateAfterRelease(uint32_t nStyle, int nState, bool bInside)
{
    if (!bInside)
        return nState;
    if (nStyle & IMGBTN_TOGGLE)
        return nState ? 0 : 1;
    return 1;
}

AdvCheckBoxKind AdvCheckBoxKindFromStyle(uint32_t nStyle)
{
    AdvCheckBoxKind kind;
    kind.nStyle = nStyle;
    if (nStyle & kStyleDisabled)
        return kind;
    kind.bThreeState = (nStyle & 6) == 6 || (nStyle & 5) == 5;
    kind.bCheckBox = kind.bThreeState;
    const uint32_t nType = nStyle & kStyleTypeMask;
    if (nType == kStyleCheckBox || nType == kStyleAutoCheckBox)
        kind.bCheckBox = true;
    else if (nType == kStyleRadioButton || nType == kStyleAutoRadio)
        kind.bRadio = true;
    if (kind.bRadio || kind.bCheckBox)
    {
        kind.bOwnerDraw = true;
        kind.nStyle = (nStyle & ~kStyleTypeMask) | kStyleOwnerDraw;
    }
    return kind;
}

int AdvCheckBoxNextState(int nState, bool bThreeState, bool bRadio)
{
    if (bRadio)
        return 1;
    return (nState + 1) % (bThreeState ? 3 : 2);
}

int AdvCheckBoxImageIndex(bool bEnabled, bool bRadio, bool bHover, int nState)
{
    if (!bEnabled)
        return 4 + (nState != 1 ? 1 : 0);
    return (bRadio ? 6 : 0) + (bHover ? 1 : 0) + 2 * nState;
}

int SpeedBlinkPeriod(int nSpeed)
{
    switch (nSpeed)
    {
    case 0:
        return -1;
    case 1:
        return kBlinkSlowestMs;
    case 2:
        return kBlinkSlowestMs / 2;
    case 4:
        return kBlinkSlowestMs / 4;
    case 8:
        return kBlinkSlowestMs / 8;
    default:
        return 0;
    }
}

int SpeedNextLit(int nLit)
{
    return nLit >= 1 && nLit < 3 ? nLit + 1 : 1;
}

const SpeedTriangle& SpeedTriangleShape(int nTriangle)
{
    if (nTriangle < 1 || nTriangle > 6)
        nTriangle = 1;
    return kTriangles[nTriangle - 1];
}

int SpeedTriangleAt(bool bForward, int nPlace)
{
    return bForward ? nPlace : 7 - nPlace;
}

#include "orvend_viewer/ui/image_button_logic.h"

namespace
{

// The button-type values of the style's low word, spelled here so that this
// file stays free of the Windows headers.
constexpr uint32_t kAutoCheckBoxBits = 0x3;
constexpr uint32_t kAutoRadioButtonBits = 0x9;

} // namespace

int ImageButtonKindFromStyle(uint32_t nStyle)
{
    const uint32_t nLow = nStyle & 0xFFFFu;
    if ((nLow & kAutoCheckBoxBits) == kAutoCheckBoxBits)
        return IMAGEBUTTON_CHECK;
    if ((nLow & kAutoRadioButtonBits) == kAutoRadioButtonBits)
        return IMAGEBUTTON_RADIO;
    return IMAGEBUTTON_PUSH;
}

int ImageButtonFrameWidth(int nStripWidth)
{
    return nStripWidth > 0 ? nStripWidth / kImageButtonFrameCount : 0;
}

int ImageButtonCheckFor(int nKind, int nRequested)
{
    return nKind == IMAGEBUTTON_PUSH ? 0 : nRequested;
}

ImageButtonFrames ChooseImageButtonFrames(int nKind, bool bPressed, bool bHover, int nCheck)
{
    ImageButtonFrames frames {};
    frames.nBase = bPressed ? kFramePressed : (bHover ? kFrameHover : kFrameNormal);
    frames.bCheckedOverlay = nKind != IMAGEBUTTON_PUSH && nCheck != 0;
    return frames;
}

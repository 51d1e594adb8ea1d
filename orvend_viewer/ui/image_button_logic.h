// The decisions of the image button, apart from any window: its kind from the
// template's style and which frames of the strip a state shows. Its radio
// group walk is shared with the other program's check box.
#pragma once

#include "shared/core/radio_group_walk.h"

#include <cstdint>

constexpr int IMAGEBUTTON_PUSH = 0;
constexpr int IMAGEBUTTON_CHECK = 2;
constexpr int IMAGEBUTTON_RADIO = 4;

// The strip's frames from the left; the fourth is in the bitmaps but no state
// shows it.
constexpr int kImageButtonFrameCount = 4;
constexpr int kFrameNormal = 0;
constexpr int kFramePressed = 1;
constexpr int kFrameHover = 2;

// From the low word of the window style, before BS_OWNERDRAW is added:
// BS_AUTOCHECKBOX (both low bits) makes a check box, BS_AUTORADIOBUTTON (the
// bits of 9) a radio button, anything else a push button.
int ImageButtonKindFromStyle(uint32_t nStyle);

// A remainder of the strip's width is dropped.
int ImageButtonFrameWidth(int nStripWidth);

// The state a BM_SETCHECK leaves: push buttons stay unchecked.
int ImageButtonCheckFor(int nKind, int nRequested);

struct ImageButtonFrames
{
    int nBase;            // pressed, else hover, else normal
    bool bCheckedOverlay; // the pressed frame drawn over the base
};

ImageButtonFrames ChooseImageButtonFrames(int nKind, bool bPressed, bool bHover, int nCheck);

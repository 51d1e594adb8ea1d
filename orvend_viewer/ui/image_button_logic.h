// The decisions of the image button, apart from any window: its kind from the
// template's style, which frames of the strip a state shows, and the bounded
// walk over a radio group.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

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
    int nBase;              // pressed, else hover, else normal
    bool bCheckedOverlay;   // the pressed frame drawn over the base
};

ImageButtonFrames ChooseImageButtonFrames(int nKind, bool bPressed, bool bHover, int nCheck);

// Visits the members of a radio group after hStart, as next(member) gives
// them, until the walk comes back to hStart or ends (null). The dialog
// manager's walk skips disabled and hidden controls, so from a start it will
// never return to it circles the others for ever: the walk also ends at the
// first member met again, and after nMaxSteps members. Returns how many were
// visited.
template <class Handle, class Next, class Visit>
int WalkRadioGroup(Handle hStart, Next next, Visit visit, int nMaxSteps)
{
    std::vector<Handle> seen;
    for (Handle h = next(hStart); h && h != hStart && static_cast<int>(seen.size()) < nMaxSteps; h = next(h)) {
        if (std::find(seen.begin(), seen.end(), h) != seen.end())
            break;
        seen.push_back(h);
        visit(h);
    }
    return static_cast<int>(seen.size());
}

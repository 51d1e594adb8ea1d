// What the viewer's captionless dark windows share: the black background
// that their erase handlers paint, and dragging the window by any free spot
// of its client area.
#pragma once

#include "afx/cdc.h"
#include "afx/cwnd.h"

// Fills wnd's client rectangle black through pDC; the answer for the erase
// message (TRUE: erased).
BOOL EraseBackgroundBlack(CWnd& wnd, CDC* pDC);

// The colours of a control's text on these windows, for their WM_CTLCOLOR
// handlers: white on black.
void SetWhiteOnBlack(CDC* pDC);

// The face of an owner-drawn push button on these windows, painted from the
// dialog's WM_CTLCOLOR handler (the button's colour request comes with its
// paint DC just before it would be drawn): grey, with the caption in white on
// black at ptText.
void PaintButtonFace(CDC* pDC, CWnd& button, const wchar_t* pszCaption, CPoint ptText);

// Starts moving wnd as if its caption were pressed at ptClient (a point in
// its client area). The caption message takes screen coordinates: with the
// client point itself the move starts from the wrong place and the window
// jumps as soon as the mouse moves.
void BeginCaptionDrag(CWnd& wnd, CPoint ptClient);

// A scroll bar or trackbar as the sender of WM_HSCROLL; only identifies the
// control to the handler.
#pragma once

#include "afx/cwnd.h"

class CScrollBar : public CWnd
{
public:
    // The attached object when it is a CScrollBar, else a temporary one.
    static CScrollBar* FromHandle(HWND hWnd);
};

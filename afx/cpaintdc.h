// The DC of a WM_PAINT handler: BeginPaint at construction, EndPaint at
// destruction.
#pragma once

#include "afx/cdc.h"

class CWnd;

class CPaintDC : public CDC
{
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;

    PAINTSTRUCT m_ps {};

private:
    HWND m_hWnd;
};

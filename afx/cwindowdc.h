// The whole-window DC (frame included) of a window, released at destruction.
#pragma once

#include "afx/cdc.h"

class CWnd;

class CWindowDC : public CDC
{
public:
    explicit CWindowDC(CWnd* pWnd);
    ~CWindowDC() override;

private:
    HWND m_hWnd;
};

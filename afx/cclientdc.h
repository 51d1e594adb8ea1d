// The client-area DC of a window, released at destruction.
#pragma once

#include "afx/cdc.h"

class CWnd;

class CClientDC : public CDC
{
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

private:
    HWND m_hWnd;
};

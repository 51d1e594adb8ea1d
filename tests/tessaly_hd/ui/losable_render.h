// The Direct3D presenter with a clock the test sets and a device the test
// can lose, or keep from being made again: losses the platform here never
// brings about on its own.
#pragma once

#include "tessaly_hd/ui/d3d_video_render.h"

class CLosableRender : public CD3DVideoRender
{
public:
    bool m_bLost = false;
    bool m_bCannotMake = false;
    bool m_bClockSet = false;
    DWORD m_nNow = 0;

    BOOL Create(HWND hWnd, int nWidth, int nHeight) override
    {
        return m_bCannotMake ? FALSE : CD3DVideoRender::Create(hWnd, nWidth, nHeight);
    }

protected:
    DWORD NowMs() override { return m_bClockSet ? m_nNow : CD3DVideoRender::NowMs(); }
    HRESULT DeviceState() override { return m_bLost ? D3DERR_DEVICELOST : CD3DVideoRender::DeviceState(); }
};

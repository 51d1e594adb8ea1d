// A progress bar (common control).
#pragma once

#include "afx/cwnd.h"

#include <commctrl.h>

class CProgressCtrl : public CWnd
{
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        // Goes through CWnd::Create, which adds WS_CHILD, so the bar is always a child of
        // pParentWnd.
        return CWnd::Create(PROGRESS_CLASSW, nullptr, dwStyle, rect, pParentWnd, nID);
    }

    // PBM_SETRANGE packs both bounds into the low and high words of lParam, so they are limited to
    // 16 bits; SetRange32 passes each bound whole.
    void SetRange(short nLower, short nUpper) { ::SendMessageW(m_hWnd, PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper)); }
    void SetRange32(int nLower, int nUpper)
    {
        ::SendMessageW(m_hWnd, PBM_SETRANGE32, static_cast<WPARAM>(nLower), nUpper);
    }
    // Returns the position before.
    int SetPos(int nPos) { return static_cast<int>(::SendMessageW(m_hWnd, PBM_SETPOS, static_cast<WPARAM>(nPos), 0)); }
    int GetPos() const { return static_cast<int>(::SendMessageW(m_hWnd, PBM_GETPOS, 0, 0)); }
    int OffsetPos(int nPos)
    {
        // Moves the position by nPos, which may be negative, and returns the position before the
        // move.
        return static_cast<int>(::SendMessageW(m_hWnd, PBM_DELTAPOS, static_cast<WPARAM>(nPos), 0));
    }
    int SetStep(int nStep)
    {
        return static_cast<int>(::SendMessageW(m_hWnd, PBM_SETSTEP, static_cast<WPARAM>(nStep), 0));
    }
    // Advances by the increment last given to SetStep.
    int StepIt() { return static_cast<int>(::SendMessageW(m_hWnd, PBM_STEPIT, 0, 0)); }
};

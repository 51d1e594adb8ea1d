// A static control.
#pragma once

#include "afx/cwnd.h"

class CStatic : public CWnd
{
public:
    BOOL Create(LPCWSTR pszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF)
    {
        // Uses the system STATIC class through CWnd::Create, which adds WS_CHILD; without an ID
        // argument every such control gets 0xFFFF.
        return CWnd::Create(L"STATIC", pszText, dwStyle, rect, pParentWnd, nID);
    }

    // SS_BITMAP controls; returns the bitmap shown before.
    HBITMAP SetBitmap(HBITMAP hBitmap)
    {
        return reinterpret_cast<HBITMAP>(
            ::SendMessageW(m_hWnd, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hBitmap)));
    }
    // Reads the bitmap the control shows now without changing it.
    HBITMAP GetBitmap() const
    {
        return reinterpret_cast<HBITMAP>(::SendMessageW(m_hWnd, STM_GETIMAGE, IMAGE_BITMAP, 0));
    }
};

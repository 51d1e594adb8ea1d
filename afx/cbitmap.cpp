/*
 * Creates or loads a bitmap and attaches it to the object, or wraps a bitmap that no object owns
 * for the current message.
 */
#include "afx/cbitmap.h"

#include "afx/afx_thread_state.h"
#include "afx/cdc.h"
#include "afx/cwinapp.h"

CBitmap* CBitmap::FromHandle(HBITMAP hBitmap)
{
    return AfxTempBitmap(hBitmap);
}

BOOL CBitmap::LoadBitmap(UINT nIDResource)
{
    return LoadBitmap(MAKEINTRESOURCEW(nIDResource));
}

BOOL CBitmap::LoadBitmap(LPCWSTR pszResourceName)
{
    return Attach(::LoadBitmapW(AfxGetResourceHandle(), pszResourceName));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight)
{
    // pDC must not be null; the new bitmap takes the format of pDC's device context.
    return Attach(::CreateCompatibleBitmap(pDC->m_hDC, nWidth, nHeight));
}

BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitsPerPixel, const void* pBits)
{
    return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitsPerPixel, pBits));
}

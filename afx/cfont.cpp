/*
 * Creates GDI fonts and passes each new handle to Attach, so the returned BOOL covers both the
 * creation and the attach. CreatePointFont turns a point size into a LOGFONTW height and then goes
 * through CreateFontIndirect.
 */
#include "afx/cfont.h"

#include "afx/afx_thread_state.h"
#include "afx/cdc.h"

CFont* CFont::FromHandle(HFONT hFont)
{
    return AfxTempFont(hFont);
}

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE bStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                       BYTE nQuality, BYTE nPitchAndFamily, LPCWSTR pszFaceName)
{
    return Attach(::CreateFontW(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline, bStrikeOut,
                                nCharSet, nOutPrecision, nClipPrecision, nQuality, nPitchAndFamily, pszFaceName));
}

BOOL CFont::CreateFontIndirect(const LOGFONTW* pLogFont)
{
    return Attach(::CreateFontIndirectW(pLogFont));
}

BOOL CFont::CreatePointFont(int nPointSize, LPCWSTR pszFaceName, CDC* pDC)
{
    HDC hDC = pDC ? pDC->m_hDC : ::GetDC(nullptr);
    // The screen DC is borrowed only to read its vertical resolution and is released straight
    // away.
    const int nPixelsPerInch = ::GetDeviceCaps(hDC, LOGPIXELSY);
    if (!pDC)
        ::ReleaseDC(nullptr, hDC);

    // Example: nPointSize 90 at 96 pixels per inch gives MulDiv(90, 96, 720) = 12, so lfHeight is
    // -12.
    LOGFONTW logFont {};
    // Negative: the character height without the internal leading, which is
    // what a point size means. 720 = tenths of a point per inch.
    logFont.lfHeight = -::MulDiv(nPointSize, nPixelsPerInch, 720);
    logFont.lfCharSet = DEFAULT_CHARSET;
    // lstrcpynW truncates a long face name to fit LF_FACESIZE with its terminator.
    lstrcpynW(logFont.lfFaceName, pszFaceName ? pszFaceName : L"", LF_FACESIZE);
    return CreateFontIndirect(&logFont);
}

// A GDI font owned for the life of the object.
#pragma once

#include "afx/cgdiobject.h"

class CDC;

class CFont : public CGdiObject
{
public:
    static CFont* FromHandle(HFONT hFont);

    BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                    BYTE bUnderline, BYTE bStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                    BYTE nQuality, BYTE nPitchAndFamily, LPCWSTR pszFaceName);
    BOOL CreateFontIndirect(const LOGFONTW* pLogFont);
    // nPointSize in tenths of a point, converted with the vertical resolution
    // of pDC, or of the screen when pDC is null (MM_TEXT mapping).
    BOOL CreatePointFont(int nPointSize, LPCWSTR pszFaceName, CDC* pDC = nullptr);
    int GetLogFont(LOGFONTW* pLogFont) const { return GetObject(sizeof(LOGFONTW), pLogFont); }
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};

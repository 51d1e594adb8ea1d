// The GDI side of one exported file: the canvas bitmap the writer reads, its
// memory DC with the caption font, and the preview's DC. Each is given back
// when the file ends, whichever way it ends.
#pragma once

#include "orvend_viewer/avi_export/export_logic.h"
#include "orvend_viewer/engine/frame_records.h"

#include "afx/afx_windows.h"

#include <string>

class CExportCanvas
{
public:
    CExportCanvas(HWND hPreview, const EXPORT_SIZE& size);
    ~CExportCanvas();
    CExportCanvas(const CExportCanvas&) = delete;
    CExportCanvas& operator=(const CExportCanvas&) = delete;

    bool IsReady() const { return m_hOldBitmap != nullptr; }
    HBITMAP Bitmap() const { return m_hCanvas; }

    void SelectFont(HFONT hFont);
    // The decoded picture onto the whole canvas, by the device type's layout.
    void Draw(const PICTURE_INFO& picture, const EXPORT_CANVAS& layout);
    void Caption(const std::wstring& strText);
    // The source part of the canvas onto the preview's whole client area.
    void ShowPreview(const EXPORT_SIZE& source);

private:
    HWND m_hPreview;
    HDC m_hPreviewDC = nullptr;
    RECT m_rcPreview {};
    HBITMAP m_hCanvas = nullptr;
    HDC m_hMemDC = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    HGDIOBJ m_hOldFont = nullptr;
};

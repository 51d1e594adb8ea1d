// The GDI side of one exported file: the canvas bitmap the writer reads, its
// memory DC with the caption font, and the preview's DC. Each is given back
// when the file ends, whichever way it ends.
#pragma once

#include "orvend_viewer/avi_export/export_logic.h"
#include "orvend_viewer/core/picture_scaler.h"
#include "orvend_viewer/engine/frame_records.h"

#include "afx/afx_windows.h"

#include <cstdint>
#include <string>
#include <vector>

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
    // A picture of the canvas's size is copied; one of another size is
    // stretched and smoothed as a halftone stretch smooths it, by the
    // program's own scaler: Wine's halftone stretch of a 704x576 picture onto
    // a 720x480 canvas takes 20 ms or more, longer than the picture's
    // compression.
    void Draw(const PICTURE_INFO& picture, const EXPORT_CANVAS& layout);
    void Caption(const std::wstring& strText);
    // The source part of the canvas onto the preview's whole client area,
    // smoothed as a halftone stretch smooths it: reduced by area, so fine
    // detail averages out. Wine's halftone stretch costs several
    // milliseconds a picture, as long as the rest of the drawing together,
    // and weighs only two source pixels an output pixel, so fine stripes
    // come out as a coarser pattern: the canvas is read back and scaled here
    // instead, and GDI only copies the result. A source that reaches past
    // the canvas (a camera's picture that grew in the file) is still left to
    // GDI.
    void ShowPreview(const EXPORT_SIZE& source);

private:
    bool ScalePreview(const EXPORT_SIZE& source, int nWidth, int nHeight);

    HWND m_hPreview;
    HDC m_hPreviewDC = nullptr;
    RECT m_rcPreview {};
    HBITMAP m_hCanvas = nullptr;
    HDC m_hMemDC = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    HGDIOBJ m_hOldFont = nullptr;
    EXPORT_SIZE m_canvasSize {};
    CPictureScaler m_drawScaler;
    std::vector<uint8_t> m_vDrawn; // the stretched picture, top row first
    CPictureScaler m_scaler;
    std::vector<uint8_t> m_vCanvas;  // the canvas read back, top row first
    std::vector<uint8_t> m_vPreview; // the preview's pixels, top row first
};

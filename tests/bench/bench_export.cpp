// Measures the Make AVI export of one channel, step by step as the dialog
// runs it: the reader and the decoder bank, the canvas (the picture drawn
// onto it, the caption, the copy to a preview window) and the AVI writer with
// the installed MS Video 1 compressor. Every frame of the channel after its
// first key frame is exported into one file.
// Prints one line:
//   export WIDTHxHEIGHT PICTURES pictures FPS pictures/s REALTIME x real time;
//   ms per picture: read+decode A draw+caption+preview B writer C (getdibits D)
// where the writer's time is the whole AddFrame (reading the canvas back,
// compressing and writing) and D is what reading the canvas back alone costs,
// measured by a read of the same canvas outside the other clocks.
// With RAW the canvas pictures are also written there top row first as
// 32-bit BGR0, for the Linux ffmpeg to encode the very same pictures.
//
// Usage: bench_export.exe BACKUP CHANNEL AVI [RAW]   (CHANNEL from 1)
#include "orvend_viewer/avi_export/avi_writer.h"
#include "orvend_viewer/avi_export/export_canvas.h"
#include "orvend_viewer/avi_export/export_logic.h"
#include "orvend_viewer/engine/frame_ctrl.h"
#include "orvend_viewer/engine/frame_decode.h"
#include "shared/core/recorder_time.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The recorders' frame rate: a channel exported at this rate runs in real time.
constexpr double kRealTimeFps = 25.0;
// The dialog's preview (301 x 170 dialog units) in pixels at its font.
constexpr int kPreviewWidth = 452;
constexpr int kPreviewHeight = 276;

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to, const LARGE_INTEGER& frequency)
{
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

LARGE_INTEGER Now()
{
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return now;
}

void DrainMessages()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

int Fail(const char* pszWhat)
{
    std::fprintf(stderr, "bench_export: %s\n", pszWhat);
    return 1;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 4)
        return Fail("usage: bench_export.exe BACKUP CHANNEL AVI [RAW]");
    const int nChannel = _wtoi(argv[2]) - 1;
    FILE* pRaw = argc > 4 ? _wfopen(argv[4], L"wb") : nullptr;
    if (argc > 4 && !pRaw)
        return Fail("cannot write the raw pictures");

    CFrameCtrl reader(argv[1]);
    if (!reader.Open())
        return Fail("cannot open the backup");
    const int nDeviceType = reader.m_nDeviceType;
    CFrameDecode decode(nDeviceType);
    const EXPORT_SIZE decoderSize = ExportDecoderSize(nDeviceType);
    decode.Init(decoderSize.nWidth, decoderSize.nHeight, EXPORT_PIXEL_BUFFER_SIZE);

    std::unique_ptr<uint8_t[]> pFrameBuffer(new uint8_t[FRAME_BUFFER_SIZE]);
    std::unique_ptr<uint8_t[]> pPixels(new uint8_t[EXPORT_PIXEL_BUFFER_SIZE]);
    FRAME_INFO frame {};
    frame.pBuffer = pFrameBuffer.get();
    PICTURE_INFO picture {};
    InitPictureInfo(picture);
    picture.pPixels = pPixels.get();

    const HWND hPreview = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE | SS_BLACKRECT, 0, 0,
                                            kPreviewWidth, kPreviewHeight, nullptr, nullptr, nullptr, nullptr);
    if (!hPreview)
        return Fail("no preview window");
    const HFONT hFont =
        ::CreateFontW(CAPTION_FONT_SMALL, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, L"MS Sans Serif");

    if (reader.ReadNextChannelKeyFrame(frame, nChannel) != FRAME_READ_OK)
        return Fail("no key frame on the channel");
    decode.Decode(frame.pBuffer, frame.nPayloadLength, frame.nChannel, picture);
    const EXPORT_CANVAS layout = ExportCanvas(nDeviceType, picture.nWidth, picture.nHeight);
    if (!layout.bDrawn)
        return Fail("the device type has no canvas");
    CExportCanvas canvas(hPreview, layout.canvas);
    if (!canvas.IsReady())
        return Fail("no canvas bitmap");
    canvas.SelectFont(hFont);
    CAviWriter writer(argv[3], MAKEFOURCC('M', 'S', 'V', 'C'), ExportFramesPerSecond(frame.fFramesPerSecond), 0);

    // The canvas read back top row first, as the raw file wants it.
    BITMAPINFO readBack {};
    readBack.bmiHeader.biSize = sizeof(readBack.bmiHeader);
    readBack.bmiHeader.biWidth = layout.canvas.nWidth;
    readBack.bmiHeader.biHeight = -layout.canvas.nHeight;
    readBack.bmiHeader.biPlanes = 1;
    readBack.bmiHeader.biBitCount = 32;
    readBack.bmiHeader.biCompression = BI_RGB;
    std::vector<uint8_t> vCanvas(static_cast<size_t>(layout.canvas.nWidth) * layout.canvas.nHeight * 4);
    const HDC hReadDC = ::CreateCompatibleDC(nullptr);

    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    double fDecode = 0;
    double fDraw = 0;
    double fWriter = 0;
    double fReadBack = 0;
    int nPictures = 0;
    std::wstring strCaption;
    for (;;)
    {
        const LARGE_INTEGER t0 = Now();
        if (reader.ReadNextChannelFrame(frame, nChannel) != FRAME_READ_OK)
            break;
        decode.Decode(frame.pBuffer, frame.nPayloadLength, frame.nChannel, picture);
        const LARGE_INTEGER t1 = Now();
        canvas.Draw(picture, layout);
        if (frame.nTime != 0)
        {
            RECORDER_TIME fields {};
            SecondsToDateTime(frame.nTime, fields);
            strCaption = ExportCaption(frame.nChannel, fields);
        }
        if (layout.bCaption)
            canvas.Caption(strCaption);
        canvas.ShowPreview(layout.preview);
        DrainMessages();
        const LARGE_INTEGER t2 = Now();
        const HRESULT hr = writer.AddFrame(canvas.Bitmap(), frame.nTime);
        const LARGE_INTEGER t3 = Now();
        if (FAILED(hr))
            return Fail("the writer refused a picture: is the compressor installed?");
        ::GetDIBits(hReadDC, canvas.Bitmap(), 0, static_cast<UINT>(layout.canvas.nHeight), vCanvas.data(), &readBack,
                    DIB_RGB_COLORS);
        const LARGE_INTEGER t4 = Now();
        if (pRaw)
            std::fwrite(vCanvas.data(), 1, vCanvas.size(), pRaw);
        fDecode += Seconds(t0, t1, frequency);
        fDraw += Seconds(t1, t2, frequency);
        fWriter += Seconds(t2, t3, frequency);
        fReadBack += Seconds(t3, t4, frequency);
        ++nPictures;
    }
    if (pRaw)
        std::fclose(pRaw);
    ::DeleteDC(hReadDC);
    if (nPictures == 0)
        return Fail("no picture exported");

    const double fTotal = fDecode + fDraw + fWriter;
    const double fPerSecond = nPictures / fTotal;
    std::printf("export %dx%d %d pictures %.1f pictures/s %.2f x real time; ms per picture: read+decode %.2f "
                "draw+caption+preview %.2f writer %.2f (getdibits %.2f)\n",
                layout.canvas.nWidth, layout.canvas.nHeight, nPictures, fPerSecond, fPerSecond / kRealTimeFps,
                1000 * fDecode / nPictures, 1000 * fDraw / nPictures, 1000 * fWriter / nPictures,
                1000 * fReadBack / nPictures);
    ::DestroyWindow(hPreview);
    ::DeleteObject(hFont);
    return 0;
}

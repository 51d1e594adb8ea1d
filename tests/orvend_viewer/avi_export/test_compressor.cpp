/*
 * Installs a video compressor into this process and records what a codec stream asks of it, with
 * its behaviour set by a shared mode. The constructor stores the mode and the small-frame size,
 * empties the log, then installs DriverProc. Stream messages reach DriverProc, which answers
 * format queries according to the mode and hands each frame to Compress. Every frame request and
 * any frames-info message is recorded in the log, which Log reads back. Because this state is
 * shared by the whole file, only one compressor can be installed at a time.
 */
#include "tests/orvend_viewer/avi_export/test_compressor.h"

#include <algorithm>
#include <cstring>

namespace test_compressor
{
namespace
{

// The driver procedure is a plain function, so the installed compressor's
// settings and log live here.
MODE g_mode = MODE::SMALL_FRAMES;
DWORD g_nSmallFrameBytes = 64;
CALL_LOG g_log;

LRESULT GetFormat(const BITMAPINFOHEADER* pInput, BITMAPINFOHEADER* pOutput)
{
    // With no output header the caller is asking how large the format is, so the header's size is
    // returned.
    if (!pOutput)
        return sizeof(BITMAPINFOHEADER);
    *pOutput = *pInput;
    pOutput->biSize = sizeof(BITMAPINFOHEADER);
    // Other modes keep the input format, so frames pass through as uncompressed pictures.
    if (g_mode == MODE::SMALL_FRAMES)
    {
        pOutput->biCompression = kFourcc;
        pOutput->biSizeImage = g_nSmallFrameBytes;
    }
    return ICERR_OK;
}

LRESULT Compress(ICCOMPRESS* pCompress)
{
    g_log.compressCalls.push_back({pCompress->dwFrameSize, pCompress->dwQuality, pCompress->dwFlags});
    if (g_mode == MODE::COPY_INPUT)
    {
        const DWORD nBytes = pCompress->lpbiInput->biSizeImage;
        // Copies the input picture's biSizeImage bytes; the buffer comes from
        // ICM_COMPRESS_GET_SIZE, which answers at least that.
        std::memcpy(pCompress->lpOutput, pCompress->lpInput, nBytes);
        pCompress->lpbiOutput->biSizeImage = nBytes;
    }
    else
    {
        // Each frame's bytes tell its number, so the frames differ.
        std::memset(pCompress->lpOutput, static_cast<int>(pCompress->lFrameNum & 0xFF), g_nSmallFrameBytes);
        pCompress->lpbiOutput->biSizeImage = g_nSmallFrameBytes;
    }
    // Every frame is reported as a key frame, whatever the mode.
    if (pCompress->lpdwFlags)
        *pCompress->lpdwFlags = AVIIF_KEYFRAME;
    return ICERR_OK;
}

LRESULT CALLBACK DriverProc(DWORD_PTR, HDRVR, UINT nMessage, LPARAM lParam1, LPARAM lParam2)
{
    switch (nMessage)
    {
    case DRV_LOAD:
    case DRV_FREE:
    case DRV_ENABLE:
    case DRV_DISABLE:
    case DRV_OPEN:
    case DRV_CLOSE:
        // A nonzero answer accepts each driver lifecycle message.
        return 1;
    case ICM_GETINFO:
    {
        auto* pInfo = reinterpret_cast<ICINFO*>(lParam1);
        std::memset(pInfo, 0, sizeof(*pInfo));
        pInfo->dwSize = sizeof(*pInfo);
        pInfo->fccType = ICTYPE_VIDEO;
        pInfo->fccHandler = kFourcc;
        pInfo->dwFlags = VIDCF_QUALITY | VIDCF_CRUNCH;
        return sizeof(*pInfo);
    }
    case ICM_COMPRESS_QUERY:
        // REFUSE_FORMAT also refuses the output format and the begin message.
        return g_mode == MODE::REFUSE_FORMAT ? ICERR_BADFORMAT : ICERR_OK;
    case ICM_COMPRESS_GET_FORMAT:
        if (g_mode == MODE::REFUSE_FORMAT)
            return ICERR_BADFORMAT;
        return GetFormat(reinterpret_cast<const BITMAPINFOHEADER*>(lParam1),
                         reinterpret_cast<BITMAPINFOHEADER*>(lParam2));
    case ICM_COMPRESS_GET_SIZE:
        // The larger of the two sizes fits either mode: for a 720x480 32-bit input, 1382400
        // against 64.
        return std::max<LRESULT>(reinterpret_cast<const BITMAPINFOHEADER*>(lParam1)->biSizeImage, g_nSmallFrameBytes);
    case ICM_COMPRESS_BEGIN:
        return g_mode == MODE::REFUSE_FORMAT ? ICERR_BADFORMAT : ICERR_OK;
    case ICM_COMPRESS_END:
        return ICERR_OK;
    case ICM_COMPRESS_FRAMES_INFO:
        g_log.bFramesInfo = true;
        g_log.framesInfo = *reinterpret_cast<const ICCOMPRESSFRAMES*>(lParam1);
        return ICERR_OK;
    case ICM_COMPRESS:
        return Compress(reinterpret_cast<ICCOMPRESS*>(lParam1));
    case ICM_GETDEFAULTQUALITY:
        *reinterpret_cast<DWORD*>(lParam1) = 7500;
        return ICERR_OK;
    case ICM_GETDEFAULTKEYFRAMERATE:
        *reinterpret_cast<DWORD*>(lParam1) = 15;
        return ICERR_OK;
    default:
        return ICERR_UNSUPPORTED;
    }
}

} // namespace

CInstalled::CInstalled(MODE mode, DWORD nSmallFrameBytes)
{
    g_mode = mode;
    g_nSmallFrameBytes = nSmallFrameBytes;
    // Clears the calls logged while an earlier instance was installed.
    g_log = CALL_LOG();
    m_bInstalled =
        ::ICInstall(ICTYPE_VIDEO, kFourcc, reinterpret_cast<LPARAM>(&DriverProc), nullptr, ICINSTALL_FUNCTION) != FALSE;
}

CInstalled::~CInstalled()
{
    // Removes the compressor only when installing it succeeded.
    if (m_bInstalled)
        ::ICRemove(ICTYPE_VIDEO, kFourcc, 0);
}

const CALL_LOG& CInstalled::Log() const
{
    return g_log;
}

} // namespace test_compressor

// The driver entry of the compressor DLL. The Video for Windows installable
// compressor manager loads the DLL by its Drivers32 entry (vidc.msvc,
// vidc.xvid), opens it once per ICOpen and sends every message to DriverProc.
// The value DRV_OPEN returns comes back as dwDriverId with every later
// message of that open: here it is the open's CCompressorInstance.
#include "media/compressor/compressor_instance.h"

#include <windows.h>
#include <vfw.h>

#include <new>

namespace {

// The driver manager opens a driver once without ICOPEN before the first real
// open (its session instance) and fails the real open when that one is
// refused. The session serves no messages; this id tells it from an instance,
// which is a heap pointer and never 1.
const DWORD_PTR kSessionId = 1;

// Opens for decompressing or drawing are refused: the compressor only
// compresses, and a refused open lets the manager look for a decoder elsewhere.
bool ModeServed(DWORD nMode)
{
    return nMode == ICMODE_COMPRESS || nMode == ICMODE_FASTCOMPRESS || nMode == ICMODE_QUERY;
}

LRESULT Open(ICOPEN* pOpen)
{
    if (!pOpen)
        return kSessionId;
    COMPRESSOR_KIND nKind;
    if (pOpen->fccType != ICTYPE_VIDEO || !KindFromHandler(pOpen->fccHandler, &nKind) || !ModeServed(pOpen->dwFlags)) {
        pOpen->dwError = ICERR_UNSUPPORTED;
        return 0;
    }
    CCompressorInstance* pInstance = new (std::nothrow) CCompressorInstance(nKind);
    pOpen->dwError = pInstance ? ICERR_OK : ICERR_MEMORY;
    return reinterpret_cast<LRESULT>(pInstance);
}

LRESULT InstanceMessage(CCompressorInstance& instance, UINT nMessage, LPARAM lParam1, LPARAM lParam2)
{
    switch (nMessage) {
    case ICM_GETINFO:
        return instance.GetInfo(reinterpret_cast<ICINFO*>(lParam1), static_cast<DWORD>(lParam2));
    case ICM_GETDEFAULTQUALITY:
        if (!lParam1)
            return ICERR_BADPARAM;
        *reinterpret_cast<DWORD*>(lParam1) = CCompressorInstance::kDefaultQuality;
        return ICERR_OK;
    case ICM_GETQUALITY:
        return instance.GetQuality(reinterpret_cast<DWORD*>(lParam1));
    case ICM_SETQUALITY:
        return instance.SetQuality(static_cast<DWORD>(lParam1));
    case ICM_GETSTATE:
    case ICM_SETSTATE:
        // No settings of its own to save or restore: a state of 0 bytes.
        return 0;
    case ICM_CONFIGURE:
    case ICM_ABOUT:
        // No dialogs: asked whether there is one (lParam1 -1), the answer is no.
        return ICERR_UNSUPPORTED;
    case ICM_COMPRESS_QUERY:
        return instance.Query(reinterpret_cast<const BITMAPINFOHEADER*>(lParam1),
                              reinterpret_cast<const BITMAPINFOHEADER*>(lParam2));
    case ICM_COMPRESS_GET_FORMAT:
        return instance.GetFormat(reinterpret_cast<const BITMAPINFOHEADER*>(lParam1),
                                  reinterpret_cast<BITMAPINFOHEADER*>(lParam2));
    case ICM_COMPRESS_GET_SIZE:
        return instance.GetSize(reinterpret_cast<const BITMAPINFOHEADER*>(lParam1));
    case ICM_COMPRESS_FRAMES_INFO:
        return instance.FramesInfo(reinterpret_cast<const ICCOMPRESSFRAMES*>(lParam1), static_cast<DWORD>(lParam2));
    case ICM_COMPRESS_BEGIN:
        return instance.Begin(reinterpret_cast<const BITMAPINFOHEADER*>(lParam1),
                              reinterpret_cast<const BITMAPINFOHEADER*>(lParam2));
    case ICM_COMPRESS:
        return instance.Compress(reinterpret_cast<ICCOMPRESS*>(lParam1), static_cast<DWORD>(lParam2));
    case ICM_COMPRESS_END:
        return instance.End();
    default:
        // Decompressing, drawing and everything else is not offered.
        return ICERR_UNSUPPORTED;
    }
}

} // namespace

extern "C" LRESULT WINAPI DriverProc(DWORD_PTR dwDriverId, HDRVR hDriver, UINT nMessage, LPARAM lParam1,
                                     LPARAM lParam2)
{
    switch (nMessage) {
    case DRV_LOAD:
    case DRV_FREE:
    case DRV_ENABLE:
    case DRV_DISABLE:
        return DRV_OK;
    case DRV_INSTALL:
    case DRV_REMOVE:
        return DRVCNF_OK;
    case DRV_QUERYCONFIGURE:
        return 0;
    case DRV_CONFIGURE:
        return DRVCNF_CANCEL;
    case DRV_OPEN:
        return Open(reinterpret_cast<ICOPEN*>(lParam2));
    case DRV_CLOSE:
        if (dwDriverId != kSessionId)
            delete reinterpret_cast<CCompressorInstance*>(dwDriverId);
        return DRV_OK;
    default:
        break;
    }
    if (nMessage < DRV_USER)
        return DefDriverProc(dwDriverId, hDriver, nMessage, lParam1, lParam2);
    if (dwDriverId == 0 || dwDriverId == kSessionId)
        return ICERR_BADHANDLE;
    CCompressorInstance* pInstance = reinterpret_cast<CCompressorInstance*>(dwDriverId);
    // No exception may unwind into the driver manager.
    try {
        return InstanceMessage(*pInstance, nMessage, lParam1, lParam2);
    } catch (...) {
        return ICERR_INTERNAL;
    }
}

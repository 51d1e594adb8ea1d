/*
 * Derives the capture folder chain and the time-stamped bitmap name from the Documents folder and
 * local time, and the text reporting the save.
 */
#include "orvend_viewer/ui/still_capture.h"

#include "shared/core/text_format.h"

CAPTURE_PATHS BuildCapturePaths(const std::wstring& strDocuments, const RECORDER_TIME& localFields)
{
    CAPTURE_PATHS paths;
    // Each level is built on the one before, so the caller can create CMS and then Capture inside
    // it.
    paths.strCmsFolder = strDocuments + L"\\CMS";
    paths.strCaptureFolder = paths.strCmsFolder + L"\\Capture";
    paths.strFile = paths.strCaptureFolder + L"\\Viewer_" +
                    FormatCalendar(localFields.nYear, localFields.nMonth, localFields.nDay, localFields.nHour,
                                   localFields.nMinute, localFields.nSecond, L'_', L'_', L'_') +
                    L".bmp";
    return paths;
}

CAPTURE_MESSAGE CaptureMessage(const std::wstring& strFile, bool bSaved)
{
    CAPTURE_MESSAGE message;
    // The path leads, so the operator sees which file was meant, saved or not.
    message.strText = strFile + (bSaved ? L" Still image save" : L" Still image save fail");
    message.bError = !bSaved;
    return message;
}

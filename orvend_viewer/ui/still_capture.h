// Where a still capture goes and what the operator is told about it.
#pragma once

#include <string>

#include "shared/core/recorder_time.h"

struct CAPTURE_PATHS
{
    std::wstring strCmsFolder;     // "<Documents>\CMS", created first
    std::wstring strCaptureFolder; // "<Documents>\CMS\Capture"
    std::wstring strFile;          // "<Documents>\CMS\Capture\Viewer_YYYY_MM_DD_hh_mm_ss.bmp"
};

// localFields: the capture time in the computer's local time zone. Two
// captures within one second get the same name; the second replaces the first.
CAPTURE_PATHS BuildCapturePaths(const std::wstring& strDocuments, const RECORDER_TIME& localFields);

struct CAPTURE_MESSAGE
{
    std::wstring strText;
    bool bError; // show the warning icon instead of the information icon
};

// "<path> Still image save" once the picture is written; a failed save says
// so instead of claiming the file exists.
CAPTURE_MESSAGE CaptureMessage(const std::wstring& strFile, bool bSaved);

constexpr const wchar_t* kCaptureMessageCaption = L"Information";

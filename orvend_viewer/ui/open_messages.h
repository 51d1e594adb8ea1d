// The texts the main window shows while it opens a backup. The reader and
// the sound output only report what went wrong; the window says it.
#pragma once

#include "orvend_viewer/engine/frame_ctrl.h"

#include <windows.h>

// The box for a reader's refusal; null for the refusals the user is not told
// about (they are in the debug output).
inline LPCWSTR ReaderRefusalText(READER_OPEN nResult)
{
    switch (nResult)
    {
    case READER_FILE_NOT_OPENED:
        return L"open fail";
    case READER_FORMAT_MISMATCH:
        return L"File format does not fit or does not support the version of the backup files.";
    case READER_READ_SHORT:
        return L"File Read Fail";
    default:
        return nullptr;
    }
}

// The box for a backup whose header is sound but whose data cannot be placed:
// a self-playing backup without its end trailer (cut, or the trailer
// damaged), a trailer that points before the data, data that starts at or
// past the end of the file.
constexpr LPCWSTR BACKUP_DATA_DAMAGED_TEXT = L"The backup data is incomplete or damaged.";

// The box when the sound device cannot play; the backup then plays silent.
constexpr LPCWSTR SOUND_DEVICE_ERROR_TEXT = L"Sound Device Error\n";

// A file in the manner of the framework's CFile, without exceptions: every
// failure is a return value. Positions and lengths are 64-bit, so backups
// beyond 4 GiB read like any other.
#pragma once

#include "afx/afx_windows.h"

class CFile
{
public:
    enum OpenFlags : UINT
    {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareDenyWrite = 0x0020,
        shareDenyNone = 0x0040,
        modeCreate = 0x1000,
        typeBinary = 0x8000,
    };
    enum SeekPosition : UINT
    {
        begin = 0,
        current = 1,
        end = 2
    };

    // What Seek returns when the platform refused the move.
    static constexpr ULONGLONG SEEK_FAILED = ~0ULL;

    CFile() = default;
    ~CFile() { Close(); }
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    BOOL Open(LPCWSTR pszPath, UINT nOpenFlags);
    void Close();
    bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }

    // Bytes read; fewer than asked at the end of the file, 0 on failure.
    UINT Read(void* pBuffer, UINT nCount);
    // Bytes written; fewer than asked on failure.
    UINT Write(const void* pBuffer, UINT nCount);
    // The new position, or SEEK_FAILED (the position is then unchanged).
    ULONGLONG Seek(LONGLONG nOffset, UINT nFrom);
    ULONGLONG SeekToBegin() { return Seek(0, begin); }
    ULONGLONG GetPosition() const;
    // 0 when no file is open or the size cannot be had.
    ULONGLONG GetLength() const;

    HANDLE m_hFile = INVALID_HANDLE_VALUE;
};

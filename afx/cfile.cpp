/*
 * Maps the framework-style flags onto CreateFileW and works the resulting Win32 handle. Read,
 * Write, Seek and the queries each check IsOpen first and report failure only through their return
 * value. Close puts INVALID_HANDLE_VALUE back, which is the state IsOpen tests, so the same object
 * can be opened again.
 */
#include "afx/cfile.h"

BOOL CFile::Open(LPCWSTR pszPath, UINT nOpenFlags)
{
    // Closing first means a reopen never leaks the previous handle.
    Close();

    DWORD dwAccess = GENERIC_READ;
    // The low two bits pick the access; the value 3 matches neither test and stays read-only.
    if ((nOpenFlags & 3) == modeWrite)
        dwAccess = GENERIC_WRITE;
    else if ((nOpenFlags & 3) == modeReadWrite)
        dwAccess = GENERIC_READ | GENERIC_WRITE;

    DWORD dwShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
    // Without shareDenyWrite, other openers may both read and write.
    if (nOpenFlags & shareDenyWrite)
        dwShare = FILE_SHARE_READ;

    // modeCreate creates or truncates; without it the file must already exist.
    const DWORD dwCreate = (nOpenFlags & modeCreate) ? CREATE_ALWAYS : OPEN_EXISTING;
    m_hFile = ::CreateFileW(pszPath, dwAccess, dwShare, nullptr, dwCreate, FILE_ATTRIBUTE_NORMAL, nullptr);
    return IsOpen();
}

void CFile::Close()
{
    if (IsOpen())
    {
        ::CloseHandle(m_hFile);
        m_hFile = INVALID_HANDLE_VALUE;
    }
}

UINT CFile::Read(void* pBuffer, UINT nCount)
{
    if (!IsOpen() || nCount == 0)
        return 0;
    DWORD dwRead = 0;
    if (!::ReadFile(m_hFile, pBuffer, nCount, &dwRead, nullptr))
        return 0;
    return dwRead;
}

UINT CFile::Write(const void* pBuffer, UINT nCount)
{
    if (!IsOpen() || nCount == 0)
        return 0;
    DWORD dwWritten = 0;
    if (!::WriteFile(m_hFile, pBuffer, nCount, &dwWritten, nullptr))
        return 0;
    return dwWritten;
}

ULONGLONG CFile::Seek(LONGLONG nOffset, UINT nFrom)
{
    // The begin, current and end values are passed straight through as FILE_BEGIN, FILE_CURRENT
    // and FILE_END (0, 1, 2).
    if (!IsOpen() || nFrom > end)
        return SEEK_FAILED;
    LARGE_INTEGER distance;
    distance.QuadPart = nOffset;
    LARGE_INTEGER newPos;
    if (!::SetFilePointerEx(m_hFile, distance, &newPos, nFrom))
        return SEEK_FAILED;
    return static_cast<ULONGLONG>(newPos.QuadPart);
}

ULONGLONG CFile::GetPosition() const
{
    if (!IsOpen())
        return 0;
    LARGE_INTEGER zero {};
    LARGE_INTEGER pos;
    // A move of zero from the current position reports the position without changing it.
    if (!::SetFilePointerEx(m_hFile, zero, &pos, FILE_CURRENT))
        return 0;
    return static_cast<ULONGLONG>(pos.QuadPart);
}

ULONGLONG CFile::GetLength() const
{
    LARGE_INTEGER size;
    if (!IsOpen() || !::GetFileSizeEx(m_hFile, &size))
        return 0;
    return static_cast<ULONGLONG>(size.QuadPart);
}

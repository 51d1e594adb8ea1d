/*
 * Random reads from a caller-owned CFile.
 */
#include "shared/window/file_byte_source.h"

uint32_t CFileByteSource::ReadAt(uint64_t nPos, void* pBuf, uint32_t nCount)
{
    // A seek landing elsewhere reads nothing.
    if (m_file.Seek(static_cast<LONGLONG>(nPos), CFile::begin) != nPos)
        return 0;
    return m_file.Read(pBuf, nCount);
}

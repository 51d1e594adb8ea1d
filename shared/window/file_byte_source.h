// The header search reads through this view of an open file.
#pragma once

#include "afx/cfile.h"
#include "shared/core/backup_format.h"

class CFileByteSource : public IByteSource
{
public:
    explicit CFileByteSource(CFile& file) : m_file(file) {}

    uint32_t ReadAt(uint64_t nPos, void* pBuf, uint32_t nCount) override;
    uint64_t GetSize() override { return m_file.GetLength(); }

private:
    CFile& m_file;
};

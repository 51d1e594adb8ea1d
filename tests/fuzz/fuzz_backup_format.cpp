// libFuzzer target of the pure backup-format core. The first input byte picks
// the file's form (odd: self-playing, even: plain); the rest is the file. Each
// run locates the header, checks the trailer rule, decodes the header's text
// fields and walks the bytes for frame records the way the reader does.
// A broken invariant traps, so libFuzzer keeps the input as a crash.
#include "shared/core/backup_format.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace
{

// The reader's frame buffer is 2 MiB and holds the 32-byte header in front of
// the payload.
constexpr uint32_t kMaxPadded = 0x200000 - FILE_HEADER_SIZE;

// The header search reads one block per grid step of its window, for each of
// the two versions, plus the rest of a found record and the "MZ" probe.
constexpr uint64_t MaxLocateReads(uint64_t nSearchLimit)
{
    return 2 * ((nSearchLimit - EXE_DATA_SEARCH_START) / EXE_DATA_SEARCH_STEP + 2) + 1;
}

// Filled into records before a call, so that a field the callee should have
// set or cleared and did not shows up.
constexpr uint8_t kStaleByte = 0xA5;

inline void Require(bool bHolds)
{
    if (!bHolds)
        __builtin_trap();
}

bool IsAllZero(const void* pBytes, size_t nSize)
{
    const uint8_t* p = static_cast<const uint8_t*>(pBytes);
    return std::all_of(p, p + nSize, [](uint8_t b) { return b == 0; });
}

// A plain file shorter than a header leaves the header's missing bytes zero.
bool IsTailZero(const void* pRecord, size_t nRecordSize, uint64_t nFilled)
{
    if (nFilled >= nRecordSize)
        return true;
    return IsAllZero(static_cast<const uint8_t*>(pRecord) + nFilled, nRecordSize - static_cast<size_t>(nFilled));
}

// Presents the input as a file. A self-playing file is "MZ", zeros up to
// EXE_DATA_SEARCH_START, then the input; the zero region is answered here,
// since allocating it would cost 2 MiB a run.
class CMemoryByteSource : public IByteSource
{
public:
    CMemoryByteSource(const uint8_t* pData, size_t nSize, bool bSelfPlaying)
        : m_pData(pData), m_nSize(nSize), m_nBase(bSelfPlaying ? EXE_DATA_SEARCH_START : 0)
    {
    }

    uint32_t ReadAt(uint64_t nPos, void* pBuf, uint32_t nCount) override
    {
        ++m_nReads;
        uint8_t* pOut = static_cast<uint8_t*>(pBuf);
        // The caller's buffer must hold what it asks for, even when less is there to read.
        if (nCount != 0)
            static_cast<void>(*static_cast<volatile uint8_t*>(pOut + nCount - 1));

        const uint64_t nSize = GetSize();
        if (nPos >= nSize)
            return 0;
        const uint32_t nRead = static_cast<uint32_t>(std::min<uint64_t>(nCount, nSize - nPos));
        uint32_t nDone = 0;
        if (nPos < m_nBase)
        {
            nDone = static_cast<uint32_t>(std::min<uint64_t>(nRead, m_nBase - nPos));
            std::memset(pOut, 0, nDone);
            static const uint8_t kExeMagic[EXE_IMAGE_MAGIC_SIZE] = {'M', 'Z'};
            for (uint64_t i = nPos; i < EXE_IMAGE_MAGIC_SIZE && i < nPos + nDone; ++i)
                pOut[i - nPos] = kExeMagic[i];
        }
        if (nDone < nRead)
            std::memcpy(pOut + nDone, m_pData + (nPos + nDone - m_nBase), nRead - nDone);
        return nRead;
    }

    uint64_t GetSize() override { return m_nBase + m_nSize; }

    uint64_t GetReadCount() const { return m_nReads; }

private:
    const uint8_t* m_pData;
    size_t m_nSize;
    uint64_t m_nBase;
    uint64_t m_nReads = 0;
};

void CheckFoundInExe(const BK_HEADER_LOCATION& loc, uint64_t nFileSize, uint64_t nSearchLimit, uint32_t nRecordSize)
{
    const uint64_t nOffset = loc.nHeaderOffset;
    Require(nOffset >= EXE_DATA_SEARCH_START);
    Require((nOffset - EXE_DATA_SEARCH_START) % EXE_DATA_SEARCH_STEP == 0);
    Require(nOffset + FILE_HEADER_SIZE <= nSearchLimit);
    Require(loc.nPositionAfter == nOffset + nRecordSize);
    Require(loc.nPositionAfter <= nFileSize);
}

void CheckLocation(const BK_HEADER_LOCATION& loc, uint64_t nFileSize, uint64_t nSearchLimit)
{
    switch (loc.nResult)
    {
    case HEADER_LOCATE_V2:
        Require(IsAllZero(&loc.InfoV1, sizeof(loc.InfoV1)));
        if (loc.bSelfPlaying)
        {
            Require(loc.InfoV2.ID == BK_INFO_V2_MAGIC && loc.InfoV2.BKVer == BK_INFO_V2_VERSION);
            CheckFoundInExe(loc, nFileSize, nSearchLimit, sizeof(BK_INFO_V2));
        }
        else
        {
            Require(loc.nHeaderOffset == 0);
            Require(loc.nPositionAfter <= std::min<uint64_t>(nFileSize, sizeof(BK_INFO_V2)));
            Require(IsTailZero(&loc.InfoV2, sizeof(loc.InfoV2), loc.nPositionAfter));
        }
        break;
    case HEADER_LOCATE_V1:
        Require(IsAllZero(&loc.InfoV2, sizeof(loc.InfoV2)));
        Require(loc.InfoV1.ID == BK_INFO_V1_MAGIC);
        if (loc.bSelfPlaying)
            CheckFoundInExe(loc, nFileSize, nSearchLimit, sizeof(BK_INFO_V1));
        else
        {
            Require(loc.nHeaderOffset == 0 && loc.nPositionAfter <= sizeof(BK_INFO_V1));
            Require(IsTailZero(&loc.InfoV1, sizeof(loc.InfoV1), loc.nPositionAfter));
        }
        break;
    case HEADER_LOCATE_NOT_FOUND:
    case HEADER_LOCATE_READ_FAILED:
        // Only the search of a self-playing file can fail; a plain file always
        // yields a header. Nothing half-read may be left for the caller.
        Require(loc.bSelfPlaying);
        Require(IsAllZero(&loc.InfoV2, sizeof(loc.InfoV2)) && IsAllZero(&loc.InfoV1, sizeof(loc.InfoV1)));
        break;
    default:
        Require(false);
    }
}

// The trailer's end offset bounds reading: it may never point past the file.
void CheckTrailer(IByteSource& source, const BK_HEADER_LOCATION& loc)
{
    const uint64_t nFileSize = source.GetSize();
    uint8_t trailer[sizeof(BK_EXE_TRAILER)];
    if (nFileSize < sizeof(trailer) ||
        source.ReadAt(nFileSize - sizeof(trailer), trailer, sizeof(trailer)) != sizeof(trailer))
        return;
    uint64_t nTrailerEnd = 0;
    if (!ParseExeTrailer(trailer, nTrailerEnd))
        return;
    const uint64_t nDataStart = loc.nResult == HEADER_LOCATE_V1 ? GetDataStart(loc.InfoV1) : GetDataStart(loc.InfoV2);
    uint64_t nEnd = 0;
    if (ResolveDataEnd(nTrailerEnd, nFileSize, nDataStart, nEnd))
        Require(nEnd <= nFileSize && nEnd <= nTrailerEnd);
}

// Decodes from a copy of exactly the field's size, so that a read past the
// field is caught rather than landing in the next one.
void DecodeField(const uint8_t* pField, size_t nFieldSize, uint32_t nStringFormat)
{
    std::unique_ptr<uint8_t[]> field(new uint8_t[nFieldSize]);
    std::memcpy(field.get(), pField, nFieldSize);
    const std::u16string text = DecodeBkString(field.get(), nFieldSize, nStringFormat);
    // The windows show the text as a C string: it ends at the field's first zero.
    Require(text.size() <= nFieldSize);
    Require(text.find(u'\0') == std::u16string::npos);
}

void DecodeTextFields(const BK_HEADER_LOCATION& loc)
{
    if (loc.nResult == HEADER_LOCATE_V2)
    {
        const BK_INFO_V2& info = loc.InfoV2;
        DecodeField(info.ModelName, sizeof(info.ModelName), info.StringFormat);
        for (const auto& name : info.ChannelName)
            DecodeField(name, sizeof(name), info.StringFormat);
    }
    else if (loc.nResult == HEADER_LOCATE_V1)
    {
        const BK_INFO_V1& info = loc.InfoV1;
        DecodeField(info.PasswordText, sizeof(info.PasswordText), info.StringFormat);
        DecodeField(info.ModelName, sizeof(info.ModelName), info.StringFormat);
        for (const auto& name : info.ChannelName)
            DecodeField(name, sizeof(name), info.StringFormat);
    }
}

// Swaps a copy of exactly the padded size: the swap may move only whole words
// inside the payload length and must leave the rest of the record alone.
void CheckPayloadSwap(const uint8_t* pStored, uint32_t nPadded, uint32_t nPayloadLength)
{
    std::unique_ptr<uint8_t[]> payload(new uint8_t[nPadded]);
    std::memcpy(payload.get(), pStored, nPadded);
    const bool bSwapped = SwapPayloadWords(payload.get(), nPayloadLength);
    const uint32_t nMoved = bSwapped ? (nPayloadLength & ~1u) : 0;
    for (uint32_t i = 0; i < nMoved; ++i)
        Require(payload[i] == pStored[i ^ 1]);
    Require(std::memcmp(payload.get() + nMoved, pStored + nMoved, nPadded - nMoved) == 0);
}

// Forward reading: a 32-byte header, then its padded payload; an unrecognised
// header moves on by one header size. The padded length of the last recognised
// header is kept for the layouts that reuse it.
void WalkRecords(const uint8_t* pData, size_t nSize)
{
    // Each header is classified from its own block, so that a read past its 32 bytes is caught.
    std::unique_ptr<uint8_t[]> header(new uint8_t[FILE_HEADER_SIZE]);
    FRAME_FIELDS fields;
    std::memset(&fields, 0, sizeof(fields));
    uint32_t nKeptPadded = 0;
    size_t nPos = 0;
    while (nSize - nPos >= FILE_HEADER_SIZE)
    {
        std::memcpy(header.get(), pData + nPos, FILE_HEADER_SIZE);
        nPos += FILE_HEADER_SIZE;

        FRAME_FIELDS before;
        std::memcpy(&before, &fields, sizeof(fields));
        uint32_t nPadded = kStaleByte;
        if (ClassifyFrameHeader(header.get(), nKeptPadded, kMaxPadded, fields, nPadded) != FRAME_HEADER_OK)
        {
            Require(std::memcmp(&before, &fields, sizeof(fields)) == 0 && nPadded == kStaleByte);
            continue;
        }
        Require(nPadded <= kMaxPadded);
        Require(fields.nPayloadLength >= 0 && static_cast<uint32_t>(fields.nPayloadLength) <= nPadded);
        nKeptPadded = nPadded;
        if (nPadded == 0)
            continue;
        // The reader's payload read comes back short: the end of the data.
        if (nSize - nPos < nPadded)
            break;
        CheckPayloadSwap(pData + nPos, nPadded, static_cast<uint32_t>(fields.nPayloadLength));
        nPos += nPadded;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    const bool bSelfPlaying = (pData[0] & 1) != 0;
    const uint8_t* pFile = pData + 1;
    const size_t nFileSize = nSize - 1;

    // On the heap and stale, so that an overrun of the records and a field left unset both show.
    std::unique_ptr<BK_HEADER_LOCATION> location(new BK_HEADER_LOCATION);
    {
        CMemoryByteSource source(pFile, nFileSize, bSelfPlaying);
        std::memset(location.get(), kStaleByte, sizeof(BK_HEADER_LOCATION));
        LocateBackupHeader(source, *location);
        Require(source.GetReadCount() <= MaxLocateReads(EXE_DATA_SEARCH_LIMIT));
        CheckLocation(*location, source.GetSize(), EXE_DATA_SEARCH_LIMIT);
        DecodeTextFields(*location);
        CheckTrailer(source, *location);
    }
    if (bSelfPlaying)
    {
        // Inputs stay far below the 1 MiB search window, so the window's end is
        // also tried inside the input: at the grid step at or below its middle.
        const uint64_t nSearchLimit =
            EXE_DATA_SEARCH_START + nFileSize / 2 / EXE_DATA_SEARCH_STEP * EXE_DATA_SEARCH_STEP;
        CMemoryByteSource source(pFile, nFileSize, bSelfPlaying);
        std::memset(location.get(), kStaleByte, sizeof(BK_HEADER_LOCATION));
        LocateBackupHeader(source, *location, nSearchLimit);
        Require(source.GetReadCount() <= MaxLocateReads(nSearchLimit));
        CheckLocation(*location, source.GetSize(), nSearchLimit);
    }
    WalkRecords(pFile, nFileSize);
    return 0;
}

#include "shared/core/backup_format.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

// How the 28 bytes behind a frame magic are laid out.
enum FRAME_LAYOUT
{
    LAYOUT_GENERIC,
    LAYOUT_GENERIC_FIXED_RATE, // "pNDS": the rate byte is ignored
    LAYOUT_CHANNEL_BYTE,
    LAYOUT_TYPE_BYTE5_RAW_AUDIO, // "NDAV": audio payloads are not padded
    LAYOUT_TYPE_BYTE5,           // "NDAv"
    LAYOUT_PACKED_32,
    LAYOUT_PACKED_64,
    LAYOUT_START_FIXED,   // 00 00 01 F2 / F3
    LAYOUT_START_BY_TYPE, // 00 00 01 F5
    LAYOUT_BADJ,
};

struct FRAME_MAGIC_ENTRY
{
    uint32_t nMagic;
    FRAME_LAYOUT nLayout;
};

const FRAME_MAGIC_ENTRY kFrameMagics[] = {
    {FRAME_MAGIC_ANBS, LAYOUT_GENERIC},
    {FRAME_MAGIC_CNBS, LAYOUT_GENERIC},
    {FRAME_MAGIC_DNCS, LAYOUT_GENERIC},
    {FRAME_MAGIC_MNCS, LAYOUT_GENERIC},
    {FRAME_MAGIC_PNCS, LAYOUT_GENERIC},
    {FRAME_MAGIC_40NDS, LAYOUT_GENERIC},
    {FRAME_MAGIC_PNDS, LAYOUT_GENERIC},
    {FRAME_MAGIC_60NDS, LAYOUT_GENERIC},
    {FRAME_MAGIC_60NES, LAYOUT_GENERIC},
    {FRAME_MAGIC_VTRL, LAYOUT_GENERIC},
    {FRAME_MAGIC_START_F7, LAYOUT_GENERIC},
    {FRAME_MAGIC_70NDS, LAYOUT_GENERIC_FIXED_RATE},
    {FRAME_MAGIC_PNC63, LAYOUT_CHANNEL_BYTE},
    {FRAME_MAGIC_60NC63, LAYOUT_CHANNEL_BYTE},
    {FRAME_MAGIC_NDAV, LAYOUT_TYPE_BYTE5_RAW_AUDIO},
    {FRAME_MAGIC_NDA76, LAYOUT_TYPE_BYTE5},
    {FRAME_MAGIC_NDA60, LAYOUT_PACKED_32},
    {FRAME_MAGIC_NDA70, LAYOUT_PACKED_64},
    {FRAME_MAGIC_START_F2, LAYOUT_START_FIXED},
    {FRAME_MAGIC_START_F3, LAYOUT_START_FIXED},
    {FRAME_MAGIC_START_F5, LAYOUT_START_BY_TYPE},
    {FRAME_MAGIC_BADJ, LAYOUT_BADJ},
};
static_assert(sizeof(kFrameMagics) / sizeof(kFrameMagics[0]) == 22, "the format has 22 frame magics");

// "NDAV" and "NDAv" count time from 2008-01-01 00:00:00.
constexpr uint32_t NDAV_EPOCH_OFFSET = 1199145600;
// "pNDS" frames are always reported at this rate.
constexpr float FIXED_FRAME_RATE = 30.0f;
constexpr uint64_t PAD_UNIT = 32;

inline uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t Le32(const uint8_t* p)
{
    return MakeMagic(p[0], p[1], p[2], p[3]);
}

inline uint64_t Le64(const uint8_t* p)
{
    return static_cast<uint64_t>(Le32(p)) | (static_cast<uint64_t>(Le32(p + 4)) << 32);
}

inline uint16_t Be16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

inline uint32_t Be32(const uint8_t* p)
{
    return MakeMagic(p[3], p[2], p[1], p[0]);
}

inline uint64_t Rounded(uint64_t n)
{
    return (n + PAD_UNIT - 1) / PAD_UNIT * PAD_UNIT;
}

// Adds a whole block even to a length that already is a multiple of 32.
inline uint64_t OneBlockMore(uint64_t n)
{
    return (n / PAD_UNIT + 1) * PAD_UNIT;
}

bool FindLayout(uint32_t nMagic, FRAME_LAYOUT& nLayout)
{
    for (const FRAME_MAGIC_ENTRY& entry : kFrameMagics)
    {
        if (entry.nMagic == nMagic)
        {
            nLayout = entry.nLayout;
            return true;
        }
    }
    return false;
}

// Fields of one header before they are committed to the caller's record.
struct PARSED
{
    int32_t nFrameType = 0;
    int32_t nChannel = 0;
    int32_t nTime = 0;
    uint64_t nPayload = 0;
    bool bPayloadSet = true;
    uint64_t nPadded = 0;
    float fFps = 0.0f;
    bool bFpsSet = true;
    uint64_t nTimeStamp = 0;
    bool bTimeStamp = false;
};

// A rate given as base / interval; an interval of 0 leaves the rate as it was.
void SetRate(PARSED& parsed, float fBase, uint8_t nInterval)
{
    parsed.bFpsSet = nInterval != 0;
    if (parsed.bFpsSet)
        parsed.fFps = fBase / nInterval;
}

void ParseLayout(FRAME_LAYOUT nLayout, const uint8_t* h, uint64_t nKept, PARSED& parsed)
{
    switch (nLayout)
    {
    case LAYOUT_GENERIC:
    case LAYOUT_GENERIC_FIXED_RATE:
        parsed.nTime = static_cast<int32_t>(Le32(h + 8));
        parsed.nFrameType = h[12];
        parsed.nChannel = 0;
        parsed.nPayload = Le32(h + 20);
        parsed.nPadded = Rounded(parsed.nPayload);
        parsed.fFps = nLayout == LAYOUT_GENERIC_FIXED_RATE ? FIXED_FRAME_RATE : h[28];
        break;

    case LAYOUT_CHANNEL_BYTE:
        parsed.nTime = static_cast<int32_t>(Le32(h + 8));
        parsed.nFrameType = h[12];
        parsed.nChannel = h[14];
        parsed.nPayload = Le32(h + 20);
        parsed.fFps = h[28];
        if (parsed.nFrameType == FRAME_TYPE_I || parsed.nFrameType == FRAME_TYPE_P)
            parsed.nPadded = Rounded(parsed.nPayload);
        else if (parsed.nFrameType == FRAME_TYPE_AUDIO)
            parsed.nPadded = OneBlockMore(parsed.nPayload);
        else
            parsed.nPadded = nKept;
        break;

    case LAYOUT_TYPE_BYTE5_RAW_AUDIO:
    case LAYOUT_TYPE_BYTE5:
        parsed.nChannel = h[4];
        parsed.nFrameType = h[5] + 1;
        parsed.nTime = static_cast<int32_t>(Le32(h + 8) + NDAV_EPOCH_OFFSET);
        parsed.nPayload = Le32(h + 12);
        SetRate(parsed, (h[20] & 0x08) ? 25.0f : 30.0f, h[21]);
        if (parsed.nFrameType == FRAME_TYPE_I || parsed.nFrameType == FRAME_TYPE_P)
            parsed.nPadded = Rounded(parsed.nPayload);
        else if (parsed.nFrameType == FRAME_TYPE_AUDIO)
            parsed.nPadded = nLayout == LAYOUT_TYPE_BYTE5_RAW_AUDIO ? parsed.nPayload : Rounded(parsed.nPayload);
        else
            parsed.nPadded = nKept;
        break;

    case LAYOUT_PACKED_32:
    case LAYOUT_PACKED_64:
        parsed.nTime = static_cast<int32_t>(Le32(h + 4));
        parsed.nFrameType = h[8] >> 4;
        parsed.nChannel = h[8] & 0x0F;
        parsed.fFps = h[9];
        parsed.nPadded = static_cast<uint64_t>(Le16(h + 12)) * (nLayout == LAYOUT_PACKED_64 ? 64 : 32);
        parsed.nPayload = Le32(h + 16);
        if (nLayout == LAYOUT_PACKED_64)
        {
            parsed.nTimeStamp = Le64(h + 24);
            parsed.bTimeStamp = true;
        }
        break;

    case LAYOUT_START_FIXED:
    case LAYOUT_START_BY_TYPE:
        parsed.nTime = static_cast<int32_t>(Le32(h + 4));
        parsed.nFrameType = h[8] >> 4;
        parsed.nChannel = h[8] & 0x0F;
        SetRate(parsed, (h[16] & 0x10) ? 50.0f : 60.0f, h[9]);
        if (nLayout == LAYOUT_START_FIXED)
            parsed.nPadded = static_cast<uint64_t>(Le16(h + 12)) * 32;
        else if (parsed.nFrameType == 0)
        {
            parsed.nPadded = nKept;
            parsed.bPayloadSet = false;
        }
        else if (parsed.nFrameType == FRAME_TYPE_I || parsed.nFrameType == FRAME_TYPE_P)
            parsed.nPadded = OneBlockMore(Le32(h + 12));
        else if (parsed.nFrameType == FRAME_TYPE_AUDIO)
            parsed.nPadded = Le32(h + 12);
        else
            parsed.nPadded = nKept;
        parsed.nPayload = parsed.nPadded;
        break;

    case LAYOUT_BADJ:
        parsed.nTime = static_cast<int32_t>(Be32(h + 4));
        parsed.nFrameType = h[8] >> 4;
        parsed.nChannel = h[8] & 0x0F;
        parsed.fFps = h[9];
        parsed.nPayload = static_cast<uint64_t>(Be16(h + 12)) * 4;
        parsed.nPadded = parsed.nPayload;
        break;
    }
}

} // namespace

void InitBkInfoV2(BK_INFO_V2& info)
{
    std::memset(&info, 0, sizeof(info));
}

bool ParseExeTrailer(const uint8_t* pTrailer, uint64_t& nEnd)
{
    BK_EXE_TRAILER trailer;
    std::memcpy(&trailer, pTrailer, sizeof(trailer));
    if (trailer.Magic != BK_TRAILER_MAGIC)
        return false;
    nEnd = trailer.EndOffset;
    return true;
}

bool ResolveDataEnd(uint64_t nTrailerEnd, uint64_t nFileSize, uint64_t nDataStart, uint64_t& nEnd)
{
    if (nTrailerEnd < nDataStart)
        return false;
    nEnd = nTrailerEnd < nFileSize ? nTrailerEnd : nFileSize;
    return true;
}

const char* GetBkTypeName(uint32_t nBkType)
{
    switch (nBkType)
    {
    case 0:
    case 1:
        return "BK_DEVICE";
    case BK_NETWORK:
        return "BK_NETWORK";
    case BK_ODD:
        return "BK_ODD";
    default:
        return nullptr;
    }
}

const char* GetStringFormatName(uint32_t nStringFormat)
{
    static const char* const kNames[] = {"FMT_ANSI", "FMT_UTF8", "FMT_UTF16", "FMT_UTF32"};
    return nStringFormat <= FMT_UTF32 ? kNames[nStringFormat] : nullptr;
}

namespace
{

// The first two bytes of every frame magic as a set of bits. A header search
// looks mostly at payload bytes; one look at this set turns nearly all of
// them away before the list of magics is walked.
class CMagicPrefixes
{
public:
    CMagicPrefixes()
    {
        for (const FRAME_MAGIC_ENTRY& entry : kFrameMagics)
        {
            const uint32_t nPrefix = entry.nMagic & 0xFFFF;
            m_bits[nPrefix >> 5] |= 1u << (nPrefix & 31);
        }
    }
    bool Has(uint32_t nMagic) const
    {
        const uint32_t nPrefix = nMagic & 0xFFFF;
        return (m_bits[nPrefix >> 5] >> (nPrefix & 31)) & 1;
    }

private:
    uint32_t m_bits[0x10000 / 32] = {};
};

const CMagicPrefixes kMagicPrefixes;

} // namespace

bool IsFrameMagic(uint32_t nMagic)
{
    FRAME_LAYOUT nLayout;
    return kMagicPrefixes.Has(nMagic) && FindLayout(nMagic, nLayout);
}

int ClassifyFrameHeader(const uint8_t* pHeader, uint32_t nKeptPadded, uint32_t nMaxPadded, FRAME_FIELDS& io,
                        uint32_t& nPadded)
{
    FRAME_LAYOUT nLayout;
    if (!FindLayout(ReadFrameMagic(pHeader), nLayout))
        return FRAME_HEADER_UNKNOWN;

    PARSED parsed;
    ParseLayout(nLayout, pHeader, nKeptPadded, parsed);

    // A length from the file that the caller's buffer cannot take is no
    // header we can use; the reader steps over it like any garbage.
    if (parsed.nPadded > nMaxPadded)
        return FRAME_HEADER_UNKNOWN;

    io.nFrameType = parsed.nFrameType;
    io.nChannel = parsed.nChannel;
    io.nTime = parsed.nTime;
    if (parsed.bFpsSet)
        io.fFramesPerSecond = parsed.fFps;
    if (parsed.bTimeStamp)
        io.nTimeStamp = parsed.nTimeStamp;
    io.bHasTimeStamp = parsed.bTimeStamp;

    // Decoders are handed nPayloadLength bytes; they must lie inside what
    // the reader read for this record, whatever the header or an earlier
    // record said.
    uint64_t nPayload =
        parsed.bPayloadSet ? parsed.nPayload : static_cast<uint64_t>(io.nPayloadLength < 0 ? 0 : io.nPayloadLength);
    if (nPayload > parsed.nPadded)
        nPayload = parsed.nPadded;
    if (nPayload > static_cast<uint64_t>(INT32_MAX))
        nPayload = INT32_MAX;
    io.nPayloadLength = static_cast<int32_t>(nPayload);

    nPadded = static_cast<uint32_t>(parsed.nPadded);
    return FRAME_HEADER_OK;
}

bool SwapPayloadWords(uint8_t* pPayload, uint32_t nPayloadLength)
{
    if (nPayloadLength < 4 || pPayload[3] >= 10)
        return false;
    for (uint32_t i = 0; i + 1 < nPayloadLength; i += 2)
    {
        const uint8_t b = pPayload[i];
        pPayload[i] = pPayload[i + 1];
        pPayload[i + 1] = b;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Locating the header

namespace
{

// Reads nCount bytes at nPos; false on a short read.
bool ReadExact(IByteSource& source, uint64_t nPos, void* pBuf, uint32_t nCount)
{
    return source.ReadAt(nPos, pBuf, nCount) == nCount;
}

enum SEARCH_RESULT
{
    SEARCH_FOUND,
    SEARCH_NOT_FOUND,   // the limit was passed
    SEARCH_FILE_END,    // the end of the file was met first
    SEARCH_READ_FAILED, // a block the file cannot fill
    SEARCH_HEADER_CUT,  // the ID was found, the rest of the record cut short
};

// Walks the 32-byte grid from EXE_DATA_SEARCH_START for a block whose first
// dword is nId, and reads the whole record of nRecordSize bytes into pRecord.
// A block is examined only while the position after reading it is neither
// above nLimit nor at the end of the file, as the recorders' viewers do; a
// block the file cannot fill is a failed read. The blocks are read in one go,
// up to the one that crosses the limit, and searched in memory.
SEARCH_RESULT SearchHeader(IByteSource& source, uint64_t nFileSize, uint64_t nLimit, uint32_t nId, void* pRecord,
                           uint32_t nRecordSize, uint64_t& nOffset)
{
    const uint64_t nBlocks =
        (nLimit > EXE_DATA_SEARCH_START ? nLimit - EXE_DATA_SEARCH_START : 0) / EXE_DATA_SEARCH_STEP + 1;
    uint64_t nWanted = nBlocks * EXE_DATA_SEARCH_STEP;
    nWanted = nFileSize > EXE_DATA_SEARCH_START ? std::min(nWanted, nFileSize - EXE_DATA_SEARCH_START) : 0;
    std::vector<uint8_t> window(static_cast<size_t>(nWanted));
    const uint64_t nWindowed =
        nWanted != 0 ? source.ReadAt(EXE_DATA_SEARCH_START, window.data(), static_cast<uint32_t>(nWanted)) : 0;

    uint8_t* pBytes = static_cast<uint8_t*>(pRecord);
    for (uint64_t nPos = EXE_DATA_SEARCH_START;; nPos += EXE_DATA_SEARCH_STEP)
    {
        const uint64_t nInWindow = nPos - EXE_DATA_SEARCH_START;
        if (nInWindow + FILE_HEADER_SIZE > nWindowed)
            return SEARCH_READ_FAILED;
        std::memcpy(pBytes, window.data() + nInWindow, FILE_HEADER_SIZE);
        const uint64_t nAfter = nPos + FILE_HEADER_SIZE;
        if (nAfter > nLimit)
            return SEARCH_NOT_FOUND;
        if (nAfter == nFileSize)
            return SEARCH_FILE_END;
        if (Le32(pBytes) != nId)
            continue;
        // The rest of a header cut short by the end of the file is as bad as
        // a short block: the record would hold stale bytes.
        if (!ReadExact(source, nAfter, pBytes + FILE_HEADER_SIZE, nRecordSize - FILE_HEADER_SIZE))
            return SEARCH_HEADER_CUT;
        nOffset = nPos;
        return SEARCH_FOUND;
    }
}

bool IsReadFailure(SEARCH_RESULT nFound)
{
    return nFound == SEARCH_READ_FAILED || nFound == SEARCH_HEADER_CUT;
}

// Fills the result of a search that found nothing usable.
void SetNotFound(SEARCH_RESULT nFound, BK_HEADER_LOCATION& out)
{
    out.nHeaderOffset = 0;
    out.nResult = IsReadFailure(nFound) ? HEADER_LOCATE_READ_FAILED : HEADER_LOCATE_NOT_FOUND;
    out.bReachedFileEnd = nFound == SEARCH_FILE_END;
    out.bHeaderCut = nFound == SEARCH_HEADER_CUT;
}

void LocateInExe(IByteSource& source, uint64_t nLimit, BK_HEADER_VERSIONS nVersions, BK_HEADER_LOCATION& out)
{
    const uint64_t nFileSize = source.GetSize();

    SEARCH_RESULT nFound =
        SearchHeader(source, nFileSize, nLimit, BK_INFO_V2_MAGIC, &out.InfoV2, sizeof(out.InfoV2), out.nHeaderOffset);
    const bool bAnyVersion = nVersions == HEADER_VERSIONS_V2_ONLY;
    if (nFound == SEARCH_FOUND && (bAnyVersion || out.InfoV2.BKVer == BK_INFO_V2_VERSION))
    {
        out.nResult = HEADER_LOCATE_V2;
        out.nPositionAfter = out.nHeaderOffset + sizeof(out.InfoV2);
        return;
    }
    InitBkInfoV2(out.InfoV2);
    if (IsReadFailure(nFound) || bAnyVersion)
    {
        SetNotFound(nFound, out);
        return;
    }

    // A "BKSd" of another version may still be followed by an older "BKST".
    nFound =
        SearchHeader(source, nFileSize, nLimit, BK_INFO_V1_MAGIC, &out.InfoV1, sizeof(out.InfoV1), out.nHeaderOffset);
    if (nFound == SEARCH_FOUND)
    {
        out.nResult = HEADER_LOCATE_V1;
        out.nPositionAfter = out.nHeaderOffset + sizeof(out.InfoV1);
        return;
    }
    std::memset(&out.InfoV1, 0, sizeof(out.InfoV1));
    SetNotFound(nFound, out);
}

// A plain backup has its header at 0: "BKST" there is V1, anything else is
// taken as V2 unchecked. Bytes beyond a short file stay zero.
void LocatePlain(IByteSource& source, BK_HEADER_VERSIONS nVersions, BK_HEADER_LOCATION& out)
{
    if (nVersions == HEADER_VERSIONS_V2_ONLY)
    {
        out.nPositionAfter = source.ReadAt(0, &out.InfoV2, sizeof(out.InfoV2));
        out.nResult = HEADER_LOCATE_V2;
        return;
    }
    const uint32_t nV1Read = source.ReadAt(0, &out.InfoV1, sizeof(out.InfoV1));
    if (nV1Read >= sizeof(uint32_t) && out.InfoV1.ID == BK_INFO_V1_MAGIC)
    {
        out.nResult = HEADER_LOCATE_V1;
        out.nPositionAfter = nV1Read;
        return;
    }
    std::memset(&out.InfoV1, 0, sizeof(out.InfoV1));
    out.nPositionAfter = source.ReadAt(0, &out.InfoV2, sizeof(out.InfoV2));
    out.nResult = HEADER_LOCATE_V2;
}

} // namespace

void LocateBackupHeader(IByteSource& source, BK_HEADER_LOCATION& out, uint64_t nSearchLimit,
                        BK_HEADER_VERSIONS nVersions)
{
    InitBkInfoV2(out.InfoV2);
    std::memset(&out.InfoV1, 0, sizeof(out.InfoV1));
    out.nHeaderOffset = 0;
    out.nPositionAfter = 0;
    out.bReachedFileEnd = false;
    out.bHeaderCut = false;

    uint8_t exeMagic[EXE_IMAGE_MAGIC_SIZE] = {};
    out.bSelfPlaying =
        source.ReadAt(0, exeMagic, sizeof(exeMagic)) == sizeof(exeMagic) && exeMagic[0] == 'M' && exeMagic[1] == 'Z';
    if (out.bSelfPlaying)
        LocateInExe(source, nSearchLimit, nVersions, out);
    else
        LocatePlain(source, nVersions, out);
}

// ---------------------------------------------------------------------------
// Text fields

namespace
{

constexpr char16_t REPLACEMENT_CHARACTER = 0xFFFD;

void AppendCodePoint(std::u16string& text, uint32_t nCode)
{
    if (nCode < 0x10000)
    {
        text.push_back(static_cast<char16_t>(nCode));
        return;
    }
    nCode -= 0x10000;
    text.push_back(static_cast<char16_t>(0xD800 + (nCode >> 10)));
    text.push_back(static_cast<char16_t>(0xDC00 + (nCode & 0x3FF)));
}

// Ill-formed sequences (stray continuation bytes, overlong forms, surrogates,
// a sequence cut by the field's end) each give one U+FFFD.
std::u16string DecodeUtf8(const uint8_t* p, size_t nSize)
{
    std::u16string text;
    size_t i = 0;
    while (i < nSize && p[i] != 0)
    {
        const uint8_t lead = p[i++];
        uint32_t nCode;
        int nMore;
        uint32_t nMin;
        if (lead < 0x80)
        {
            text.push_back(lead);
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            nCode = lead & 0x1F;
            nMore = 1;
            nMin = 0x80;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            nCode = lead & 0x0F;
            nMore = 2;
            nMin = 0x800;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            nCode = lead & 0x07;
            nMore = 3;
            nMin = 0x10000;
        }
        else
        {
            text.push_back(REPLACEMENT_CHARACTER);
            continue;
        }
        bool bValid = true;
        for (int k = 0; k < nMore; ++k)
        {
            if (i >= nSize || (p[i] & 0xC0) != 0x80)
            {
                bValid = false;
                break;
            }
            nCode = (nCode << 6) | (p[i++] & 0x3F);
        }
        if (!bValid || nCode < nMin || nCode > 0x10FFFF || (nCode >= 0xD800 && nCode <= 0xDFFF))
            text.push_back(REPLACEMENT_CHARACTER);
        else
            AppendCodePoint(text, nCode);
    }
    return text;
}

} // namespace

std::u16string DecodeBkString(const uint8_t* pField, size_t nFieldSize, uint32_t nStringFormat)
{
    std::u16string text;
    switch (nStringFormat)
    {
    case FMT_ANSI:
        for (size_t i = 0; i < nFieldSize && pField[i] != 0; ++i)
            text.push_back(pField[i]);
        break;
    case FMT_UTF8:
        text = DecodeUtf8(pField, nFieldSize);
        break;
    case FMT_UTF16:
    case FMT_UTF32:
        for (size_t i = 0; i + 1 < nFieldSize; i += 2)
        {
            const char16_t unit = Le16(pField + i);
            if (unit == 0)
                break;
            text.push_back(unit);
        }
        break;
    default:
        break;
    }
    return text;
}

/*
 * Turns the header bytes of an "NDAp" frame into a FRAME_DESC. It also holds the checks the reader
 * makes before it reads or hands on a record: whether the padded record fits the frame buffer and
 * the file, where the record grid counted from the data start falls, and whether two key-frame
 * times lie within a second. 16-bit fields are read low byte first.
 */
#include "tessaly_hd/core/hd_records.h"

namespace
{

// The "NDAp" frame header, by byte offset.
constexpr size_t NDAP_TIME = 4;
// Byte 8 packs the frame type in its high nibble and the channel in its low nibble, so the channel
// is 0 to 15.
constexpr size_t NDAP_TYPE_CHANNEL = 8;
constexpr size_t NDAP_FRAME_RATE = 9;
constexpr size_t NDAP_PREV_UNITS = 10;
constexpr size_t NDAP_UNITS = 12;
constexpr size_t NDAP_DATA_LENGTH = 16;
constexpr size_t NDAP_EXTRA = 21;
constexpr size_t NDAP_TIME_STAMP = 24;

constexpr uint32_t MICROSECONDS_PER_MILLISECOND = 1000;

uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Le32(const uint8_t* p)
{
    return MakeMagic(p[0], p[1], p[2], p[3]);
}

uint64_t Le64(const uint8_t* p)
{
    return static_cast<uint64_t>(Le32(p)) | (static_cast<uint64_t>(Le32(p + 4)) << 32);
}

} // namespace

int ParseNdapHeader(const uint8_t* pHeader, uint64_t nHeaderOffset, FRAME_DESC& frame, uint32_t& nPadded)
{
    if (ReadFrameMagic(pHeader) != FRAME_MAGIC_NDA70)
    {
        nPadded = 0;
        return NDAP_HEADER_OTHER;
    }
    // The length counts 64-byte units; 3 units mean 192 bytes follow the header.
    nPadded = static_cast<uint32_t>(Le16(pHeader + NDAP_UNITS)) * NDAP_LENGTH_UNIT;
    // Only the low 32 bits are kept, so an offset of 0x100000020 is stored as 0x20.
    frame.HeaderOffset = static_cast<int32_t>(static_cast<uint32_t>(nHeaderOffset));
    frame.PrevLength = static_cast<int32_t>(Le16(pHeader + NDAP_PREV_UNITS) * NDAP_LENGTH_UNIT);
    frame.FrameType = pHeader[NDAP_TYPE_CHANNEL] >> 4;
    frame.DataLength = Le32(pHeader + NDAP_DATA_LENGTH);
    frame.Channel = pHeader[NDAP_TYPE_CHANNEL] & 0x0F;
    frame.Time = Le32(pHeader + NDAP_TIME);
    frame.FrameRate = static_cast<float>(pHeader[NDAP_FRAME_RATE]);
    // The division truncates: 1,500,999 microseconds give 1500 ms.
    frame.TimeMs = Le64(pHeader + NDAP_TIME_STAMP) / MICROSECONDS_PER_MILLISECOND;
    frame.Extra = pHeader[NDAP_EXTRA];
    return NDAP_HEADER_OK;
}

bool IsReadableRecord(uint64_t nHeaderOffset, uint32_t nPadded, uint32_t nDataLength, uint64_t nFileSize)
{
    if (nPadded > MAX_FRAME_SIZE || nDataLength > nPadded)
        return false;
    // The offset is compared first so that the subtraction cannot wrap below zero; the record
    // needs room for its header plus the padded payload.
    return nHeaderOffset <= nFileSize && nFileSize - nHeaderOffset >= FILE_HEADER_SIZE + uint64_t {nPadded};
}

uint64_t GridDown(uint64_t nPos, uint64_t nDataStart)
{
    if (nPos <= nDataStart)
        return nDataStart;
    // Positions are snapped relative to nDataStart, not to 0: a position 1.5 steps past the data
    // start goes down to 1 step here and up to 2 in GridUp.
    return nDataStart + (nPos - nDataStart) / FILE_HEADER_SIZE * FILE_HEADER_SIZE;
}

uint64_t GridUp(uint64_t nPos, uint64_t nDataStart)
{
    if (nPos <= nDataStart)
        return nDataStart;
    return nDataStart + (nPos - nDataStart + FILE_HEADER_SIZE - 1) / FILE_HEADER_SIZE * FILE_HEADER_SIZE;
}

bool IsWithinOneSecond(uint32_t t, uint32_t nReference)
{
    // The difference is taken in int64 so that t below nReference gives a negative value rather
    // than wrapping: t 99 and reference 100 give -1 (within), t 102 gives 2 (not within).
    const int64_t nDiff = static_cast<int64_t>(t) - static_cast<int64_t>(nReference);
    return nDiff >= -1 && nDiff <= 1;
}

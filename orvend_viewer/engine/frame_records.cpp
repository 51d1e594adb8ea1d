/*
 * Builds, fills and frees the engine's frame and picture records. A queued item is made in steps:
 * NewFrameItem gives a cleared record, and NewFrameItemPayload gives a payload block with zeroed
 * slack that the caller stores in the item's pBuffer. CopyFrameItem then fills the block and
 * fields from a parsed frame, and FreeFrameItem releases block and record together.
 */
#include "orvend_viewer/engine/frame_records.h"

#include "shared/core/backup_format.h"

#include <cstring>
#include <new>

void InitPictureInfo(PICTURE_INFO& picture)
{
    // Value-initialising clears every field and pointer first, so only the two non-zero defaults
    // need setting.
    picture = PICTURE_INFO();
    picture.nFrameType = FRAME_TYPE_I;
    picture.nConstant = PICTURE_INFO_CONSTANT;
}

void InitFrameItem(FRAME_ITEM& item)
{
    item = FRAME_ITEM();
}

FRAME_ITEM* NewFrameItem()
{
    FRAME_ITEM* pItem = new (std::nothrow) FRAME_ITEM;
    if (pItem != nullptr)
        InitFrameItem(*pItem);
    return pItem;
}

uint8_t* NewFrameItemPayload(size_t nPayloadSize)
{
    // Refuses sizes whose slack would wrap size_t: SIZE_MAX - 10 plus 64 would wrap to a 53-byte
    // block.
    if (nPayloadSize > SIZE_MAX - FRAME_ITEM_SLACK)
        return nullptr;
    uint8_t* pBlock = new (std::nothrow) uint8_t[nPayloadSize + FRAME_ITEM_SLACK];
    // Only the slack is zeroed; the payload bytes are left for CopyFrameItem to write.
    if (pBlock != nullptr)
        std::memset(pBlock + nPayloadSize, 0, FRAME_ITEM_SLACK);
    return pBlock;
}

void CopyFrameItem(FRAME_ITEM& item, const FRAME_INFO& source, uint32_t nRecordSize, uint32_t nHeaderSize,
                   uint64_t nReadPosition, int32_t nReserved)
{
    // For example, a 1032-byte record with a 32-byte header copies 1000 bytes; a zero count skips
    // the copy and never touches item.pBuffer.
    const uint32_t nCopied = nRecordSize - nHeaderSize;
    if (nCopied != 0)
        std::memcpy(item.pBuffer, source.pBuffer + nHeaderSize, nCopied);

    item.nFrameType = source.nFrameType;
    // A header that claims more payload than the record held would send the
    // decoder past the copied bytes.
    item.nPayloadLength = source.nPayloadLength;
    // A negative length becomes 0, and a header claiming 1200 bytes when 1000 were copied becomes
    // 1000.
    if (item.nPayloadLength < 0)
        item.nPayloadLength = 0;
    else if (static_cast<uint32_t>(item.nPayloadLength) > nCopied)
        item.nPayloadLength = static_cast<int32_t>(nCopied);
    item.nHeaderOffset = source.nHeaderOffset;
    item.nTimeStamp = source.nTimeStamp;
    item.nChannel = source.nChannel;
    item.nTime = source.nTime;
    item.fFramesPerSecond = source.fFramesPerSecond;
    item.bFilled = source.bFilled;
    item.nReserved = source.nReserved;
    item.nReadPosition = nReadPosition;
    // nReserved2 takes the caller's argument, while nReserved above takes the source's field.
    item.nReserved2 = nReserved;
}

void SetFrameItemRate(FRAME_ITEM& item, int nRate)
{
    item.fFramesPerSecond = static_cast<float>(nRate);
}

int FreeFrameItem(FRAME_ITEM* pItem)
{
    if (pItem == nullptr)
        return 0;
    // delete[] matches the new[] of NewFrameItemPayload; a null buffer, as InitFrameItem leaves
    // it, is a no-op.
    delete[] pItem->pBuffer;
    delete pItem;
    return 0;
}

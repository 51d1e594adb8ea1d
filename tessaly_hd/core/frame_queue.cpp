/*
 * Keeps a fixed ring of records that one producer thread hands to one consumer without a lock.
 * Alloc builds the slot array and one record per slot. The producer then pairs Get_WriteRecord
 * with Put and the consumer pairs Get_ReadRecord with Take. Each slot's Full flag, stored with
 * release and loaded with acquire, carries the hand-over. Each index is moved by one side only and
 * wraps at m_nCount.
 */
#include "tessaly_hd/core/frame_queue.h"

#include <cstdlib>
#include <new>

namespace
{

void* ZeroedAlloc(size_t nSize)
{
    return std::calloc(1, nSize);
}

} // namespace

int CFrameQueue::Alloc(uint32_t nCount, size_t nRecordSize, PFN_QUEUE_ALLOC pfnAlloc)
{
    Release();
    if (!pfnAlloc)
        pfnAlloc = ZeroedAlloc;
    // A count of 0 asks for nothing and returns FRAME_QUEUE_NO_SLOTS, with the old ring already
    // released.
    void* pSlots = nCount ? pfnAlloc(sizeof(SLOT) * nCount) : nullptr;
    if (!pSlots)
        return FRAME_QUEUE_NO_SLOTS;
    m_pSlots = static_cast<SLOT*>(pSlots);
    // Every slot gets a null record before any record is allocated, so Free after a failure at
    // slot k frees only records 0 to k-1.
    for (uint32_t i = 0; i < nCount; ++i)
        new (&m_pSlots[i]) SLOT {{0}, nullptr};
    m_nCount = nCount;
    m_nRead = 0;
    m_nWrite = 0;
    for (uint32_t i = 0; i < nCount; ++i)
    {
        m_pSlots[i].pRecord = pfnAlloc(nRecordSize);
        if (!m_pSlots[i].pRecord)
        {
            Free();
            return FRAME_QUEUE_NO_RECORD;
        }
    }
    return FRAME_QUEUE_OK;
}

void CFrameQueue::Free()
{
    if (m_pSlots)
    {
        for (uint32_t i = 0; i < m_nCount; ++i)
        {
            std::free(m_pSlots[i].pRecord);
            m_pSlots[i].~SLOT();
        }
    }
    std::free(m_pSlots);
    m_pSlots = nullptr;
    m_nCount = 0;
    m_nRead = 0;
    m_nWrite = 0;
}

void CFrameQueue::Release()
{
    if (m_pSlots)
        Free();
}

void* CFrameQueue::Get_Record(uint32_t nSlot) const
{
    return m_pSlots && nSlot < m_nCount ? m_pSlots[nSlot].pRecord : nullptr;
}

void* CFrameQueue::Get_WriteRecord() const
{
    if (!m_pSlots)
        return nullptr;
    const SLOT& slot = m_pSlots[m_nWrite];
    return slot.Full.load(std::memory_order_acquire) ? nullptr : slot.pRecord;
}

void CFrameQueue::Put()
{
    if (!m_pSlots)
        return;
    // Call only after Get_WriteRecord returned a record; Put does not check the flag and would
    // mark a slot the consumer still holds.
    m_pSlots[m_nWrite].Full.store(1, std::memory_order_release);
    // With 4 slots, write index 3 wraps to 0.
    m_nWrite = m_nWrite + 1 == m_nCount ? 0 : m_nWrite + 1;
}

void* CFrameQueue::Get_ReadRecord() const
{
    if (!m_pSlots)
        return nullptr;
    const SLOT& slot = m_pSlots[m_nRead];
    return slot.Full.load(std::memory_order_acquire) ? slot.pRecord : nullptr;
}

void CFrameQueue::Take()
{
    if (!m_pSlots)
        return;
    m_pSlots[m_nRead].Full.store(0, std::memory_order_release);
    m_nRead = m_nRead + 1 == m_nCount ? 0 : m_nRead + 1;
}

void CFrameQueue::Reset()
{
    for (uint32_t i = 0; m_pSlots && i < m_nCount; ++i)
        m_pSlots[i].Full.store(0, std::memory_order_release);
    m_nRead = 0;
    m_nWrite = 0;
}

// The slot ring between the engine's ReadFile thread and one channel's decode
// thread: N records, each with a full flag, one producer and one consumer and
// no lock. The full flag is the hand-over: the producer sets it (release)
// only after the record and its payload are complete, the consumer clears it
// (release) only when it has finished with them, and each side reads the
// other's flag with acquire ordering.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// Alloc's results.
constexpr int FRAME_QUEUE_OK = 0;
constexpr int FRAME_QUEUE_NO_SLOTS = -1;  // the slot array could not be had
constexpr int FRAME_QUEUE_NO_RECORD = -3; // a record could not be had; nothing is kept

// Zeroed memory of the size asked for, or null; freed with std::free.
using PFN_QUEUE_ALLOC = void* (*)(size_t nSize);

class CFrameQueue
{
public:
    CFrameQueue() = default;
    ~CFrameQueue() { Release(); }
    CFrameQueue(const CFrameQueue&) = delete;
    CFrameQueue& operator=(const CFrameQueue&) = delete;

    // N zeroed records of nRecordSize bytes, flags clear, both indexes 0.
    // pfnAlloc null: calloc.
    int Alloc(uint32_t nCount, size_t nRecordSize, PFN_QUEUE_ALLOC pfnAlloc = nullptr);
    void Free();
    // Free when there is something to free.
    void Release();
    bool Is_Allocated() const { return m_pSlots != nullptr; }
    uint32_t Get_Count() const { return m_nCount; }
    // Any record by slot, for its owner's set-up and teardown (no thread may
    // be using the ring then).
    void* Get_Record(uint32_t nSlot) const;

    // Producer: the record at the write index while its slot is free, null
    // while it is full (or there is no ring). Put marks it full and moves on.
    void* Get_WriteRecord() const;
    void Put();

    // Consumer: the record at the read index while its slot is full, null
    // while it is free. Take marks it free and moves on.
    void* Get_ReadRecord() const;
    void Take();

    // Every slot free, both indexes 0. Neither side may be running.
    void Reset();

    uint32_t Get_ReadIndex() const { return m_nRead; }
    uint32_t Get_WriteIndex() const { return m_nWrite; }

private:
    struct SLOT
    {
        std::atomic<uint8_t> Full;
        void* pRecord;
    };

    SLOT* m_pSlots = nullptr;
    uint32_t m_nCount = 0;
    uint32_t m_nRead = 0;  // the consumer's
    uint32_t m_nWrite = 0; // the producer's
};

// The indices of a ring of slots between one producer thread and one
// consumer thread, which a third thread may empty at any moment.
//
// The slot at the write index belongs to the producer until it publishes it
// (release on the write index); the slot at the read index belongs to the
// consumer from BeginRead until EndRead (release on the read index). Each
// index carries the generation of the last Clear, so work on a slot taken
// before a Clear is dropped, never published or consumed, and no index from
// before a Clear is ever written back. While the consumer still reads a slot
// from before a Clear, the producer does not get that slot.
//
// Free of Windows headers.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

// A slot taken by the producer or the consumer, with the generation it was taken in.
struct RING_TICKET
{
    uint32_t nGeneration;
    int nIndex;
};

enum RING_PUBLISH
{
    RING_PUBLISHED,
    RING_FULL,  // the consumer has not made room yet: try again
    RING_STALE, // a Clear came in between: the slot's work is dropped
};

class CRingStatus
{
public:
    // Slots a ring may have; the index field holds one value more, which
    // marks "no slot".
    static constexpr int MAX_SLOTS = 255;

    explicit CRingStatus(int nSize = 2);
    CRingStatus(const CRingStatus&) = delete;
    CRingStatus& operator=(const CRingStatus&) = delete;

    // Only while no thread uses the ring. Empties it.
    void SetSize(int nSize);
    int GetSize() const { return m_nSize; }

    // Any thread: both indices to 0 in a new generation.
    void Clear();
    uint32_t GetGeneration() const;

    // Producer: the slot it may fill now; false while a Clear is being
    // applied or while the consumer still reads that slot from before a Clear.
    bool BeginWrite(RING_TICKET& ticket) const;
    RING_PUBLISH Publish(const RING_TICKET& ticket);

    // Consumer: the oldest published slot; false when there is none.
    bool BeginRead(RING_TICKET& ticket);
    // Done with the slot: it goes back to the producer. False when a Clear
    // came in between (the ring is already empty then).
    bool EndRead(const RING_TICKET& ticket);
    // Leaves the slot published, for the next BeginRead.
    void CancelRead();

    bool IsEmpty() const;
    bool IsFull() const;
    int GetCount() const;
    int GetWriteIndex() const;
    int GetReadIndex() const;

private:
    static constexpr uint32_t INDEX_BITS = 8;
    static constexpr uint32_t INDEX_MASK = (1u << INDEX_BITS) - 1;
    static constexpr uint32_t GENERATION_MASK = 0xFFFFFFu;
    static constexpr uint32_t NO_SLOT = INDEX_MASK;

    static uint32_t Pack(uint32_t nGeneration, int nIndex)
    {
        return (nGeneration & GENERATION_MASK) << INDEX_BITS | static_cast<uint32_t>(nIndex);
    }
    static uint32_t GenerationOf(uint32_t nPacked) { return nPacked >> INDEX_BITS; }
    static int IndexOf(uint32_t nPacked) { return static_cast<int>(nPacked & INDEX_MASK); }
    int Next(int nIndex) const { return nIndex + 1 == m_nSize ? 0 : nIndex + 1; }

    int m_nSize;
    // Written by the producer (Publish) and by Clear.
    std::atomic<uint32_t> m_nWrite;
    // Written by the consumer (EndRead) and by Clear.
    std::atomic<uint32_t> m_nRead;
    // The slot the consumer reads, with its generation; NO_SLOT as index when none.
    std::atomic<uint32_t> m_nConsumerSlot;
    std::atomic<uint32_t> m_nGeneration;
    std::mutex m_clearLock; // two Clears never interleave their stores
};

// The ring indices between one producer and one consumer, emptied by a third
// thread at any moment: what a Clear does to work in flight, and a stress run
// that checks every slot the consumer reads was written whole, in order,
// after the last Clear, and never rewritten while the consumer read it.
#include "orvend_viewer/engine/ring_status.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace
{

RING_TICKET Write(CRingStatus& ring)
{
    RING_TICKET ticket = {};
    EXPECT_TRUE(ring.BeginWrite(ticket));
    return ticket;
}

TEST(playback_ring_status, HoldsOneSlotLessThanItsSize)
{
    CRingStatus ring(10);
    EXPECT_TRUE(ring.IsEmpty());
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_FALSE(ring.IsFull());
        const RING_TICKET ticket = Write(ring);
        EXPECT_EQ(i, ticket.nIndex);
        EXPECT_EQ(RING_PUBLISHED, ring.Publish(ticket));
    }
    EXPECT_TRUE(ring.IsFull());
    EXPECT_EQ(9, ring.GetCount());
    // The write slot is still the producer's to fill; only publishing waits.
    const RING_TICKET tenth = Write(ring);
    EXPECT_EQ(9, tenth.nIndex);
    EXPECT_EQ(RING_FULL, ring.Publish(tenth));

    RING_TICKET read = {};
    ASSERT_TRUE(ring.BeginRead(read));
    EXPECT_EQ(0, read.nIndex);
    EXPECT_TRUE(ring.EndRead(read));
    EXPECT_EQ(RING_PUBLISHED, ring.Publish(tenth));
    EXPECT_EQ(0, ring.GetWriteIndex());
    EXPECT_EQ(1, ring.GetReadIndex());
}

TEST(playback_ring_status, ClearDropsTheWorkInFlight)
{
    CRingStatus ring(4);
    RING_TICKET first = Write(ring);
    ASSERT_EQ(RING_PUBLISHED, ring.Publish(first));
    const RING_TICKET second = Write(ring);

    RING_TICKET read = {};
    ASSERT_TRUE(ring.BeginRead(read));
    ring.Clear();
    EXPECT_TRUE(ring.IsEmpty());
    EXPECT_EQ(0, ring.GetWriteIndex());
    EXPECT_EQ(0, ring.GetReadIndex());
    // Neither index is written back from before the Clear.
    EXPECT_EQ(RING_STALE, ring.Publish(second));
    EXPECT_FALSE(ring.EndRead(read));
    EXPECT_EQ(0, ring.GetWriteIndex());
    EXPECT_EQ(0, ring.GetReadIndex());
    EXPECT_TRUE(ring.IsEmpty());

    // A Clear of a full ring: the producer publishes from slot 0 again.
    for (int i = 0; i < 3; ++i)
        ring.Publish(Write(ring));
    ASSERT_TRUE(ring.IsFull());
    ring.Clear();
    const RING_TICKET fresh = Write(ring);
    EXPECT_EQ(0, fresh.nIndex);
    EXPECT_EQ(RING_PUBLISHED, ring.Publish(fresh));
    EXPECT_EQ(1, ring.GetCount());
}

TEST(playback_ring_status, ProducerNeverGetsTheSlotTheConsumerStillReads)
{
    CRingStatus ring(4);
    ring.Publish(Write(ring));
    RING_TICKET read = {};
    ASSERT_TRUE(ring.BeginRead(read));
    ASSERT_EQ(0, read.nIndex);
    // After a Clear the write index is 0, the slot the consumer is reading.
    ring.Clear();
    RING_TICKET ticket = {};
    EXPECT_FALSE(ring.BeginWrite(ticket));
    ring.EndRead(read);
    EXPECT_TRUE(ring.BeginWrite(ticket));
    EXPECT_EQ(0, ticket.nIndex);

    // A consumer that leaves the slot published does not hold it either.
    ring.Publish(ticket);
    ASSERT_TRUE(ring.BeginRead(read));
    ring.CancelRead();
    ASSERT_TRUE(ring.BeginRead(read));
    EXPECT_EQ(0, read.nIndex);
    EXPECT_TRUE(ring.EndRead(read));
    EXPECT_TRUE(ring.IsEmpty());
}

// A slot of the stress run: every word holds the same value, so a slot
// rewritten while the consumer reads it shows two values.
struct StressSlot
{
    std::atomic<uint32_t> words[32];
};

uint32_t Tag(uint32_t nGeneration, uint32_t nSequence)
{
    return nGeneration << 20 | (nSequence & 0xFFFFF);
}

TEST(playback_ring_status, StressWithClearsFromAThirdThread)
{
    constexpr int kSize = 7;
    constexpr uint32_t kReads = 150000;
    constexpr uint32_t kMinClears = 100;
    CRingStatus ring(kSize);
    StressSlot slots[kSize] = {};
    std::atomic<bool> bDone {false};
    std::atomic<uint32_t> nTorn {0};
    std::atomic<uint32_t> nOutOfOrder {0};
    std::atomic<uint32_t> nForeign {0};
    std::atomic<uint32_t> nClears {0};

    std::thread producer(
        [&]
        {
            uint32_t nSequence = 0;
            while (!bDone)
            {
                RING_TICKET ticket;
                if (!ring.BeginWrite(ticket))
                {
                    std::this_thread::yield();
                    continue;
                }
                const uint32_t nValue = Tag(ticket.nGeneration & 0xFFF, ++nSequence);
                for (std::atomic<uint32_t>& word : slots[ticket.nIndex].words)
                    word.store(nValue, std::memory_order_relaxed);
                RING_PUBLISH result;
                while ((result = ring.Publish(ticket)) == RING_FULL && !bDone)
                    std::this_thread::yield();
            }
        });

    std::thread clearer(
        [&]
        {
            while (!bDone)
            {
                ring.Clear();
                ++nClears;
                for (int i = 0; i < 200 && !bDone; ++i)
                    std::this_thread::yield();
            }
        });

    uint32_t nReads = 0;
    uint32_t nLastGeneration = ~0u;
    uint32_t nLastSequence = 0;
    // Reads on until the clears have come often enough too: on a busy machine
    // the clearing thread may get few turns while the reads are done.
    while (nReads < kReads || nClears.load() <= kMinClears)
    {
        RING_TICKET ticket;
        if (!ring.BeginRead(ticket))
        {
            std::this_thread::yield();
            continue;
        }
        StressSlot& slot = slots[ticket.nIndex];
        const uint32_t nFirst = slot.words[0].load(std::memory_order_relaxed);
        std::this_thread::yield(); // room for a producer that should not be here
        for (std::atomic<uint32_t>& word : slot.words)
            if (word.load(std::memory_order_relaxed) != nFirst)
                ++nTorn;
        // The slot was written in the generation the consumer took it in.
        if (nFirst >> 20 != (ticket.nGeneration & 0xFFF))
            ++nForeign;
        const uint32_t nSequence = nFirst & 0xFFFFF;
        if (ticket.nGeneration == nLastGeneration && nSequence <= nLastSequence)
            ++nOutOfOrder;
        nLastGeneration = ticket.nGeneration;
        nLastSequence = nSequence;
        if (ring.EndRead(ticket))
            ++nReads;
    }
    bDone = true;
    producer.join();
    clearer.join();

    EXPECT_EQ(0u, nTorn);
    EXPECT_EQ(0u, nForeign);
    EXPECT_EQ(0u, nOutOfOrder);

    // Consistent afterwards: empty after a Clear, then holds size - 1 again.
    ring.Clear();
    EXPECT_TRUE(ring.IsEmpty());
    for (int i = 0; i < kSize - 1; ++i)
        EXPECT_EQ(RING_PUBLISHED, ring.Publish(Write(ring)));
    EXPECT_TRUE(ring.IsFull());
}

} // namespace

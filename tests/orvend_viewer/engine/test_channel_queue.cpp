#include "orvend_viewer/engine/channel_queue.h"

#include "shared/core/backup_format.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

// Live allocations made through operator new, so the tests can tell that a
// refused push, a clear or the destructor leaves nothing behind. The items,
// their payload blocks and the queue's node blocks all come from operator new.
static std::atomic<long> g_nLiveAllocations(0);
// Every allocation made, so the tests can tell what a steady run costs.
static std::atomic<long> g_nAllocations(0);

static void* CountedAlloc(std::size_t nSize) noexcept
{
    void* p = std::malloc(nSize != 0 ? nSize : 1);
    if (p != nullptr)
    {
        ++g_nLiveAllocations;
        ++g_nAllocations;
    }
    return p;
}

static void CountedFree(void* p) noexcept
{
    if (p == nullptr)
        return;
    --g_nLiveAllocations;
    std::free(p);
}

void* operator new(std::size_t nSize)
{
    void* p = CountedAlloc(nSize);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t nSize)
{
    return operator new(nSize);
}
void* operator new(std::size_t nSize, const std::nothrow_t&) noexcept
{
    return CountedAlloc(nSize);
}
void* operator new[](std::size_t nSize, const std::nothrow_t&) noexcept
{
    return CountedAlloc(nSize);
}
void operator delete(void* p) noexcept
{
    CountedFree(p);
}
void operator delete[](void* p) noexcept
{
    CountedFree(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    CountedFree(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    CountedFree(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    CountedFree(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    CountedFree(p);
}

namespace
{

long LiveAllocations()
{
    return g_nLiveAllocations.load();
}

constexpr uint32_t HEADER_SIZE = FILE_HEADER_SIZE;

uint32_t PaddedRecordSize(uint32_t nPayloadLength)
{
    return HEADER_SIZE + (nPayloadLength + 31) / 32 * 32;
}

uint8_t PayloadByte(uint32_t nSequence, uint32_t nIndex)
{
    return static_cast<uint8_t>(nSequence * 131 + nIndex * 7 + 1);
}

// A frame in a buffer of the size the reader hands out. Bytes the record does
// not cover are 0xEE, so a copy that strays past the record shows.
class CTestFrame
{
public:
    CTestFrame() : m_buffer(FRAME_BUFFER_SIZE, 0xEE)
    {
        std::memset(&m_frame, 0, sizeof(m_frame));
        m_frame.pBuffer = m_buffer.data();
    }

    // Header bytes 0xAA, then the payload pattern of nSequence, then padding 0.
    uint32_t Fill(uint32_t nSequence, uint32_t nPayloadLength)
    {
        const uint32_t nRecordSize = PaddedRecordSize(nPayloadLength);
        std::memset(m_buffer.data(), 0xAA, HEADER_SIZE);
        for (uint32_t i = 0; i < nPayloadLength; ++i)
            m_buffer[HEADER_SIZE + i] = PayloadByte(nSequence, i);
        std::memset(m_buffer.data() + HEADER_SIZE + nPayloadLength, 0, nRecordSize - HEADER_SIZE - nPayloadLength);
        m_frame.nFrameType = FRAME_TYPE_P;
        m_frame.nPayloadLength = static_cast<int32_t>(nPayloadLength);
        m_frame.nChannel = 3;
        m_frame.nTime = static_cast<int32_t>(nSequence);
        return nRecordSize;
    }

    FRAME_INFO m_frame;
    std::vector<uint8_t> m_buffer;
};

// Pushes one small frame per entry, timed as given.
void PushTimed(CChannelQueue& queue, CTestFrame& frame, const std::vector<int32_t>& times)
{
    const uint32_t nRecordSize = frame.Fill(0, 16);
    for (size_t i = 0; i < times.size(); ++i)
    {
        frame.m_frame.nTime = times[i];
        frame.m_frame.fFramesPerSecond = 25.0f;
        ASSERT_EQ(queue.Push(&frame.m_frame, nRecordSize, i + 1, 0), 1);
    }
}

TEST(FrameRecords, NewRecordsStartCleared)
{
    PICTURE_INFO picture;
    std::memset(&picture, 0x5A, sizeof(picture));
    InitPictureInfo(picture);
    EXPECT_EQ(picture.nFrameType, FRAME_TYPE_I);
    EXPECT_EQ(picture.nConstant, PICTURE_INFO_CONSTANT);
    EXPECT_EQ(picture.pPixels, nullptr);
    EXPECT_EQ(picture.pDecoderPicture, nullptr);
    EXPECT_EQ(picture.nWidth, 0);
    EXPECT_EQ(picture.nPosition, 0);

    FRAME_ITEM* pItem = NewFrameItem();
    ASSERT_NE(pItem, nullptr);
    EXPECT_EQ(pItem->pBuffer, nullptr);
    EXPECT_EQ(pItem->nPayloadLength, 0);
    EXPECT_EQ(pItem->nReadPosition, 0u);
    EXPECT_EQ(pItem->fFramesPerSecond, 0.0f);
    EXPECT_EQ(FreeFrameItem(pItem), 0);

    EXPECT_EQ(FreeFrameItem(nullptr), 0);
}

TEST(CChannelQueue, PopOnEmptyReturnsNullAndLeavesQueueEmpty)
{
    CChannelQueue queue;
    EXPECT_EQ(queue.Pop(), nullptr);
    EXPECT_EQ(queue.GetCount(), 0);
    EXPECT_EQ(queue.PeekHeadReadPosition(), 0u);
    EXPECT_EQ(queue.Clear(), 1);
}

TEST(CChannelQueue, PushedItemHoldsPayloadWithoutHeaderThenZeroedSlack)
{
    CChannelQueue queue;
    CTestFrame frame;
    const uint32_t nRecordSize = frame.Fill(7, 100); // padded to 128
    frame.m_frame.nFrameType = FRAME_TYPE_I;
    frame.m_frame.nHeaderOffset = INT64_C(0x123456789);
    frame.m_frame.nTimeStamp = UINT64_C(0xFEDCBA9876543210);
    frame.m_frame.nChannel = 19;
    frame.m_frame.nTime = 1500000000;
    frame.m_frame.fFramesPerSecond = 12.5f;
    frame.m_frame.bFilled = 1;
    frame.m_frame.nReserved = 4;
    // Leave freed blocks of the payload block's size full of 0xCD, so slack
    // that nobody zeroed shows instead of happening to be fresh zero pages.
    {
        std::vector<uint8_t*> dirty;
        for (int i = 0; i < 16; ++i)
        {
            dirty.push_back(new uint8_t[nRecordSize - HEADER_SIZE + FRAME_ITEM_SLACK]);
            std::memset(dirty.back(), 0xCD, nRecordSize - HEADER_SIZE + FRAME_ITEM_SLACK);
        }
        for (uint8_t* p : dirty)
            delete[] p;
    }
    ASSERT_EQ(queue.Push(&frame.m_frame, nRecordSize, UINT64_C(0x100000000), 9), 1);
    EXPECT_EQ(queue.PeekHeadReadPosition(), UINT64_C(0x100000000));

    // The item is its own copy: the caller's buffer is reused for the next frame.
    std::memset(frame.m_buffer.data(), 0x11, nRecordSize);

    FRAME_ITEM* pItem = queue.Pop();
    ASSERT_NE(pItem, nullptr);
    EXPECT_EQ(queue.GetCount(), 0);
    for (uint32_t i = 0; i < 100; ++i)
        ASSERT_EQ(pItem->pBuffer[i], PayloadByte(7, i)) << i;
    for (uint32_t i = 100; i < nRecordSize - HEADER_SIZE; ++i)
        ASSERT_EQ(pItem->pBuffer[i], 0) << "padding " << i;
    // Past the copied record: the slack is zero, not the 0xEE beyond the record.
    for (uint32_t i = 0; i < FRAME_ITEM_SLACK; ++i)
        ASSERT_EQ(pItem->pBuffer[nRecordSize - HEADER_SIZE + i], 0) << "slack " << i;

    EXPECT_EQ(pItem->nFrameType, FRAME_TYPE_I);
    EXPECT_EQ(pItem->nPayloadLength, 100);
    EXPECT_EQ(pItem->nHeaderOffset, INT64_C(0x123456789));
    EXPECT_EQ(pItem->nTimeStamp, UINT64_C(0xFEDCBA9876543210));
    EXPECT_EQ(pItem->nChannel, 19);
    EXPECT_EQ(pItem->nTime, 1500000000);
    EXPECT_EQ(pItem->fFramesPerSecond, 12.5f);
    EXPECT_EQ(pItem->bFilled, 1);
    EXPECT_EQ(pItem->nReserved, 4);
    EXPECT_EQ(pItem->nReadPosition, UINT64_C(0x100000000));
    EXPECT_EQ(pItem->nReserved2, 9);
    FreeFrameItem(pItem);
}

// Record sizes the caller's buffer cannot back are refused before any copy,
// and a payload length the record cannot back is cut to what was copied.
TEST(CChannelQueue, PushChecksRecordSizeAndPayloadLength)
{
    struct Case
    {
        uint32_t nRecordSize;
        int32_t nClaimedLength;
        int nExpected;
        int32_t nQueuedLength;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {HEADER_SIZE - 1, 0, 0, 0},
        {FRAME_BUFFER_SIZE + 1, 16, 0, 0},
        {0xFFFFFFFFu, 16, 0, 0},
        {HEADER_SIZE, 0, 1, 0},
        {HEADER_SIZE, 16, 1, 0},
        {HEADER_SIZE + 64, 50, 1, 50},
        {HEADER_SIZE + 64, 1000, 1, 64},
        {HEADER_SIZE + 64, -5, 1, 0},
        {FRAME_BUFFER_SIZE, 0x7FFFFFFF, 1, static_cast<int32_t>(FRAME_BUFFER_SIZE - HEADER_SIZE)},
    };
    CTestFrame frame;
    frame.Fill(1, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "record size " << c.nRecordSize << ", claimed " << c.nClaimedLength);
        CChannelQueue queue;
        const long nAllocationsBefore = LiveAllocations();
        frame.m_frame.nPayloadLength = c.nClaimedLength;
        EXPECT_EQ(queue.Push(&frame.m_frame, c.nRecordSize, 1, 0), c.nExpected);
        EXPECT_EQ(queue.GetCount(), c.nExpected);
        if (c.nExpected == 0)
        {
            EXPECT_EQ(LiveAllocations(), nAllocationsBefore);
            continue;
        }
        FRAME_ITEM* pItem = queue.Pop();
        ASSERT_NE(pItem, nullptr);
        EXPECT_EQ(pItem->nPayloadLength, c.nQueuedLength);
        FreeFrameItem(pItem);
        // The emptied queue keeps its node block until it is cleared.
        queue.Clear();
        EXPECT_EQ(LiveAllocations(), nAllocationsBefore);
    }
}

TEST(CChannelQueue, PushRefusesMissingFrameOrBuffer)
{
    CChannelQueue queue;
    EXPECT_EQ(queue.Push(nullptr, HEADER_SIZE + 32, 1, 0), 0);
    FRAME_INFO frame;
    std::memset(&frame, 0, sizeof(frame));
    EXPECT_EQ(queue.Push(&frame, HEADER_SIZE + 32, 1, 0), 0);
    EXPECT_EQ(queue.GetCount(), 0);
}

TEST(CChannelQueue, HoldsOneMoreThanTheLimitThenRefusesWithoutLeaking)
{
    const long nAllocationsBefore = LiveAllocations();
    {
        CChannelQueue queue;
        CTestFrame frame;
        const uint32_t nRecordSize = frame.Fill(0, 8);
        for (int i = 0; i <= CHANNEL_QUEUE_LIMIT; ++i)
            ASSERT_EQ(queue.Push(&frame.m_frame, nRecordSize, static_cast<uint64_t>(i) + 1, 0), 1) << "push " << i + 1;
        EXPECT_EQ(queue.GetCount(), CHANNEL_QUEUE_LIMIT + 1);

        const long nAllocationsFull = LiveAllocations();
        EXPECT_EQ(queue.Push(&frame.m_frame, nRecordSize, 0, 0), 0);
        EXPECT_EQ(LiveAllocations(), nAllocationsFull);
        EXPECT_EQ(queue.GetCount(), CHANNEL_QUEUE_LIMIT + 1);

        // Still first in, first out after the refusal; the room a pop makes is usable.
        FRAME_ITEM* pItem = queue.Pop();
        ASSERT_NE(pItem, nullptr);
        EXPECT_EQ(pItem->nReadPosition, 1u);
        FreeFrameItem(pItem);
        EXPECT_EQ(queue.PeekHeadReadPosition(), 2u);
        EXPECT_EQ(queue.Push(&frame.m_frame, nRecordSize, 0, 0), 1);

        EXPECT_EQ(queue.Clear(), 0);
        EXPECT_EQ(queue.GetCount(), 0);
        // Clear gives back the items and the node blocks alike.
        EXPECT_EQ(LiveAllocations(), nAllocationsBefore + 1) << "only the frame buffer remains";
    }
    EXPECT_EQ(LiveAllocations(), nAllocationsBefore);
}

TEST(CChannelQueue, ClearEmptiesAndAlwaysForgetsTheTimeBase)
{
    struct Case
    {
        int nItems;
        int nExpected;
    };
    for (const Case& c : {Case {0, 1}, Case {1, 0}, Case {25, 0}})
    {
        SCOPED_TRACE(testing::Message() << c.nItems << " items");
        CChannelQueue queue;
        CTestFrame frame;
        PushTimed(queue, frame, std::vector<int32_t>(static_cast<size_t>(c.nItems), 10));
        queue.m_bTimeBaseSet = 1;
        EXPECT_EQ(queue.Clear(), c.nExpected);
        EXPECT_EQ(queue.m_bTimeBaseSet.load(), 0);
        EXPECT_EQ(queue.GetCount(), 0);
        EXPECT_EQ(queue.Pop(), nullptr);
        EXPECT_EQ(queue.PeekHeadReadPosition(), 0u);
        // The queue works on after a clear.
        PushTimed(queue, frame, {11});
        EXPECT_EQ(queue.GetCount(), 1);
    }
}

TEST(CChannelQueue, SetFrameRateChangesOnlyTheFirstRunOfThatSecond)
{
    struct Case
    {
        std::vector<int32_t> times;
        std::vector<float> expectedRates;
    };
    const Case cases[] = {
        {{10, 10, 11, 10}, {7, 7, 25, 25}},
        {{9, 10, 10, 11, 10}, {25, 7, 7, 25, 25}},
        {{9, 11, 12}, {25, 25, 25}},
        {{10}, {7}},
        {{}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.times.size() << " items");
        CChannelQueue queue;
        CTestFrame frame;
        PushTimed(queue, frame, c.times);
        queue.SetFrameRate(10, 7);
        for (float fExpected : c.expectedRates)
        {
            FRAME_ITEM* pItem = queue.Pop();
            ASSERT_NE(pItem, nullptr);
            EXPECT_EQ(pItem->fFramesPerSecond, fExpected) << "time " << pItem->nTime;
            FreeFrameItem(pItem);
        }
        EXPECT_EQ(queue.Pop(), nullptr);
    }
}

// A channel that keeps up empties its queue at every frame: a frame then
// costs its item and payload, never a node block, until the queue is cleared.
TEST(CChannelQueue, KeepsItsNodeBlocksWhileRunningEmptyUntilCleared)
{
    struct Case
    {
        const char* pszName;
        int nBurst; // frames pushed before the channel takes them all
    };
    for (const Case& c : {Case {"one at a time", 1}, Case {"in bursts", 25}})
    {
        SCOPED_TRACE(c.pszName);
        CTestFrame frame;
        const uint32_t nRecordSize = frame.Fill(0, 64);
        const long nLiveWithFrame = g_nLiveAllocations.load();
        CChannelQueue queue;
        const auto run = [&](int nRounds)
        {
            for (int nRound = 0; nRound < nRounds; ++nRound)
            {
                for (int i = 0; i < c.nBurst; ++i)
                    ASSERT_EQ(queue.Push(&frame.m_frame, nRecordSize, 1, 0), 1);
                while (FRAME_ITEM* pItem = queue.Pop())
                    FreeFrameItem(pItem);
            }
        };
        run(1); // the blocks a burst needs
        const long nBefore = g_nAllocations.load();
        run(400);
        EXPECT_EQ(g_nAllocations.load() - nBefore, 400L * c.nBurst * 2) << "an item and a payload per frame";

        EXPECT_EQ(queue.Clear(), 1);
        EXPECT_EQ(g_nLiveAllocations.load(), nLiveWithFrame) << "the clear of an empty queue frees its blocks";
        run(1);
        EXPECT_GT(g_nLiveAllocations.load(), nLiveWithFrame);
    }
}

TEST(CChannelQueue, DestructorFreesQueuedItems)
{
    const long nAllocationsBefore = LiveAllocations();
    {
        CTestFrame frame;
        CChannelQueue queue;
        PushTimed(queue, frame, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    }
    EXPECT_EQ(LiveAllocations(), nAllocationsBefore);
}

// The reader thread pushes while the channel thread pops, as in playback; the
// consumer sees every frame once, in order, with its own bytes.
TEST(CChannelQueue, ProducerAndConsumerThreadsAgree)
{
    constexpr uint32_t FRAME_COUNT = 4000;
    auto payloadLength = [](uint32_t nSequence) { return (nSequence * 97) % 5000; };

    CChannelQueue queue;
    std::atomic<bool> bProducerDone(false);
    std::atomic<uint32_t> nRefused(0);

    std::thread producer(
        [&]
        {
            CTestFrame frame;
            for (uint32_t nSequence = 0; nSequence < FRAME_COUNT; ++nSequence)
            {
                const uint32_t nRecordSize = frame.Fill(nSequence, payloadLength(nSequence));
                if (queue.Push(&frame.m_frame, nRecordSize, nSequence, 0) != 1)
                    ++nRefused;
                // The reader also rates and counts while the consumer pops.
                queue.SetFrameRate(static_cast<int>(nSequence), 30);
                queue.GetCount();
            }
            bProducerDone = true;
        });

    uint32_t nReceived = 0;
    uint32_t nBad = 0;
    while (nReceived < FRAME_COUNT)
    {
        // Read before the pop: an empty pop after the producer finished means
        // nothing more will come, so a lost frame ends the loop instead of hanging.
        const bool bDone = bProducerDone;
        FRAME_ITEM* pItem = queue.Pop();
        if (pItem == nullptr)
        {
            if (bDone)
                break;
            std::this_thread::yield();
            continue;
        }
        const uint32_t nSequence = nReceived++;
        const uint32_t nLength = payloadLength(nSequence);
        bool bGood = pItem->nReadPosition == nSequence && pItem->nTime == static_cast<int32_t>(nSequence) &&
                     pItem->nPayloadLength == static_cast<int32_t>(nLength);
        for (uint32_t i = 0; bGood && i < nLength; ++i)
            bGood = pItem->pBuffer[i] == PayloadByte(nSequence, i);
        if (!bGood && nBad++ == 0)
            ADD_FAILURE() << "first bad item at sequence " << nSequence << ": read position " << pItem->nReadPosition
                          << ", length " << pItem->nPayloadLength;
        FreeFrameItem(pItem);
    }
    producer.join();

    EXPECT_EQ(nRefused.load(), 0u);
    EXPECT_EQ(nReceived, FRAME_COUNT);
    EXPECT_EQ(nBad, 0u);
    EXPECT_EQ(queue.GetCount(), 0);
}

} // namespace

// The locked first-in-first-out queue of one channel's frames. The queue
// reader thread pushes and sets rates, the channel's own thread pops; the
// user-interface thread may clear it. Every operation takes the queue's one
// lock and takes no other lock while holding it.
#pragma once

#include "afx/ccritical_section.h"
#include "orvend_viewer/engine/frame_records.h"

#include <atomic>
#include <cstdint>

// A backstop behind the reader's flow control (30 frames a channel in all
// queues together): it bounds memory only when a channel thread stops taking.
constexpr int CHANNEL_QUEUE_LIMIT = 50000;

class CChannelQueue
{
public:
    CChannelQueue();
    // Frees whatever items are still queued.
    ~CChannelQueue();

    CChannelQueue(const CChannelQueue&) = delete;
    CChannelQueue& operator=(const CChannelQueue&) = delete;

    // Queues a copy of the payload behind the frame's 32-byte header; the
    // frame's buffer holds nRecordSize bytes. 1 = queued; 0 = refused (record
    // size outside 32 .. FRAME_BUFFER_SIZE, no memory, or the queue full).
    int Push(const FRAME_INFO* pFrame, uint32_t nRecordSize, uint64_t nReadPosition, int32_t nReserved);
    // The oldest item, now the caller's to free with FreeFrameItem; null when empty.
    FRAME_ITEM* Pop();
    // Frees every item and clears m_bTimeBaseSet; 1 when the queue was already empty.
    int Clear();
    // Gives the first run of queued frames of recorder second nSecond the rate.
    void SetFrameRate(int nSecond, int nRate);
    int GetCount();
    // The oldest item's read position; 0 when empty.
    uint64_t PeekHeadReadPosition();

    // Set by the channel thread once it has paced a frame against the shared
    // time base; cleared by Clear on the reader or user-interface thread.
    std::atomic<int32_t> m_bTimeBaseSet;

private:
    struct Node
    {
        FRAME_ITEM* pItem;
        Node* pNext; // towards the tail, or along the free list
    };
    // Nodes come in blocks so a busy queue does not allocate per frame. The
    // blocks stay while the queue runs empty, as a channel that keeps up
    // empties its queue at every frame; Clear and the destructor free them.
    static constexpr int NODES_PER_BLOCK = 10;
    struct NodeBlock
    {
        NodeBlock* pNext;
        Node nodes[NODES_PER_BLOCK];
    };

    // All under m_lock.
    Node* NewNode();
    void FreeNode(Node* pNode);
    void FreeAllItems();
    void ReleaseBlocks();

    CCriticalSection m_lock;
    // Guarded by m_lock.
    Node* m_pHead; // oldest
    Node* m_pTail;
    Node* m_pFreeNodes;
    NodeBlock* m_pBlocks;
    int m_nCount;
};

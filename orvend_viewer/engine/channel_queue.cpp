/*
 * Keeps one channel's frames in a locked, singly linked first-in-first-out list. Push copies a
 * frame's payload into a new FRAME_ITEM and links it at the tail; Pop unlinks the head and hands
 * the item to the caller. Nodes are carved from blocks onto a free list by NewNode and go back to
 * it through FreeNode, so steady traffic reuses them. Clear and the destructor free the queued
 * items before the blocks, because walking the list reads nodes that live inside those blocks.
 */
#include "orvend_viewer/engine/channel_queue.h"

#include "shared/core/backup_format.h"

#include <new>

CChannelQueue::CChannelQueue()
    : m_bTimeBaseSet(0), m_pHead(nullptr), m_pTail(nullptr), m_pFreeNodes(nullptr), m_pBlocks(nullptr), m_nCount(0)
{
}

CChannelQueue::~CChannelQueue()
{
    FreeAllItems();
    ReleaseBlocks();
}

int CChannelQueue::Push(const FRAME_INFO* pFrame, uint32_t nRecordSize, uint64_t nReadPosition, int32_t nReserved)
{
    // Frame headers are FILE_HEADER_SIZE long. A record shorter than its
    // header, or longer than the buffer the reader fills, would make the copy
    // read outside the frame's buffer.
    if (pFrame == nullptr || pFrame->pBuffer == nullptr || nRecordSize < FILE_HEADER_SIZE ||
        nRecordSize > FRAME_BUFFER_SIZE)
        return 0;

    CSingleLock lock(m_lock);
    // Refused only once the queue holds more than the limit, so a queue can
    // reach CHANNEL_QUEUE_LIMIT + 1 items.
    if (m_nCount > CHANNEL_QUEUE_LIMIT)
        return 0;

    FRAME_ITEM* pItem = NewFrameItem();
    if (pItem == nullptr)
        return 0;
    // The item holds only the payload, nRecordSize minus FILE_HEADER_SIZE bytes, which is zero for
    // a record that is only a header.
    pItem->pBuffer = NewFrameItemPayload(nRecordSize - FILE_HEADER_SIZE);
    // A node is taken only once the payload exists. Either failure ends in FreeFrameItem before
    // anything is copied or linked, so the queue stays as it was.
    Node* pNode = pItem->pBuffer != nullptr ? NewNode() : nullptr;
    if (pNode == nullptr)
    {
        FreeFrameItem(pItem);
        return 0;
    }
    CopyFrameItem(*pItem, *pFrame, nRecordSize, FILE_HEADER_SIZE, nReadPosition, nReserved);

    pNode->pItem = pItem;
    pNode->pNext = nullptr;
    if (m_pTail != nullptr)
        m_pTail->pNext = pNode;
    else
        m_pHead = pNode;
    m_pTail = pNode;
    ++m_nCount;
    return 1;
}

FRAME_ITEM* CChannelQueue::Pop()
{
    CSingleLock lock(m_lock);
    Node* pNode = m_pHead;
    if (pNode == nullptr)
        return nullptr;
    FRAME_ITEM* pItem = pNode->pItem;
    m_pHead = pNode->pNext;
    if (m_pHead == nullptr)
        m_pTail = nullptr;
    --m_nCount;
    FreeNode(pNode);
    return pItem;
}

int CChannelQueue::Clear()
{
    CSingleLock lock(m_lock);
    m_bTimeBaseSet = 0;
    const bool bWasEmpty = m_nCount == 0;
    FreeAllItems();
    ReleaseBlocks();
    return bWasEmpty ? 1 : 0;
}

void CChannelQueue::SetFrameRate(int nSecond, int nRate)
{
    CSingleLock lock(m_lock);
    bool bMatched = false;
    // Only the first run of items stamped nSecond gets the rate. With times 4, 5, 5, 6, 5 and
    // nSecond 5, the second and third items change, and the walk stops at the 6.
    for (Node* pNode = m_pHead; pNode != nullptr; pNode = pNode->pNext)
    {
        if (pNode->pItem->nTime == nSecond)
        {
            SetFrameItemRate(*pNode->pItem, nRate);
            bMatched = true;
        }
        else if (bMatched)
        {
            break;
        }
    }
}

int CChannelQueue::GetCount()
{
    CSingleLock lock(m_lock);
    return m_nCount;
}

uint64_t CChannelQueue::PeekHeadReadPosition()
{
    CSingleLock lock(m_lock);
    return m_pHead != nullptr ? m_pHead->pItem->nReadPosition : 0;
}

CChannelQueue::Node* CChannelQueue::NewNode()
{
    if (m_pFreeNodes == nullptr)
    {
        NodeBlock* pBlock = new (std::nothrow) NodeBlock;
        if (pBlock == nullptr)
            return nullptr;
        pBlock->pNext = m_pBlocks;
        m_pBlocks = pBlock;
        // Every node of the new block goes on the free list, so the next NODES_PER_BLOCK - 1 calls
        // allocate nothing.
        for (Node& node : pBlock->nodes)
        {
            node.pItem = nullptr;
            node.pNext = m_pFreeNodes;
            m_pFreeNodes = &node;
        }
    }
    Node* pNode = m_pFreeNodes;
    m_pFreeNodes = pNode->pNext;
    return pNode;
}

void CChannelQueue::FreeNode(Node* pNode)
{
    pNode->pItem = nullptr;
    pNode->pNext = m_pFreeNodes;
    m_pFreeNodes = pNode;
}

// Frees the items but puts no node back on the free list; both callers follow it with
// ReleaseBlocks.
void CChannelQueue::FreeAllItems()
{
    for (Node* pNode = m_pHead; pNode != nullptr; pNode = pNode->pNext)
        FreeFrameItem(pNode->pItem);
    m_pHead = nullptr;
    m_pTail = nullptr;
    m_nCount = 0;
}

void CChannelQueue::ReleaseBlocks()
{
    while (m_pBlocks != nullptr)
    {
        NodeBlock* pBlock = m_pBlocks;
        m_pBlocks = pBlock->pNext;
        delete pBlock;
    }
    // The free list pointed into the deleted blocks.
    m_pFreeNodes = nullptr;
}

// A doubly linked list in the manner of the framework's CList, walked with
// POSITION cookies. Only the value-type form the programs use (CString, int):
// TYPE is stored by value and ARG_TYPE is how it is passed in.
//
//     CList<CString, const CString&> paths(10);
//     paths.AddTail(L"a.exe");
//     for (POSITION pos = paths.GetHeadPosition(); pos != nullptr;)
//         Use(paths.GetNext(pos));
//
// A POSITION stays valid until its own element is removed; removing any other
// element, or adding, leaves it alone.
#pragma once

#include "afx/afx_windows.h"

struct __POSITION
{
};
typedef __POSITION* POSITION;

template <class TYPE, class ARG_TYPE = const TYPE&> class CList
{
public:
    // The block size is the framework's allocation grain; nodes here are
    // allocated one by one, so it is kept only for the callers' sake.
    explicit CList(INT_PTR nBlockSize = 10) : m_nBlockSize(nBlockSize) {}
    ~CList() { RemoveAll(); }
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    TYPE& GetHead() { return m_pHead->data; }
    const TYPE& GetHead() const { return m_pHead->data; }
    TYPE& GetTail() { return m_pTail->data; }
    const TYPE& GetTail() const { return m_pTail->data; }

    POSITION AddHead(ARG_TYPE newElement) { return InsertBefore(GetHeadPosition(), newElement); }
    POSITION AddTail(ARG_TYPE newElement) { return InsertAfter(GetTailPosition(), newElement); }
    TYPE RemoveHead()
    {
        TYPE value = m_pHead->data;
        RemoveAt(GetHeadPosition());
        return value;
    }
    TYPE RemoveTail()
    {
        TYPE value = m_pTail->data;
        RemoveAt(GetTailPosition());
        return value;
    }
    void RemoveAll()
    {
        while (m_pHead != nullptr)
        {
            CNode* pNext = m_pHead->pNext;
            delete m_pHead;
            m_pHead = pNext;
        }
        m_pTail = nullptr;
        m_nCount = 0;
    }

    POSITION GetHeadPosition() const { return ToPosition(m_pHead); }
    POSITION GetTailPosition() const { return ToPosition(m_pTail); }
    // The element at rPosition; rPosition moves on (null after the last).
    TYPE& GetNext(POSITION& rPosition)
    {
        CNode* pNode = FromPosition(rPosition);
        rPosition = ToPosition(pNode->pNext);
        return pNode->data;
    }
    const TYPE& GetNext(POSITION& rPosition) const
    {
        CNode* pNode = FromPosition(rPosition);
        rPosition = ToPosition(pNode->pNext);
        return pNode->data;
    }
    TYPE& GetPrev(POSITION& rPosition)
    {
        CNode* pNode = FromPosition(rPosition);
        rPosition = ToPosition(pNode->pPrev);
        return pNode->data;
    }
    TYPE& GetAt(POSITION position) { return FromPosition(position)->data; }
    const TYPE& GetAt(POSITION position) const { return FromPosition(position)->data; }
    void SetAt(POSITION position, ARG_TYPE newElement) { FromPosition(position)->data = newElement; }

    // A null position inserts at the head (InsertBefore) or tail (InsertAfter).
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement)
    {
        CNode* pNext = position != nullptr ? FromPosition(position) : m_pHead;
        CNode* pPrev = pNext != nullptr ? pNext->pPrev : m_pTail;
        return Link(pPrev, pNext, newElement);
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement)
    {
        CNode* pPrev = position != nullptr ? FromPosition(position) : m_pTail;
        CNode* pNext = pPrev != nullptr ? pPrev->pNext : m_pHead;
        return Link(pPrev, pNext, newElement);
    }
    void RemoveAt(POSITION position)
    {
        CNode* pNode = FromPosition(position);
        (pNode->pPrev != nullptr ? pNode->pPrev->pNext : m_pHead) = pNode->pNext;
        (pNode->pNext != nullptr ? pNode->pNext->pPrev : m_pTail) = pNode->pPrev;
        delete pNode;
        --m_nCount;
    }

    // The first element equal to searchValue after startAfter (from the head
    // when null), or null.
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const
    {
        CNode* pNode = startAfter != nullptr ? FromPosition(startAfter)->pNext : m_pHead;
        for (; pNode != nullptr; pNode = pNode->pNext)
        {
            if (pNode->data == searchValue)
                return ToPosition(pNode);
        }
        return nullptr;
    }
    // The element at zero-based nIndex, or null when out of range.
    POSITION FindIndex(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= m_nCount)
            return nullptr;
        CNode* pNode = m_pHead;
        while (nIndex-- > 0)
            pNode = pNode->pNext;
        return ToPosition(pNode);
    }

private:
    struct CNode : __POSITION
    {
        explicit CNode(ARG_TYPE value) : data(value) {}
        CNode* pNext = nullptr;
        CNode* pPrev = nullptr;
        TYPE data;
    };

    static POSITION ToPosition(CNode* pNode) { return pNode; }
    static CNode* FromPosition(POSITION position) { return static_cast<CNode*>(position); }

    POSITION Link(CNode* pPrev, CNode* pNext, ARG_TYPE value)
    {
        CNode* pNode = new CNode(value);
        pNode->pPrev = pPrev;
        pNode->pNext = pNext;
        (pPrev != nullptr ? pPrev->pNext : m_pHead) = pNode;
        (pNext != nullptr ? pNext->pPrev : m_pTail) = pNode;
        ++m_nCount;
        return ToPosition(pNode);
    }

    CNode* m_pHead = nullptr;
    CNode* m_pTail = nullptr;
    INT_PTR m_nCount = 0;
    INT_PTR m_nBlockSize;
};

/*
 * Keeps a one-producer, one-consumer ring's write and read indices as packed atomics: a 24-bit
 * generation above an 8-bit slot index. Clear moves both indices into a new generation, so a
 * ticket taken before it fails the compare-exchange in Publish or EndRead and its work is dropped.
 * The producer pairs BeginWrite with Publish; the consumer pairs BeginRead with EndRead or
 * CancelRead, and its claim in m_nConsumerSlot keeps BeginWrite off a slot still read from an
 * older generation.
 */
#include "orvend_viewer/engine/ring_status.h"

#include <algorithm>

// Every access below is sequentially consistent: the consumer's claim of a
// slot (store, then load of the indices) and the producer's check of that
// claim after a Clear (load of the indices, then of the claim) only exclude
// each other under a single order of all four.

CRingStatus::CRingStatus(int nSize)
    : m_nSize(2), m_nWrite(0), m_nRead(0), m_nConsumerSlot(Pack(0, NO_SLOT)), m_nGeneration(0)
{
    SetSize(nSize);
}

void CRingStatus::SetSize(int nSize)
{
    // Clamped to 2..MAX_SLOTS, so 0 gives 2 and 300 gives 255; one slot stays unused, since write
    // one behind read means full and write equal to read means empty.
    m_nSize = std::max(2, std::min(nSize, MAX_SLOTS));
    Clear();
}

void CRingStatus::Clear()
{
    std::lock_guard<std::mutex> lock(m_clearLock);
    // Wraps within the 24-bit field: after 0xFFFFFF comes 0.
    const uint32_t nGeneration = (m_nGeneration.load() + 1) & GENERATION_MASK;
    m_nGeneration.store(nGeneration);
    m_nWrite.store(Pack(nGeneration, 0));
    m_nRead.store(Pack(nGeneration, 0));
}

uint32_t CRingStatus::GetGeneration() const
{
    return m_nGeneration.load();
}

bool CRingStatus::BeginWrite(RING_TICKET& ticket) const
{
    const uint32_t nWrite = m_nWrite.load();
    const uint32_t nRead = m_nRead.load();
    // Differing generations mean a Clear has stored one index but not yet the other.
    if (GenerationOf(nWrite) != GenerationOf(nRead))
        return false;
    // Within one generation the consumer never holds the write slot; a claim
    // from an older generation may still be on it.
    const uint32_t nClaim = m_nConsumerSlot.load();
    if (IndexOf(nClaim) == IndexOf(nWrite) && GenerationOf(nClaim) != GenerationOf(nWrite))
        return false;
    ticket.nGeneration = GenerationOf(nWrite);
    ticket.nIndex = IndexOf(nWrite);
    return true;
}

RING_PUBLISH CRingStatus::Publish(const RING_TICKET& ticket)
{
    uint32_t nExpected = Pack(ticket.nGeneration, ticket.nIndex);
    const uint32_t nRead = m_nRead.load();
    // A read index from another generation, or one just past the ticket's slot, blocks the
    // publish; it counts as full only while the write index still equals the ticket and the
    // generation matches.
    if (GenerationOf(nRead) != ticket.nGeneration || IndexOf(nRead) == Next(ticket.nIndex))
        return m_nWrite.load() == nExpected && GenerationOf(nRead) == ticket.nGeneration ? RING_FULL : RING_STALE;
    return m_nWrite.compare_exchange_strong(nExpected, Pack(ticket.nGeneration, Next(ticket.nIndex))) ? RING_PUBLISHED
                                                                                                      : RING_STALE;
}

bool CRingStatus::BeginRead(RING_TICKET& ticket)
{
    const uint32_t nRead = m_nRead.load();
    // The claim is stored before the read index is loaded again, so a Clear landing in between
    // shows up as a changed m_nRead.
    m_nConsumerSlot.store(nRead);
    const uint32_t nWrite = m_nWrite.load();
    if (m_nRead.load() != nRead || GenerationOf(nWrite) != GenerationOf(nRead) || IndexOf(nWrite) == IndexOf(nRead))
    {
        m_nConsumerSlot.store(Pack(0, NO_SLOT));
        return false;
    }
    ticket.nGeneration = GenerationOf(nRead);
    ticket.nIndex = IndexOf(nRead);
    return true;
}

bool CRingStatus::EndRead(const RING_TICKET& ticket)
{
    uint32_t nExpected = Pack(ticket.nGeneration, ticket.nIndex);
    const bool bAdvanced = m_nRead.compare_exchange_strong(nExpected, Pack(ticket.nGeneration, Next(ticket.nIndex)));
    // The claim is dropped whether or not the read index moved.
    m_nConsumerSlot.store(Pack(0, NO_SLOT));
    return bAdvanced;
}

void CRingStatus::CancelRead()
{
    m_nConsumerSlot.store(Pack(0, NO_SLOT));
}

bool CRingStatus::IsEmpty() const
{
    const uint32_t nWrite = m_nWrite.load();
    const uint32_t nRead = m_nRead.load();
    return GenerationOf(nWrite) != GenerationOf(nRead) || IndexOf(nWrite) == IndexOf(nRead);
}

bool CRingStatus::IsFull() const
{
    const uint32_t nWrite = m_nWrite.load();
    const uint32_t nRead = m_nRead.load();
    return GenerationOf(nWrite) == GenerationOf(nRead) && Next(IndexOf(nWrite)) == IndexOf(nRead);
}

int CRingStatus::GetCount() const
{
    const uint32_t nWrite = m_nWrite.load();
    const uint32_t nRead = m_nRead.load();
    if (GenerationOf(nWrite) != GenerationOf(nRead))
        return 0;
    // With size 8, write 2 and read 6: (2 - 6 + 8) % 8 = 4 slots published.
    return (IndexOf(nWrite) - IndexOf(nRead) + m_nSize) % m_nSize;
}

int CRingStatus::GetWriteIndex() const
{
    return IndexOf(m_nWrite.load());
}

int CRingStatus::GetReadIndex() const
{
    return IndexOf(m_nRead.load());
}

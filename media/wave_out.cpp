#include "media/wave_out.h"

#include "afx/afx_joinable_thread.h"
#include "afx/afx_output.h"

#include <algorithm>
#include <cstring>

namespace
{

// Reset hands every queued block back at once; a device that still holds
// some after this long is not going to return them.
constexpr ULONGLONG CLOSE_WAIT_MS = 2000;
constexpr DWORD CLOSE_POLL_MS = 10;
// Close's own wait for the blocks, and a little more for the device's calls.
constexpr DWORD CLOSE_BOUND_MS = static_cast<DWORD>(CLOSE_WAIT_MS) + 1000;

} // namespace

CWaveOut::CWaveOut(IWaveDevice* pDevice)
    : m_pOwnedDevice(pDevice ? nullptr : new CWinmmWaveDevice), m_pDevice(pDevice ? pDevice : m_pOwnedDevice.get())
{
}

CWaveOut::~CWaveOut()
{
    Close();
}

int CWaveOut::Open(WORD wFormatTag, WORD nChannels, WORD wBitsPerSample, DWORD nSamplesPerSec)
{
    if (m_pDevice->IsOpen() || m_pBlocks)
        Close();

    // The alignment and rate of one channel, whatever the channel count.
    m_format = {};
    m_format.wFormatTag = wFormatTag;
    m_format.nChannels = nChannels;
    m_format.nSamplesPerSec = nSamplesPerSec;
    m_format.wBitsPerSample = wBitsPerSample;
    m_format.nBlockAlign = static_cast<WORD>(wBitsPerSample < 8 ? 1 : wBitsPerSample / 8);
    m_format.nAvgBytesPerSec = wBitsPerSample * nSamplesPerSec / 8;
    {
        CSingleLock lock(m_lock);
        m_nFreeBlocks = WAVE_OUT_BLOCK_COUNT;
    }

    if (m_pDevice->Open(WAVE_MAPPER, m_format, &CWaveOut::WaveOutProc, reinterpret_cast<DWORD_PTR>(this)) !=
        MMSYSERR_NOERROR)
        return 0;
    m_pBlocks = AllocBlocks(WAVE_OUT_BLOCK_SIZE, WAVE_OUT_BLOCK_COUNT);
    if (!m_pBlocks)
    {
        Close();
        return 0;
    }
    m_nCurrentBlock = 0;
    m_bOpen = 1;
    return 1;
}

int CWaveOut::Write(const BYTE* pBytes, int nLength)
{
    if (!m_pDevice->IsOpen() || !m_pBlocks || nLength < 0 || (!pBytes && nLength > 0))
        return 0;

    while (nLength > 0)
    {
        // The device hands blocks back in the order they were queued, so
        // with any block free the current one is back.
        if (GetFreeBlocks() == 0)
            return 0;
        WAVEHDR& header = m_pBlocks[m_nCurrentBlock];
        if ((header.dwFlags & WHDR_PREPARED) && m_pDevice->UnprepareHeader(&header) != MMSYSERR_NOERROR)
            return 0;
        const int nChunk = std::min(nLength, WAVE_OUT_BLOCK_SIZE);
        std::memcpy(header.lpData, pBytes, static_cast<size_t>(nChunk));
        header.dwBufferLength = static_cast<DWORD>(nChunk);
        header.dwFlags = 0;
        if (m_pDevice->PrepareHeader(&header) != MMSYSERR_NOERROR)
            return 0;
        if (m_pDevice->Write(&header) != MMSYSERR_NOERROR)
        {
            // Not queued, so it stays free and comes up again next time.
            m_pDevice->UnprepareHeader(&header);
            return 0;
        }
        {
            CSingleLock lock(m_lock);
            --m_nFreeBlocks;
        }
        m_nCurrentBlock = (m_nCurrentBlock + 1) % WAVE_OUT_BLOCK_COUNT;
        m_pBlocks[m_nCurrentBlock].dwUser = 0;
        pBytes += nChunk;
        nLength -= nChunk;
    }
    return 1;
}

bool CWaveOut::WaitForBlocks()
{
    const ULONGLONG nDeadline = ::GetTickCount64() + CLOSE_WAIT_MS;
    while (GetFreeBlocks() < WAVE_OUT_BLOCK_COUNT)
    {
        if (::GetTickCount64() >= nDeadline)
            return false;
        ::Sleep(CLOSE_POLL_MS);
    }
    return true;
}

void CWaveOut::Close()
{
    bool bBlocksBack = true;
    if (m_pDevice->IsOpen())
    {
        // Without the reset Close would wait for the whole queue to be played.
        m_pDevice->Reset();
        bBlocksBack = WaitForBlocks();
        if (!bBlocksBack)
            AfxOutputDebugString(L"CWaveOut::Close: blocks not returned by the device, closing anyway\n");
        if (m_pBlocks)
        {
            for (int i = 0; i < WAVE_OUT_BLOCK_COUNT; ++i)
                if (m_pBlocks[i].dwFlags & WHDR_PREPARED)
                    m_pDevice->UnprepareHeader(&m_pBlocks[i]);
        }
        m_pDevice->Close();
    }
    if (m_pBlocks)
    {
        // A device that kept blocks may still read them: leave them allocated.
        if (bBlocksBack)
            FreeBlocks(m_pBlocks);
        m_pBlocks = nullptr;
    }
    m_bOpen = 0;
}

bool CWaveOut::CloseAndDelete(std::unique_ptr<CWaveOut> pWaveOut)
{
    std::shared_ptr<CWaveOut> pShared(std::move(pWaveOut));
    return AfxRunBounded([pShared] { pShared->Close(); }, CLOSE_BOUND_MS, L"CWaveOut sound device close");
}

int CWaveOut::GetFreeBlocks()
{
    CSingleLock lock(m_lock);
    return m_nFreeBlocks;
}

WAVEHDR* CWaveOut::AllocBlocks(int nBlockSize, int nCount)
{
    if (nBlockSize <= 0 || nCount <= 0)
        return nullptr;
    const SIZE_T nHeaders = sizeof(WAVEHDR) * static_cast<SIZE_T>(nCount);
    const SIZE_T nTotal = nHeaders + static_cast<SIZE_T>(nBlockSize) * static_cast<SIZE_T>(nCount);
    BYTE* pMemory = static_cast<BYTE*>(::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, nTotal));
    if (!pMemory)
        return nullptr;
    WAVEHDR* pHeaders = reinterpret_cast<WAVEHDR*>(pMemory);
    BYTE* pBuffers = pMemory + nHeaders;
    for (int i = 0; i < nCount; ++i)
    {
        pHeaders[i].lpData = reinterpret_cast<LPSTR>(pBuffers + static_cast<SIZE_T>(i) * nBlockSize);
        pHeaders[i].dwBufferLength = static_cast<DWORD>(nBlockSize);
    }
    return pHeaders;
}

void CWaveOut::FreeBlocks(WAVEHDR* pBlocks)
{
    if (pBlocks)
        ::HeapFree(::GetProcessHeap(), 0, pBlocks);
}

void CWaveOut::OnBlockDone()
{
    CSingleLock lock(m_lock);
    ++m_nFreeBlocks;
}

void CALLBACK CWaveOut::WaveOutProc(HWAVEOUT /*hWaveOut*/, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR /*dwParam1*/,
                                    DWORD_PTR /*dwParam2*/)
{
    if (uMsg == MM_WOM_DONE && dwInstance)
        reinterpret_cast<CWaveOut*>(dwInstance)->OnBlockDone();
}

// libFuzzer target of the high-definition viewer's reader: the real CFileCtrl
// over an in-memory file (win_shim/windows.h). The input's first bytes steer
// the run, the rest is the file:
//   byte 0      bit 0: self-playing form ("MZ", zeros up to the search start,
//               then the file); bits 1-7 unused
//   bytes 1-2   the system read that fails (little-endian, counted from 1; 0: none)
//   byte 3      which of the reader's buffer allocations fail (bit n: the n-th, n < 8)
//   bytes 4-11  eight steps: the low 3 bits pick a walk or a seek, the rest its argument
// Each run opens the file, reads its header and then walks: forward and
// backward reads, key-frame seeks both ways, the key-time search. A broken
// invariant traps, so libFuzzer keeps the input as a crash.
#include "afx/afx_output.h"
#include "tessaly_hd/engine/file_ctrl.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>

// ---- the shim's file and the window layer's output, for this target ----

SHIM_FILE& ShimFile()
{
    static SHIM_FILE file;
    return file;
}

namespace
{

uint64_t ShimSize()
{
    const SHIM_FILE& f = ShimFile();
    return f.nZeroBelow + f.nDataSize;
}

HANDLE const kShimHandle = reinterpret_cast<HANDLE>(static_cast<intptr_t>(0x5150));
const char kMz[] = "MZ";

} // namespace

HANDLE CreateFileW(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE)
{
    SHIM_FILE& f = ShimFile();
    if (f.bOpen)
        return INVALID_HANDLE_VALUE;
    f.bOpen = true;
    f.nPosition = 0;
    return kShimHandle;
}

BOOL CloseHandle(HANDLE hObject)
{
    if (hObject != kShimHandle || !ShimFile().bOpen)
        __builtin_trap(); // a handle the reader does not own, or closed twice
    ShimFile().bOpen = false;
    return TRUE;
}

BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER pSize)
{
    if (hFile != kShimHandle || !ShimFile().bOpen)
        __builtin_trap();
    pSize->QuadPart = static_cast<LONGLONG>(ShimSize());
    return TRUE;
}

BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER distance, PLARGE_INTEGER pNew, DWORD dwMethod)
{
    SHIM_FILE& f = ShimFile();
    if (hFile != kShimHandle || !f.bOpen || dwMethod != FILE_BEGIN || distance.QuadPart < 0)
        __builtin_trap();
    f.nPosition = static_cast<uint64_t>(distance.QuadPart);
    if (pNew)
        pNew->QuadPart = distance.QuadPart;
    return TRUE;
}

BOOL ReadFile(HANDLE hFile, LPVOID pBuffer, DWORD nCount, LPDWORD pnRead, LPOVERLAPPED)
{
    SHIM_FILE& f = ShimFile();
    if (hFile != kShimHandle || !f.bOpen)
        __builtin_trap();
    *pnRead = 0;
    if (++f.nReads == f.nFailingRead)
        return FALSE;
    const uint64_t nSize = ShimSize();
    const uint64_t nCopy = f.nPosition >= nSize ? 0 : std::min<uint64_t>(nCount, nSize - f.nPosition);
    uint8_t* pOut = static_cast<uint8_t*>(pBuffer);
    for (uint64_t i = 0; i < nCopy;)
    {
        const uint64_t nAt = f.nPosition + i;
        if (nAt < f.nZeroBelow)
        {
            const uint64_t nRun = std::min(nCopy - i, f.nZeroBelow - nAt);
            std::memset(pOut + i, 0, nRun);
            if (nAt < 2)
                std::memcpy(pOut + i, kMz + nAt, std::min<uint64_t>(nRun, 2 - nAt));
            i += nRun;
        }
        else
        {
            const uint64_t nRun = nCopy - i;
            std::memcpy(pOut + i, f.pData + (nAt - f.nZeroBelow), nRun);
            i += nRun;
        }
    }
    f.nPosition += nCopy;
    *pnRead = static_cast<DWORD>(nCopy);
    return TRUE;
}

CAfxOutputSink* AfxSetOutputSink(CAfxOutputSink*)
{
    return nullptr;
}
int AfxMessageBox(LPCWSTR, UINT, UINT)
{
    return 1;
}
int AfxMessageBox(UINT, UINT, UINT)
{
    return 1;
}
int AfxMessageBox(HWND, LPCWSTR, LPCWSTR, UINT)
{
    return 1;
}
void AfxOutputDebugString(LPCWSTR) {}
void AfxTrace(LPCWSTR, ...) {}

namespace
{

// The reader's buffer allocations, numbered from 0; the ones the input marks fail.
unsigned g_nAllocations = 0;
unsigned g_nFailingAllocations = 0;

uint8_t* FuzzAlloc(size_t nSize)
{
    const unsigned n = g_nAllocations++;
    if (n < 8 && (g_nFailingAllocations >> n & 1))
        return nullptr;
    return static_cast<uint8_t*>(std::malloc(nSize));
}

void FuzzFree(uint8_t* pBuffer)
{
    std::free(pBuffer);
}

inline void Require(bool bHolds)
{
    if (!bHolds)
        __builtin_trap();
}

// What every record the reader hands out must satisfy.
void CheckRecord(CFileCtrl& reader, const FRAME_DESC& frame, uint64_t nFileSize, bool bBackward)
{
    const uint64_t nHeader = reader.Get_LastHeaderOffset();
    const uint32_t nPadded = reader.Get_PaddedLength();
    Require(nPadded <= MAX_FRAME_SIZE);
    Require(frame.DataLength <= nPadded);
    // Backward the data start bounds the walk; forward, an owner's move may
    // have put the file before it.
    Require(!bBackward || nHeader >= reader.Get_DataStart());
    Require(nHeader + FILE_HEADER_SIZE + nPadded <= nFileSize);
    Require(frame.HeaderOffset == static_cast<int32_t>(static_cast<uint32_t>(nHeader)));
    Require(frame.Channel < 16);
}

constexpr size_t kControlBytes = 12;
constexpr int kSteps = 8;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < kControlBytes)
        return 0;
    SHIM_FILE& f = ShimFile();
    f = SHIM_FILE();
    f.pData = pData + kControlBytes;
    f.nDataSize = nSize - kControlBytes;
    f.nZeroBelow = (pData[0] & 1) ? EXE_DATA_SEARCH_START : 0;
    f.nFailingRead = pData[1] | (pData[2] << 8);
    g_nAllocations = 0;
    g_nFailingAllocations = pData[3];
    const uint8_t* pSteps = pData + 4;

    static std::unique_ptr<uint8_t[]> pFrameBuffer(new uint8_t[MAX_FRAME_SIZE]);
    {
        CFileCtrl reader;
        reader.Set_FrameBufferAllocator(FuzzAlloc, FuzzFree);
        Require(reader.Open_File(L"Z:\\fuzz\\backup.rmv") == TRUE);
        if (!reader.Read_Header())
        {
            Require(reader.Get_HeaderResult() != HD_HEADER_READ);
            return 0;
        }
        reader.Get_FileInfo(FALSE);
        const uint64_t nFileSize = reader.Get_FileSize();
        Require(nFileSize == ShimSize());
        // A walk can hand out at most one record per 32-byte block.
        const uint64_t nMostRecords = nFileSize / FILE_HEADER_SIZE + 2;
        FRAME_DESC frame = {};
        frame.pData = pFrameBuffer.get();

        for (int nStep = 0; nStep < kSteps; ++nStep)
        {
            const uint8_t nOp = pSteps[nStep] & 7;
            const uint64_t nAt = nFileSize * (pSteps[nStep] >> 3) / 31;
            switch (nOp)
            {
            case 0: // forward to the end
            case 1: // backward to the start
            {
                uint64_t nRecords = 0;
                uint64_t nLast = reader.Get_Position();
                for (;;)
                {
                    const int nResult = nOp == 0 ? reader.Read_Next(frame) : reader.Read_Prev(frame);
                    if (nResult != FILE_READ_OK)
                    {
                        Require(nResult == FILE_READ_SHORT_HEADER || nResult == FILE_READ_END);
                        break;
                    }
                    CheckRecord(reader, frame, nFileSize, nOp == 1);
                    const uint64_t nNow = reader.Get_Position();
                    // Every record read moves the file in the walk's direction.
                    Require(nOp == 0 ? nNow > nLast : nNow < nLast);
                    Require(nOp == 0
                                ? nNow == reader.Get_LastHeaderOffset() + FILE_HEADER_SIZE + reader.Get_PaddedLength()
                                : nNow == reader.Get_LastHeaderOffset());
                    nLast = nNow;
                    Require(++nRecords <= nMostRecords);
                }
                break;
            }
            case 2:
            case 3:
            {
                const int nResult = reader.Seek_KeyFrame(nAt, nOp == 2 ? SEEK_KEY_FORWARD : SEEK_KEY_BACKWARD);
                Require(nResult == 0 || nResult == 1);
                // On the grid of the data, which may begin past a short file's end.
                Require(reader.Get_Position() <=
                        std::max<uint64_t>(nFileSize, reader.Get_DataStart()) + FILE_HEADER_SIZE);
                break;
            }
            case 4:
                Require(reader.Get_FileInfo(TRUE) <= 1);
                Require(reader.Get_Position() == reader.Get_DataStart());
                break;
            default: // a move of the owner's own
                Require(reader.Seek(static_cast<LONGLONG>(nAt), FILE_BEGIN) == nAt);
                reader.Forget_PrevLength();
                break;
            }
        }
    }
    Require(!f.bOpen);
    return 0;
}

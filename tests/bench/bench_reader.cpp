// Measures how fast CFrameCtrl reads a backup: forward from the data start to
// the end with ReadNextFrame, then backward to the start with ReadPrevFrame.
// Prints one line per direction: bytes of the records handed out, records,
// seconds and MB/s (10^6 bytes); then, for each direction, what it cost the
// file: "cost DIRECTION WINDOW_FILLS BYTES_READ". Usage: bench_reader.exe BACKUP
#include "afx/afx_output.h"
#include "orvend_viewer/engine/frame_ctrl.h"
#include "orvend_viewer/engine/frame_records.h"
#include "tests/bench/bench_pass.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <memory>

namespace
{

// Message boxes go to stderr instead of the screen, so a backup the reader
// refuses ends the run rather than waiting on a box nobody sees.
class CConsoleOutput : public CAfxOutputSink
{
public:
    int OnMessageBox(LPCWSTR pszText, UINT) override
    {
        std::fwprintf(stderr, L"%ls\n", pszText);
        return IDOK;
    }
    void OnDebugString(LPCWSTR) override {}
};

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: bench_reader BACKUP\n");
        return 2;
    }
    LARGE_INTEGER frequency;
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart == 0)
    {
        std::fprintf(stderr, "no performance counter\n");
        return 1;
    }

    CConsoleOutput output;
    AfxSetOutputSink(&output);

    CFrameCtrl reader(argv[1]);
    if (!reader.Open())
    {
        std::fwprintf(stderr, L"the reader refused %ls\n", argv[1]);
        return 1;
    }
    if (reader.Seek(static_cast<LONGLONG>(reader.m_nDataStart), CFile::begin) == CFile::SEEK_FAILED)
    {
        std::fprintf(stderr, "cannot seek to the data start\n");
        return 1;
    }
    reader.ForgetLastRecord();

    std::unique_ptr<uint8_t[]> buffer(new uint8_t[FRAME_BUFFER_SIZE]);
    FRAME_INFO frame = {};
    frame.pBuffer = buffer.get();

    PASS_RESULT forward;
    const uint64_t nFillsAtStart = reader.GetWindowFills();
    const uint64_t nBytesAtStart = reader.GetBytesFromFile();
    uint64_t nEndOfLastRecord = reader.m_nDataStart;
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    while (reader.ReadNextFrame(frame) == FRAME_READ_OK)
    {
        forward.nBytes += reader.m_nLastRecordSize;
        ++forward.nRecords;
        nEndOfLastRecord = static_cast<uint64_t>(frame.nHeaderOffset) + reader.m_nLastRecordSize;
    }
    forward.fSeconds = SecondsSince(start, frequency);

    // The forward pass ended past the last record; the backward pass starts
    // right behind it, with no record "returned before" to step over.
    if (reader.Seek(static_cast<LONGLONG>(nEndOfLastRecord), CFile::begin) == CFile::SEEK_FAILED)
    {
        std::fprintf(stderr, "cannot seek to the end of the last record\n");
        return 1;
    }
    reader.ForgetLastRecord();

    const uint64_t nFillsForward = reader.GetWindowFills() - nFillsAtStart;
    const uint64_t nBytesForward = reader.GetBytesFromFile() - nBytesAtStart;
    PASS_RESULT backward;
    QueryPerformanceCounter(&start);
    while (reader.ReadPrevFrame(frame) == FRAME_READ_OK)
    {
        backward.nBytes += reader.m_nLastRecordSize;
        ++backward.nRecords;
    }
    backward.fSeconds = SecondsSince(start, frequency);

    std::printf("%-9s %14s %10s %10s %10s\n", "direction", "bytes", "records", "seconds", "MB/s");
    PrintPass("forward", forward);
    PrintPass("backward", backward);
    std::printf("cost forward %llu %llu\n", static_cast<unsigned long long>(nFillsForward),
                static_cast<unsigned long long>(nBytesForward));
    std::printf("cost backward %llu %llu\n",
                static_cast<unsigned long long>(reader.GetWindowFills() - nFillsAtStart - nFillsForward),
                static_cast<unsigned long long>(reader.GetBytesFromFile() - nBytesAtStart - nBytesForward));
    AfxSetOutputSink(nullptr);
    if (forward.nRecords != backward.nRecords)
    {
        std::fprintf(stderr, "the backward pass met a different number of records\n");
        return 1;
    }
    return 0;
}

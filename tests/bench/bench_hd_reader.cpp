// Measures how fast the high-definition viewer's CFileCtrl reads a backup:
// forward from the data start to the end with Read_Next, then backward to the
// start with Read_Prev. Prints one line per direction: bytes of the records
// read (header and padded payload), records, seconds and MB/s (10^6 bytes).
// Usage: bench_hd_reader.exe BACKUP
#include "tessaly_hd/engine/file_ctrl.h"
#include "tests/bench/bench_pass.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <memory>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: bench_hd_reader BACKUP\n");
        return 2;
    }
    LARGE_INTEGER frequency;
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart == 0)
    {
        std::fprintf(stderr, "no performance counter\n");
        return 1;
    }

    CFileCtrl reader;
    if (!reader.Open_File(argv[1]) || reader.Read_Header() != 1 || reader.Get_FileInfo(FALSE) != 1)
    {
        std::fwprintf(stderr, L"the reader refused %ls\n", argv[1]);
        return 1;
    }

    std::unique_ptr<uint8_t[]> buffer(new uint8_t[MAX_FRAME_SIZE]);
    FRAME_DESC frame = {};
    frame.pData = buffer.get();

    PASS_RESULT forward;
    ULONGLONG nEndOfLastRecord = reader.Get_DataStart();
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    while (reader.Read_Next(frame) == FILE_READ_OK)
    {
        forward.nBytes += FILE_HEADER_SIZE + reader.Get_PaddedLength();
        ++forward.nRecords;
        nEndOfLastRecord = reader.Get_LastHeaderOffset() + FILE_HEADER_SIZE + reader.Get_PaddedLength();
    }
    forward.fSeconds = SecondsSince(start, frequency);

    // The backward pass starts right behind the last record, as a player's
    // backward playback does after playing forward to the end.
    reader.Seek(static_cast<LONGLONG>(nEndOfLastRecord), FILE_BEGIN);
    reader.Forget_PrevLength();

    PASS_RESULT backward;
    QueryPerformanceCounter(&start);
    while (reader.Read_Prev(frame) == FILE_READ_OK)
    {
        backward.nBytes += FILE_HEADER_SIZE + reader.Get_PaddedLength();
        ++backward.nRecords;
    }
    backward.fSeconds = SecondsSince(start, frequency);

    std::printf("%-9s %14s %10s %10s %10s\n", "direction", "bytes", "records", "seconds", "MB/s");
    PrintPass("forward", forward);
    PrintPass("backward", backward);
    if (forward.nRecords != backward.nRecords)
    {
        std::fprintf(stderr, "the backward pass met a different number of records\n");
        return 1;
    }
    return 0;
}

// The few Windows declarations the high-definition reader uses, for its host
// fuzz target: its one file is a block of memory the target hands in
// (fuzz_hd_reader.cpp), with reads that fail when the target says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cwchar>

typedef int BOOL;
typedef unsigned int UINT;
typedef uint32_t DWORD;
typedef DWORD* LPDWORD;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef void* HANDLE;
typedef void* HWND;
typedef void* LPVOID;
typedef const wchar_t* LPCWSTR;
typedef struct SECURITY_ATTRIBUTES_* LPSECURITY_ATTRIBUTES;
typedef struct OVERLAPPED_* LPOVERLAPPED;
typedef union
{
    struct
    {
        DWORD LowPart;
        int32_t HighPart;
    } u;
    LONGLONG QuadPart;
} LARGE_INTEGER;
typedef LARGE_INTEGER* PLARGE_INTEGER;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))
#define GENERIC_READ 0x80000000u
#define FILE_SHARE_READ 0x1u
#define OPEN_EXISTING 3u
#define FILE_ATTRIBUTE_NORMAL 0x80u
#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
#define MB_OK 0u

// The memory the next CreateFileW opens, whatever its path. Bytes below
// nZeroBelow read as zeros after a leading "MZ" (a self-playing backup's
// program part, which the target need not allocate); the data follows.
struct SHIM_FILE
{
    const uint8_t* pData = nullptr;
    uint64_t nDataSize = 0;
    uint64_t nZeroBelow = 0;
    // The read (counted from 1) that fails, 0 for none, and the reads so far.
    uint64_t nFailingRead = 0;
    uint64_t nReads = 0;
    uint64_t nPosition = 0;
    bool bOpen = false;
};
SHIM_FILE& ShimFile();

HANDLE CreateFileW(LPCWSTR pszPath, DWORD dwAccess, DWORD dwShare, LPSECURITY_ATTRIBUTES pSecurity, DWORD dwDisposition,
                   DWORD dwFlags, HANDLE hTemplate);
BOOL CloseHandle(HANDLE hObject);
BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER pSize);
BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER distance, PLARGE_INTEGER pNew, DWORD dwMethod);
BOOL ReadFile(HANDLE hFile, LPVOID pBuffer, DWORD nCount, LPDWORD pnRead, LPOVERLAPPED pOverlapped);

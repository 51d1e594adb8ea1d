// bkinfo: opens a backup as the multi-device viewer does and prints what it
// reads, one "key: value" line each, so that people and test scripts read it
// alike. Message boxes and debug lines come out as "message:" and "log:".
//
//   bkinfo.exe [--frames | --backward] <backup>
//
// --frames lists every frame record read forward from the data start;
// --backward then lists the records read backward from the last one.
// Exit code 0 when the backup opens, 1 when it does not, 2 on bad usage.
#include "afx/afx_output.h"
#include "afx/cstring.h"
#include "orvend_viewer/core/device_types.h"
#include "orvend_viewer/engine/frame_ctrl.h"
#include "orvend_viewer/ui/open_messages.h"
#include "shared/core/backup_format.h"
#include "shared/core/sha256.h"

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>

namespace
{

// Opens one backup through CFrameCtrl the way the viewer does and prints its header fields, device
// lookups, data end and, on request, its frame records as "key: value" lines. wmain reads the
// flags, installs CPrintingSink so the reader's message boxes and debug strings also become lines,
// then runs Describe and removes the sink. Describe calls Open before reading any header member,
// and runs ApplyTrailer before ListFrames. For BK_ODD backups, ApplyTrailer also sets the data end
// and moves the position back to the data start. Text fields are decoded with the header's string
// format and converted from UTF-16 to UTF-8 by ToUtf8.
std::string ToUtf8(LPCWSTR pszText, int nLength = -1)
{
    // The first call passes no buffer and only asks for the byte count needed.
    const int nBytes = ::WideCharToMultiByte(CP_UTF8, 0, pszText, nLength, nullptr, 0, nullptr, nullptr);
    if (nBytes <= 0)
        return std::string();
    std::string out(nBytes, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, pszText, nLength, out.data(), nBytes, nullptr, nullptr);
    // Only a length of -1 makes the count include a terminating zero; with an explicit length no
    // zero is written and nothing is trimmed.
    if (nLength < 0)
        out.resize(nBytes - 1); // the terminating zero
    return out;
}

std::string ToUtf8(const std::u16string& text)
{
    // The explicit size keeps the count free of a terminator; the cast relies on wchar_t being 16
    // bits, as on Windows.
    return text.empty() ? std::string()
                        : ToUtf8(reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()));
}

// Prints what the program would show or log.
class CPrintingSink : public CAfxOutputSink
{
public:
    int OnMessageBox(LPCWSTR pszText, UINT) override
    {
        std::printf("message: %s\n", ToUtf8(pszText).c_str());
        // Every box is answered as if OK were pressed, so a run never waits for input.
        return IDOK;
    }
    void OnDebugString(LPCWSTR pszText) override
    {
        std::string line = ToUtf8(pszText);
        // Trailing newlines are dropped so each debug string prints as exactly one line, e.g.
        // "x\n\n" becomes "log: x".
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        std::printf("log: %s\n", line.c_str());
    }
};

// The field is a fixed-size byte array of nSize bytes decoded according to the header's string
// format.
void PrintText(const char* pszKey, const uint8_t* pField, size_t nSize, uint32_t nStringFormat)
{
    std::printf("%s: %s\n", pszKey, ToUtf8(DecodeBkString(pField, nSize, nStringFormat)).c_str());
}

// Works for both header structs since they share these field names; data_start comes from the
// header, reading_start from where the reader actually begins.
template <typename INFO> void PrintHeader(const CFrameCtrl& reader, const INFO& info)
{
    std::printf("id: %08X\n", info.ID);
    std::printf("fw: %X\n", info.FW);
    std::printf("device_code: %u\n", info.DeviceCode);
    std::printf("align_byte: %d\n", static_cast<int>(info.alignbyte));
    std::printf("bk_type: %u\n", info.BKTYPE);
    std::printf("data_start: %llu\n", static_cast<unsigned long long>(GetDataStart(info)));
    std::printf("reading_start: %llu\n", static_cast<unsigned long long>(reader.m_nDataStart));
    std::printf("string_format: %u\n", info.StringFormat);
    PrintText("model_name", info.ModelName, sizeof(info.ModelName), info.StringFormat);
    for (int nChannel = 0; nChannel < MAX_CHANNELS; ++nChannel)
    {
        char szKey[32];
        // Keys count from 1, so channel index 0 prints as channel_name_1.
        std::snprintf(szKey, sizeof(szKey), "channel_name_%d", nChannel + 1);
        PrintText(szKey, info.ChannelName[nChannel], BK_CHANNEL_NAME_SIZE, info.StringFormat);
    }
}

// The end of a BK_ODD backup's data, as the program's open sets it.
bool ApplyTrailer(CFrameCtrl& reader)
{
    const uint32_t nBkType = reader.m_bHeaderV2 ? reader.m_BkInfoV2.BKTYPE : reader.m_BkInfoV1.BKTYPE;
    const ULONGLONG nFileSize = reader.GetLength();
    // Backups of any other type are taken to end at the file size.
    if (nBkType != BK_ODD)
    {
        std::printf("data_end: %llu\n", static_cast<unsigned long long>(nFileSize));
        return true;
    }
    uint8_t trailer[sizeof(BK_EXE_TRAILER)] = {};
    uint64_t nTrailerEnd = 0;
    uint64_t nEnd = 0;
    // The trailer occupies the last sizeof(BK_EXE_TRAILER) bytes; a failed seek, short read,
    // failed parse or unresolvable end rejects the backup.
    if (reader.Seek(-static_cast<LONGLONG>(sizeof(trailer)), CFile::end) == CFile::SEEK_FAILED ||
        reader.ReadData(trailer, sizeof(trailer)) != sizeof(trailer) || !ParseExeTrailer(trailer, nTrailerEnd) ||
        !ResolveDataEnd(nTrailerEnd, nFileSize, reader.m_nDataStart, nEnd))
        return false;
    reader.m_nDataEnd = nEnd;
    reader.m_bDataEndSet = 1;
    // Reading the trailer left the position at the file end, so it is returned to the data start
    // for frame reading.
    reader.Seek(static_cast<LONGLONG>(reader.m_nDataStart), CFile::begin);
    std::printf("data_end: %llu\n", static_cast<unsigned long long>(nEnd));
    return true;
}

void PrintFrame(const char* pszKey, const FRAME_INFO& frame, uint32_t nRecordSize)
{
    SHA256_CONTEXT context;
    uint8_t digest[32];
    Sha256Init(context);
    // The digest covers only the payload, which follows the FILE_HEADER_SIZE bytes at the start of
    // the buffer.
    Sha256Update(context, frame.pBuffer + FILE_HEADER_SIZE, static_cast<uint32_t>(frame.nPayloadLength));
    Sha256Final(context, digest);
    char szDigest[65];
    for (int i = 0; i < 32; ++i)
        std::snprintf(szDigest + 2 * i, 3, "%02x", digest[i]);
    std::printf("%s: %lld %d %d %d %g %d %u %llu %s\n", pszKey, static_cast<long long>(frame.nHeaderOffset),
                frame.nChannel, frame.nFrameType, frame.nTime, static_cast<double>(frame.fFramesPerSecond),
                frame.nPayloadLength, nRecordSize - FILE_HEADER_SIZE, static_cast<unsigned long long>(frame.nTimeStamp),
                szDigest);
}

void ListFrames(CFrameCtrl& reader, bool bBackward)
{
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[FRAME_BUFFER_SIZE]);
    FRAME_INFO frame {};
    frame.pBuffer = buffer.get();

    // Stays -1 when no record was read, which skips the backward pass.
    int64_t nLastEnd = -1;
    while (reader.ReadNextFrame(frame) == FRAME_READ_OK)
    {
        PrintFrame("frame", frame, reader.m_nLastRecordSize);
        // A record's end is its start plus its full size, e.g. a 520-byte record at 1000 ends at
        // 1520.
        nLastEnd = frame.nHeaderOffset + reader.m_nLastRecordSize;
    }
    if (!bBackward || nLastEnd < 0)
        return;
    // Backward reading steps back from the end of the record returned last.
    reader.Seek(nLastEnd, CFile::begin);
    while (reader.ReadPrevFrame(frame) == FRAME_READ_OK)
        PrintFrame("back", frame, reader.m_nLastRecordSize);
}

int Describe(LPCWSTR pszPath, bool bFrames, bool bBackward)
{
    CFrameCtrl reader(pszPath);
    const READER_OPEN_RESULT opened = reader.Open();
    // Any refusal text is printed before the pass or fail check, the way the program would show
    // it.
    if (const LPCWSTR pszText = ReaderRefusalText(opened.nResult))
        std::printf("message: %s\n", ToUtf8(pszText).c_str());
    std::printf("form: %s\n", reader.m_bSelfPlaying ? "exe" : "plain");
    if (!opened)
    {
        std::printf("result: fail\n");
        return 1;
    }
    std::printf("header_version: %d\n", reader.m_bHeaderV2 ? 2 : 1);
    std::printf("header_offset: %llu\n", static_cast<unsigned long long>(reader.m_nHeaderOffset));
    if (reader.m_bHeaderV2)
    {
        std::printf("bk_ver: %u\n", reader.m_BkInfoV2.BKVer);
        std::printf("channel_mask: %u\n", reader.m_BkInfoV2.ChannelMask);
        PrintHeader(reader, reader.m_BkInfoV2);
    }
    else
    {
        PrintHeader(reader, reader.m_BkInfoV1);
    }
    // Taken from whichever header version was read; names_kept and initial_division are looked up
    // from it.
    const uint32_t nDeviceCode = reader.m_bHeaderV2 ? reader.m_BkInfoV2.DeviceCode : reader.m_BkInfoV1.DeviceCode;
    std::printf("device_type: %d %s\n", reader.m_nDeviceType, GetDeviceTypeName(reader.m_nDeviceType));
    std::printf("channel_count: %d\n", reader.m_nChannelCount);
    std::printf("names_kept: %u\n", GetNamesKept(nDeviceCode));
    std::printf("initial_division: %u\n", GetInitialDivision(nDeviceCode));

    // The program refuses a device it cannot place, and a BK_ODD backup
    // without a usable trailer.
    if (reader.m_nDeviceType == DEVTYPE_NONE || !ApplyTrailer(reader))
    {
        std::printf("result: fail\n");
        return 1;
    }
    std::printf("result: open\n");
    if (bFrames)
        ListFrames(reader, bBackward);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    bool bFrames = false;
    bool bBackward = false;
    int nArg = 1;
    // The last argument is always the path; an unknown option stops the loop early and leaves nArg
    // short, which gives the usage error, as does running with no arguments.
    for (; nArg < argc - 1; ++nArg)
    {
        if (std::wcscmp(argv[nArg], L"--frames") == 0)
        {
            bFrames = true;
        }
        else if (std::wcscmp(argv[nArg], L"--backward") == 0)
        {
            // Backward listing needs the forward pass first, so it turns on --frames too.
            bFrames = bBackward = true;
        }
        else
        {
            break;
        }
    }
    if (nArg != argc - 1)
    {
        std::fprintf(stderr, "usage: bkinfo [--frames | --backward] <backup>\n");
        return 2;
    }
    CPrintingSink sink;
    AfxSetOutputSink(&sink);
    const int nResult = Describe(argv[nArg], bFrames, bBackward);
    // The sink is cleared before the local object goes out of scope.
    AfxSetOutputSink(nullptr);
    return nResult;
}

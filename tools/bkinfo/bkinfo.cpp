// bkinfo: prints what a viewer reads from a backup's header, one "key: value"
// line each, so that people and test scripts can read it alike.
//
//   bkinfo.exe <backup>
//
// Exit code 0 when the backup would open, 1 when it would not, 2 on bad usage.
#include "afx/cfile.h"
#include "afx/cstring.h"
#include "shared/backup_format.h"
#include "shared/device_types.h"
#include "shared/file_byte_source.h"

#include <cstdio>
#include <string>

namespace {

std::string ToUtf8(const std::u16string& text)
{
    if (text.empty())
        return std::string();
    const LPCWSTR pszWide = reinterpret_cast<LPCWSTR>(text.c_str());
    const int nWide = static_cast<int>(text.size());
    const int nBytes = ::WideCharToMultiByte(CP_UTF8, 0, pszWide, nWide, nullptr, 0, nullptr, nullptr);
    std::string out(nBytes, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, pszWide, nWide, out.data(), nBytes, nullptr, nullptr);
    return out;
}

// The text fields as the header keeps them.
struct HEADER_TEXT
{
    uint32_t nStringFormat;
    const uint8_t* pModelName;
    size_t nModelNameSize;
    const uint8_t (*pChannelName)[BK_CHANNEL_NAME_SIZE];
};

void PrintText(const char* pszKey, const uint8_t* pField, size_t nSize, uint32_t nStringFormat)
{
    std::printf("%s: %s\n", pszKey, ToUtf8(DecodeBkString(pField, nSize, nStringFormat)).c_str());
}

void PrintCommon(uint32_t nId, uint32_t nFw, uint32_t nDeviceCode, uint32_t nAlign, uint32_t nBkType,
                 uint64_t nDataStart, const HEADER_TEXT& text)
{
    std::printf("id: %08X\n", nId);
    std::printf("fw: %X\n", nFw);
    std::printf("device_code: %u\n", nDeviceCode);
    std::printf("align_byte: %d\n", static_cast<int>(nAlign));
    const char* pszBkType = GetBkTypeName(nBkType);
    std::printf("bk_type: %u%s%s\n", nBkType, pszBkType ? " " : "", pszBkType ? pszBkType : "");
    std::printf("data_start: %llu\n", static_cast<unsigned long long>(nDataStart));
    const char* pszFormat = GetStringFormatName(text.nStringFormat);
    std::printf("string_format: %u%s%s\n", text.nStringFormat, pszFormat ? " " : "", pszFormat ? pszFormat : "");
    PrintText("model_name", text.pModelName, text.nModelNameSize, text.nStringFormat);
    for (int nChannel = 0; nChannel < MAX_CHANNELS; ++nChannel) {
        char szKey[32];
        std::snprintf(szKey, sizeof(szKey), "channel_name_%d", nChannel + 1);
        PrintText(szKey, text.pChannelName[nChannel], BK_CHANNEL_NAME_SIZE, text.nStringFormat);
    }
}

int Describe(LPCWSTR pszPath)
{
    CFile file;
    if (!file.Open(pszPath, CFile::modeRead | CFile::shareDenyNone)) {
        std::printf("result: fail\nmessage: open fail\n");
        return 1;
    }
    const uint64_t nFileSize = file.GetLength();
    std::printf("file_size: %llu\n", static_cast<unsigned long long>(nFileSize));

    CFileByteSource source(file);
    BK_HEADER_LOCATION location;
    LocateBackupHeader(source, location);
    std::printf("form: %s\n", location.bSelfPlaying ? "exe" : "plain");
    if (location.nResult == HEADER_LOCATE_READ_FAILED) {
        std::printf("result: fail\nlog: File Read Fail\n");
        return 1;
    }
    if (location.nResult == HEADER_LOCATE_NOT_FOUND) {
        std::printf("result: fail\nmessage: File format does not fit or does not support the version of the backup files.\n");
        return 1;
    }

    const bool bHeaderV2 = location.nResult == HEADER_LOCATE_V2;
    std::printf("header_version: %d\n", bHeaderV2 ? 2 : 1);
    std::printf("header_offset: %llu\n", static_cast<unsigned long long>(location.nHeaderOffset));

    DEVICE_MATCH match;
    uint32_t nBkType;
    uint32_t nDeviceCode;
    uint64_t nDataStart;
    if (bHeaderV2) {
        const BK_INFO_V2& info = location.InfoV2;
        std::printf("bk_ver: %u\n", info.BKVer);
        std::printf("channel_mask: %u\n", info.ChannelMask);
        PrintCommon(info.ID, info.FW, info.DeviceCode, info.alignbyte, info.BKTYPE, GetDataStart(info),
                    {info.StringFormat, info.ModelName, sizeof(info.ModelName), info.ChannelName});
        match = DeriveDeviceType(info, location.bSelfPlaying);
        nBkType = info.BKTYPE;
        nDeviceCode = info.DeviceCode;
        nDataStart = GetDataStart(info);
    } else {
        const BK_INFO_V1& info = location.InfoV1;
        PrintCommon(info.ID, info.FW, info.DeviceCode, info.alignbyte, info.BKTYPE, GetDataStart(info),
                    {info.StringFormat, info.ModelName, sizeof(info.ModelName), info.ChannelName});
        match = DeriveDeviceType(info, location.bSelfPlaying);
        nBkType = info.BKTYPE;
        nDeviceCode = info.DeviceCode;
        nDataStart = GetDataStart(info);
    }

    if (nBkType == BK_ODD) {
        uint8_t trailer[sizeof(BK_EXE_TRAILER)] = {};
        uint64_t nTrailerEnd = 0;
        uint64_t nEnd = 0;
        const bool bRead = nFileSize >= sizeof(trailer)
                           && source.ReadAt(nFileSize - sizeof(trailer), trailer, sizeof(trailer)) == sizeof(trailer);
        if (!bRead || !ParseExeTrailer(trailer, nTrailerEnd)
            || !ResolveDataEnd(nTrailerEnd, nFileSize, nDataStart, nEnd)) {
            std::printf("result: fail\nlog: no usable trailer\n");
            return 1;
        }
        std::printf("data_end: %llu\n", static_cast<unsigned long long>(nEnd));
    } else {
        std::printf("data_end: %llu\n", static_cast<unsigned long long>(nFileSize));
    }

    if (!match.bMatched) {
        // The reader's own words: a self-playing backup only logs; a plain one
        // with an old header tells the operator.
        std::printf("device_type: 0\nresult: fail\n");
        if (location.bSelfPlaying)
            std::printf("log: Can Not Find Device\n");
        else if (!bHeaderV2)
            std::printf("message: File format does not fit or does not support the version of the backup files.\n"
                        "log: Can Not Find Bkinfo\n");
        return 1;
    }
    std::printf("device_type: %d %s\n", match.nType, GetDeviceTypeName(match.nType));
    std::printf("channel_count: %u\n", match.nChannelCount);
    std::printf("names_kept: %u\n", GetNamesKept(nDeviceCode));
    std::printf("initial_division: %u\n", GetInitialDivision(nDeviceCode));
    std::printf("result: %s\n", match.nType == DEVTYPE_NONE ? "fail" : "open");
    return match.nType == DEVTYPE_NONE ? 1 : 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bkinfo <backup>\n");
        return 2;
    }
    return Describe(argv[1]);
}

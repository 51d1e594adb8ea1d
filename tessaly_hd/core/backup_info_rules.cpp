/*
 * Works out a backup's channel plan from its device code and channel mask. A fixed table gives the
 * count for listed models. Otherwise the count comes from the highest set bit in the mask's low 16
 * bits, raised to a minimum and capped at the maximum, then rounded up to a grid of 1, 4, 9 or 16.
 * The small helpers beside it share no state.
 */
#include "tessaly_hd/core/backup_info_rules.h"

#include <cwchar>

const wchar_t* const HD_UNDEFINED_FILE_TYPE_TEXT = L" Undefined File Type ";
const wchar_t* const HD_INVALID_PASSWORD_TEXT = L"Invalid Password";
const wchar_t* const HD_MAX_CHANNEL_LINE_FORMAT = L" MAX CH : %02d , DeviceType: %04d \n";

namespace
{

struct DEVICE_CODE_ROW
{
    uint32_t nDeviceCode;
    int nChannelCount;
};

// The recorders whose channel count is fixed by their model.
constexpr DEVICE_CODE_ROW CHANNELS_BY_DEVICE_CODE[] = {
    {120, 4},   {123, 4},   {126, 4},
    {160, 4},   {165, 4},   {200, 4},
    {203, 4},   {2000, 4},  {121, 8},
    {124, 8},   {127, 8},   {155, 8},
    {161, 8},   {166, 8},   {201, 8},
    {204, 8},   {2001, 8},  {122, 16},
    {125, 16},  {128, 16},  {156, 16},
    {162, 16},  {202, 16},  {205, 16},
    {1000, 16}, {2002, 16}, {HD_SINGLE_CAMERA_DEVICE_CODE, 1},
};

// Only the low 16 bits of the mask name channels this viewer can show.
constexpr uint32_t HD_CHANNEL_MASK_BITS = 0xFFFF;

// The count is one past the highest set bit, so gaps below it still count. For example, mask
// 0x0005 (bits 0 and 2) gives 3.
int HighestMaskedChannel(uint32_t nChannelMask)
{
    int nHighest = 0;
    for (int nBit = 0; nBit < HD_MAX_CHANNELS; ++nBit)
        if ((nChannelMask & HD_CHANNEL_MASK_BITS) & (1u << nBit))
            nHighest = nBit + 1;
    return nHighest;
}

} // namespace

// Rounds up to the next square grid: 6 channels give 9, and 0 or a negative count gives 1.
int HdLayoutForChannels(int nChannels)
{
    if (nChannels <= 1)
        return 1;
    if (nChannels <= 4)
        return 4;
    if (nChannels <= 9)
        return 9;
    return 16;
}

// Codes below HD_FIRST_DEVICE_CODE give a plan marked invalid, with zero counts. For example,
// listed code 121 gives 8 channels on a 9 grid.
HD_CHANNEL_PLAN PlanChannelsByDeviceCode(uint32_t nDeviceCode, uint32_t nChannelMask)
{
    if (nDeviceCode < HD_FIRST_DEVICE_CODE)
        return HD_CHANNEL_PLAN {false, 0, 0};
    int nChannels = 0;
    for (const DEVICE_CODE_ROW& row : CHANNELS_BY_DEVICE_CODE)
        if (row.nDeviceCode == nDeviceCode)
            nChannels = row.nChannelCount;
    // An unlisted code falls back to the mask: mask 0x3F gives 6 channels, unless 6 is below
    // HD_MIN_MASK_CHANNELS.
    if (nChannels == 0)
    {
        nChannels = HighestMaskedChannel(nChannelMask);
        if (nChannels < HD_MIN_MASK_CHANNELS)
            nChannels = HD_MIN_MASK_CHANNELS;
    }
    if (nChannels > HD_MAX_CHANNELS)
        nChannels = HD_MAX_CHANNELS;
    return HD_CHANNEL_PLAN {true, nChannels, HdLayoutForChannels(nChannels)};
}

// The bound of 32 keeps the shift defined. When no bit is set, the caller's current channel is
// kept.
int FirstMaskedChannel(uint32_t nChannelMask, int nEngineChannels, int nCurrent)
{
    for (int nChannel = 0; nChannel < nEngineChannels && nChannel < 32; ++nChannel)
        if (nChannelMask & (1u << nChannel))
            return nChannel;
    return nCurrent;
}

bool PresetsFirstOpenVolume(uint32_t nDeviceCode)
{
    return nDeviceCode == 122 || nDeviceCode == 128 || nDeviceCode == 133;
}

bool HdNeedsPassword(const uint8_t (&digest)[BK_PASSWORD_DIGEST_SIZE])
{
    for (uint8_t byte : digest)
        if (byte != 0)
            return true;
    return false;
}

// A null table or an out-of-range index gives an empty name instead of reading past the table.
std::u16string HdChannelName(const uint8_t (*pNames)[BK_CHANNEL_NAME_SIZE], int nIndex, uint32_t nStringFormat)
{
    if (pNames == nullptr || nIndex < 0 || nIndex >= HD_MAX_CHANNELS)
        return std::u16string();
    return DecodeBkString(pNames[nIndex], BK_CHANNEL_NAME_SIZE, nStringFormat);
}

// At most HD_FILE_PATH_SIZE - 1 characters are copied and the result is always terminated. Longer
// paths are cut, and a null path gives an empty string.
void CopyHdFilePath(wchar_t (&dest)[HD_FILE_PATH_SIZE], const wchar_t* pszPath)
{
    size_t nLength = 0;
    if (pszPath != nullptr)
        while (nLength + 1 < HD_FILE_PATH_SIZE && pszPath[nLength] != 0)
            ++nLength;
    if (nLength > 0)
        std::wmemcpy(dest, pszPath, nLength);
    dest[nLength] = 0;
}

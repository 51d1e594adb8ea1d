#include "orvend_viewer/ui/main_window_logic.h"

#include "orvend_viewer/ui/text_format.h"

namespace {

// Virtual-key codes, spelled here to keep this file free of the Windows headers.
constexpr uint32_t kVkCancel = 0x03;  // Ctrl+Break
constexpr uint32_t kVkReturn = 0x0D;
constexpr uint32_t kVkEscape = 0x1B;
constexpr uint32_t kVkDelete = 0x2E;
constexpr uint32_t kVkF4 = 0x73;

constexpr int32_t kChannelCount = 20;
constexpr uint32_t kRecordMask = ~uint32_t(31);
constexpr int64_t kVolumeMax = 0xFFFF;

} // namespace

bool IsSwallowedKey(KEY_MESSAGE nMessage, uint32_t nVirtualKey)
{
    switch (nMessage) {
    case KEY_MESSAGE_DOWN:
    case KEY_MESSAGE_UP:
        return nVirtualKey == kVkEscape || nVirtualKey == kVkReturn || nVirtualKey == kVkDelete ||
               nVirtualKey == kVkCancel;
    case KEY_MESSAGE_SYS_DOWN:
        return nVirtualKey == kVkF4;
    case KEY_MESSAGE_OTHER:
        return false;
    }
    return false;
}

std::wstring FormatFileVersion(uint32_t nVersionMS, uint32_t nVersionLS)
{
    std::wstring text;
    AppendDecimal(text, nVersionMS >> 16);
    text += L'.';
    AppendDecimal(text, nVersionMS & 0xFFFF);
    text += L'.';
    AppendDecimal(text, nVersionLS >> 16);
    text += L'.';
    AppendDecimal(text, nVersionLS & 0xFFFF);
    return text;
}

std::wstring FormatVersionCaption(const std::wstring& strVersion)
{
    return L"Ver " + strVersion;
}

SINGLE_VIEW_CHANGE ClassifySingleView(int32_t nChannel)
{
    if (nChannel == -1)
        return SINGLE_VIEW_GRID;
    if (nChannel >= 0 && nChannel < kChannelCount)
        return SINGLE_VIEW_CHANNEL;
    return SINGLE_VIEW_NONE;
}

uint32_t SliderSeekTarget(uint32_t nSliderPos)
{
    return nSliderPos & kRecordMask;
}

uint32_t VolumeFromSlider(int64_t nSliderPos)
{
    const uint32_t v = uint32_t(nSliderPos < 0 ? 0 : (nSliderPos > kVolumeMax ? kVolumeMax : nSliderPos));
    return v | (v << 16);
}

bool IsRefusedDuringExport(MAIN_COMMAND nCommand, bool bExportRunning)
{
    if (!bExportRunning)
        return false;
    switch (nCommand) {
    case MAIN_COMMAND_OPEN_FILE:
    case MAIN_COMMAND_OPEN_LISTED:
    case MAIN_COMMAND_PLAY_END:
    case MAIN_COMMAND_MAKE_AVI:
    case MAIN_COMMAND_QUIT:
        return true;
    case MAIN_COMMAND_PLAY_LIST:
    case MAIN_COMMAND_DIVISION:
    case MAIN_COMMAND_MARK:
    case MAIN_COMMAND_CAPTURE:
    case MAIN_COMMAND_SOUND:
        return false;
    }
    return false;
}

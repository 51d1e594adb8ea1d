/*
 * Turns window inputs into the main window's decisions without needing any window: which keys to
 * swallow, the start path, the version text, the kind of single-view report, the seek and volume
 * values of the sliders, and whether a command may run during an export. Each function depends
 * only on its arguments, so callers may use them in any order. IsRefusedDuringExport is
 * GuardDuringExport reduced to yes or no.
 */
#include "orvend_viewer/ui/main_window_logic.h"

#include "shared/core/text_format.h"

namespace
{

// Virtual-key codes, spelled here to keep this file free of the Windows headers.
constexpr uint32_t kVkCancel = 0x03; // Ctrl+Break
constexpr uint32_t kVkReturn = 0x0D;
constexpr uint32_t kVkEscape = 0x1B;
constexpr uint32_t kVkDelete = 0x2E;
constexpr uint32_t kVkF4 = 0x73;

constexpr int32_t kChannelCount = 20;
constexpr int64_t kVolumeMax = 0xFFFF;

} // namespace

bool IsSwallowedKey(KEY_MESSAGE nMessage, uint32_t nVirtualKey)
{
    switch (nMessage)
    {
    case KEY_MESSAGE_DOWN:
    case KEY_MESSAGE_UP:
        return nVirtualKey == kVkEscape || nVirtualKey == kVkReturn || nVirtualKey == kVkDelete ||
               nVirtualKey == kVkCancel;
    case KEY_MESSAGE_SYS_DOWN:
        return nVirtualKey == kVkF4;
    case KEY_MESSAGE_OTHER:
        return false;
    }
    // Reached only for a value outside the enum.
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

std::wstring StartPathFromCommandLine(const std::wstring& strTail)
{
    const size_t nLast = strTail.find_last_not_of(L" \t");
    // A tail of blanks only, or a lone quote (nLast 0), comes back unchanged. For "\"C:\\x\" " the
    // last non-blank is index 5, so the inner text is C:\x.
    if (nLast == std::wstring::npos || nLast == 0 || strTail[0] != L'"' || strTail[nLast] != L'"')
        return strTail;
    const std::wstring strInner = strTail.substr(1, nLast - 1);
    // A quote inside would make it more than one argument.
    return strInner.find(L'"') == std::wstring::npos ? strInner : strTail;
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

uint64_t SliderSeekTarget(uint64_t nControlPos, uint32_t nReported)
{
    constexpr uint64_t kBlock = uint64_t(1) << 32;
    // Keeps the control's upper 32 bits and puts the reported low bits under them.
    const uint64_t nBase = (nControlPos & ~(kBlock - 1)) | nReported;
    uint64_t nBest = nBase;
    uint64_t nBestDistance = nBase > nControlPos ? nBase - nControlPos : nControlPos - nBase;
    // The neighbouring blocks, where they exist without wrapping round.
    const uint64_t candidates[2] = {nBase - kBlock, nBase + kBlock};
    const bool valid[2] = {nBase >= kBlock, nBase <= ~uint64_t(0) - kBlock};
    for (int i = 0; i < 2; ++i)
    {
        if (!valid[i])
            continue;
        const uint64_t n = candidates[i];
        const uint64_t nDistance = n > nControlPos ? n - nControlPos : nControlPos - n;
        // Strictly less, so on a tie the base in the control's own block wins.
        if (nDistance < nBestDistance)
        {
            nBest = n;
            nBestDistance = nDistance;
        }
    }
    // Control 0x1_0000_0010 and reported 0xFFFF_FFF0 give a base 0x1_FFFF_FFF0 that lies
    // 0xFFFF_FFE0 away. The block below lies 0x20 away, so 0xFFFF_FFF0 wins and rounds down to
    // 0xFFFF_FFE0.
    return nBest & ~uint64_t(31);
}

SLIDER_RELEASE DecideSliderRelease(bool bReaderOpen, bool bPositionSlider)
{
    SLIDER_RELEASE release {};
    release.bSnapToStart = !bReaderOpen;
    release.bResume = bReaderOpen && bPositionSlider;
    return release;
}

uint32_t VolumeFromSlider(int64_t nSliderPos)
{
    // 70000 clamps to 0xFFFF, giving 0xFFFFFFFF. 32767 gives 0x7FFF7FFF.
    const uint32_t v = uint32_t(nSliderPos < 0 ? 0 : (nSliderPos > kVolumeMax ? kVolumeMax : nSliderPos));
    return v | (v << 16);
}

EXPORT_GUARD GuardDuringExport(MAIN_COMMAND nCommand, bool bExportRunning)
{
    // Without an export, every command runs now.
    if (!bExportRunning)
        return EXPORT_GUARD_RUN;
    switch (nCommand)
    {
    case MAIN_COMMAND_OPEN_FILE:
    case MAIN_COMMAND_OPEN_LISTED:
    case MAIN_COMMAND_QUIT:
        return EXPORT_GUARD_HOLD;
    case MAIN_COMMAND_PLAY_END:
    case MAIN_COMMAND_MAKE_AVI:
        return EXPORT_GUARD_DROP;
    case MAIN_COMMAND_PLAY_LIST:
    case MAIN_COMMAND_DIVISION:
    case MAIN_COMMAND_MARK:
    case MAIN_COMMAND_CAPTURE:
    case MAIN_COMMAND_SOUND:
        return EXPORT_GUARD_RUN;
    }
    // A value outside the enum runs now.
    return EXPORT_GUARD_RUN;
}

bool IsRefusedDuringExport(MAIN_COMMAND nCommand, bool bExportRunning)
{
    return GuardDuringExport(nCommand, bExportRunning) != EXPORT_GUARD_RUN;
}

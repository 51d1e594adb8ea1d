/*
 * Makes the export's decisions as plain functions of their arguments and constant tables: the
 * output path, each device type's canvas layout and decoder size, the caption text and font
 * height, the progress percent, the frame rate and the bit-rate labels. No function keeps state,
 * so the dialog can call them in any order.
 */
#include "orvend_viewer/avi_export/export_logic.h"

#include "shared/core/text_format.h"

#include <algorithm>
#include <cmath>

namespace
{

bool IsCameraType(int nDeviceType)
{
    // The camera types are 6 to 16, 18 and 22 to 27. Their canvas follows the decoded picture and
    // their decoder opens at 1920x1100.
    return (nDeviceType >= 6 && nDeviceType <= 16) || nDeviceType == 18 || (nDeviceType >= 22 && nDeviceType <= 27);
}

bool IsHighSurrogate(wchar_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

wchar_t Lower(wchar_t c)
{
    // Only ASCII letters are lowered, which is enough for comparing against the lowercase ".exe".
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

} // namespace

std::wstring ExportBaseName(const std::wstring& strFileName)
{
    static const wchar_t kSuffix[] = L".exe";
    constexpr size_t kSuffixLength = 4;
    // A name shorter than the suffix cannot end in it and is returned whole.
    if (strFileName.size() < kSuffixLength)
        return strFileName;
    const size_t nStart = strFileName.size() - kSuffixLength;
    for (size_t i = 0; i < kSuffixLength; ++i)
    {
        if (Lower(strFileName[nStart + i]) != kSuffix[i])
            return strFileName;
    }
    return strFileName.substr(0, nStart);
}

std::wstring ExportFileName(const std::wstring& strFolder, const std::wstring& strBaseName, int32_t nChannel,
                            const RECORDER_TIME& startFields, int32_t nPart)
{
    // "<base>_CH%02d_%04d%02d%02d%02d%02d%02d_(%03d).avi", put together piece
    // by piece: the base name may be of any length.
    std::wstring strTail = L"_CH";
    AppendDecimal(strTail, nChannel, 2);
    strTail += L'_';
    strTail += FormatCalendar(startFields.nYear, startFields.nMonth, startFields.nDay, startFields.nHour,
                              startFields.nMinute, startFields.nSecond, L'\0', L'\0', L'\0');
    strTail += L"_(";
    AppendDecimal(strTail, nPart, 3);
    strTail += L").avi";

    const std::wstring strHead = strFolder.empty() ? std::wstring() : strFolder + L"\\";
    // When the folder and the fixed tail alone are too long, no base name can help, and the empty
    // text is returned.
    if (strHead.size() + strTail.size() > EXPORT_PATH_MAX)
        return std::wstring();
    // With a 20-character head and a 30-character tail, the base name keeps at most 259 - 20 - 30
    // = 209 characters.
    size_t nBase = std::min(strBaseName.size(), EXPORT_PATH_MAX - strHead.size() - strTail.size());
    // A cut between the two halves of a surrogate pair would leave half a character.
    if (nBase > 0 && nBase < strBaseName.size() && IsHighSurrogate(strBaseName[nBase - 1]))
        --nBase;
    return strHead + strBaseName.substr(0, nBase) + strTail;
}

EXPORT_CANVAS ExportCanvas(int nDeviceType, int32_t nPictureWidth, int32_t nPictureHeight)
{
    EXPORT_CANVAS canvas {};
    switch (nDeviceType)
    {
    case 1:
    case 2:
        // The fields in order are bDrawn, canvas, bRowsReversed, bCaption and preview. Types 1 and
        // 2 differ from the next group only in bRowsReversed.
        canvas = {true, {720, 480}, false, true, {720, 480}};
        break;
    case 3:
    case 4:
    case 5:
    case 17:
    case 19:
        canvas = {true, {720, 480}, true, true, {720, 480}};
        break;
    case 20:
        canvas = {true, {1920, 1080}, true, true, {1920, 1080}};
        break;
    case 21:
        canvas = {true, {960, 576}, true, true, {960, 576}};
        break;
    default:
        // A camera with a decoded size gets a canvas of that size and no caption. Unknown types,
        // and cameras with no decoded size, stay all zero, with bDrawn false.
        if (IsCameraType(nDeviceType) && nPictureWidth > 0 && nPictureHeight > 0)
            canvas = {true, {nPictureWidth, nPictureHeight}, true, false, {nPictureWidth, nPictureHeight}};
        break;
    }
    return canvas;
}

EXPORT_SIZE ExportDecoderSize(int nDeviceType)
{
    return IsCameraType(nDeviceType) ? EXPORT_SIZE {1920, 1100} : EXPORT_SIZE {720, 576};
}

std::wstring ExportCaption(int32_t nChannel, const RECORDER_TIME& fields)
{
    // "CH%-2d " and the calendar time.
    std::wstring strCaption = L"CH";
    AppendDecimal(strCaption, nChannel + 1);
    // The padding fills "CH" and the number out to four characters: channel 2 gives "CH3" plus two
    // spaces, while channel 11 gives "CH12" plus one.
    if (strCaption.size() < 4)
        strCaption.append(4 - strCaption.size(), L' ');
    strCaption += L' ';
    return strCaption + FormatCalendar(fields.nYear, fields.nMonth, fields.nDay, fields.nHour, fields.nMinute,
                                       fields.nSecond, L'/', L' ', L':');
}

int32_t ExportCaptionFontHeight(int32_t nPictureWidth)
{
    // Exactly 960 pixels wide still gets the small font.
    return nPictureWidth > 960 ? CAPTION_FONT_LARGE : CAPTION_FONT_SMALL;
}

const CAPTION_PASS kCaptionPasses[CAPTION_PASS_COUNT] = {
    {6, 4, false}, {6, 6, false}, {4, 4, false}, {4, 6, false}, {5, 5, true},
};

uint32_t ExportPercent(uint64_t nPosition, uint64_t nStart, uint64_t nEnd)
{
    // For example, start 1000, end 3000 and position 2500 give 25, while position 4000 gives 150.
    if (nEnd <= nStart || nPosition <= nStart)
        return 0;
    // Floating point, as a 64-bit product by 100 could overflow; a double
    // holds the ratio of two 64-bit counts closely enough for whole percent.
    const double fPercent = static_cast<double>(nPosition - nStart) / static_cast<double>(nEnd - nStart) * 100.0;
    // The value is clamped before the cast, because converting a double beyond the uint32 range is
    // undefined.
    if (fPercent >= 4294967295.0)
        return UINT32_MAX;
    return static_cast<uint32_t>(fPercent);
}

int32_t ExportFramesPerSecond(float fFramesPerSecond)
{
    constexpr float kHighestRate = 240.0f;
    // The negated test also catches NaN. A rate of 29.97 gives 30, and 0.5 gives 1.
    if (!(fFramesPerSecond > 0.0f) || fFramesPerSecond > kHighestRate)
        return EXPORT_FALLBACK_FRAMES_PER_SECOND;
    return static_cast<int32_t>(std::ceil(fFramesPerSecond));
}

const wchar_t* BitRateText(int nIndex)
{
    static const wchar_t* const kTexts[BIT_RATE_COUNT] = {L"MAX", L"2048K", L"1024K", L"512K", L"256K", L"128K"};
    return nIndex >= 0 && nIndex < BIT_RATE_COUNT ? kTexts[nIndex] : nullptr;
}

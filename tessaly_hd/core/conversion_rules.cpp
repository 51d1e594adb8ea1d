#include "tessaly_hd/core/conversion_rules.h"

#include "shared/core/text_format.h"

namespace
{

// The calendar text can show recorder seconds up to here (2038-01-19).
constexpr uint32_t LAST_SHOWN_SECOND = 0x7FFFFFFF;

// A decimal field of the time text: the digits from the start, 0 when there
// are none. Digits beyond what a field can hold make it invalid.
int32_t FieldValue(const std::wstring& text)
{
    size_t nPos = 0;
    while (nPos < text.size() && text[nPos] == L' ')
        ++nPos;
    int64_t nValue = 0;
    for (; nPos < text.size() && text[nPos] >= L'0' && text[nPos] <= L'9'; ++nPos)
    {
        nValue = nValue * 10 + (text[nPos] - L'0');
        if (nValue > 99999)
            return -1;
    }
    return static_cast<int32_t>(nValue);
}

// The text split at each separator into exactly nCount fields; missing fields are empty.
void SplitFields(const std::wstring& text, wchar_t separator, std::wstring* pFields, size_t nCount)
{
    size_t nStart = 0;
    for (size_t i = 0; i < nCount; ++i)
    {
        if (nStart > text.size())
        {
            pFields[i].clear();
            continue;
        }
        const size_t nEnd = (i + 1 < nCount) ? text.find(separator, nStart) : std::wstring::npos;
        pFields[i] = text.substr(nStart, nEnd == std::wstring::npos ? std::wstring::npos : nEnd - nStart);
        nStart = nEnd == std::wstring::npos ? text.size() + 1 : nEnd + 1;
    }
}

} // namespace

TIME_LIST ConversionTimeList(uint32_t nFirst, uint32_t nLast)
{
    TIME_LIST list {nFirst, nLast, 1, 0};
    if (nFirst == 0 || nLast == 0 || nLast < nFirst || nLast > LAST_SHOWN_SECOND)
        return list;
    const uint64_t nSeconds = uint64_t(nLast) - nFirst + 1;
    if (nSeconds <= CONVERSION_TIME_LIST_LIMIT)
    {
        list.nCount = static_cast<uint32_t>(nSeconds);
        return list;
    }
    // Entries nFirst, nFirst + step, ... below nLast, then nLast itself.
    const uint64_t nSpan = uint64_t(nLast) - nFirst;
    const uint64_t nStep = (nSpan + CONVERSION_TIME_LIST_LIMIT - 2) / (CONVERSION_TIME_LIST_LIMIT - 1);
    list.nStep = static_cast<uint32_t>(nStep);
    list.nCount = static_cast<uint32_t>((nSpan + nStep - 1) / nStep + 1);
    return list;
}

uint32_t ConversionTimeAt(const TIME_LIST& list, uint32_t nIndex)
{
    if (list.nCount == 0)
        return 0;
    if (nIndex + 1 >= list.nCount)
        return list.nLast;
    return list.nFirst + nIndex * list.nStep;
}

std::wstring ConversionTimeText(uint32_t nSeconds)
{
    RECORDER_TIME fields {};
    SecondsToDateTime(static_cast<int32_t>(nSeconds > LAST_SHOWN_SECOND ? LAST_SHOWN_SECOND : nSeconds), fields);
    return FormatCalendar(fields.nYear, fields.nMonth, fields.nDay, fields.nHour, fields.nMinute, fields.nSecond, L'/',
                          L' ', L':');
}

bool ParseConversionTime(const std::wstring& text, uint32_t& nSeconds)
{
    const size_t nBlank = text.find(L' ');
    if (text.empty() || nBlank == std::wstring::npos)
        return false;
    std::wstring date[3];
    std::wstring time[3];
    SplitFields(text.substr(0, nBlank), L'/', date, 3);
    SplitFields(text.substr(nBlank + 1), L':', time, 3);
    RECORDER_TIME fields {};
    fields.nYear = FieldValue(date[0]);
    fields.nMonth = FieldValue(date[1]);
    fields.nDay = FieldValue(date[2]);
    fields.nHour = FieldValue(time[0]);
    fields.nMinute = FieldValue(time[1]);
    fields.nSecond = FieldValue(time[2]);
    int32_t nValue = 0;
    if (!DateTimeToSeconds(fields, nValue))
        return false;
    nSeconds = static_cast<uint32_t>(nValue);
    return true;
}

TIME_RANGE ParseConversionRange(const std::wstring& startText, const std::wstring& endText)
{
    TIME_RANGE range {false, 0, 0, 0};
    if (!ParseConversionTime(startText, range.nStart) || !ParseConversionTime(endText, range.nEnd))
        return range;
    if (range.nStart < range.nEnd)
    {
        range.bValid = true;
        range.nDuration = range.nEnd - range.nStart;
    }
    return range;
}

int CountExportChannels(uint32_t nMask)
{
    int nCount = 0;
    for (int i = 0; i < EXPORT_CHANNEL_BOXES; ++i)
        nCount += (nMask >> i) & 1u;
    return nCount;
}

CHANNEL_SELECTION CheckChannelSelection(uint32_t nMask)
{
    const int nCount = CountExportChannels(nMask);
    if (nCount == 0)
        return CHANNEL_SELECTION_NONE;
    return nCount > MAX_EXPORT_CHANNELS ? CHANNEL_SELECTION_TOO_MANY : CHANNEL_SELECTION_OK;
}

bool ConversionFilePattern(const std::wstring& folder, const std::wstring& title, int32_t nChannel,
                           const RECORDER_TIME& moment, std::wstring& pattern)
{
    std::wstring result;
    // Folder and title are appended as text: whatever '%' they hold stays a
    // character of the name.
    result += folder;
    result += L'\\';
    result += title;
    result += L"_ch";
    AppendDecimal(result, nChannel, 2);
    result += L'_';
    result += FormatCalendar(moment.nYear, moment.nMonth, moment.nDay, moment.nHour, moment.nMinute, moment.nSecond,
                             L'\0', L'_', L'\0');
    result += L'_';
    result += CONVERSION_PART_FIELD;
    result += L".avi";
    const size_t nFieldLength = sizeof(CONVERSION_PART_FIELD) / sizeof(CONVERSION_PART_FIELD[0]) - 1;
    if (result.size() - nFieldLength + CONVERSION_PART_DIGITS > CONVERSION_MAX_PATH_CHARS)
        return false;
    pattern = result;
    return true;
}

uint64_t ResumePositionFor(const RESUME_POINT& previous, uint32_t nStartTime, uint32_t nChannelMask)
{
    if (previous.nPosition == 0 || previous.nStartTime != nStartTime || previous.nChannelMask != nChannelMask)
        return 0;
    return previous.nPosition;
}

READ_DECISION DecideReadFrame(const READ_FRAME& frame, const READ_RUN& run)
{
    READ_DECISION decision {READ_SKIP, 0, false};
    if (frame.nChannel >= static_cast<uint32_t>(EXPORT_CHANNEL_BOXES) || !((run.nChannelMask >> frame.nChannel) & 1u))
        return decision;
    if (!run.bResumeKnown)
    {
        if (frame.nTime < run.nStartTime)
            return decision;
        decision.bResumeHere = true;
    }
    if (frame.nTime > run.nEndTime && frame.nTime - run.nEndTime > EXPORT_READ_PAST_END)
    {
        decision.nAction = READ_END_RUN;
        return decision;
    }
    switch (frame.nFrameType)
    {
    case 1:
        decision.nSlotType = EXPORT_SLOT_I;
        break;
    case 2:
        decision.nSlotType = EXPORT_SLOT_P;
        break;
    case 3:
        if (!run.bAudio)
            return decision;
        decision.nSlotType = EXPORT_SLOT_AUDIO;
        break;
    default:
        return decision;
    }
    // The header's claim is checked against what was read: a payload in use
    // longer than its record, or than a slot holds, would be copied from
    // beyond the frame buffer.
    if (frame.nDataLength > frame.nPaddedLength || frame.nDataLength > run.nSlotPayload)
        return decision;
    decision.nAction = READ_HAND;
    return decision;
}

float ConversionPercent(uint32_t nTime, uint32_t nStart, uint32_t nDuration)
{
    if (nDuration == 0)
        return 100.0f;
    const uint32_t nDone = nTime - nStart;
    const float fPercent = static_cast<float>(static_cast<double>(nDone) / static_cast<double>(nDuration) * 100.0);
    return fPercent >= 100.0f ? 100.0f : fPercent;
}

std::wstring ConversionPercentText(float fPercent)
{
    // "%.2f%%" by hand: the percentage lies in 0..100.
    const double fHundredths = static_cast<double>(fPercent) * 100.0 + 0.5;
    const int64_t nHundredths = fHundredths > 0.0 ? static_cast<int64_t>(fHundredths) : 0;
    std::wstring text;
    AppendDecimal(text, nHundredths / 100);
    text += L'.';
    AppendDecimal(text, nHundredths % 100, 2);
    return text + L'%';
}

namespace
{

struct RESOLUTION_ENTRY
{
    const wchar_t* pszName;
    EXPORT_RESOLUTION size;
};

const RESOLUTION_ENTRY kResolutions[EXPORT_RESOLUTION_COUNT] = {
    {L"DEFAULT", {0, 0}}, {L"FULL HD", {1920, 1080}}, {L"HD", {1280, 720}}, {L"4CIF", {704, 480}}, {L"CIF", {352, 240}},
};

const wchar_t* const kCodecNames[EXPORT_CODEC_COUNT] = {L"MS Video 1(MSVC)", L"xvid mpeg-4 (XVID)"};

constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
           (uint32_t(uint8_t(d)) << 24);
}

} // namespace

const wchar_t* ExportResolutionName(int nIndex)
{
    return (nIndex >= 0 && nIndex < EXPORT_RESOLUTION_COUNT) ? kResolutions[nIndex].pszName : nullptr;
}

EXPORT_RESOLUTION ExportResolution(int nIndex)
{
    return (nIndex >= 0 && nIndex < EXPORT_RESOLUTION_COUNT) ? kResolutions[nIndex].size : kResolutions[0].size;
}

const wchar_t* ExportCodecName(int nIndex)
{
    return (nIndex >= 0 && nIndex < EXPORT_CODEC_COUNT) ? kCodecNames[nIndex] : nullptr;
}

uint32_t ExportCodecFourcc(int nIndex)
{
    return nIndex == 1 ? FourCC('x', 'v', 'i', 'd') : FourCC('M', 'S', 'V', 'C');
}

std::wstring ConversionErrorText(int32_t nCode)
{
    switch (nCode)
    {
    case 1:
        return L"Video for Windows version is too old.";
    case 2:
        return L"Failed to create avi files.";
    case 3:
        return L"This codec for avi conversion is not installed.";
    default:
        break;
    }
    if (nCode < 4 || nCode > 9)
        return std::wstring();
    std::wstring text = L"You can not convert the avi conversion set (";
    AppendDecimal(text, nCode, 4);
    return text + L").";
}

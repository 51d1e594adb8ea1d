/*
 * Parses an extended dialog template from a byte range into a DialogTemplate. TemplateReader walks
 * the bytes with a cursor and a sticky failure flag, so ParseDialogTemplate can issue its whole
 * sequence of reads and test Ok() only at a few points. A read that would pass the end returns a
 * zero value and leaves the reader failed. The header, the optional font block and the items are
 * read in the template's fixed order, with each item starting on a DWORD boundary. Class names
 * pass through ClassName so they can be compared as lower-case words.
 */
#include "tests/orvend_viewer/res/dialog_template.h"

#include <cstring>
#include <cwctype>

namespace
{

class TemplateReader
{
public:
    TemplateReader(const void* data, size_t size) : m_pData(static_cast<const BYTE*>(data)), m_nSize(size) {}

    bool Ok() const { return m_bOk; }

    // Copies sizeof(T) bytes with memcpy, so the data need not be aligned for T; after the first
    // failure every later read returns a value-initialised T and leaves the cursor where it was.
    template <typename T> T Read()
    {
        T value {};
        if (!m_bOk || m_nSize - m_nPos < sizeof(T))
        {
            m_bOk = false;
            return value;
        }
        std::memcpy(&value, m_pData + m_nPos, sizeof(T));
        m_nPos += sizeof(T);
        return value;
    }

    // A zero-terminated UTF-16 string.
    std::wstring ReadString()
    {
        std::wstring text;
        for (;;)
        {
            const WCHAR ch = Read<WCHAR>();
            if (!m_bOk || ch == 0)
                return text;
            text += ch;
        }
    }

    // A string, or 0xFFFF and a number (given back as "#number").
    std::wstring ReadStringOrOrdinal()
    {
        // A failed reader returns 0 here, so it ends as an empty string; for example 0xFFFF
        // followed by 128 gives "#128".
        const WCHAR first = Read<WCHAR>();
        if (first == 0)
            return std::wstring();
        if (first == 0xFFFF)
            return L"#" + std::to_wstring(Read<WORD>());
        return std::wstring(1, first) + ReadString();
    }

    // Items start on a DWORD boundary from the template's start.
    void AlignToDword() { m_nPos = (m_nPos + 3) & ~static_cast<size_t>(3); }

private:
    const BYTE* m_pData;
    size_t m_nSize;
    size_t m_nPos = 0;
    bool m_bOk = true;
};

// A predefined ordinal such as "#130" becomes "static"; any other name, like "Msctls_Progress32",
// is only lower-cased.
std::wstring ClassName(std::wstring name)
{
    static const struct
    {
        const wchar_t* pszOrdinal;
        const wchar_t* pszName;
    } kPredefined[] = {
        {L"#128", L"button"},  {L"#129", L"edit"},      {L"#130", L"static"},
        {L"#131", L"listbox"}, {L"#132", L"scrollbar"}, {L"#133", L"combobox"},
    };
    for (const auto& entry : kPredefined)
    {
        if (name == entry.pszOrdinal)
            return entry.pszName;
    }
    for (auto& ch : name)
        ch = static_cast<wchar_t>(std::towlower(ch));
    return name;
}

} // namespace

const DialogItem* DialogTemplate::Find(int id) const
{
    for (const auto& item : items)
    {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

bool ParseDialogTemplate(const void* data, size_t size, DialogTemplate* out)
{
    TemplateReader reader(data, size);
    DialogTemplate dlg;
    // The first two words must be 1 and 0xFFFF, which is what marks the extended form.
    const WORD version = reader.Read<WORD>();
    const WORD signature = reader.Read<WORD>();
    if (!reader.Ok() || version != 1 || signature != 0xFFFF)
        return false;
    reader.Read<DWORD>(); // help id
    dlg.exStyle = reader.Read<DWORD>();
    dlg.style = reader.Read<DWORD>();
    const WORD nItems = reader.Read<WORD>();
    dlg.x = reader.Read<short>();
    dlg.y = reader.Read<short>();
    dlg.cx = reader.Read<short>();
    dlg.cy = reader.Read<short>();
    reader.ReadStringOrOrdinal(); // menu
    reader.ReadStringOrOrdinal(); // window class
    dlg.caption = reader.ReadString();
    // The font block exists only when one of these style bits is set, and skipping it would shift
    // every later read.
    if (dlg.style & (DS_SETFONT | DS_SHELLFONT))
    {
        dlg.pointSize = reader.Read<WORD>();
        reader.Read<WORD>(); // weight
        reader.Read<BYTE>(); // italic
        reader.Read<BYTE>(); // character set
        dlg.typeface = reader.ReadString();
    }
    // Stops early once a read fails, so a short buffer cannot add half-read items.
    for (WORD i = 0; i < nItems && reader.Ok(); ++i)
    {
        reader.AlignToDword();
        DialogItem item;
        reader.Read<DWORD>(); // help id
        item.exStyle = reader.Read<DWORD>();
        item.style = reader.Read<DWORD>();
        item.x = reader.Read<short>();
        item.y = reader.Read<short>();
        item.cx = reader.Read<short>();
        item.cy = reader.Read<short>();
        item.id = static_cast<int>(reader.Read<DWORD>());
        item.className = ClassName(reader.ReadStringOrOrdinal());
        item.text = reader.ReadStringOrOrdinal();
        // Counts bytes of per-item creation data, which are read and discarded to reach the next
        // item.
        const WORD nExtra = reader.Read<WORD>();
        for (WORD n = 0; n < nExtra; ++n)
            reader.Read<BYTE>();
        dlg.items.push_back(item);
    }
    // Out is written only on success, so a caller's template is left unchanged on failure.
    if (!reader.Ok())
        return false;
    *out = dlg;
    return true;
}

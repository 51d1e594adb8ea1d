// The viewer's resources, loaded by number from this test program (which links
// the viewer's resource object) the way the program loads them.
#include "afx/afx_module.h"
#include "afx/cbitmap.h"
#include "afx/cstring.h"
#include "orvend_viewer/res/resource.h"
#include "tests/orvend_viewer/res/dialog_template.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

namespace
{

// What a control must be for the code that drives it.
enum class Kind
{
    ImagePush,  // image button, push kind: a plain push button in the template
    ImageCheck, // image button, check kind: an auto check box
    ImageRadio, // image button, radio kind: an auto radio button
    CheckBox,
    OwnerDrawn, // buttons whose face the dialog paints itself
    GroupBox,
    Text,
    ClickText, // a static that reports clicks
    Picture,   // a static that shows a bitmap
    Slider,    // the bitmap slider: a static that must get the mouse
    ListBox,
    DropDownList,
    PasswordEdit,
    Progress,
};

// Position and size in the template's dialog units.
struct Rect
{
    short x, y, cx, cy;
};

struct ExpectedControl
{
    int id;
    Kind kind;
    std::optional<Rect> rect; // where the template's position and size are given
};

// One dialog to check: every requiredStyle bit must be set, no forbiddenStyle bit may be set, and
// nControls counts every item in the template, while controls lists only the ones that are looked
// up and checked.
struct DialogCase
{
    int id;
    DWORD requiredStyle;
    DWORD forbiddenStyle;
    short cx, cy; // 0: not given, not checked
    WORD pointSize;
    const wchar_t* pszCaption;
    size_t nControls;
    std::vector<ExpectedControl> controls;
};

const wchar_t* const kFace = L"Microsoft Sans Serif";

// None of these entries carry a rect, so only their class and style are checked; the listed
// seventeen, the button range and twenty channels make up part of the 51 items.
std::vector<ExpectedControl> MainWindowControls()
{
    std::vector<ExpectedControl> controls = {
        {IDC_BTN_MINIMIZE, Kind::ImagePush, {}},  {IDC_BTN_MAXIMIZE, Kind::ImagePush, {}},
        {IDC_BTN_QUIT, Kind::ImagePush, {}},      {IDC_STATIC_TITLE, Kind::Text, {}},
        {IDC_STATIC_LOGO, Kind::Picture, {}},     {IDC_CHK_SOUND, Kind::ImageCheck, {}},
        {IDC_SLIDER_POS, Kind::Slider, {}},       {IDC_SLIDER_VOLUME, Kind::Slider, {}},
        {IDC_STATIC_START, Kind::ClickText, {}},  {IDC_STATIC_END, Kind::ClickText, {}},
        {IDC_STATIC_START_LABEL, Kind::Text, {}}, {IDC_STATIC_END_LABEL, Kind::Text, {}},
        {IDC_STATIC_STATUS, Kind::Text, {}},      {IDC_STATIC_SOUND_LABEL, Kind::Text, {}},
        {IDC_CHK_START, Kind::CheckBox, {}},      {IDC_CHK_END, Kind::CheckBox, {}},
        {IDC_BTN_DIV20, Kind::ImagePush, {}},
    };
    // Assumes the ids from IDC_BTN_OPEN to IDC_BTN_MAKEAVI are consecutive, so every id in between
    // must name one of these buttons.
    for (int id = IDC_BTN_OPEN; id <= IDC_BTN_MAKEAVI; ++id)
        controls.push_back({id, Kind::ImagePush, {}});
    for (int n = 0; n < 16; ++n)
        controls.push_back({IDC_CHANNEL_FIRST + n, Kind::ImageRadio, {}});
    // Channels 17 to 20 count from their own base and are not assumed to follow the first sixteen.
    for (int n = 0; n < 4; ++n)
        controls.push_back({IDC_CHANNEL_17 + n, Kind::ImageRadio, {}});
    return controls;
}

std::vector<ExpectedControl> MakeAviControls()
{
    std::vector<ExpectedControl> controls = {
        {IDOK, Kind::OwnerDrawn, Rect {258, 178, 50, 14}},
        {IDC_BTN_SELECT_ALL, Kind::OwnerDrawn, Rect {205, 24, 50, 14}},
        {IDC_BTN_SELECT_NO, Kind::OwnerDrawn, Rect {256, 24, 50, 14}},
        {IDC_BTN_START, Kind::OwnerDrawn, Rect {258, 73, 50, 14}},
        {IDC_PROGRESS, Kind::Progress, Rect {7, 73, 226, 13}},
        {IDC_LIST_PROGRESS, Kind::ListBox, Rect {10, 106, 295, 68}},
        {IDC_COMBO_BITRATE, Kind::DropDownList, Rect {9, 44, 49, 69}},
        {IDC_STATIC_PERCENT, Kind::Text, Rect {236, 73, 21, 13}},
        {IDC_STATIC_PREVIEW, Kind::Text, Rect {7, 203, 301, 170}},
    };
    // Box n sits at x = 9 + 12n, so box 1 is at 9 and box 16 at 189, all on row 28 and 8 square.
    for (short n = 0; n < 16; ++n)
        controls.push_back(
            {IDC_CHK_CHANNEL_FIRST + n, Kind::CheckBox, Rect {static_cast<short>(9 + 12 * n), 28, 8, 8}});
    return controls;
}

std::vector<DialogCase> DialogCases()
{
    return {
        {IDD_VIEWER_DIALOG, WS_POPUP | WS_THICKFRAME, WS_CAPTION | WS_SYSMENU, 0, 0, 9, L"", 51, MainWindowControls()},
        {IDD_PLAYLIST,
         WS_POPUP | WS_SYSMENU | WS_THICKFRAME,
         WS_CAPTION,
         0,
         0,
         9,
         L"",
         8,
         {
             {IDC_LIST_PLAY, Kind::ListBox, Rect {7, 38, 261, 301}},
             {IDC_BTN_ADDFOLDER, Kind::ImagePush, Rect {7, 373, 21, 17}},
             {IDC_BTN_ADDFILE, Kind::ImagePush, Rect {34, 373, 19, 17}},
             {IDC_BTN_SORT, Kind::ImagePush, Rect {59, 373, 19, 17}},
             {IDC_BTN_DELETE, Kind::ImagePush, Rect {86, 373, 19, 17}},
             {IDC_STATIC_PL_TITLE, Kind::Text, Rect {7, 0, 106, 14}},
             {IDC_BTN_PL_MINIMIZE, Kind::ImagePush, Rect {239, 0, 10, 10}},
             {IDC_BTN_PL_CLOSE, Kind::ImagePush, Rect {251, 0, 10, 10}},
         }},
        {IDD_MAKE_AVI, DS_MODALFRAME | WS_POPUP | WS_CAPTION, WS_SYSMENU, 315, 380, 9, L"Make AVI", 45,
         MakeAviControls()},
        {IDD_PASSWORD,
         DS_MODALFRAME | WS_POPUP,
         WS_CAPTION,
         148,
         64,
         12,
         L"",
         4,
         {
             {IDC_EDIT_PASSWORD, Kind::PasswordEdit, {}},
             {IDOK, Kind::OwnerDrawn, {}},
             {IDCANCEL, Kind::OwnerDrawn, {}},
         }},
    };
}

// Compares against the lower-case name that ClassName produces, and BS_TYPEMASK keeps only the
// button-type bits of the style.
bool IsButtonType(const DialogItem& item, DWORD type)
{
    return item.className == L"button" && (item.style & BS_TYPEMASK) == type;
}

bool IsStatic(const DialogItem& item)
{
    return item.className == L"static";
}

// Several kinds map to the same test: ImageCheck and CheckBox, and ClickText and Slider, are not
// told apart by the template.
bool HasKind(const DialogItem& item, Kind kind)
{
    switch (kind)
    {
    case Kind::ImagePush:
        return IsButtonType(item, BS_PUSHBUTTON);
    case Kind::ImageCheck:
    case Kind::CheckBox:
        return IsButtonType(item, BS_AUTOCHECKBOX);
    case Kind::ImageRadio:
        return IsButtonType(item, BS_AUTORADIOBUTTON);
    case Kind::OwnerDrawn:
        return IsButtonType(item, BS_OWNERDRAW);
    case Kind::GroupBox:
        return IsButtonType(item, BS_GROUPBOX);
    case Kind::Text:
        // SS_LEFT, SS_CENTER and SS_RIGHT are 0, 1 and 2, so this accepts only plain text statics.
        return IsStatic(item) && (item.style & SS_TYPEMASK) <= SS_RIGHT;
    case Kind::ClickText:
        return IsStatic(item) && (item.style & SS_NOTIFY) != 0;
    case Kind::Picture:
        return IsStatic(item) && (item.style & SS_TYPEMASK) == SS_BITMAP;
    case Kind::Slider:
        return IsStatic(item) && (item.style & SS_NOTIFY) != 0;
    case Kind::ListBox:
        return item.className == L"listbox";
    case Kind::DropDownList:
        // The low two style bits give the combo type, and CBS_DROPDOWNLIST is 3.
        return item.className == L"combobox" && (item.style & 3) == CBS_DROPDOWNLIST;
    case Kind::PasswordEdit:
        return item.className == L"edit" && (item.style & ES_PASSWORD) != 0;
    case Kind::Progress:
        // The progress class comes as a string, not an ordinal, so it is matched in the lower case
        // ClassName gives it.
        return item.className == L"msctls_progress32";
    }
    // Reached only by a value outside the enumerators listed above.
    return false;
}

// A null module means the running program, whose image holds the linked resources; this returns
// false when the resource is missing or does not parse.
bool LoadDialogTemplate(int id, DialogTemplate* dlg)
{
    HRSRC hRes = ::FindResourceW(nullptr, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(5)); // RT_DIALOG
    if (!hRes)
        return false;
    HGLOBAL hData = ::LoadResource(nullptr, hRes);
    return hData && ParseDialogTemplate(::LockResource(hData), ::SizeofResource(nullptr, hRes), dlg);
}

TEST(ViewerResources, DialogTemplatesHoldTheirControls)
{
    for (const auto& c : DialogCases())
    {
        SCOPED_TRACE(testing::Message() << "dialog " << c.id);
        DialogTemplate dlg;
        ASSERT_TRUE(LoadDialogTemplate(c.id, &dlg));
        // Masking with the required bits and comparing to them checks that all of them are set,
        // not just one.
        EXPECT_EQ(c.requiredStyle, dlg.style & c.requiredStyle);
        EXPECT_EQ(0u, dlg.style & c.forbiddenStyle);
        // Width and height are checked together, keyed only on cx.
        if (c.cx != 0)
        {
            EXPECT_EQ(c.cx, dlg.cx);
            EXPECT_EQ(c.cy, dlg.cy);
        }
        EXPECT_EQ(c.pointSize, dlg.pointSize);
        // Every dialog is expected to use the same typeface.
        EXPECT_EQ(kFace, dlg.typeface);
        EXPECT_EQ(c.pszCaption, dlg.caption);
        EXPECT_EQ(c.nControls, dlg.items.size());

        // IDC_STATIC is shared by many labels, so it is left out of the duplicate check.
        std::set<int> seen;
        for (const auto& item : dlg.items)
        {
            if (item.id != IDC_STATIC)
            {
                EXPECT_TRUE(seen.insert(item.id).second) << "id " << item.id << " twice";
            }
        }
        for (const auto& expected : c.controls)
        {
            SCOPED_TRACE(testing::Message() << "control " << expected.id);
            const DialogItem* pItem = dlg.Find(expected.id);
            // ASSERT returns from the whole test, so dialogs after a missing control are not
            // checked.
            ASSERT_NE(nullptr, pItem);
            EXPECT_TRUE(HasKind(*pItem, expected.kind))
                << "class " << testing::PrintToString(pItem->className) << " style 0x" << std::hex << pItem->style;
            // Every control must be a child window to live inside its dialog.
            EXPECT_TRUE(pItem->style & WS_CHILD);
            if (expected.rect)
            {
                EXPECT_EQ(expected.rect->x, pItem->x);
                EXPECT_EQ(expected.rect->y, pItem->y);
                EXPECT_EQ(expected.rect->cx, pItem->cx);
                EXPECT_EQ(expected.rect->cy, pItem->cy);
            }
        }
    }
}

// Checking one channel indicator must clear the other nineteen: the radio
// group starts at channel 1 and nothing else may join it.
TEST(ViewerResources, ChannelIndicatorsFormOneRadioGroup)
{
    DialogTemplate dlg;
    ASSERT_TRUE(LoadDialogTemplate(IDD_VIEWER_DIALOG, &dlg));
    std::vector<int> ids;
    for (int n = 0; n < 16; ++n)
        ids.push_back(IDC_CHANNEL_FIRST + n);
    for (int n = 0; n < 4; ++n)
        ids.push_back(IDC_CHANNEL_17 + n);

    // Starting at size() marks "not found"; the loop keeps the last item with channel 1's id.
    size_t first = dlg.items.size();
    for (size_t i = 0; i < dlg.items.size(); ++i)
    {
        if (dlg.items[i].id == ids[0])
            first = i;
    }
    // Checks that twenty items fit from first onward: with 51 items, first = 31 passes (51 < 52),
    // first = 32 fails, and a missing channel 1 (first = 51) fails too.
    ASSERT_LT(first + ids.size(), dlg.items.size() + 1);
    for (size_t n = 0; n < ids.size(); ++n)
    {
        const DialogItem& item = dlg.items[first + n];
        EXPECT_EQ(ids[n], item.id) << "channel " << n + 1 << " out of order";
        // Only channel 1 may carry WS_GROUP, since a WS_GROUP on any later channel would start a
        // new group.
        EXPECT_EQ(n == 0, (item.style & WS_GROUP) != 0) << "channel " << n + 1;
    }
    // When channel 20 is the last item, the group ends with the list and nothing follows to check.
    if (first + ids.size() < dlg.items.size())
    {
        EXPECT_TRUE(dlg.items[first + ids.size()].style & WS_GROUP) << "the control after channel 20 joins the group";
    }
}

TEST(ViewerResources, MakeAviLabelsNumberTheChannelBoxes)
{
    DialogTemplate dlg;
    ASSERT_TRUE(LoadDialogTemplate(IDD_MAKE_AVI, &dlg));
    for (short n = 0; n < 16; ++n)
    {
        // Labels are the texts "1" to "16", one per channel box.
        const std::wstring label = std::to_wstring(n + 1);
        bool found = false;
        for (const auto& item : dlg.items)
        {
            if (item.id == IDC_STATIC && IsStatic(item) && item.text == label)
            {
                found = true;
                // Each label shares its box's x and sits on row 20, above the boxes on row 28;
                // label 4 is expected at x = 45.
                EXPECT_EQ(9 + 12 * n, item.x) << "label " << n + 1;
                EXPECT_EQ(20, item.y);
                EXPECT_EQ(8, item.cx);
                EXPECT_EQ(8, item.cy);
            }
        }
        EXPECT_TRUE(found) << "label " << n + 1;
    }
}

// One bitmap: a strip of nFrames frames laid side by side, each cxFrame by cyFrame.
struct BitmapCase
{
    int id;
    int nFrames; // 4 for a button strip, 1 for a plain picture
    int cxFrame, cyFrame;
};

// Sizes the window layouts need. The bottom row takes its button size from the
// Open strip's frame (20 x 24); the sound button is 8 narrower; the title-bar
// buttons are 17 square, the channel indicators 16, the play list's buttons 24;
// the position slider is 5 high and its thumb drawn 1 below its top.
std::vector<BitmapCase> BitmapCases()
{
    std::vector<BitmapCase> cases = {
        {IDB_QUIT, 4, 17, 17},
        {IDB_MINIMIZE, 4, 17, 17},
        {IDB_MAXIMIZE, 4, 17, 17},
        {IDB_RESTORE, 4, 17, 17},
        {IDB_LOGO, 1, 63, 16},
        {IDB_DIV20, 4, 20, 24},
        {IDB_SOUND, 4, 12, 24},
        {IDB_POS_TRACK, 1, 64, 5},
        {IDB_POS_TRACK_ACTIVE, 1, 64, 5},
        {IDB_POS_THUMB, 1, 9, 4},
        {IDB_PL_ADDFILE, 4, 24, 24},
        {IDB_PL_ADDFOLDER, 4, 24, 24},
        {IDB_PL_SORT, 4, 24, 24},
        {IDB_PL_DELETE, 4, 24, 24},
        {IDB_VOL_TRACK, 1, 56, 20},
        {IDB_VOL_TRACK_ACTIVE, 1, 56, 20},
        {IDB_VOL_THUMB, 1, 7, 18},
        {IDB_VOL_THUMB_ACTIVE, 1, 7, 18},
    };
    // Assumes the ids from IDB_OPEN to IDB_MAKEAVI are consecutive, each a 4-frame strip of 20 by
    // 24.
    for (int id = IDB_OPEN; id <= IDB_MAKEAVI; ++id)
        cases.push_back({id, 4, 20, 24});
    for (int n = 0; n < 16; ++n)
        cases.push_back({IDB_CHANNEL_FIRST + n, 4, 16, 16});
    for (int n = 0; n < 4; ++n)
        cases.push_back({IDB_CHANNEL_17 + n, 4, 16, 16});
    return cases;
}

TEST(ViewerResources, BitmapsHaveTheLayoutsSizes)
{
    for (const auto& c : BitmapCases())
    {
        SCOPED_TRACE(testing::Message() << "bitmap " << c.id);
        CBitmap bitmap;
        ASSERT_TRUE(bitmap.LoadBitmap(c.id));
        BITMAP info {};
        // GetBitmap returns the number of bytes it wrote, which is the whole structure on success.
        ASSERT_EQ(static_cast<int>(sizeof(info)), bitmap.GetBitmap(&info));
        // For an Open-row strip this expects 4 × 20 = 80 pixels wide and 24 high.
        EXPECT_EQ(c.nFrames * c.cxFrame, info.bmWidth);
        EXPECT_EQ(c.cyFrame, info.bmHeight);
        // The image button takes a frame as width / 4 and drops the rest.
        EXPECT_EQ(0, info.bmWidth % c.nFrames);
    }
}

// The slider draws a thumb through the colour of its pixel (0, 0): that colour
// must mark the corners only, or the thumb would vanish.
TEST(ViewerResources, ThumbKeyColourLeavesTheThumbVisible)
{
    // A memory DC is needed to read pixels with GetPixel from a bitmap.
    HDC hdc = ::CreateCompatibleDC(nullptr);
    ASSERT_NE(nullptr, hdc);
    for (int id : {IDB_POS_THUMB, IDB_VOL_THUMB, IDB_VOL_THUMB_ACTIVE})
    {
        SCOPED_TRACE(testing::Message() << "bitmap " << id);
        CBitmap bitmap;
        ASSERT_TRUE(bitmap.LoadBitmap(id));
        BITMAP info {};
        bitmap.GetBitmap(&info);
        // The old object is selected back before the next iteration, so this bitmap is no longer
        // selected into the DC when it is destroyed.
        HGDIOBJ hOld = ::SelectObject(hdc, static_cast<HBITMAP>(bitmap));
        const COLORREF key = ::GetPixel(hdc, 0, 0);
        int nKeyed = 0;
        for (int y = 0; y < info.bmHeight; ++y)
        {
            for (int x = 0; x < info.bmWidth; ++x)
                nKeyed += ::GetPixel(hdc, x, y) == key;
        }
        EXPECT_EQ(key, ::GetPixel(hdc, info.bmWidth - 1, info.bmHeight - 1));
        // Exactly four pixels may match the key; the top-left and bottom-right corners are checked
        // directly, the other two only through this count.
        EXPECT_EQ(4, nKeyed) << "the key colour inside the thumb";
        ::SelectObject(hdc, hOld);
    }
    ::DeleteDC(hdc);
}

#pragma pack(push, 2)
// Packed to 2 so the entry is 14 bytes, matching the group-icon directory that follows the 6-byte
// header; id names the icon image.
struct IconDirEntry
{
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

TEST(ViewerResources, IconHasBothSizes)
{
    HRSRC hRes = ::FindResourceW(nullptr, MAKEINTRESOURCEW(IDI_VIEWER), MAKEINTRESOURCEW(14)); // RT_GROUP_ICON
    ASSERT_NE(nullptr, hRes);
    const auto* pData = static_cast<const BYTE*>(::LockResource(::LoadResource(nullptr, hRes)));
    const DWORD nSize = ::SizeofResource(nullptr, hRes);
    // The 6-byte header is reserved, type and count, with the count at offset 4.
    ASSERT_GE(nSize, 6u);
    const WORD nEntries = *reinterpret_cast<const WORD*>(pData + 4);
    // For example, two entries need 6 + 2 × 14 = 34 bytes.
    ASSERT_GE(nSize, 6u + nEntries * sizeof(IconDirEntry));
    std::set<int> sizes;
    for (WORD i = 0; i < nEntries; ++i)
    {
        const auto* pEntry = reinterpret_cast<const IconDirEntry*>(pData + 6) + i;
        EXPECT_EQ(pEntry->width, pEntry->height);
        sizes.insert(pEntry->width);
    }
    EXPECT_EQ((std::set<int> {16, 32}), sizes);

    for (int size : {16, 32})
    {
        // Asks for each size in turn; the mask bitmap's width then reports the size that was
        // loaded.
        HICON hIcon = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_VIEWER),
                                                      IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
        ASSERT_NE(nullptr, hIcon) << size;
        ICONINFO info {};
        // GetIconInfo hands back bitmaps that the caller must delete, which is done below.
        ASSERT_TRUE(::GetIconInfo(hIcon, &info));
        BITMAP mask {};
        ::GetObjectW(info.hbmMask, sizeof(mask), &mask);
        EXPECT_EQ(size, mask.bmWidth);
        ::DeleteObject(info.hbmMask);
        // A monochrome icon has no colour bitmap, so hbmColor can be null.
        if (info.hbmColor)
            ::DeleteObject(info.hbmColor);
        ::DestroyIcon(hIcon);
    }
}

TEST(ViewerResources, QuitPromptString)
{
    CString text;
    ASSERT_TRUE(text.LoadString(IDS_QUIT_PROMPT));
    EXPECT_STREQ(L"Would you like to quit?", text);
}

// The title shows "Ver %s" with the version read back from the program file.
TEST(ViewerResources, VersionBlockReadsBackFromTheFile)
{
    // This path is what the version functions below read the resource from.
    const CString path = AfxGetModuleFileName();
    ASSERT_FALSE(path.IsEmpty());
    DWORD dummy = 0;
    // The second argument is required by the call and is set to zero.
    const DWORD nSize = ::GetFileVersionInfoSizeW(path, &dummy);
    ASSERT_GT(nSize, 0u);
    std::vector<BYTE> block(nSize);
    ASSERT_TRUE(::GetFileVersionInfoW(path, 0, nSize, block.data()));

    VS_FIXEDFILEINFO* pFixed = nullptr;
    UINT nLength = 0;
    // The root query "\\" yields the fixed block of numeric versions.
    ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&pFixed), &nLength));
    ASSERT_GE(nLength, sizeof(VS_FIXEDFILEINFO));
    // This is the constant signature every VS_FIXEDFILEINFO carries.
    EXPECT_EQ(0xFEEF04BDu, pFixed->dwSignature);
    CString version;
    version.Format(L"%d.%d.%d.%d", HIWORD(pFixed->dwFileVersionMS), LOWORD(pFixed->dwFileVersionMS),
                   HIWORD(pFixed->dwFileVersionLS), LOWORD(pFixed->dwFileVersionLS));
    EXPECT_STREQ(L"6.2.1.2", version);

    struct Translation
    {
        WORD language, codePage;
    };
    Translation* pTranslation = nullptr;
    // The translation table holds language and code page pairs; only the first pair is used.
    ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&pTranslation),
                                 &nLength));
    ASSERT_GE(nLength, sizeof(Translation));
    for (const auto& [pszKey, pszValue] :
         {std::pair {L"ProductName", L"OrvendViewer"}, std::pair {L"FileVersion", L"6.2.1.2"}})
    {
        CString query;
        // Both values are written as four hex digits each, so language 0x0409 with code page
        // 0x04b0 gives "\\StringFileInfo\\040904b0\\ProductName".
        query.Format(L"\\StringFileInfo\\%04x%04x\\%s", pTranslation->language, pTranslation->codePage, pszKey);
        wchar_t* pszText = nullptr;
        ASSERT_TRUE(::VerQueryValueW(block.data(), query, reinterpret_cast<void**>(&pszText), &nLength)) << pszKey;
        EXPECT_STREQ(pszValue, pszText);
    }
}

} // namespace

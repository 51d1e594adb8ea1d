// The play list window from its template under Wine, driven by messages:
// files from the file dialog, a folder, shell drops, sort, delete, the keys,
// reordering drags with the mouse, double clicks that ask a stub main window
// to open a path, the lock, and the window's size and looks. After every
// change the list box and the main window's path list must agree.
#include "afx/cfiledialog.h"
#include "afx/cfolderdialog.h"
#include "afx/cfont.h"
#include "orvend_viewer/res/resource.h"
#include "orvend_viewer/ui/play_list.h"
#include "orvend_viewer/ui/viewer_messages.h"
#include "tests/orvend_viewer/ui/dialog_test_support.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

using dialog_test::PixelOf;
using dialog_test::PumpMessages;
using dialog_test::WaitFor;

// Tests compare these as sequences, so an entry's position is checked as well as its presence.
typedef std::vector<std::wstring> Paths;

// Where the main window puts the play list, and its size there.
constexpr int kLeft = 120;
constexpr int kTop = 90;
constexpr int kWidth = 300;
constexpr int kHeight = 780;

// Stands in for the window that owns the play list; it only records each path it is asked to open,
// in the order asked, so tests can check both which entries were opened and how many.
class CStubMainWnd : public CWnd
{
public:
    Paths m_opened;

protected:
    // wParam points to a CString held by the sender; the text is copied into m_opened at once and
    // the pointer is not kept past the call.
    afx_msg LRESULT OnOpenBackup(WPARAM wParam, LPARAM)
    {
        m_opened.push_back(reinterpret_cast<const CString*>(wParam)->Str());
        return 0;
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CStubMainWnd, CWnd)
ON_MESSAGE(WM_OPEN_BACKUP, &CStubMainWnd::OnOpenBackup)
END_MESSAGE_MAP()

// A drop as the shell hands it over: a DROPFILES block with wide names.
HDROP MakeDrop(const Paths& files)
{
    // Starts at one for the empty name that ends the list, then adds each name's length plus its
    // terminator; for the names "ab" and "c" that is 1 + 3 + 2 = 6 characters.
    size_t nChars = 1;
    for (const std::wstring& file : files)
        nChars += file.size() + 1;
    // GMEM_ZEROINIT leaves every terminator, including the final double zero, already in place, so
    // the loop below only has to write the characters.
    HGLOBAL hDrop = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + nChars * sizeof(WCHAR));
    auto pDrop = static_cast<DROPFILES*>(::GlobalLock(hDrop));
    // pFiles is the offset of the first name from the start of the block; the names follow the
    // header directly.
    pDrop->pFiles = sizeof(DROPFILES);
    pDrop->fWide = TRUE;
    WCHAR* pName = reinterpret_cast<WCHAR*>(pDrop + 1);
    for (const std::wstring& file : files)
    {
        std::copy(file.begin(), file.end(), pName);
        // Stepping size() + 1 skips the zero that GMEM_ZEROINIT left as this name's terminator.
        pName += file.size() + 1;
    }
    ::GlobalUnlock(hDrop);
    // The caller does not free the block; it passes it on with the drop message.
    return static_cast<HDROP>(hDrop);
}

// Repeats the folder name until the path reaches 700 characters, well past MAX_PATH, and then
// appends the file name, so tests can check that long entries are neither cut short nor refused.
std::wstring LongPath()
{
    std::wstring path = L"C:\\recordings";
    while (path.size() < 700)
        path += L"\\a very long folder name of the recorder";
    return path + L"\\backup.exe";
}

// A real folder under Wine's temporary folder, removed with its content.
class CScratchFolder
{
public:
    CScratchFolder()
    {
        WCHAR szTemp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, szTemp);
        // The process id in the name keeps separate test processes apart; CreateDirectoryW's
        // result is ignored, so a folder left over from an earlier run is reused.
        m_path = std::wstring(szTemp) + L"play_list_" + std::to_wstring(::GetCurrentProcessId());
        ::CreateDirectoryW(m_path.c_str(), nullptr);
    }
    ~CScratchFolder()
    {
        // Removal runs in reverse order of creation, and attributes are reset first so the
        // read-only flags set by AddFolder do not get in the way.
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
        {
            ::SetFileAttributesW(it->first.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (it->second)
                ::RemoveDirectoryW(it->first.c_str());
            else
                ::DeleteFileW(it->first.c_str());
        }
        ::RemoveDirectoryW(m_path.c_str());
    }
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    std::wstring AddFile(const std::wstring& name)
    {
        const std::wstring path = m_path + L"\\" + name;
        HANDLE hFile =
            ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ::CloseHandle(hFile);
        // false marks a file, which the destructor removes with DeleteFileW rather than
        // RemoveDirectoryW.
        m_made.emplace_back(path, false);
        return path;
    }
    void AddFolder(const std::wstring& name, DWORD dwAttributes)
    {
        const std::wstring path = m_path + L"\\" + name;
        ::CreateDirectoryW(path.c_str(), nullptr);
        ::SetFileAttributesW(path.c_str(), dwAttributes | FILE_ATTRIBUTE_DIRECTORY);
        m_made.emplace_back(path, true);
    }
    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
    std::vector<std::pair<std::wstring, bool>> m_made;
};

// Sorts by code unit, so comparisons do not depend on the order in which the folder search returns
// files.
Paths Sorted(Paths paths)
{
    std::sort(paths.begin(), paths.end());
    return paths;
}

class PlayListWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A hidden popup is enough to receive the play list's messages; it is given to the play
        // list as the window that opens entries.
        ASSERT_TRUE(m_main.CreateEx(0, nullptr, L"stub main window", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        // m_paths is shared with the play list, which edits it directly; Listed() reads it back.
        m_pList = std::make_unique<CPlayList>(&m_paths, &m_main);
        ASSERT_TRUE(m_pList->Create(IDD_PLAYLIST, CWnd::GetDesktopWindow()));
        ::SetWindowPos(m_pList->m_hWnd, HWND_TOPMOST, kLeft, kTop, kWidth, kHeight, SWP_SHOWWINDOW);
        // Lets creation, showing and the first paint finish before the test body runs.
        PumpMessages();
    }

    void TearDown() override
    {
        // The answer hooks are set on the class, not on an instance, so they are cleared here to
        // keep one test's canned answers from reaching the next test.
        CFileDialog::SetAnswerHook(nullptr);
        CFolderDialog::SetAnswerHook(nullptr);
        // The play list is destroyed before the stub main window it posts to.
        m_pList.reset();
        m_main.DestroyWindow();
        PumpMessages();
    }

    CPlayListBox& Box() { return m_pList->m_ListBox; }

    Paths Shown()
    {
        Paths items;
        for (int i = 0; i < Box().GetCount(); ++i)
        {
            CString strItem;
            Box().GetText(i, strItem);
            items.push_back(strItem.Str());
        }
        return items;
    }

    Paths Listed() const
    {
        Paths paths;
        for (POSITION pos = m_paths.GetHeadPosition(); pos != nullptr;)
            paths.push_back(m_paths.GetNext(pos).Str());
        return paths;
    }

    // The list box and the main window's list hold exactly these entries.
    void ExpectEntries(const Paths& expected)
    {
        EXPECT_EQ(expected, Shown());
        EXPECT_EQ(expected, Listed());
    }

    // Replaces the shared list and has the play list show it again; the assertion stops any test
    // whose starting state was not taken up.
    void SetEntries(const Paths& paths)
    {
        m_paths.RemoveAll();
        for (const std::wstring& path : paths)
            m_paths.AddTail(CString(path));
        m_pList->RefreshList();
        ASSERT_EQ(paths, Shown());
    }

    // BM_CLICK runs the button's command before it returns; the pump then handles anything that
    // command posted.
    void ClickButton(int nID)
    {
        ::SendMessageW(::GetDlgItem(m_pList->m_hWnd, nID), BM_CLICK, 0, 0);
        PumpMessages();
    }

    // Returns the centre of the item's rectangle in list box client coordinates, packed as a mouse
    // message's lParam.
    LPARAM ItemPoint(int nItem)
    {
        RECT rc {};
        Box().SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&rc));
        return MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    }

    void Press(int nItem) { Box().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, ItemPoint(nItem)); }
    void Release(int nItem) { Box().SendMessage(WM_LBUTTONUP, 0, ItemPoint(nItem)); }
    // The press and release go straight to the list box, with no mouse moves between them.
    void Drag(int nFrom, int nTo)
    {
        Press(nFrom);
        Release(nTo);
    }
    void Select(const std::vector<int>& items)
    {
        // Index -1 clears every selection first, so only the given items end up selected; an empty
        // vector leaves nothing selected.
        Box().SetSel(-1, FALSE);
        for (int nItem : items)
            Box().SetSel(nItem, TRUE);
    }

    // Routes the key through the framework's pre-translation, as the message loop would, without
    // dispatching it; TRUE means some window took the key. An lParam of 1 is a repeat count of
    // one.
    BOOL SendKey(WPARAM vk)
    {
        MSG msg {};
        msg.hwnd = Box().m_hWnd;
        msg.message = WM_KEYDOWN;
        msg.wParam = vk;
        msg.lParam = 1;
        return AfxPreTranslateMessage(&msg);
    }

    CList<CString, const CString&> m_paths {10};
    CStubMainWnd m_main;
    std::unique_ptr<CPlayList> m_pList;
};

TEST_F(PlayListWindow, FileDialogAddsEachPathOnceWhateverItsLength)
{
    const std::wstring longPath = LongPath();
    // The second answer repeats the first exactly and is dropped; the last differs only in case
    // and is kept, so duplicates are matched case-sensitively.
    Paths answers {L"C:\\rec\\a.exe", L"C:\\rec\\a.exe", longPath, L"C:\\rec\\A.exe"};
    size_t nAsked = 0;
    DWORD dwFlags = 0;
    std::wstring filter;
    CFileDialog::SetAnswerHook(
        [&](CFileDialog& dlg)
        {
            dwFlags = dlg.m_ofn.Flags;
            filter = dlg.m_ofn.lpstrFilter;
            // Each call takes the next canned answer, so the dialog has to be opened once per
            // click.
            dlg.SetPathName(answers[nAsked++].c_str());
            return IDOK;
        });
    for (size_t i = 0; i < answers.size(); ++i)
        ClickButton(IDC_BTN_ADDFILE);
    EXPECT_EQ(answers.size(), nAsked);
    EXPECT_TRUE(dwFlags & OFN_FILEMUSTEXIST);
    EXPECT_EQ(L"All Files (*.*)", filter);
    ExpectEntries({L"C:\\rec\\a.exe", longPath, L"C:\\rec\\A.exe"});

    // The horizontal scroll bar reaches the end of the longest path, in the
    // list box's own font.
    HDC hDC = ::GetDC(Box().m_hWnd);
    HGDIOBJ hOld = ::SelectObject(hDC, reinterpret_cast<HFONT>(Box().SendMessage(WM_GETFONT)));
    SIZE extent {};
    ::GetTextExtentPoint32W(hDC, longPath.c_str(), static_cast<int>(longPath.size()), &extent);
    ::SelectObject(hDC, hOld);
    ::ReleaseDC(Box().m_hWnd, hDC);
    // The width is measured with the list box's own font selected, because the same text in
    // another font would give a different extent.
    EXPECT_EQ(extent.cx, Box().GetHorizontalExtent());

    // A cancelled dialog adds nothing.
    CFileDialog::SetAnswerHook([](CFileDialog&) { return IDCANCEL; });
    ClickButton(IDC_BTN_ADDFILE);
    EXPECT_EQ(3u, Listed().size());
}

TEST_F(PlayListWindow, DroppedFilesAreAddedOnceAndTheDropIsGivenBack)
{
    SetEntries({L"C:\\rec\\a.exe"});
    const std::wstring longPath = LongPath();
    // The drop repeats an entry already listed and names b.exe twice; each new path is added once,
    // after the existing entries and in drop order.
    HDROP hDrop = MakeDrop({L"C:\\rec\\b.exe", L"C:\\rec\\a.exe", longPath, L"C:\\rec\\b.exe"});
    m_pList->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(hDrop));
    ExpectEntries({L"C:\\rec\\a.exe", L"C:\\rec\\b.exe", longPath});
    // DragFinish freed the block the shell allocated.
    EXPECT_EQ(0u, ::GlobalSize(hDrop));
}

TEST_F(PlayListWindow, FolderAddsItsFilesButNoSubfolders)
{
    CScratchFolder folder;
    const std::wstring exe = folder.AddFile(L"cam.exe");
    const std::wstring notes = folder.AddFile(L"notes.txt");
    // One subfolder is hidden and read-only, the other is named like an executable; both must be
    // left out.
    folder.AddFolder(L"hidden", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
    folder.AddFolder(L"folder.exe", FILE_ATTRIBUTE_READONLY);

    // No owner, file-system folders only.
    UINT nFlags = 0;
    // Starts non-null so that the check below proves the hook really saw a null owner.
    HWND hOwner = reinterpret_cast<HWND>(1);
    std::wstring answer = folder.Path();
    CFolderDialog::SetAnswerHook(
        [&](CFolderDialog& dlg)
        {
            nFlags = dlg.m_bi.ulFlags;
            hOwner = dlg.m_bi.hwndOwner;
            dlg.SetPathName(answer.c_str());
            return IDOK;
        });
    ClickButton(IDC_BTN_ADDFOLDER);
    EXPECT_EQ(static_cast<UINT>(BIF_RETURNONLYFSDIRS), nFlags);
    EXPECT_EQ(nullptr, hOwner);
    // Both sides are sorted because the search order is not relied on; the next line still
    // requires the two lists to agree item by item.
    EXPECT_EQ(Sorted({exe, notes}), Sorted(Listed()));
    EXPECT_EQ(Listed(), Shown());

    // Again, and with a closing separator: nothing new.
    ClickButton(IDC_BTN_ADDFOLDER);
    answer = folder.Path() + L"\\";
    ClickButton(IDC_BTN_ADDFOLDER);
    EXPECT_EQ(2u, Listed().size());
    EXPECT_EQ(Listed(), Shown());

    // Cancelled, or a folder that cannot be searched: nothing.
    CFolderDialog::SetAnswerHook([](CFolderDialog&) { return IDCANCEL; });
    ClickButton(IDC_BTN_ADDFOLDER);
    // A path that does not exist tests a failed search directly, without going through the dialog.
    m_pList->AddFolderExeFiles(folder.Path() + L"\\missing");
    EXPECT_EQ(2u, Listed().size());

    // At start-up only the folder's ".exe" files come in.
    m_paths.RemoveAll();
    // Both lists are emptied before the start-up call, which takes only ".exe" files, whereas the
    // button took every file.
    Box().ResetContent();
    m_pList->AddFolderExeFiles(folder.Path());
    ExpectEntries({exe});
}

TEST_F(PlayListWindow, SortPutsUpperCaseFirst)
{
    SetEntries({L"C:\\rec\\b.exe", L"C:\\rec\\B.exe", L"C:\\rec\\a.exe"});
    ClickButton(IDC_BTN_SORT);
    // Ordinal order: 'B' (0x42) comes before 'a' (0x61) and 'b' (0x62).
    ExpectEntries({L"C:\\rec\\B.exe", L"C:\\rec\\a.exe", L"C:\\rec\\b.exe"});
}

TEST_F(PlayListWindow, DeleteKeyAndButtonRemoveTheSelectedEntries)
{
    SetEntries({L"1", L"2", L"3", L"4", L"5"});
    // Nothing selected: the key is swallowed and nothing goes.
    Box().SetSel(-1, FALSE);
    EXPECT_TRUE(SendKey(VK_DELETE));
    ExpectEntries({L"1", L"2", L"3", L"4", L"5"});

    // Items 1 and 3 are "2" and "4"; the result shows that both indexes refer to the list as it
    // was before either removal, because "5" stays.
    Select({1, 3});
    SendKey(VK_DELETE);
    ExpectEntries({L"1", L"3", L"5"});

    // After the previous removal, index 2 is "5".
    Select({2});
    ClickButton(IDC_BTN_DELETE);
    ExpectEntries({L"1", L"3"});

    // Enter and Esc never close the play list.
    EXPECT_TRUE(SendKey(VK_RETURN));
    EXPECT_TRUE(SendKey(VK_ESCAPE));
    PumpMessages();
    // The window is still visible after Enter and Esc, which a dialog would otherwise take as OK
    // and Cancel.
    EXPECT_TRUE(m_pList->IsWindowVisible());
}

TEST_F(PlayListWindow, DraggingReordersBothLists)
{
    struct Case
    {
        const char* pszName;
        std::vector<int> selected;
        int nFrom;
        int nTo;
        Paths expected;
    };
    // A dragged item takes the target's index, so "1" dropped on index 2 ends up there; two
    // selected items move together as a block, and dropping the block onto one of its own items
    // changes nothing.
    const Case cases[] = {
        {"first_onto_third", {}, 0, 2, {L"2", L"3", L"1", L"4"}},
        {"last_onto_second", {}, 3, 1, {L"1", L"4", L"2", L"3"}},
        {"same_item", {}, 2, 2, {L"1", L"2", L"3", L"4"}},
        {"two_selected_onto_last", {1, 2}, 1, 3, {L"1", L"4", L"2", L"3"}},
        {"two_selected_onto_one_of_them", {1, 2}, 1, 2, {L"1", L"2", L"3", L"4"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        SetEntries({L"1", L"2", L"3", L"4"});
        Select(c.selected);
        Drag(c.nFrom, c.nTo);
        ExpectEntries(c.expected);
    }
}

TEST_F(PlayListWindow, EveryPressStartsAFreshDrag)
{
    SetEntries({L"1", L"2", L"3", L"4"});
    // Two selected, released where pressed: nothing moves...
    Select({0, 1});
    Drag(0, 0);
    ExpectEntries({L"1", L"2", L"3", L"4"});
    // ...and the next press, with one item, drags that item alone.
    Drag(3, 1);
    ExpectEntries({L"1", L"4", L"2", L"3"});

    // A release whose press the list never saw moves nothing.
    Release(0);
    ExpectEntries({L"1", L"4", L"2", L"3"});
}

TEST_F(PlayListWindow, DoubleClickAsksTheMainWindowToOpenTheEntryUnlessLocked)
{
    SetEntries({L"C:\\rec\\a.exe", L"C:\\rec\\b.exe"});
    // Item 1 is b.exe, so that is the path the stub must record.
    Box().SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, ItemPoint(1));
    EXPECT_EQ((Paths {L"C:\\rec\\b.exe"}), m_main.m_opened);

    // Below the last item: the list box still reports a double click.
    RECT rcClient {};
    Box().GetClientRect(&rcClient);
    // Five pixels above the client bottom is below both items; the count staying at one shows that
    // a double click there opens nothing.
    Box().SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, rcClient.bottom - 5));
    EXPECT_EQ(1u, m_main.m_opened.size());

    // While locked, a double click even on a valid item opens nothing; clearing the lock lets the
    // next double click open item 0.
    m_pList->m_bLocked = 1;
    Box().SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, ItemPoint(0));
    EXPECT_EQ(1u, m_main.m_opened.size());
    m_pList->m_bLocked = 0;
    Box().SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, ItemPoint(0));
    EXPECT_EQ((Paths {L"C:\\rec\\b.exe", L"C:\\rec\\a.exe"}), m_main.m_opened);
}

TEST_F(PlayListWindow, RefreshWithoutPathsKeepsWhatTheListShows)
{
    SetEntries({L"C:\\rec\\a.exe"});
    m_paths.RemoveAll();
    // An empty path list leaves the list box as it was instead of clearing it.
    m_pList->RefreshList();
    EXPECT_EQ((Paths {L"C:\\rec\\a.exe"}), Shown());
}

TEST_F(PlayListWindow, LayoutMinimumSizeBackgroundAndDrag)
{
    CRect rcClient;
    m_pList->GetClientRect(rcClient);
    CRect rcList;
    Box().GetWindowRect(rcList);
    m_pList->ScreenToClient(rcList);
    // The list box sits one pixel in from each side and 21 from the top, and is 50 shorter than
    // the client area, so its bottom is 29 pixels above the client's bottom.
    EXPECT_EQ(CRect(1, 21, rcClient.Width() - 1, 21 + rcClient.Height() - 50), rcList);

    // This point is below the list box's bottom edge (29 pixels above the client's bottom), so it
    // lands on the window's own background.
    const int x = rcClient.Width() - 20;
    const int y = rcClient.Height() - 10;
    // The check waits because the background is painted only after the window's messages have been
    // handled.
    EXPECT_TRUE(WaitFor([&] { return PixelOf(m_pList->m_hWnd, x, y) == RGB(0, 0, 0); }));

    dialog_test::CCaptionDragCatcher catcher;
    ASSERT_TRUE(catcher.IsHooked());
    // A press on the bare background becomes a caption drag that carries the press point in screen
    // coordinates.
    m_pList->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ASSERT_TRUE(WaitFor([&] { return catcher.m_nCaught > 0; }));
    POINT ptScreen {x, y};
    m_pList->ClientToScreen(&ptScreen);
    EXPECT_EQ(m_pList->m_hWnd, catcher.m_hWnd);
    EXPECT_EQ(static_cast<WPARAM>(HTCAPTION), catcher.m_nHitTest);
    EXPECT_EQ(ptScreen.x, catcher.m_ptScreen.x);
    EXPECT_EQ(ptScreen.y, catcher.m_ptScreen.y);

    // Asked for 120 x 90, the window keeps 200 x 200, which is the minimum on each side.
    m_pList->SetWindowPos(nullptr, 0, 0, 120, 90, SWP_NOMOVE | SWP_NOZORDER);
    CRect rcWindow;
    m_pList->GetWindowRect(rcWindow);
    EXPECT_EQ(200, rcWindow.Width());
    EXPECT_EQ(200, rcWindow.Height());
}

} // namespace

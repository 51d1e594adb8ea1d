// The libraries both programs load while they run, with libraries of the
// same names planted beside the test program (the test command copies it
// into a folder with them and lets Wine search as Windows does: the
// program's folder first). Each must come from the system folder.
#include "orvend_viewer/ui/draw_ctrl.h"
#include "shared/window/system_library.h"
#include "tessaly_hd/ui/d3d_libraries.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <string>

namespace
{

std::wstring Folder(const std::wstring& path)
{
    std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
    for (wchar_t& ch : folder)
        ch = static_cast<wchar_t>(std::towlower(ch));
    return folder;
}

std::wstring ModulePath(HMODULE hModule)
{
    wchar_t szPath[MAX_PATH] {};
    ::GetModuleFileNameW(hModule, szPath, MAX_PATH);
    return szPath;
}

std::wstring SystemFolder()
{
    wchar_t szSystem[MAX_PATH] {};
    ::GetSystemDirectoryW(szSystem, MAX_PATH);
    return Folder(std::wstring(szSystem) + L"\\x");
}

bool Planted(const std::wstring& fileName)
{
    const std::wstring path = Folder(ModulePath(nullptr)) + L"\\" + fileName;
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The loaded module of that name: from the system folder, and not the
// planted one.
void ExpectFromTheSystemFolder(const wchar_t* pszFileName)
{
    SCOPED_TRACE(pszFileName);
    ASSERT_TRUE(Planted(pszFileName)) << "run from the folder with the planted libraries";
    const HMODULE hModule = ::GetModuleHandleW(pszFileName);
    ASSERT_NE(nullptr, hModule) << "not loaded at all";
    EXPECT_EQ(SystemFolder(), Folder(ModulePath(hModule)));
    EXPECT_EQ(nullptr, ::GetProcAddress(hModule, "PlantedLibraryMark")) << "the planted library was loaded";
}

TEST(SystemLibraries, HighDefinitionViewersDirect3DLibraries)
{
    const CD3DLibraries& libraries = CD3DLibraries::Get();
    EXPECT_NE(nullptr, libraries.pfnDirect3DCreate9);
    ExpectFromTheSystemFolder(L"d3d9.dll");
    ExpectFromTheSystemFolder(L"dxva2.dll");
    ExpectFromTheSystemFolder(L"d3dx9_43.dll");
}

TEST(SystemLibraries, MultiDeviceViewersDirectDraw)
{
    // The set-up looks the library up before anything can fail.
    CDrawCtrl control(BK_INFO_V1 {}, 0);
    control.InitDirectDraw(nullptr);
    control.ReleaseDirectDraw();
    ExpectFromTheSystemFolder(L"ddraw.dll");
}

TEST(SystemLibraries, MissingLibraryIsNotLookedForElsewhere)
{
    // Planted beside the program only; no system folder has it.
    ASSERT_TRUE(Planted(L"planted_only.dll"));
    EXPECT_EQ(nullptr, LoadSystemLibrary(L"planted_only.dll"));
    EXPECT_EQ(nullptr, ::GetModuleHandleW(L"planted_only.dll"));
}

// The folder reproduces the danger: the ordinary search takes the planted
// library. Last, so that it loads nothing the cases above look at.
TEST(SystemLibraries, OrdinarySearchWouldTakeThePlantedLibrary)
{
    const HMODULE hModule = ::LoadLibraryW(L"planted_only.dll");
    ASSERT_NE(nullptr, hModule);
    EXPECT_NE(nullptr, ::GetProcAddress(hModule, "PlantedLibraryMark"));
}

} // namespace

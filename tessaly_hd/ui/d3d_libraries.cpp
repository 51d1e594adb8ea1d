#include "tessaly_hd/ui/d3d_libraries.h"

namespace
{

template <typename PFN> PFN EntryPoint(const wchar_t* pszLibrary, const char* pszName)
{
    const HMODULE hModule = ::LoadLibraryW(pszLibrary);
    const FARPROC pfn = hModule ? ::GetProcAddress(hModule, pszName) : nullptr;
    // Through the generic function type, which the compiler accepts as a
    // stand-in for any other.
    return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(pfn));
}

} // namespace

CD3DLibraries::CD3DLibraries()
    : pfnDirect3DCreate9(EntryPoint<PFN_DIRECT3D_CREATE9>(L"d3d9.dll", "Direct3DCreate9")),
      pfnDXVA2CreateVideoService(EntryPoint<PFN_DXVA2_CREATE_VIDEO_SERVICE>(L"dxva2.dll", "DXVA2CreateVideoService")),
      pfnD3DXCreateFontW(EntryPoint<PFN_D3DX_CREATE_FONT>(L"d3dx9_43.dll", "D3DXCreateFontW"))
{
}

const CD3DLibraries& CD3DLibraries::Get()
{
    static const CD3DLibraries s_Libraries;
    return s_Libraries;
}

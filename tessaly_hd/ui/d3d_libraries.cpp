/*
 * Looks up each entry point only once: Get keeps a function-local static, built on its first call
 * from whichever thread asks, and every later call returns that same read-only object.
 */
#include "tessaly_hd/ui/d3d_libraries.h"

#include "shared/window/system_library.h"

CD3DLibraries::CD3DLibraries()
    : pfnDirect3DCreate9(SystemEntryPoint<PFN_DIRECT3D_CREATE9>(L"d3d9.dll", "Direct3DCreate9")),
      pfnDXVA2CreateVideoService(
          SystemEntryPoint<PFN_DXVA2_CREATE_VIDEO_SERVICE>(L"dxva2.dll", "DXVA2CreateVideoService")),
      pfnD3DXCreateFontW(SystemEntryPoint<PFN_D3DX_CREATE_FONT>(L"d3dx9_43.dll", "D3DXCreateFontW"))
{
}

const CD3DLibraries& CD3DLibraries::Get()
{
    static const CD3DLibraries s_Libraries;
    return s_Libraries;
}

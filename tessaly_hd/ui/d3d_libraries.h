// The entry points of Direct3D 9, of the DXVA2 video-processor service and of
// the Direct3D font library, looked up at run time. Imported statically, any
// one of them missing (a Windows without the font library's runtime, or a
// library disabled) would stop the program before its first line; looked up
// here, a missing one only costs the tile its Direct3D presenter (or, for the
// font library, the Direct3D caption: GDI writes it instead).
//
// Each comes from the system folder only: a self-playing backup runs from
// removable media, where a library of the same name may lie beside it.
//
// Loaded once, on first use, by whichever thread asks first; the libraries
// stay loaded for the life of the process. Read-only afterwards.
#pragma once

#include <d3d9.h>
#include <d3dx9core.h>
#include <dxva2api.h>

class CD3DLibraries
{
public:
    using PFN_DIRECT3D_CREATE9 = decltype(&::Direct3DCreate9);
    using PFN_DXVA2_CREATE_VIDEO_SERVICE = decltype(&::DXVA2CreateVideoService);
    using PFN_D3DX_CREATE_FONT = decltype(&::D3DXCreateFontW);

    static const CD3DLibraries& Get();

    // nullptr where the library or the entry point is missing.
    PFN_DIRECT3D_CREATE9 pfnDirect3DCreate9 = nullptr;
    PFN_DXVA2_CREATE_VIDEO_SERVICE pfnDXVA2CreateVideoService = nullptr;
    PFN_D3DX_CREATE_FONT pfnD3DXCreateFontW = nullptr;

private:
    CD3DLibraries();
};

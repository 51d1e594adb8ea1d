// A library planted beside a program under the name of a system library, as
// one could lie beside a self-playing backup on removable media. It exports
// the entry points the programs look up, each refusing, and a mark that
// tells it from the system's own.
#include <windows.h>

extern "C"
{
    __declspec(dllexport) int PlantedLibraryMark()
    {
        return 1;
    }
    __declspec(dllexport) void* WINAPI Direct3DCreate9(UINT)
    {
        return nullptr;
    }
    __declspec(dllexport) HRESULT WINAPI DXVA2CreateVideoService(void*, const GUID&, void**)
    {
        return E_FAIL;
    }
    __declspec(dllexport) HRESULT WINAPI
        D3DXCreateFontW(void*, INT, UINT, UINT, UINT, BOOL, DWORD, DWORD, DWORD, DWORD, const wchar_t*, void**)
    {
        return E_FAIL;
    }
    __declspec(dllexport) HRESULT WINAPI DirectDrawCreateEx(GUID*, void**, const GUID&, void*)
    {
        return E_FAIL;
    }
}

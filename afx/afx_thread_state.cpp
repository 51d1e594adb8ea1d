#include "afx/afx_thread_state.h"

#include "afx/cbitmap.h"
#include "afx/cbrush.h"
#include "afx/cdc.h"
#include "afx/cfont.h"
#include "afx/cpen.h"
#include "afx/cscrollbar.h"
#include "afx/cwnd.h"

#include <unordered_map>

namespace
{

// Wrappers that do not own their handle: the handle field is cleared before a
// wrapper is deleted, so its destructor releases nothing.
template <class T, class H, class Base, H Base::*pField> class CTempMap
{
public:
    CTempMap() = default;
    CTempMap(const CTempMap&) = delete;
    CTempMap& operator=(const CTempMap&) = delete;
    ~CTempMap() { Clear(); }

    T* Get(H h)
    {
        std::unique_ptr<T>& pObject = m_objects[h];
        if (!pObject)
        {
            pObject = std::make_unique<T>();
            static_cast<Base&>(*pObject).*pField = h;
        }
        return pObject.get();
    }

    void Clear()
    {
        for (auto& entry : m_objects)
            static_cast<Base&>(*entry.second).*pField = H();
        m_objects.clear();
    }

private:
    std::unordered_map<H, std::unique_ptr<T>> m_objects;
};

// The state lives in fiber-local storage, whose callback frees it when its
// thread ends. (A C++ thread_local with a destructor would go through
// winpthreads' key machinery, which can deadlock in pthread_key_delete at
// process exit.) The main thread's state is left to the end of the process.
VOID WINAPI FreeThreadState(PVOID pState)
{
    delete static_cast<AfxThreadState*>(pState);
}

DWORD StateIndex()
{
    static const DWORD s_nIndex = ::FlsAlloc(FreeThreadState);
    return s_nIndex;
}

AfxThreadState* ExistingState()
{
    return static_cast<AfxThreadState*>(::FlsGetValue(StateIndex()));
}

} // namespace

struct AfxTempObjects
{
    CTempMap<CWnd, HWND, CWnd, &CWnd::m_hWnd> wnds;
    CTempMap<CScrollBar, HWND, CWnd, &CWnd::m_hWnd> scrollBars;
    CTempMap<CDC, HDC, CDC, &CDC::m_hDC> dcs;
    CTempMap<CGdiObject, HGDIOBJ, CGdiObject, &CGdiObject::m_hObject> gdiObjects;
    CTempMap<CBitmap, HGDIOBJ, CGdiObject, &CGdiObject::m_hObject> bitmaps;
    CTempMap<CFont, HGDIOBJ, CGdiObject, &CGdiObject::m_hObject> fonts;
    CTempMap<CBrush, HGDIOBJ, CGdiObject, &CGdiObject::m_hObject> brushes;
    CTempMap<CPen, HGDIOBJ, CGdiObject, &CGdiObject::m_hObject> pens;

    void Clear()
    {
        wnds.Clear();
        scrollBars.Clear();
        dcs.Clear();
        gdiObjects.Clear();
        bitmaps.Clear();
        fonts.Clear();
        brushes.Clear();
        pens.Clear();
    }
};

AfxThreadState::AfxThreadState() : pTemps(std::make_unique<AfxTempObjects>()) {}

AfxThreadState::~AfxThreadState() = default;

AfxThreadState& AfxGetThreadState()
{
    AfxThreadState* pState = ExistingState();
    if (!pState)
    {
        pState = new AfxThreadState;
        ::FlsSetValue(StateIndex(), pState);
    }
    return *pState;
}

CWnd* AfxTempWnd(HWND hWnd)
{
    return hWnd ? AfxGetThreadState().pTemps->wnds.Get(hWnd) : nullptr;
}
CScrollBar* AfxTempScrollBar(HWND hWnd)
{
    return hWnd ? AfxGetThreadState().pTemps->scrollBars.Get(hWnd) : nullptr;
}
CDC* AfxTempDC(HDC hDC)
{
    return hDC ? AfxGetThreadState().pTemps->dcs.Get(hDC) : nullptr;
}
CGdiObject* AfxTempGdiObject(HGDIOBJ h)
{
    return h ? AfxGetThreadState().pTemps->gdiObjects.Get(h) : nullptr;
}
CBitmap* AfxTempBitmap(HBITMAP h)
{
    return h ? AfxGetThreadState().pTemps->bitmaps.Get(h) : nullptr;
}
CFont* AfxTempFont(HFONT h)
{
    return h ? AfxGetThreadState().pTemps->fonts.Get(h) : nullptr;
}
CBrush* AfxTempBrush(HBRUSH h)
{
    return h ? AfxGetThreadState().pTemps->brushes.Get(h) : nullptr;
}
CPen* AfxTempPen(HPEN h)
{
    return h ? AfxGetThreadState().pTemps->pens.Get(h) : nullptr;
}

void AfxDeleteTempObjects()
{
    if (AfxThreadState* pState = ExistingState())
        pState->pTemps->Clear();
}

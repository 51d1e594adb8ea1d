// Owner of one GDI object, in the manner of the framework's CGdiObject: the
// object is deleted with the wrapper. Not copyable; Attach / Detach move a
// handle in and out.
#pragma once

#include "afx/afx_windows.h"

class CGdiObject
{
public:
    CGdiObject() = default;
    virtual ~CGdiObject() { DeleteObject(); }
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    // A wrapper for a handle no object owns; good for the current message only.
    static CGdiObject* FromHandle(HGDIOBJ hObject);

    BOOL Attach(HGDIOBJ hObject);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }
    int GetObject(int nCount, LPVOID pObject) const { return ::GetObjectW(m_hObject, nCount, pObject); }

    HGDIOBJ m_hObject = nullptr;
};

// CBitmap::LoadBitmap: a bitmap resource of the module that holds it.
#include "afxwin.h"

AFX_BEGIN_NAMESPACE

BOOL CBitmap::LoadBitmap(LPCTSTR resourceName) {
    if (!resourceName) return FALSE;
    HINSTANCE module = AfxFindResourceHandle(resourceName, RT_BITMAP);
    return Attach(::LoadBitmap(module, resourceName));
}

BOOL CBitmap::LoadBitmap(UINT resourceId) { return LoadBitmap(MAKEINTRESOURCE(resourceId)); }

AFX_END_NAMESPACE

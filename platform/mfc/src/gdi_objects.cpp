// The GDI object classes: a CGdiObject owns its handle from Create* or Attach until DeleteObject,
// Detach or its destructor.
#include "afxgdi.h"
#include "afxhandlemap.h"
#include "gdi_handle_maps.h"

AFX_BEGIN_NAMESPACE

namespace {

// There is one map per thread. Its release step nulls m_hObject, so a temporary's destructor finds
// no handle and deletes nothing it did not own. The call that joins the thread's maps takes effect
// only once per thread.
afx_gdimap::GdiHandleMap<HGDIOBJ, CGdiObject>& ObjectMap() {
    thread_local afx_gdimap::GdiHandleMap<HGDIOBJ, CGdiObject> map(
        [](CGdiObject& object) { object.m_hObject = nullptr; });
    AfxJoinThreadTempMaps();
    return map;
}

// Joins the framework's maps of the thread, whose temporaries are deleted together.
class GdiTemporaries : public afx_detail::CHandleMapBase {
public:
    // Clears the GDI object and DC temporaries together through AfxDeleteTempGdiObjects.
    void DeleteTemporaries() override { AfxDeleteTempGdiObjects(); }
};

}  // namespace

// The thread_local object is constructed on the first call in each thread; later calls do nothing.
void AfxJoinThreadTempMaps() { thread_local GdiTemporaries joined; }

IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)

CGdiObject::~CGdiObject() { DeleteObject(); }

// An attached object is returned when it is of class T. Otherwise one temporary per handle and
// class is made and reused until the temporaries are deleted. Example: for an unattached handle,
// CPen::FromHandle and CGdiObject::FromHandle give two distinct objects. Callers must not keep
// these pointers past the idle cleanup.
template <class T>
T* CGdiObject::TempFromHandle(HGDIOBJ h) {
    return ObjectMap().FromHandle<T>(h, [](HGDIOBJ handle) {
        T* object = new T;
        object->m_hObject = handle;
        return object;
    });
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ h) { return TempFromHandle<CGdiObject>(h); }
CPen* CPen::FromHandle(HPEN h) { return TempFromHandle<CPen>(h); }
CBrush* CBrush::FromHandle(HBRUSH h) { return TempFromHandle<CBrush>(h); }
CFont* CFont::FromHandle(HFONT h) { return TempFromHandle<CFont>(h); }
CBitmap* CBitmap::FromHandle(HBITMAP h) { return TempFromHandle<CBitmap>(h); }
CRgn* CRgn::FromHandle(HRGN h) { return TempFromHandle<CRgn>(h); }

BOOL CGdiObject::Attach(HGDIOBJ h) {
    // Each Create* passes the API's result here, so a null handle from a failed call comes back as
    // FALSE.
    if (!h) return FALSE;
    m_hObject = h;
    ObjectMap().AddPermanent(h, this);
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ h = m_hObject;
    // RemovePermanent erases the entry only if it names this object, so detaching a temporary
    // leaves another owner's entry in place.
    if (h) ObjectMap().RemovePermanent(h, this);
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) return FALSE;
    // If the system call fails, the handle stays owned and mapped. The destructor calls this too,
    // and does nothing for a nulled temporary.
    if (!::DeleteObject(m_hObject)) return FALSE;
    Detach();
    return TRUE;
}

int CGdiObject::GetObject(int size, LPVOID buffer) const { return ::GetObject(m_hObject, size, buffer); }
UINT CGdiObject::GetObjectType() const { return ::GetObjectType(m_hObject); }
// The stock handle is stored without Attach, so it never enters the permanent map.
BOOL CGdiObject::CreateStockObject(int index) { return (m_hObject = ::GetStockObject(index)) != nullptr; }
BOOL CGdiObject::UnrealizeObject() { return ::UnrealizeObject(m_hObject); }

// Constructors ignore a failed creation; callers can check the handle.
CPen::CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
BOOL CPen::CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
BOOL CPen::CreatePenIndirect(const LOGPEN* logPen) { return Attach(::CreatePenIndirect(logPen)); }
int CPen::GetLogPen(LOGPEN* logPen) const { return GetObject(sizeof *logPen, logPen); }

CBrush::CBrush(COLORREF color) { CreateSolidBrush(color); }
BOOL CBrush::CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
BOOL CBrush::CreateHatchBrush(int index, COLORREF color) { return Attach(::CreateHatchBrush(index, color)); }
BOOL CBrush::CreatePatternBrush(CBitmap* bitmap) {
    return Attach(::CreatePatternBrush(static_cast<HBITMAP>(bitmap->GetSafeHandle())));
}
BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* logBrush) { return Attach(::CreateBrushIndirect(logBrush)); }
BOOL CBrush::CreateSysColorBrush(int index) { return Attach(::GetSysColorBrush(index)); }
int CBrush::GetLogBrush(LOGBRUSH* logBrush) const { return GetObject(sizeof *logBrush, logBrush); }

BOOL CFont::CreateFontIndirect(const LOGFONT* logFont) { return Attach(::CreateFontIndirect(logFont)); }
BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                       BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                       BYTE pitchAndFamily, LPCTSTR faceName) {
    return Attach(::CreateFont(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                               outPrecision, clipPrecision, quality, pitchAndFamily, faceName));
}

// pointSize is in tenths of a point. The face name is cut to LF_FACESIZE - 1 characters, and the
// zeroed LOGFONT supplies the terminator.
BOOL CFont::CreatePointFont(int pointSize, LPCTSTR faceName, CDC* dc) {
    LOGFONT lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfHeight = pointSize;
    for (int i = 0; faceName && faceName[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = faceName[i];
    return CreatePointFontIndirect(&lf, dc);
}

// lfHeight in tenths of a point becomes the negative character height in pixels.
BOOL CFont::CreatePointFontIndirect(const LOGFONT* logFont, CDC* dc) {
    // Without a dc, a memory DC compatible with the screen gives the vertical resolution. Example:
    // 120 (12 pt) at 96 pixels per inch gives -MulDiv(120, 96, 720) = -16.
    HDC screen = dc ? nullptr : ::CreateCompatibleDC(nullptr);
    HDC attrib = dc ? dc->m_hAttribDC : screen;
    LOGFONT lf = *logFont;
    lf.lfHeight = -MulDiv(lf.lfHeight, ::GetDeviceCaps(attrib, LOGPIXELSY), 720);
    if (screen) ::DeleteDC(screen);
    return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONT* logFont) const { return GetObject(sizeof *logFont, logFont); }

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
}
BOOL CBitmap::CreateBitmapIndirect(const BITMAP* bitmap) { return Attach(::CreateBitmapIndirect(bitmap)); }
BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
    return Attach(::CreateCompatibleBitmap(dc->m_hDC, width, height));
}
int CBitmap::GetBitmap(BITMAP* bitmap) const { return GetObject(sizeof *bitmap, bitmap); }
DWORD CBitmap::GetBitmapBits(DWORD count, LPVOID bits) const {
    return DWORD(::GetBitmapBits(static_cast<HBITMAP>(m_hObject), LONG(count), bits));
}
DWORD CBitmap::SetBitmapBits(DWORD count, const void* bits) {
    return DWORD(::SetBitmapBits(static_cast<HBITMAP>(m_hObject), count, bits));
}

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom) {
    return Attach(::CreateRectRgn(left, top, right, bottom));
}
BOOL CRgn::CreateRectRgnIndirect(LPCRECT rect) { return Attach(::CreateRectRgnIndirect(rect)); }
BOOL CRgn::CreateEllipticRgn(int left, int top, int right, int bottom) {
    return Attach(::CreateEllipticRgn(left, top, right, bottom));
}
BOOL CRgn::CreateEllipticRgnIndirect(LPCRECT rect) { return Attach(::CreateEllipticRgnIndirect(rect)); }
BOOL CRgn::CreateRoundRectRgn(int left, int top, int right, int bottom, int widthEllipse, int heightEllipse) {
    return Attach(::CreateRoundRectRgn(left, top, right, bottom, widthEllipse, heightEllipse));
}
BOOL CRgn::CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    return Attach(::CreatePolygonRgn(points, count, fillMode));
}
void CRgn::SetRectRgn(int left, int top, int right, int bottom) {
    ::SetRectRgn(static_cast<HRGN>(m_hObject), left, top, right, bottom);
}
void CRgn::SetRectRgn(LPCRECT rect) { SetRectRgn(rect->left, rect->top, rect->right, rect->bottom); }
int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode) {
    // A missing operand is passed as a null region. RGN_COPY in CopyRgn uses only the first
    // source.
    return ::CombineRgn(*this, a ? HRGN(*a) : nullptr, b ? HRGN(*b) : nullptr, mode);
}
int CRgn::CopyRgn(const CRgn* source) { return ::CombineRgn(*this, *source, nullptr, RGN_COPY); }
BOOL CRgn::EqualRgn(const CRgn* other) const { return ::EqualRgn(*this, *other); }
int CRgn::OffsetRgn(int dx, int dy) { return ::OffsetRgn(*this, dx, dy); }
int CRgn::GetRgnBox(LPRECT rect) const { return ::GetRgnBox(*this, rect); }
BOOL CRgn::PtInRegion(int x, int y) const { return ::PtInRegion(*this, x, y); }
BOOL CRgn::RectInRegion(LPCRECT rect) const { return ::RectInRegion(*this, rect); }

// Temporary GDI objects give up their handles and are freed, and then the thread's temporary CDC
// objects go too.
void AfxDeleteTempGdiObjects() {
    ObjectMap().DeleteTemporary();
    AfxDeleteTempDCs();
}

AFX_END_NAMESPACE

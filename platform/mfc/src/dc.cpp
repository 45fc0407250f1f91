// CDC: output goes to m_hDC, queries to m_hAttribDC, and the settings that both must agree on
// (colours, modes, selected objects, clipping) to both.
#include "afxgdi.h"
#include "gdi_handle_maps.h"

AFX_BEGIN_NAMESPACE

namespace {

// The map lives per thread. Its callback clears both handles of a CDC, and with m_hDC null the
// destructor deletes no DC.
afx_gdimap::GdiHandleMap<HDC, CDC>& DCMap() {
    thread_local afx_gdimap::GdiHandleMap<HDC, CDC> map([](CDC& dc) { dc.m_hDC = dc.m_hAttribDC = nullptr; });
    AfxJoinThreadTempMaps();
    return map;
}

}  // namespace

// Frees the temporary CDC objects that FromHandle made on this thread for handles with no attached
// object. Pointers FromHandle returned for such handles are not kept past this call.
void AfxDeleteTempDCs() {
    DCMap().DeleteTemporary();
}

IMPLEMENT_DYNCREATE(CDC, CObject)

CDC::~CDC() {
    // Only an object that still holds an output DC deletes it. Detach first unregisters the handle
    // and clears both fields.
    if (m_hDC) ::DeleteDC(Detach());
}

// Returns the object attached to h if there is one. Otherwise the factory makes a CDC whose output
// and attribute handles are both h.
CDC* CDC::FromHandle(HDC h) {
    return DCMap().FromHandle<CDC>(h, [](HDC handle) {
        CDC* dc = new CDC;
        dc->m_hDC = dc->m_hAttribDC = handle;
        return dc;
    });
}

BOOL CDC::Attach(HDC h) {
    // A null handle fails without touching the object or the map, so CreateCompatibleDC reports a
    // failed creation as FALSE.
    if (!h) return FALSE;
    m_hDC = h;
    // A freshly attached DC serves as both the output and the attribute DC.
    SetAttribDC(h);
    // Registering the handle makes FromHandle(h) on this thread return this object.
    DCMap().AddPermanent(h, this);
    return TRUE;
}

HDC CDC::Detach() {
    HDC h = m_hDC;
    // The map is keyed by the output handle, so removal happens before the fields are cleared. The
    // caller owns the returned handle.
    if (h) DCMap().RemovePermanent(h, this);
    ReleaseAttribDC();
    ReleaseOutputDC();
    return h;
}

// A null dc passes a null HDC, which asks for a memory DC compatible with the screen.
BOOL CDC::CreateCompatibleDC(CDC* dc) { return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr)); }

BOOL CDC::DeleteDC() {
    if (!m_hDC) return FALSE;
    // Detach runs before the handle is destroyed, so neither the map nor the fields refer to a
    // deleted DC.
    return ::DeleteDC(Detach());
}

namespace {

// Applies `set` to the output DC (when it is a DC of its own) and then to the attribute DC; the
// attribute DC's answer is the result.
template <class Result, class Set>
Result SetOnBoth(HDC output, HDC attrib, Result failed, Set set) {
    // failed is returned only when neither handle exists. When both fields hold the same DC, set
    // runs once. When they differ, it runs twice and the attribute DC's answer is returned.
    Result result = failed;
    if (output && output != attrib) result = set(output);
    if (attrib) result = set(attrib);
    return result;
}

}  // namespace

// The returned save level is the attribute DC's, and RestoreDC passes that number to both DCs.
int CDC::SaveDC() { return SetOnBoth(m_hDC, m_hAttribDC, 0, [](HDC h) { return ::SaveDC(h); }); }
BOOL CDC::RestoreDC(int savedDC) {
    return SetOnBoth(m_hDC, m_hAttribDC, BOOL(FALSE), [=](HDC h) { return ::RestoreDC(h, savedDC); });
}
// Queries read the attribute DC, which holds the same settings the setters wrote to the output DC.
int CDC::GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hAttribDC, index); }

HGDIOBJ CDC::SelectObject(HGDIOBJ h) {
    // The previous object returned is the one the attribute DC held when the two DCs differ.
    return SetOnBoth(m_hDC, m_hAttribDC, HGDIOBJ(nullptr), [=](HDC dc) { return ::SelectObject(dc, h); });
}
CPen* CDC::SelectObject(CPen* pen) {
    // A null pen selects a null handle. The previous pen comes back through CPen::FromHandle,
    // which can be a temporary wrapper.
    return CPen::FromHandle(static_cast<HPEN>(SelectObject(pen ? pen->m_hObject : nullptr)));
}
CBrush* CDC::SelectObject(CBrush* brush) {
    return CBrush::FromHandle(static_cast<HBRUSH>(SelectObject(brush ? brush->m_hObject : nullptr)));
}
CFont* CDC::SelectObject(CFont* font) {
    return CFont::FromHandle(static_cast<HFONT>(SelectObject(font ? font->m_hObject : nullptr)));
}
// A bitmap is selected into one DC at a time: the output DC.
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    // Unlike the other SelectObject overloads, the attribute DC is left alone here.
    return CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, bitmap ? bitmap->m_hObject : nullptr)));
}
// The int result is the region type that SelectClipRgn returns, not a previous object.
int CDC::SelectObject(CRgn* region) { return SelectClipRgn(region); }
CGdiObject* CDC::SelectStockObject(int index) {
    HGDIOBJ stock = ::GetStockObject(index);
    // If the stock object is missing, nothing is selected and the result is nullptr.
    return stock ? CGdiObject::FromHandle(SelectObject(stock)) : nullptr;
}
// The current objects are read from the output DC, unlike the colour and mode getters.
CPen* CDC::GetCurrentPen() const { return CPen::FromHandle(HPEN(::GetCurrentObject(m_hDC, OBJ_PEN))); }
CBrush* CDC::GetCurrentBrush() const { return CBrush::FromHandle(HBRUSH(::GetCurrentObject(m_hDC, OBJ_BRUSH))); }
CFont* CDC::GetCurrentFont() const { return CFont::FromHandle(HFONT(::GetCurrentObject(m_hDC, OBJ_FONT))); }
CBitmap* CDC::GetCurrentBitmap() const {
    return CBitmap::FromHandle(HBITMAP(::GetCurrentObject(m_hDC, OBJ_BITMAP)));
}

COLORREF CDC::SetBkColor(COLORREF color) {
    // CLR_INVALID comes back only when the object holds no DC at all.
    return SetOnBoth(m_hDC, m_hAttribDC, CLR_INVALID, [=](HDC h) { return ::SetBkColor(h, color); });
}
COLORREF CDC::SetTextColor(COLORREF color) {
    return SetOnBoth(m_hDC, m_hAttribDC, CLR_INVALID, [=](HDC h) { return ::SetTextColor(h, color); });
}
COLORREF CDC::GetBkColor() const { return ::GetBkColor(m_hAttribDC); }
COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hAttribDC); }
int CDC::SetBkMode(int mode) { return SetOnBoth(m_hDC, m_hAttribDC, 0, [=](HDC h) { return ::SetBkMode(h, mode); }); }
int CDC::GetBkMode() const { return ::GetBkMode(m_hAttribDC); }
int CDC::SetROP2(int mode) { return SetOnBoth(m_hDC, m_hAttribDC, 0, [=](HDC h) { return ::SetROP2(h, mode); }); }
int CDC::GetROP2() const { return ::GetROP2(m_hAttribDC); }
int CDC::SetStretchBltMode(int mode) {
    return SetOnBoth(m_hDC, m_hAttribDC, 0, [=](HDC h) { return ::SetStretchBltMode(h, mode); });
}
int CDC::GetStretchBltMode() const { return ::GetStretchBltMode(m_hAttribDC); }
int CDC::SetPolyFillMode(int mode) {
    return SetOnBoth(m_hDC, m_hAttribDC, 0, [=](HDC h) { return ::SetPolyFillMode(h, mode); });
}
UINT CDC::SetTextAlign(UINT flags) {
    // GDI_ERROR is the failure value of SetTextAlign, so it stands in when there is no DC.
    return SetOnBoth(m_hDC, m_hAttribDC, GDI_ERROR, [=](HDC h) { return ::SetTextAlign(h, flags); });
}
int CDC::SetMapMode(int mode) { return SetOnBoth(m_hDC, m_hAttribDC, 0, [=](HDC h) { return ::SetMapMode(h, mode); }); }
int CDC::GetMapMode() const { return ::GetMapMode(m_hAttribDC); }

// Coordinate conversion uses the attribute DC's mapping mode and origins.
void CDC::LPtoDP(LPPOINT points, int count) const { ::LPtoDP(m_hAttribDC, points, count); }
void CDC::DPtoLP(LPPOINT points, int count) const { ::DPtoLP(m_hAttribDC, points, count); }
// A RECT is laid out as two POINTs, (left, top) then (right, bottom), so it converts as a count of
// 2.
void CDC::LPtoDP(LPRECT rect) const { LPtoDP(reinterpret_cast<LPPOINT>(rect), 2); }
void CDC::DPtoLP(LPRECT rect) const { DPtoLP(reinterpret_cast<LPPOINT>(rect), 2); }

// The clipping queries read the output DC, where the drawing is clipped.
int CDC::GetClipBox(LPRECT rect) const { return ::GetClipBox(m_hDC, rect); }
BOOL CDC::PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
BOOL CDC::PtVisible(POINT point) const { return PtVisible(point.x, point.y); }
BOOL CDC::RectVisible(LPCRECT rect) const { return ::RectVisible(m_hDC, rect); }
int CDC::SelectClipRgn(CRgn* region) {
    // A null region passes a null HRGN, which removes the clipping region from both DCs.
    HRGN h = region ? HRGN(*region) : nullptr;
    return SetOnBoth(m_hDC, m_hAttribDC, ERROR, [=](HDC dc) { return ::SelectClipRgn(dc, h); });
}
int CDC::SelectClipRgn(CRgn* region, int mode) {
    HRGN h = region ? HRGN(*region) : nullptr;
    return SetOnBoth(m_hDC, m_hAttribDC, ERROR, [=](HDC dc) { return ::ExtSelectClipRgn(dc, h, mode); });
}
int CDC::IntersectClipRect(int left, int top, int right, int bottom) {
    return SetOnBoth(m_hDC, m_hAttribDC, ERROR,
                     [=](HDC h) { return ::IntersectClipRect(h, left, top, right, bottom); });
}
int CDC::IntersectClipRect(LPCRECT rect) { return IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom); }
int CDC::ExcludeClipRect(int left, int top, int right, int bottom) {
    return SetOnBoth(m_hDC, m_hAttribDC, ERROR,
                     [=](HDC h) { return ::ExcludeClipRect(h, left, top, right, bottom); });
}
int CDC::ExcludeClipRect(LPCRECT rect) { return ExcludeClipRect(rect->left, rect->top, rect->right, rect->bottom); }
int CDC::OffsetClipRgn(int dx, int dy) {
    return SetOnBoth(m_hDC, m_hAttribDC, ERROR, [=](HDC h) { return ::OffsetClipRgn(h, dx, dy); });
}

// The pen position lives in both DCs, so the attribute DC follows each line's end.
BOOL CDC::LineTo(int x, int y) {
    // When the two DCs are the same, LineTo moves the pen itself. A separate attribute DC is moved
    // to the line's end so that GetCurrentPosition, which reads it, stays in step.
    if (m_hAttribDC && m_hAttribDC != m_hDC) ::MoveToEx(m_hAttribDC, x, y, nullptr);
    return ::LineTo(m_hDC, x, y);
}
BOOL CDC::LineTo(POINT point) { return LineTo(point.x, point.y); }
// The drawing calls from here on write only to the output DC.
BOOL CDC::Polyline(const POINT* points, int count) { return ::Polyline(m_hDC, points, count); }
BOOL CDC::Polygon(const POINT* points, int count) { return ::Polygon(m_hDC, points, count); }
BOOL CDC::Rectangle(int left, int top, int right, int bottom) { return ::Rectangle(m_hDC, left, top, right, bottom); }
BOOL CDC::Rectangle(LPCRECT rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
BOOL CDC::RoundRect(int left, int top, int right, int bottom, int width, int height) {
    return ::RoundRect(m_hDC, left, top, right, bottom, width, height);
}
BOOL CDC::RoundRect(LPCRECT rect, POINT ellipse) {
    return RoundRect(rect->left, rect->top, rect->right, rect->bottom, ellipse.x, ellipse.y);
}
BOOL CDC::Ellipse(int left, int top, int right, int bottom) { return ::Ellipse(m_hDC, left, top, right, bottom); }
BOOL CDC::Ellipse(LPCRECT rect) { return Ellipse(rect->left, rect->top, rect->right, rect->bottom); }
COLORREF CDC::SetPixel(int x, int y, COLORREF color) { return ::SetPixel(m_hDC, x, y, color); }
COLORREF CDC::SetPixel(POINT point, COLORREF color) { return SetPixel(point.x, point.y, color); }
BOOL CDC::SetPixelV(int x, int y, COLORREF color) { return ::SetPixelV(m_hDC, x, y, color); }
COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
COLORREF CDC::GetPixel(POINT point) const { return GetPixel(point.x, point.y); }

void CDC::FillRect(LPCRECT rect, CBrush* brush) { ::FillRect(m_hDC, rect, brush ? HBRUSH(*brush) : nullptr); }
void CDC::FrameRect(LPCRECT rect, CBrush* brush) { ::FrameRect(m_hDC, rect, brush ? HBRUSH(*brush) : nullptr); }
void CDC::InvertRect(LPCRECT rect) { ::InvertRect(m_hDC, rect); }
// Region and brush are dereferenced without a check, so both must be non-null, unlike the brush in
// FillRect.
BOOL CDC::FillRgn(CRgn* region, CBrush* brush) { return ::FillRgn(m_hDC, *region, *brush); }
BOOL CDC::FrameRgn(CRgn* region, CBrush* brush, int width, int height) {
    return ::FrameRgn(m_hDC, *region, *brush, width, height);
}
BOOL CDC::PaintRgn(CRgn* region) { return ::PaintRgn(m_hDC, *region); }
BOOL CDC::InvertRgn(CRgn* region) { return ::InvertRgn(m_hDC, *region); }

// ETO_OPAQUE with no text fills the rectangle with the background colour. The output DC keeps the
// new background colour afterwards, while the attribute DC's is unchanged.
void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
    ::SetBkColor(m_hDC, color);
    ::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
}
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
    // The size becomes the right and bottom edges. For example, x 5 with cx 10 gives left 5 and
    // right 15. A negative size gives a right or bottom edge before the origin.
    RECT rect{x, y, x + cx, y + cy};
    FillSolidRect(&rect, color);
}

void CDC::Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight) {
    // The rectangle is turned into origin and size, so the right and bottom edges land at
    // rect->right and rect->bottom.
    Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft, bottomRight);
}
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
    // Example with x 0, y 0, cx 10, cy 5: the top edge is RECT{0,0,9,1} and the left edge is
    // RECT{0,0,1,4}, both in topLeft.
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    // The negative sizes reach one pixel back from x + cx and y + cy. With the same numbers, the
    // right edge is RECT{10,0,9,5} and the bottom edge is RECT{0,5,10,4}, both in bottomRight.
    FillSolidRect(x + cx, y, -1, cy, bottomRight);
    FillSolidRect(x, y + cy, cx, -1, bottomRight);
}

BOOL CDC::DrawEdge(LPRECT rect, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, rect, edge, flags); }
void CDC::DrawFocusRect(LPCRECT rect) { ::DrawFocusRect(m_hDC, rect); }
BOOL CDC::DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
BOOL CDC::DrawIcon(POINT point, HICON icon) { return DrawIcon(point.x, point.y, icon); }

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop) { return ::PatBlt(m_hDC, x, y, width, height, rop); }
BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop) {
    // A null source passes a null HDC, which fits raster operations that use no source.
    return ::BitBlt(m_hDC, x, y, width, height, source ? source->m_hDC : nullptr, xSrc, ySrc, rop);
}
BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth,
                     int srcHeight, DWORD rop) {
    return ::StretchBlt(m_hDC, x, y, width, height, source ? source->m_hDC : nullptr, xSrc, ySrc, srcWidth,
                        srcHeight, rop);
}

BOOL CDC::TextOut(int x, int y, LPCTSTR text, int count) { return ::TextOut(m_hDC, x, y, text, count); }
BOOL CDC::TextOut(int x, int y, const CString& text) { return TextOut(x, y, text, text.GetLength()); }
BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCTSTR text, UINT count, LPINT dx) {
    return ::ExtTextOut(m_hDC, x, y, options, rect, text, count, dx);
}
BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text, LPINT dx) {
    return ExtTextOut(x, y, options, rect, text, UINT(text.GetLength()), dx);
}
int CDC::DrawText(LPCTSTR text, int count, LPRECT rect, UINT format) {
    return ::DrawText(m_hDC, text, count, rect, format);
}
int CDC::DrawText(const CString& text, LPRECT rect, UINT format) {
    return DrawText(text, text.GetLength(), rect, format);
}
int CDC::DrawTextEx(LPTSTR text, int count, LPRECT rect, UINT format, LPDRAWTEXTPARAMS params) {
    return ::DrawTextEx(m_hDC, text, count, rect, format, params);
}
int CDC::DrawTextEx(const CString& text, LPRECT rect, UINT format, LPDRAWTEXTPARAMS params) {
    CString copy(text);  // DT_MODIFYSTRING may write into the text
    // The extra 4 characters give DT_MODIFYSTRING room, since an end ellipsis can lengthen the
    // text by up to four characters.
    LPTSTR buffer = copy.GetBuffer(text.GetLength() + 4);
    int height = DrawTextEx(buffer, text.GetLength(), rect, format, params);
    // Any changed text stays in the copy and is dropped with it, so the caller's string is never
    // altered.
    copy.ReleaseBuffer();
    return height;
}
BOOL CDC::GrayString(CBrush* brush, BOOL (*output)(HDC, LPARAM, int), LPARAM data, int count, int x, int y, int width,
                     int height) {
    return ::GrayString(m_hDC, brush ? HBRUSH(*brush) : nullptr, output, data, count, x, y, width, height);
}
int CDC::Escape(int escape, int count, LPCSTR input, LPVOID output) {
    return ::Escape(m_hDC, escape, count, input, output);
}

// Font metrics and the face name come from the attribute DC, where the font was selected along
// with the output DC.
BOOL CDC::GetTextMetrics(TEXTMETRIC* metrics) const { return ::GetTextMetrics(m_hAttribDC, metrics); }
int CDC::GetTextFace(int count, LPTSTR face) const { return ::GetTextFace(m_hAttribDC, count, face); }
int CDC::GetTextFace(CString& face) const {
    // A LF_FACESIZE buffer holds any face name. ReleaseBuffer then sets the length from the
    // terminator, and the returned count is GetTextFace's.
    int length = GetTextFace(LF_FACESIZE, face.GetBuffer(LF_FACESIZE));
    face.ReleaseBuffer();
    return length;
}

AFX_END_NAMESPACE

// CDC members that answer with a point or a size: origins, the pen position and text extents.
#include "afxgdi.h"

AFX_BEGIN_NAMESPACE

namespace {

// Applies `set` to the output DC, then to a separate attribute DC; the previous point comes from
// the attribute DC when there is one.
template <class Set>
CPoint SetPointOnBoth(HDC output, HDC attrib, Set set) {
    POINT previous{};
    if (output && output != attrib) set(output, &previous);
    if (attrib) set(attrib, &previous);
    return previous;
}

}  // namespace

CPoint CDC::SetViewportOrg(int x, int y) {
    return SetPointOnBoth(m_hDC, m_hAttribDC, [=](HDC h, LPPOINT p) { ::SetViewportOrgEx(h, x, y, p); });
}
CPoint CDC::SetViewportOrg(POINT point) { return SetViewportOrg(point.x, point.y); }
CPoint CDC::OffsetViewportOrg(int dx, int dy) {
    return SetPointOnBoth(m_hDC, m_hAttribDC, [=](HDC h, LPPOINT p) { ::OffsetViewportOrgEx(h, dx, dy, p); });
}
CPoint CDC::GetViewportOrg() const {
    POINT p{};
    ::GetViewportOrgEx(m_hAttribDC, &p);
    return p;
}
CPoint CDC::SetWindowOrg(int x, int y) {
    return SetPointOnBoth(m_hDC, m_hAttribDC, [=](HDC h, LPPOINT p) { ::SetWindowOrgEx(h, x, y, p); });
}
CPoint CDC::GetWindowOrg() const {
    POINT p{};
    ::GetWindowOrgEx(m_hAttribDC, &p);
    return p;
}
CPoint CDC::SetBrushOrg(int x, int y) {
    POINT p{};
    ::SetBrushOrgEx(m_hDC, x, y, &p);
    return p;
}

CPoint CDC::MoveTo(int x, int y) {
    return SetPointOnBoth(m_hDC, m_hAttribDC, [=](HDC h, LPPOINT p) { ::MoveToEx(h, x, y, p); });
}
CPoint CDC::MoveTo(POINT point) { return MoveTo(point.x, point.y); }
CPoint CDC::GetCurrentPosition() const {
    POINT p{};
    ::GetCurrentPositionEx(m_hAttribDC, &p);
    return p;
}

// The extent as a size of the signed 16-bit halves of the result.
CSize CDC::TabbedTextOut(int x, int y, LPCTSTR text, int count, int tabCount, LPINT tabs, int tabOrigin) {
    return CSize(DWORD(::TabbedTextOut(m_hDC, x, y, text, count, tabCount, tabs, tabOrigin)));
}

CSize CDC::GetTextExtent(LPCTSTR text, int count) const {
    SIZE size{};
    ::GetTextExtentPoint32(m_hAttribDC, text, count, &size);
    return size;
}
CSize CDC::GetTextExtent(const CString& text) const { return GetTextExtent(text, text.GetLength()); }
CSize CDC::GetOutputTextExtent(LPCTSTR text, int count) const {
    SIZE size{};
    ::GetTextExtentPoint32(m_hDC, text, count, &size);
    return size;
}
CSize CDC::GetTabbedTextExtent(LPCTSTR text, int count, int tabCount, LPINT tabs) const {
    return CSize(::GetTabbedTextExtent(m_hAttribDC, text, count, tabCount, tabs));
}

AFX_END_NAMESPACE

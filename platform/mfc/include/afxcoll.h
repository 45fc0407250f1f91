// The framework's typed collections.
#pragma once

#include "afxtempl.h"

AFX_BEGIN_NAMESPACE

class CStringArray : public CArray<CString, LPCTSTR> {};
// The second template argument is the type that members take as an argument. Only the string
// collections take LPCTSTR; the others pass their elements by value.
class CDWordArray : public CArray<DWORD, DWORD> {};
class CPtrArray : public CArray<void*, void*> {};
class CPtrList : public CList<void*, void*> {};
// Keys compare case-sensitively.
class CMapStringToString : public CMap<CString, LPCTSTR, CString, LPCTSTR> {};

AFX_END_NAMESPACE

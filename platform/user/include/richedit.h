// RichEdit 2.0 as programs see it: the window classes "RichEdit20W" and "RichEdit20A", which exist
// once "riched20.dll" is loaded, their messages and the character and paragraph format records.
#pragma once

#include "winres.h"
#include "winuser.h"
#include "wingdi.h"

// PARAFORMAT alignments.
#define PFA_LEFT 1
#define PFA_RIGHT 2
#define PFA_CENTER 3

// A UTF-16 literal, as the wide entry points take; a window of the "A" class exchanges 8-bit text
// instead.
#define RICHEDIT_CLASSW u"RichEdit20W"
#define RICHEDIT_CLASSA "RichEdit20A"
// RICHEDIT_CLASS comes from "winres.h", for resource scripts.

// The edit messages rich edit shares with the stock edit control.
#ifndef EM_GETSEL
#define EM_GETSEL 0x00B0
#endif
#ifndef EM_SETSEL
// Each stock edit message is defined only when no header included before has defined it already.
#define EM_SETSEL 0x00B1
#endif
#ifndef EM_GETLINECOUNT
#define EM_GETLINECOUNT 0x00BA
#endif
#ifndef EM_LINEINDEX
#define EM_LINEINDEX 0x00BB
#endif
#ifndef EM_LINELENGTH
#define EM_LINELENGTH 0x00C1
#endif
#ifndef EM_REPLACESEL
#define EM_REPLACESEL 0x00C2
#endif
#ifndef EM_LINEFROMCHAR
#define EM_LINEFROMCHAR 0x00C9
#endif
#ifndef EM_SETREADONLY
#define EM_SETREADONLY 0x00CF
#endif
#ifndef EM_POSFROMCHAR
#define EM_POSFROMCHAR 0x00D6
#endif

// Rich edit's own messages.
#define EM_EXGETSEL (WM_USER + 52)
// EM_EXGETSEL and EM_EXSETSEL pass a CHARRANGE through lParam in place of EM_GETSEL's two
// positions; EM_EXLIMITTEXT and EM_EXLINEFROMCHAR take their value in lParam.
#define EM_EXLIMITTEXT (WM_USER + 53)
#define EM_EXLINEFROMCHAR (WM_USER + 54)
#define EM_EXSETSEL (WM_USER + 55)
#define EM_GETCHARFORMAT (WM_USER + 58)
#define EM_GETPARAFORMAT (WM_USER + 61)
#define EM_SETBKGNDCOLOR (WM_USER + 67)
#define EM_SETCHARFORMAT (WM_USER + 68)
#define EM_SETPARAFORMAT (WM_USER + 71)

// Character positions from cpMin up to cpMax; a cpMin of 0 with a cpMax of -1 selects all the
// text.
struct CHARRANGE {
    LONG cpMin;
    LONG cpMax;
};

// EM_SETCHARFORMAT's wParam.
#define SCF_DEFAULT 0x0000
#define SCF_SELECTION 0x0001
#define SCF_WORD 0x0002
#define SCF_ALL 0x0004

// CHARFORMAT's dwMask and dwEffects.
#define CFM_BOLD 0x00000001
#define CFM_ITALIC 0x00000002
#define CFM_UNDERLINE 0x00000004
#define CFM_STRIKEOUT 0x00000008
#define CFM_PROTECTED 0x00000010
// The low CFM_ bits share their values with the CFE_ bits, so one bit marks both a field to apply
// and its effect in dwEffects. The high bits mark the fields outside dwEffects.
#define CFM_SIZE 0x80000000
#define CFM_COLOR 0x40000000
#define CFM_FACE 0x20000000
#define CFM_OFFSET 0x10000000
#define CFM_CHARSET 0x08000000
#define CFM_WEIGHT 0x00400000
#define CFM_BACKCOLOR 0x04000000
#define CFE_BOLD 0x00000001
#define CFE_ITALIC 0x00000002
#define CFE_UNDERLINE 0x00000004
#define CFE_STRIKEOUT 0x00000008
#define CFE_PROTECTED 0x00000010
// CFE_AUTOCOLOR reuses CFM_COLOR's bit. When set, the text takes the system's window-text colour
// and crTextColor is ignored; CFE_AUTOBACKCOLOR likewise reuses CFM_BACKCOLOR.
#define CFE_AUTOCOLOR 0x40000000
#define CFE_AUTOBACKCOLOR CFM_BACKCOLOR

// cbSize tells the control which record it was handed, sizeof(CHARFORMATW) or the larger
// sizeof(CHARFORMAT2W).
struct CHARFORMATW {
    UINT cbSize;
    DWORD dwMask;
    DWORD dwEffects;
    // At 20 twips a point, a height of 160 is 8 points.
    LONG yHeight;  // twips
    LONG yOffset;
    COLORREF crTextColor;
    BYTE bCharSet;
    BYTE bPitchAndFamily;
    WCHAR szFaceName[LF_FACESIZE];
};

struct CHARFORMATA {
    UINT cbSize;
    DWORD dwMask;
    DWORD dwEffects;
    LONG yHeight;
    LONG yOffset;
    COLORREF crTextColor;
    BYTE bCharSet;
    BYTE bPitchAndFamily;
    char szFaceName[LF_FACESIZE];
};

// The 2 records extend the base by inheritance, so the base fields keep their offsets and a
// CHARFORMAT2W can be read wherever a CHARFORMATW is.
struct CHARFORMAT2W : CHARFORMATW {
    WORD wWeight;
    SHORT sSpacing;
    COLORREF crBackColor;
    LCID lcid;
    DWORD dwReserved;
    SHORT sStyle;
    WORD wKerning;
    BYTE bUnderlineType;
    BYTE bAnimation;
    BYTE bRevAuthor;
    BYTE bReserved1;
};

struct CHARFORMAT2A : CHARFORMATA {
    WORD wWeight;
    SHORT sSpacing;
    COLORREF crBackColor;
    LCID lcid;
    DWORD dwReserved;
    SHORT sStyle;
    WORD wKerning;
    BYTE bUnderlineType;
    BYTE bAnimation;
    BYTE bRevAuthor;
    BYTE bReserved1;
};

// PARAFORMAT's dwMask and the tab stops it holds.
#define PFM_STARTINDENT 0x00000001
#define PFM_RIGHTINDENT 0x00000002
#define PFM_OFFSET 0x00000004
#define PFM_ALIGNMENT 0x00000008
#define PFM_TABSTOPS 0x00000010
#define PFM_NUMBERING 0x00000020
// With PFM_OFFSETINDENT, dxStartIndent is added to the current indent instead of replacing it.
#define PFM_OFFSETINDENT 0x80000000
#define MAX_TAB_STOPS 32

// dwMask marks which fields are set or came back valid; cTabCount says how many entries of rgxTabs
// are used, at most MAX_TAB_STOPS.
struct PARAFORMAT {
    UINT cbSize;
    DWORD dwMask;
    WORD wNumbering;
    WORD wEffects;
    LONG dxStartIndent;  // twips
    LONG dxRightIndent;
    LONG dxOffset;
    WORD wAlignment;
    SHORT cTabCount;
    LONG rgxTabs[MAX_TAB_STOPS];  // twips
};

struct PARAFORMAT2 : PARAFORMAT {
    LONG dySpaceBefore;
    LONG dySpaceAfter;
    LONG dyLineSpacing;
    SHORT sStyle;
    BYTE bLineSpacingRule;
    BYTE bOutlineLevel;
    WORD wShadingWeight;
    WORD wShadingStyle;
    WORD wNumberingStart;
    WORD wNumberingStyle;
    WORD wNumberingTab;
    WORD wBorderSpace;
    WORD wBorderWidth;
    WORD wBorders;
};

#ifdef UNICODE
using CHARFORMAT = CHARFORMATW;
using CHARFORMAT2 = CHARFORMAT2W;
#else
using CHARFORMAT = CHARFORMATA;
using CHARFORMAT2 = CHARFORMAT2A;
#endif

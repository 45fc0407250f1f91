// What tests read of a rich edit control: its text (paragraphs end in one CR), its character runs
// and its paragraphs with their formats, and the lines as it laid them out.
#pragma once

#include <string>
#include <vector>

#include "windef.h"

namespace pf::user {

struct RichCharFormat {
    COLORREF color = 0;
    bool autoColor = true;  // the system's window-text colour
    bool bold = false;
    bool italic = false;
    bool underline = false;
    LONG heightTwips = 160;
    std::u16string face = u"MS Sans Serif";
    bool operator==(const RichCharFormat&) const = default;
};

struct RichParaFormat {
    WORD alignment = 1;  // PFA_LEFT
    LONG startIndent = 0;  // twips, as are the others
    LONG rightIndent = 0;
    LONG offset = 0;
    std::vector<LONG> tabs;
    bool operator==(const RichParaFormat&) const = default;
};

struct RichRun {
    LONG start = 0;
    LONG length = 0;
    RichCharFormat format;
};

struct RichParagraph {
    LONG start = 0;
    LONG length = 0;  // its CR included
    RichParaFormat format;
};

struct RichEditContents {
    std::u16string text;
    std::vector<RichRun> runs;  // consecutive characters of one format
    std::vector<RichParagraph> paragraphs;
    std::vector<LONG> lineStarts;  // as laid out in the client width
    COLORREF background = 0;
    LONG selMin = 0, selMax = 0;
};

// False when the window is no rich edit control.
bool ReadRichEdit(HWND hwnd, RichEditContents* out);

}  // namespace pf::user

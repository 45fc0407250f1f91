// Laying a rich edit document out in lines: characters measured in their own fonts (twips to
// pixels at 96 dpi), tabs advanced to the paragraph's tab stops (then every half inch), lines
// broken at the client width after a space (or anywhere in a word longer than the line) unless
// the control scrolls sideways, and placed by the paragraph's indents and alignment.
#pragma once

#include <memory>
#include <vector>

#include "rich_document.h"
#include "wingdi.h"

namespace pf::user::rich {

constexpr int TwipsToPixels(LONG twips) { return int((twips * 96 + (twips < 0 ? -720 : 720)) / 1440); }  // rounded

// The fonts of a document's character formats, on a memory DC, with their character widths.
class Fonts {
public:
    Fonts();
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    HFONT Font(const Document& doc, FormatId id) { return Entry(doc, id).font; }
    const TEXTMETRICW& Metrics(const Document& doc, FormatId id) { return Entry(doc, id).metrics; }
    int Width(const Document& doc, FormatId id, char16_t ch);
    // The default format changed in place.
    void Forget(FormatId id);

private:
    struct Cached {
        HFONT font = nullptr;
        TEXTMETRICW metrics{};
        std::vector<int> widths;  // by character; -1 until measured
    };
    Cached& Entry(const Document& doc, FormatId id);

    HDC dc_ = nullptr;
    std::vector<std::unique_ptr<Cached>> cache_;
};

struct Line {
    LONG start = 0;
    LONG length = 0;  // the paragraph's CR included on its last line
    int x = 0;        // where its first character goes, after indent and alignment
    int y = 0;
    int height = 0;
    int ascent = 0;
};

// A stretch of one line in one format, without tabs or CRs, ready to draw.
struct Piece {
    LONG start = 0;
    LONG length = 0;
    int x = 0;
    FormatId format = 0;
    std::vector<INT> advances;
};

struct Layout {
    std::vector<Line> lines;
    int height = 0;
};

Layout LayOut(const Document& doc, Fonts& fonts, int width, bool wrap);
std::vector<Piece> PiecesOf(const Document& doc, Fonts& fonts, const Line& line);

}  // namespace pf::user::rich

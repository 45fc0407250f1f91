/*
 * Stores the text beside two id arrays: a character-format id for every character, and a
 * paragraph-format id for every character, of which only the entries at CRs count, with lastPara_
 * for the final paragraph. The ids index two format tables. Replace edits the text and both arrays
 * in step, the Change methods swap ids through the tables, and Runs and Paragraphs turn the ids
 * back into formats. Every change calls Touch.
 */
#include "rich_document.h"

#include <algorithm>
#include <map>

namespace pf::user::rich {

Document::Document() : charFormats_(1), paraFormats_(1) {}

LONG Document::Replace(LONG from, LONG to, std::u16string_view text, FormatId format) {
    from = std::clamp<LONG>(from, 0, Length());
    to = std::clamp<LONG>(to, from, Length());
    std::u16string clean;
    clean.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // CRLF becomes one CR and a lone LF becomes a CR, so "a\r\nb\nc" is stored as "a\rb\rc".
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        clean += text[i] == u'\n' ? u'\r' : text[i];
    }
    // Room is the limit less the text that stays: with limit 10 and length 8, replacing 2
    // characters leaves 10 - 6 = 4, so "abcdef" is cut to "abcd". A text already over the limit
    // gets 0.
    const LONG room = std::max<LONG>(0, limit_ - (Length() - (to - from)));
    if (LONG(clean.size()) > room) clean.resize(size_t(room));
    // New CRs split the paragraph they land in: both halves keep its format.
    const FormatId para = ParaFormatAt(to);
    text_.replace(size_t(from), size_t(to - from), clean);
    chars_.erase(chars_.begin() + from, chars_.begin() + to);
    chars_.insert(chars_.begin() + from, clean.size(), format);
    paras_.erase(paras_.begin() + from, paras_.begin() + to);
    paras_.insert(paras_.begin() + from, clean.size(), para);
    Touch();
    return LONG(clean.size());
}

// The search starts at 1, so a format equal to the default still gets its own id, and text given
// it no longer follows later changes to the default.
FormatId Document::CharFormatId(const RichCharFormat& format) {
    for (size_t i = 1; i < charFormats_.size(); ++i)
        if (charFormats_[i] == format) return FormatId(i);
    charFormats_.push_back(format);
    return FormatId(charFormats_.size() - 1);
}

FormatId Document::ParaFormatId(const RichParaFormat& format) {
    for (size_t i = 1; i < paraFormats_.size(); ++i)
        if (paraFormats_[i] == format) return FormatId(i);
    paraFormats_.push_back(format);
    return FormatId(paraFormats_.size() - 1);
}

void Document::ChangeCharFormat(LONG from, LONG to, const std::function<void(RichCharFormat&)>& change) {
    from = std::clamp<LONG>(from, 0, Length());
    to = std::clamp<LONG>(to, from, Length());
    // Maps each old id to its new one, so `change` runs once per distinct format in the range, and
    // characters that shared a format still share one.
    std::map<FormatId, FormatId> changed;
    for (LONG cp = from; cp < to; ++cp) {
        FormatId& id = chars_[size_t(cp)];
        auto it = changed.find(id);
        if (it == changed.end()) {
            RichCharFormat format = charFormats_[id];
            change(format);
            it = changed.emplace(id, CharFormatId(format)).first;
        }
        id = it->second;
    }
    Touch();
}

// A paragraph's format sits at the CR that ends it. In "ab\rcd", cp 0 to 2 find the CR at 2, while
// cp 3 to 5 find none and get lastPara_.
FormatId Document::ParaFormatAt(LONG cp) const {
    const size_t cr = text_.find(u'\r', size_t(std::clamp<LONG>(cp, 0, Length())));
    return cr == std::u16string::npos ? lastPara_ : paras_[cr];
}

void Document::ChangeParaFormat(LONG from, LONG to, const std::function<void(RichParaFormat&)>& change) {
    from = std::clamp<LONG>(from, 0, Length());
    to = std::clamp<LONG>(to, from, Length());
    if (to > from) --to;  // the last character taken, so a range ending where a paragraph starts stops before it
    std::map<FormatId, FormatId> changed;
    auto apply = [&](FormatId& id) {
        auto it = changed.find(id);
        if (it == changed.end()) {
            RichParaFormat format = paraFormats_[id];
            change(format);
            it = changed.emplace(id, ParaFormatId(format)).first;
        }
        id = it->second;
    };
    // Each pass changes one paragraph's CR until a CR at or past `to` is reached. In "ab\rcd\ref",
    // [1, 3) makes `to` 2 and changes only the CR at 2, while [1, 4) makes it 3 and also changes
    // the CR at 5.
    size_t cp = size_t(from);
    while (true) {
        const size_t cr = text_.find(u'\r', cp);
        if (cr == std::u16string::npos) {
            apply(lastPara_);
            break;
        }
        apply(paras_[cr]);
        if (cr >= size_t(to)) break;
        cp = cr + 1;
    }
    Touch();
}

std::vector<RichRun> Document::Runs() const {
    std::vector<RichRun> runs;
    for (size_t cp = 0; cp < text_.size(); ++cp) {
        const RichCharFormat& format = charFormats_[chars_[cp]];
        if (runs.empty() || !(runs.back().format == format)) runs.push_back({LONG(cp), 0, format});
        ++runs.back().length;
    }
    return runs;
}

std::vector<RichParagraph> Document::Paragraphs() const {
    std::vector<RichParagraph> paragraphs;
    size_t start = 0;
    while (true) {
        const size_t cr = text_.find(u'\r', start);
        if (cr == std::u16string::npos) {
            // Lengths include the CR. A last paragraph is always added, and it is empty when the
            // text is empty or ends in a CR.
            paragraphs.push_back({LONG(start), LONG(text_.size() - start), paraFormats_[lastPara_]});
            return paragraphs;
        }
        paragraphs.push_back({LONG(start), LONG(cr + 1 - start), paraFormats_[paras_[cr]]});
        start = cr + 1;
    }
}

}  // namespace pf::user::rich

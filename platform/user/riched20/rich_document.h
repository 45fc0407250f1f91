// A rich edit control's document: the text, in which a paragraph ends in one CR, a character
// format for every character and a paragraph format for every paragraph (kept in its CR; the
// last paragraph, which has none, keeps its own). Format 0 of each kind is the control's default,
// which characters and paragraphs nobody formatted follow when it changes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pf/user_richedit.h"

namespace pf::user::rich {

using FormatId = std::uint16_t;

class Document {
public:
    Document();

    const std::u16string& Text() const { return text_; }
    LONG Length() const { return LONG(text_.size()); }
    LONG Limit() const { return limit_; }
    void SetLimit(LONG limit) { limit_ = limit; }

    // Replaces [from, to) with the text, its line ends made single CRs, in the character format
    // given; the text is cut to fit the limit. Returns the length inserted.
    LONG Replace(LONG from, LONG to, std::u16string_view text, FormatId format);

    FormatId CharFormatAt(LONG cp) const { return chars_[size_t(cp)]; }
    const RichCharFormat& CharFormat(FormatId id) const { return charFormats_[id]; }
    RichCharFormat& DefaultCharFormat() { return charFormats_[0]; }
    // A format's id, added when it is new (never the default's).
    FormatId CharFormatId(const RichCharFormat& format);
    // Changes the characters of [from, to) by `change`.
    void ChangeCharFormat(LONG from, LONG to, const std::function<void(RichCharFormat&)>& change);

    // Paragraphs: the one that holds cp (cp = Length() is in the last one).
    FormatId ParaFormatAt(LONG cp) const;
    const RichParaFormat& ParaFormat(FormatId id) const { return paraFormats_[id]; }
    // Changes the paragraphs that hold [from, to) (the one at `from` when it is empty).
    void ChangeParaFormat(LONG from, LONG to, const std::function<void(RichParaFormat&)>& change);

    std::vector<RichRun> Runs() const;
    std::vector<RichParagraph> Paragraphs() const;
    // Bumped by every change of text or format, so layouts know they are stale.
    unsigned Version() const { return version_; }
    void Touch() { ++version_; }

private:
    FormatId ParaFormatId(const RichParaFormat& format);

    std::u16string text_;
    std::vector<FormatId> chars_;  // a character format per character
    std::vector<FormatId> paras_;  // per character: the paragraph format, meaningful at CRs
    FormatId lastPara_ = 0;        // the format of the paragraph after the last CR
    std::vector<RichCharFormat> charFormats_;
    std::vector<RichParaFormat> paraFormats_;
    LONG limit_ = 32767;
    unsigned version_ = 0;
};

}  // namespace pf::user::rich

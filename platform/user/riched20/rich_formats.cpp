/*
 * Translates between the character and paragraph format records of the messages and the document's
 * RichCharFormat and RichParaFormat. Readers check the record's cbSize, copy what its mask names,
 * and return a closure that sets just those fields, for the document's Change methods. Writers
 * fill a caller's record from one format. The four character record sizes share a head up to the
 * face name, so one CHARFORMATW copy of that head serves them all.
 */
#include "rich_formats.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "pf/ansi.h"

namespace pf::user::rich {

namespace {

// These are the character fields this layer keeps; WriteCharFormat reports no other mask bits.
constexpr DWORD kCharMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_COLOR | CFM_SIZE | CFM_FACE;

enum class CharKind { None, Wide, Ansi, Wide2, Ansi2 };

// The kind is told only by the leading cbSize. A null record or any other size is None, which the
// callers answer with false.
CharKind KindOf(const void* record) {
    if (!record) return CharKind::None;
    const UINT size = *static_cast<const UINT*>(record);
    if (size == sizeof(CHARFORMATW)) return CharKind::Wide;
    if (size == sizeof(CHARFORMATA)) return CharKind::Ansi;
    if (size == sizeof(CHARFORMAT2W)) return CharKind::Wide2;
    if (size == sizeof(CHARFORMAT2A)) return CharKind::Ansi2;
    return CharKind::None;
}

bool IsWide(CharKind kind) { return kind == CharKind::Wide || kind == CharKind::Wide2; }
bool IsSecond(CharKind kind) { return kind == CharKind::Wide2 || kind == CharKind::Ansi2; }

// The fields both record kinds share lie at the same offsets up to the face name.
constexpr size_t kHead = offsetof(CHARFORMATW, szFaceName);
static_assert(kHead == offsetof(CHARFORMATA, szFaceName));

CHARFORMATW Common(const void* record) {
    CHARFORMATW cf{};
    std::memcpy(&cf, record, kHead);
    return cf;
}

// The face ends at the first NUL or after LF_FACESIZE characters, so an unterminated name is still
// read in bounds. ANSI names go through AnsiToWide.
std::u16string FaceOf(const void* record, CharKind kind) {
    if (IsWide(kind)) {
        const auto& cf = *static_cast<const CHARFORMATW*>(record);
        return std::u16string(cf.szFaceName, std::find(cf.szFaceName, cf.szFaceName + LF_FACESIZE, u'\0'));
    }
    const auto& cf = *static_cast<const CHARFORMATA*>(record);
    return AnsiToWide(std::string(cf.szFaceName, std::find(cf.szFaceName, cf.szFaceName + LF_FACESIZE, '\0')));
}

}  // namespace

bool ReadCharFormat(const void* record, std::function<void(RichCharFormat&)>* change) {
    const CharKind kind = KindOf(record);
    if (kind == CharKind::None) return false;
    const CHARFORMATW cf = Common(record);
    const DWORD mask = cf.dwMask;
    const DWORD effects = cf.dwEffects;
    const LONG height = cf.yHeight;
    const COLORREF color = cf.crTextColor;
    const std::u16string face = (mask & CFM_FACE) ? FaceOf(record, kind) : std::u16string();
    WORD weight = 0;
    if (IsWide(kind) && IsSecond(kind)) weight = static_cast<const CHARFORMAT2W*>(record)->wWeight;
    if (!IsWide(kind) && IsSecond(kind)) weight = static_cast<const CHARFORMAT2A*>(record)->wWeight;
    const bool byWeight = IsSecond(kind) && (mask & CFM_WEIGHT);
    *change = [=](RichCharFormat& f) {
        if (mask & CFM_BOLD) f.bold = (effects & CFE_BOLD) != 0;
        if (byWeight) f.bold = weight >= FW_BOLD;
        if (mask & CFM_ITALIC) f.italic = (effects & CFE_ITALIC) != 0;
        if (mask & CFM_UNDERLINE) f.underline = (effects & CFE_UNDERLINE) != 0;
        if (mask & CFM_COLOR) {
            f.autoColor = (effects & CFE_AUTOCOLOR) != 0;
            f.color = color;
        }
        if ((mask & CFM_SIZE) && height > 0) f.heightTwips = height;
        if ((mask & CFM_FACE) && !face.empty()) f.face = face;
    };
    return true;
}

bool WriteCharFormat(const RichCharFormat& format, DWORD mask, void* record) {
    const CharKind kind = KindOf(record);
    if (kind == CharKind::None) return false;
    // Starting from the record's own head keeps its cbSize. The other head fields are overwritten,
    // and a CHARFORMAT2 record's fields past the face name are left as given.
    CHARFORMATW cf = Common(record);
    cf.dwMask = mask & kCharMask;
    cf.dwEffects = (format.bold ? CFE_BOLD : 0) | (format.italic ? CFE_ITALIC : 0) |
                   (format.underline ? CFE_UNDERLINE : 0) | (format.autoColor ? CFE_AUTOCOLOR : 0);
    cf.yHeight = format.heightTwips;
    cf.yOffset = 0;
    cf.crTextColor = format.color;
    cf.bCharSet = DEFAULT_CHARSET;
    cf.bPitchAndFamily = 0;
    std::memcpy(record, &cf, kHead);
    if (IsWide(kind)) {
        auto& w = *static_cast<CHARFORMATW*>(record);
        // The name is zero-filled first and then copied to at most LF_FACESIZE - 1 characters, so
        // it always ends in a NUL; a longer face is cut.
        std::fill_n(w.szFaceName, LF_FACESIZE, u'\0');
        std::copy_n(format.face.data(), std::min<size_t>(format.face.size(), LF_FACESIZE - 1), w.szFaceName);
    } else {
        auto& a = *static_cast<CHARFORMATA*>(record);
        const std::string face = WideToAnsi(format.face);
        std::fill_n(a.szFaceName, LF_FACESIZE, '\0');
        std::copy_n(face.data(), std::min<size_t>(face.size(), LF_FACESIZE - 1), a.szFaceName);
    }
    return true;
}

DWORD SameCharFields(const RichCharFormat& a, const RichCharFormat& b) {
    DWORD same = 0;
    if (a.bold == b.bold) same |= CFM_BOLD;
    if (a.italic == b.italic) same |= CFM_ITALIC;
    if (a.underline == b.underline) same |= CFM_UNDERLINE;
    // Colour agrees when both are automatic, whatever colour they store, or when neither is and
    // the colours are equal. Automatic against fixed never agrees.
    if (a.autoColor == b.autoColor && (a.autoColor || a.color == b.color)) same |= CFM_COLOR;
    if (a.heightTwips == b.heightTwips) same |= CFM_SIZE;
    if (a.face == b.face) same |= CFM_FACE;
    return same;
}

bool ReadParaFormat(const void* record, std::function<void(RichParaFormat&)>* change) {
    if (!record) return false;
    const auto& pf = *static_cast<const PARAFORMAT*>(record);
    // A PARAFORMAT2 is accepted but is read only through its PARAFORMAT part.
    if (pf.cbSize != sizeof(PARAFORMAT) && pf.cbSize != sizeof(PARAFORMAT2)) return false;
    const DWORD mask = pf.dwMask;
    // An alignment outside PFA_LEFT..PFA_CENTER rejects the whole record before `change` is set,
    // so none of its fields are applied.
    if ((mask & PFM_ALIGNMENT) && (pf.wAlignment < PFA_LEFT || pf.wAlignment > PFA_CENTER)) return false;
    std::vector<LONG> tabs;
    if (mask & PFM_TABSTOPS) {
        // A negative count reads no tabs, and one above MAX_TAB_STOPS reads only that many.
        const int count = std::clamp<int>(pf.cTabCount, 0, MAX_TAB_STOPS);
        for (int i = 0; i < count; ++i) tabs.push_back(pf.rgxTabs[i] & 0x00FFFFFF);  // the top byte is the kind
    }
    const PARAFORMAT copy = pf;
    *change = [=](RichParaFormat& f) {
        // An absolute start indent wins over an offset one. The offset adds to the current indent:
        // with 720 already set and 360 given, the indent becomes 1080.
        if (mask & PFM_STARTINDENT) f.startIndent = copy.dxStartIndent;
        else if (mask & PFM_OFFSETINDENT) f.startIndent += copy.dxStartIndent;
        if (mask & PFM_RIGHTINDENT) f.rightIndent = copy.dxRightIndent;
        if (mask & PFM_OFFSET) f.offset = copy.dxOffset;
        if (mask & PFM_ALIGNMENT) f.alignment = copy.wAlignment;
        if (mask & PFM_TABSTOPS) f.tabs = tabs;
    };
    return true;
}

bool WriteParaFormat(const RichParaFormat& format, void* record) {
    if (!record) return false;
    auto& pf = *static_cast<PARAFORMAT*>(record);
    if (pf.cbSize != sizeof(PARAFORMAT) && pf.cbSize != sizeof(PARAFORMAT2)) return false;
    // Every supported field is reported, numbering and effects come back as none, and unused tab
    // slots are zeroed. A PARAFORMAT2's extra fields are left as given.
    pf.dwMask = PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_ALIGNMENT | PFM_TABSTOPS;
    pf.wNumbering = 0;
    pf.wEffects = 0;
    pf.dxStartIndent = format.startIndent;
    pf.dxRightIndent = format.rightIndent;
    pf.dxOffset = format.offset;
    pf.wAlignment = format.alignment;
    pf.cTabCount = SHORT(format.tabs.size());
    std::fill_n(pf.rgxTabs, MAX_TAB_STOPS, 0);
    std::copy(format.tabs.begin(), format.tabs.end(), pf.rgxTabs);
    return true;
}

}  // namespace pf::user::rich

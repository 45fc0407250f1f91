/*
 * A fixed table of languages, keyed by language identifier, with their English and native names,
 * English country, abbreviation and ANSI code page, plus two lists of the run-time library's own
 * lower-case language and country spellings. FindLanguage scans the table for an exact identifier.
 * The two name checks compare an already lower-cased name with the run-time list first, then with
 * each table entry's English name or country lowered on the spot. So every English language or
 * country name in the table is also accepted without being listed twice.
 */
#include "locale_table.h"

#include <algorithm>
#include <iterator>

namespace pf {
namespace {

// Each language identifier appears once, so the linear scan in FindLanguage can return only one
// entry per identifier. English names repeat across regional entries, which is harmless to the
// name checks because they only ask whether any entry matches.
constexpr LanguageInfo kLanguages[] = {
    {0x0401, u"Arabic", u"\u0627\u0644\u0639\u0631\u0628\u064a\u0629", u"Saudi Arabia", u"ARA", 1256},
    {0x0402, u"Bulgarian", u"\u0431\u044a\u043b\u0433\u0430\u0440\u0441\u043a\u0438", u"Bulgaria", u"BGR", 1251},
    {0x0404, u"Chinese", u"\u4e2d\u6587(\u7e41\u9ad4)", u"Taiwan", u"CHT", 950},
    {0x0405, u"Czech", u"\u010de\u0161tina", u"Czech Republic", u"CSY", 1250},
    {0x0406, u"Danish", u"dansk", u"Denmark", u"DAN", 1252},
    {0x0407, u"German", u"Deutsch", u"Germany", u"DEU", 1252},
    {0x0408, u"Greek", u"\u03b5\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac", u"Greece", u"ELL", 1253},
    {0x0409, u"English", u"English", u"United States", u"ENU", 1252},
    {0x040A, u"Spanish", u"espa\u00f1ol", u"Spain", u"ESP", 1252},
    {0x040B, u"Finnish", u"suomi", u"Finland", u"FIN", 1252},
    {0x040C, u"French", u"fran\u00e7ais", u"France", u"FRA", 1252},
    {0x040D, u"Hebrew", u"\u05e2\u05d1\u05e8\u05d9\u05ea", u"Israel", u"HEB", 1255},
    {0x040E, u"Hungarian", u"magyar", u"Hungary", u"HUN", 1250},
    {0x0410, u"Italian", u"italiano", u"Italy", u"ITA", 1252},
    {0x0411, u"Japanese", u"\u65e5\u672c\u8a9e", u"Japan", u"JPN", 932},
    {0x0412, u"Korean", u"\ud55c\uad6d\uc5b4", u"Korea", u"KOR", 949},
    {0x0413, u"Dutch", u"Nederlands", u"Netherlands", u"NLD", 1252},
    {0x0414, u"Norwegian", u"norsk (bokm\u00e5l)", u"Norway", u"NOR", 1252},
    {0x0415, u"Polish", u"polski", u"Poland", u"PLK", 1250},
    {0x0416, u"Portuguese", u"Portugu\u00eas", u"Brazil", u"PTB", 1252},
    {0x0418, u"Romanian", u"rom\u00e2n\u0103", u"Romania", u"ROM", 1250},
    {0x0419, u"Russian", u"\u0440\u0443\u0441\u0441\u043a\u0438\u0439", u"Russia", u"RUS", 1251},
    {0x041A, u"Croatian", u"hrvatski", u"Croatia", u"HRV", 1250},
    {0x041B, u"Slovak", u"sloven\u010dina", u"Slovakia", u"SKY", 1250},
    {0x041D, u"Swedish", u"svenska", u"Sweden", u"SVE", 1252},
    {0x041F, u"Turkish", u"T\u00fcrk\u00e7e", u"Turkey", u"TRK", 1254},
    {0x0424, u"Slovenian", u"slovenski", u"Slovenia", u"SLV", 1250},
    {0x0425, u"Estonian", u"eesti", u"Estonia", u"ETI", 1257},
    {0x0426, u"Latvian", u"latvie\u0161u", u"Latvia", u"LVI", 1257},
    {0x0427, u"Lithuanian", u"lietuvi\u0173", u"Lithuania", u"LTH", 1257},
    {0x0804, u"Chinese", u"\u4e2d\u6587(\u7b80\u4f53)", u"People's Republic of China", u"CHS", 936},
    {0x0807, u"German", u"Deutsch", u"Switzerland", u"DES", 1252},
    {0x0809, u"English", u"English", u"United Kingdom", u"ENG", 1252},
    {0x080A, u"Spanish", u"espa\u00f1ol", u"Mexico", u"ESM", 1252},
    {0x080C, u"French", u"fran\u00e7ais", u"Belgium", u"FRB", 1252},
    {0x0813, u"Dutch", u"Nederlands", u"Belgium", u"NLB", 1252},
    {0x0816, u"Portuguese", u"portugu\u00eas", u"Portugal", u"PTG", 1252},
    {0x0C07, u"German", u"Deutsch", u"Austria", u"DEA", 1252},
    {0x0C09, u"English", u"English", u"Australia", u"ENA", 1252},
    {0x0C0A, u"Spanish", u"espa\u00f1ol", u"Spain", u"ESN", 1252},
    {0x0C0C, u"French", u"fran\u00e7ais", u"Canada", u"FRC", 1252},
    {0x1009, u"English", u"English", u"Canada", u"ENC", 1252},
};

// The run-time library's own language names, beside every English language name above.
constexpr const char16_t* kCrtLanguages[] = {
    u"american", u"american english", u"american-english", u"australian", u"belgian", u"canadian", u"chh",
    u"chi", u"chinese-hongkong", u"chinese-simplified", u"chinese-singapore", u"chinese-traditional", u"csy",
    u"dan", u"deu", u"dutch-belgian", u"ell", u"english-american", u"english-aus", u"english-can", u"english-nz",
    u"english-uk", u"english-us", u"enu", u"esp", u"fin", u"fra", u"french-belgian", u"french-canadian",
    u"french-swiss", u"german-austrian", u"german-swiss", u"hun", u"ita", u"italian-swiss", u"jpn", u"korean",
    u"nld", u"nor", u"norwegian-bokmal", u"norwegian-nynorsk", u"plk", u"portuguese-brazilian", u"ptg", u"rus",
    u"sky", u"spanish-mexican", u"spanish-modern", u"sve", u"swiss", u"trk", u"uk", u"us", u"usa",
};

// Spellings matched exactly. The table's own English countries count too, so "germany" passes
// IsCrtCountryName without being listed here.
constexpr const char16_t* kCrtCountries[] = {
    u"america", u"britain", u"china", u"czech", u"england", u"great britain", u"holland", u"hong-kong",
    u"new-zealand", u"nz", u"pr china", u"pr-china", u"puerto-rico", u"slovak", u"south africa", u"south korea",
    u"south-africa", u"south-korea", u"taiwan", u"uk", u"united-kingdom", u"united-states", u"us", u"usa",
};

// Lower-cases ASCII A to Z only, by adding 32. Accented and other characters pass unchanged, so
// "People's Republic of China" becomes "people's republic of china".
std::u16string Lower(const char16_t* s) {
    std::u16string r = s;
    for (char16_t& c : r)
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    return r;
}

}  // namespace

// Returns a pointer into the static table, valid for the whole run. The pointer is null when no
// entry has the identifier.
const LanguageInfo* FindLanguage(LCID locale) {
    const LANGID language = LANGIDFROMLCID(locale);
    // Any bit above the language identifier rejects the locale: 0x00010409 gives null although
    // 0x0409 is in the table.
    if ((locale >> 16) != 0) return nullptr;
    for (const auto& info : kLanguages)
        if (info.language == language) return &info;
    return nullptr;
}

// Comparisons are case-sensitive, so the caller must lower-case `name` first. Each call lowers
// every table name anew, building one string per entry.
bool IsCrtLanguageName(const std::u16string& name) {
    if (std::any_of(std::begin(kCrtLanguages), std::end(kCrtLanguages), [&](auto n) { return name == n; })) return true;
    return std::any_of(std::begin(kLanguages), std::end(kLanguages),
                       [&](const LanguageInfo& info) { return name == Lower(info.englishName); });
}

// Same two steps for countries: "taiwan" matches the run-time list directly, while "sweden"
// matches Sweden's entry once it is lowered.
bool IsCrtCountryName(const std::u16string& name) {
    if (std::any_of(std::begin(kCrtCountries), std::end(kCrtCountries), [&](auto n) { return name == n; })) return true;
    return std::any_of(std::begin(kLanguages), std::end(kLanguages),
                       [&](const LanguageInfo& info) { return name == Lower(info.englishCountry); });
}

}  // namespace pf

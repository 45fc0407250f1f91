// The run-time library's locale per process (crt_locale.h).
#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <string>

#include "crt_locale.h"
#include "locale_table.h"
#include "pf/ansi.h"
#include "pf/process_hooks.h"
#include "process_table.h"

namespace pf {
namespace {

// The order here fixes the slot of each category in CrtLocale::names and must match kLabels in
// SetLocale. LC_ALL is not in the list, so IndexOf returns -1 for it, and SetLocale handles that
// case on its own.
constexpr int kCategories[] = {LC_COLLATE, LC_CTYPE, LC_MONETARY, LC_NUMERIC, LC_TIME};

// Holds one record per process, and every category starts as "C". The pointers that SetLocale and
// pf_setlocale return point into wideResult and narrowResult, so the next call for the same
// process overwrites the text they show.
struct CrtLocale {
    std::array<std::u16string, 5> names{u"C", u"C", u"C", u"C", u"C"};
    std::u16string wideResult;
    std::string narrowResult;
};

struct CrtLocales {
    std::mutex lock;
    // Keyed by process id; an entry is created on a process's first call and erased by
    // ForgetProcess when the process ends.
    std::map<DWORD, CrtLocale> byProcess;
};

CrtLocales& Locales() {
    static CrtLocales locales;
    return locales;
}

// Runs as the process-end hook, so a later process that reuses the id starts again from all "C".
void ForgetProcess(DWORD processId) {
    auto& locales = Locales();
    std::lock_guard lk(locales.lock);
    locales.byProcess.erase(processId);
}

int IndexOf(int category) {
    for (int i = 0; i < 5; ++i)
        if (kCategories[i] == category) return i;
    return -1;
}

// Only ASCII letters are lowered: adding 32 maps 'A' to 'a'.
std::u16string Lower(std::u16string s) {
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    return s;
}

// Accepts one to five decimal digits: "1252" passes, while "" and "123456" fail.
bool IsCodePage(const std::u16string& s) {
    if (s.empty() || s.size() > 5) return false;
    for (char16_t c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// Whether the run-time library knows the name.
bool Known(const std::u16string& name) {
    // Only the exact "C" is taken without lookup; "c" goes on to the language check. Example:
    // "English_United States.1252" becomes head "english_united states" with code page "1252",
    // then splits at the underscore into "english" and "united states". ".1252" has an empty head
    // and a dot, so it is accepted, while "" is rejected.
    if (name == u"C") return true;
    const std::u16string lower = Lower(name);
    const std::size_t dot = lower.find(u'.');
    const std::u16string codePage = dot == std::u16string::npos ? u"" : lower.substr(dot + 1);
    const std::u16string head = lower.substr(0, dot);
    if (dot != std::u16string::npos && !IsCodePage(codePage)) return false;
    if (head.empty()) return dot != std::u16string::npos;
    const std::size_t underscore = head.find(u'_');
    if (!IsCrtLanguageName(head.substr(0, underscore))) return false;
    return underscore == std::u16string::npos || IsCrtCountryName(head.substr(underscore + 1));
}

// Sets or queries; the process's text of the result, or null.
const std::u16string* SetLocale(int category, const char16_t* name) {
    // Returns -1 both for LC_ALL and for unknown categories; only the unknown ones are rejected
    // here.
    const int index = IndexOf(category);
    if (category != LC_ALL && index < 0) return nullptr;
    std::u16string wanted = name ? name : u"";
    if (name && wanted.empty()) wanted = u"English_United States.1252";
    // An unknown name fails before the per-process record is touched, so a failed set leaves the
    // earlier names in place.
    if (name && !Known(wanted)) return nullptr;
    RegisterProcessEndHook(ForgetProcess);
    auto& locales = Locales();
    std::lock_guard lk(locales.lock);
    // operator[] creates an all-"C" record on a process's first call, whether that call sets or
    // queries.
    CrtLocale& locale = locales.byProcess[CurrentProcess().id];
    if (name) {
        if (category == LC_ALL) locale.names.fill(wanted);
        else locale.names[std::size_t(index)] = wanted;
    }
    // A query for LC_ALL gives a single name when all five slots agree. Otherwise it gives a
    // composite, e.g. after LC_TIME is set to "French":
    // "LC_COLLATE=C;LC_CTYPE=C;LC_MONETARY=C;LC_NUMERIC=C;LC_TIME=French".
    if (category != LC_ALL) {
        locale.wideResult = locale.names[std::size_t(index)];
    } else if (std::all_of(locale.names.begin(), locale.names.end(), [&](auto& n) { return n == locale.names[0]; })) {
        locale.wideResult = locale.names[0];
    } else {
        static constexpr const char16_t* kLabels[] = {u"LC_COLLATE", u"LC_CTYPE", u"LC_MONETARY", u"LC_NUMERIC", u"LC_TIME"};
        locale.wideResult.clear();
        for (int i = 0; i < 5; ++i)
            locale.wideResult += (i ? u";" : u"") + std::u16string(kLabels[i]) + u"=" + locale.names[std::size_t(i)];
    }
    // Keeps an ANSI copy in the same record, so pf_setlocale can hand out a char pointer that
    // lives as long as the wide one.
    locale.narrowResult = WideToAnsi(locale.wideResult);
    return &locale.wideResult;
}

}  // namespace
}  // namespace pf

WCHAR* _wsetlocale(int category, const WCHAR* locale) {
    const std::u16string* result = pf::SetLocale(category, locale);
    return result ? const_cast<WCHAR*>(result->c_str()) : nullptr;
}

// Converts the ANSI name to wide and passes null through as a query. It then locks again and
// returns the narrow text stored in the record that SetLocale left for this process.
char* pf_setlocale(int category, const char* locale) {
    const std::u16string wide = locale ? pf::AnsiToWide(std::string_view(locale)) : u"";
    if (!pf::SetLocale(category, locale ? wide.c_str() : nullptr)) return nullptr;
    auto& locales = pf::Locales();
    std::lock_guard lk(locales.lock);
    return locales.byProcess[pf::CurrentProcess().id].narrowResult.data();
}

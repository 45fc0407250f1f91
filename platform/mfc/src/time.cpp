// CTime on the machine's clock.
#include <ctime>

#include "afx_state.h"
#include "ntos/ke.h"

AFX_BEGIN_NAMESPACE

namespace {

constexpr std::int64_t kUnixEpochIn1601Units = 116444736000000000LL;  // 1970-01-01 in 100 ns since 1601

// Splits seconds since 1970 into calendar fields in UTC; each getter calls it again rather than
// keeping the fields.
std::tm Parts(std::int64_t time) {
    const std::time_t t = std::time_t(time);
    std::tm parts{};
    gmtime_r(&t, &parts);
    return parts;
}

}  // namespace

CTime CTime::GetCurrentTime() {
    LARGE_INTEGER now;
    KeQuerySystemTime(&now);
    // The system time is in 100 ns units since 1601; taking away the 1970 point and dividing by
    // 10,000,000 gives whole seconds, e.g. the epoch plus 25,000,000 units gives 2, the half
    // second dropped.
    return CTime((now.QuadPart - kUnixEpochIn1601Units) / 10'000'000);
}

// The fields are read as UTC by timegm, which also carries over out-of-range values, so day 32 of
// January becomes February 1.
CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) {
    std::tm parts{};
    parts.tm_year = nYear - 1900;
    parts.tm_mon = nMonth - 1;
    parts.tm_mday = nDay;
    parts.tm_hour = nHour;
    parts.tm_min = nMin;
    parts.tm_sec = nSec;
    m_time = std::int64_t(timegm(&parts));
}

int CTime::GetYear() const { return Parts(m_time).tm_year + 1900; }
int CTime::GetMonth() const { return Parts(m_time).tm_mon + 1; }
int CTime::GetDay() const { return Parts(m_time).tm_mday; }
int CTime::GetHour() const { return Parts(m_time).tm_hour; }
int CTime::GetMinute() const { return Parts(m_time).tm_min; }
int CTime::GetSecond() const { return Parts(m_time).tm_sec; }
// tm_wday counts Sunday as 0, so this gives 1 for Sunday through 7 for Saturday.
int CTime::GetDayOfWeek() const { return Parts(m_time).tm_wday + 1; }

CString CTime::Format(LPCTSTR pszFormat) const {
    static const LPCTSTR kMonths[] = {_T("Jan"), _T("Feb"), _T("Mar"), _T("Apr"), _T("May"), _T("Jun"),
                                      _T("Jul"), _T("Aug"), _T("Sep"), _T("Oct"), _T("Nov"), _T("Dec")};
    static const LPCTSTR kDays[] = {_T("Sun"), _T("Mon"), _T("Tue"), _T("Wed"), _T("Thu"), _T("Fri"), _T("Sat")};
    const std::tm parts = Parts(m_time);
    CString out;
    for (LPCTSTR p = pszFormat; *p; ++p) {
        // A '%' as the last character is copied as it is, and the p[1] test keeps the read inside
        // the string.
        if (*p != _T('%') || !p[1]) {
            out += *p;
            continue;
        }
        CString field;
        switch (*++p) {
        case _T('Y'): field.Format(_T("%04d"), parts.tm_year + 1900); break;
        // Two digits of the year, e.g. 2024 is tm_year 124, and 124 % 100 gives 24.
        case _T('y'): field.Format(_T("%02d"), parts.tm_year % 100); break;
        case _T('m'): field.Format(_T("%02d"), parts.tm_mon + 1); break;
        case _T('d'): field.Format(_T("%02d"), parts.tm_mday); break;
        case _T('H'): field.Format(_T("%02d"), parts.tm_hour); break;
        case _T('M'): field.Format(_T("%02d"), parts.tm_min); break;
        case _T('S'): field.Format(_T("%02d"), parts.tm_sec); break;
        case _T('b'): field = kMonths[parts.tm_mon]; break;
        case _T('a'): field = kDays[parts.tm_wday]; break;
        // Any other letter after '%' is written by itself, so "%%" gives "%" and "%q" gives "q".
        default: field = *p; break;
        }
        out += field;
    }
    return out;
}

AFX_END_NAMESPACE

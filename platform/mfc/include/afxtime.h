// CTime and CTimeSpan: seconds since 1970 on the machine's clock. The machine has no time zone,
// so local time is the clock's time.
#pragma once

#include <cstdint>

#include "afxstr.h"

AFX_BEGIN_NAMESPACE

class CTimeSpan {
public:
    CTimeSpan() = default;
    explicit CTimeSpan(std::int64_t seconds) : m_timeSpan(seconds) {}
    // Folds days, hours, minutes and seconds into 64-bit seconds. (1, 2, 3, 4) gives ((24 + 2) *
    // 60 + 3) * 60 + 4 = 93784. The parts may be negative or beyond their usual range.
    CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs)
        : m_timeSpan(((std::int64_t(lDays) * 24 + nHours) * 60 + nMins) * 60 + nSecs) {}
    std::int64_t GetTotalSeconds() const { return m_timeSpan; }
    // The parts come from truncating division: 93784 gives 1 day, 2 hours, 3 minutes and 4
    // seconds. A negative span gives negative parts.
    std::int64_t GetDays() const { return m_timeSpan / 86400; }
    LONG GetHours() const { return LONG(m_timeSpan / 3600 % 24); }
    LONG GetMinutes() const { return LONG(m_timeSpan / 60 % 60); }
    LONG GetSeconds() const { return LONG(m_timeSpan % 60); }
    friend bool operator==(CTimeSpan a, CTimeSpan b) { return a.m_timeSpan == b.m_timeSpan; }
    friend auto operator<=>(CTimeSpan a, CTimeSpan b) { return a.m_timeSpan <=> b.m_timeSpan; }

private:
    std::int64_t m_timeSpan = 0;
};

class CTime {
public:
    static CTime GetCurrentTime();

    CTime() = default;
    explicit CTime(std::int64_t time) : m_time(time) {}
    CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec);

    std::int64_t GetTime() const { return m_time; }
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;  // 1 = Sunday
    // strftime's conversions (%Y %m %d %H %M %S %y %b %a %%).
    CString Format(LPCTSTR pszFormat) const;

    // Subtracting two times gives a span in seconds. Adding or subtracting a span moves the time
    // by that many seconds.
    CTimeSpan operator-(CTime other) const { return CTimeSpan(m_time - other.m_time); }
    CTime operator+(CTimeSpan span) const { return CTime(m_time + span.GetTotalSeconds()); }
    CTime operator-(CTimeSpan span) const { return CTime(m_time - span.GetTotalSeconds()); }
    friend bool operator==(CTime a, CTime b) { return a.m_time == b.m_time; }
    friend auto operator<=>(CTime a, CTime b) { return a.m_time <=> b.m_time; }

private:
    std::int64_t m_time = 0;
};

AFX_END_NAMESPACE

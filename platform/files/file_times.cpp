// File times over the system clock and the proleptic Gregorian calendar: comparing them and turning them into
// system times and back, in UTC and in local time.
#include "platform/win32/files.h"

#include <ctime>

#include "platform/files/file_handle.h"
#include "platform/files/paths.h"

using platform::ticks_of;

namespace {

// Converts between FILETIME, a count of 100-nanosecond ticks since 1 January 1601, and calendar
// fields, and reads the current time in either form. Both directions pass through a day number
// relative to 1970, moved to the 1601 epoch with the day number of 1601-01-01. The conversions
// reject bad input through fail_times, which sets the last error, while the functions that read
// the clock return quietly on null. Local time is UTC shifted by the zone's offset and then
// converted the same way.
BOOL fail_times(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
long long days_from_civil(long long y, unsigned m, unsigned d)
{
    // Years are counted from March, which puts the leap day at the very end: 29 February 2000
    // belongs to year 1999.
    y -= m <= 2;
    // The calendar repeats every 400 years, or 146097 days. Taking off 399 rounds negative years
    // down, so year -1 falls in era -1 and yoe stays within 0 to 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year from 1 March. The fraction gives the days before the month: for April, one
    // month on, (153 + 2) / 5 is 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 1 January 1970 is day 135080 of era 4, and 4 * 146097 + 135080 is 719468, so that date comes
    // out as 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civil_from_days(long long z, long long& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days before dividing. Day 1460 is the 29 February that
    // ends year 3: 1460 / 365 would give 4, but (1460 - 1) / 365 gives 3.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // Month 0 is March and 10 is January; the next line moves January and February back into the
    // following calendar year.
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

FILETIME filetime_of(ULONGLONG ticks) { return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)}; }

FILETIME now_as_filetime()
{
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return platform::to_filetime(ts.tv_sec, ts.tv_nsec);
}

bool leap(long long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

} // namespace

LONG CompareFileTime(const FILETIME* a, const FILETIME* b)
{
    ULONGLONG x = ticks_of(*a);
    ULONGLONG y = ticks_of(*b);
    return x < y ? -1 : x > y ? 1 : 0;
}

BOOL FileTimeToSystemTime(const FILETIME* file_time, LPSYSTEMTIME system_time)
{
    if (!file_time || !system_time)
        return fail_times(ERROR_INVALID_PARAMETER);
    ULONGLONG ticks = ticks_of(*file_time);
    if (ticks > 0x7FFFFFFFFFFFFFFFULL)
        return fail_times(ERROR_INVALID_PARAMETER);
    const ULONGLONG seconds = ticks / 10000000ULL;
    const long long days = static_cast<long long>(seconds / 86400);
    const unsigned in_day = static_cast<unsigned>(seconds % 86400);
    long long y = 0;
    unsigned m = 0;
    unsigned d = 0;
    // The days count from 1601 and the function expects them from 1970, so the negative day number
    // of 1601-01-01 is added.
    civil_from_days(days + days_from_civil(1601, 1, 1), y, m, d);
    system_time->wYear = static_cast<WORD>(y);
    system_time->wMonth = static_cast<WORD>(m);
    system_time->wDay = static_cast<WORD>(d);
    system_time->wDayOfWeek = static_cast<WORD>((days + 1) % 7); // 1 January 1601 was a Monday
    system_time->wHour = static_cast<WORD>(in_day / 3600);
    system_time->wMinute = static_cast<WORD>(in_day / 60 % 60);
    system_time->wSecond = static_cast<WORD>(in_day % 60);
    system_time->wMilliseconds = static_cast<WORD>(ticks / 10000ULL % 1000);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME file_time)
{
    if (!st || !file_time)
        return fail_times(ERROR_INVALID_PARAMETER);
    static const unsigned k_days_in_month[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The lower bound on the year keeps the day count from going negative before the unsigned
    // arithmetic, and the upper one keeps the ticks within 63 bits, which FileTimeToSystemTime
    // accepts. The month must be checked before it indexes the table. wDayOfWeek is not looked at.
    if (st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 || st->wHour > 23 ||
        st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999)
        return fail_times(ERROR_INVALID_PARAMETER);
    unsigned month_days = k_days_in_month[st->wMonth - 1] + (st->wMonth == 2 && leap(st->wYear) ? 1 : 0);
    if (st->wDay > month_days)
        return fail_times(ERROR_INVALID_PARAMETER);
    const long long days = days_from_civil(st->wYear, st->wMonth, st->wDay) - days_from_civil(1601, 1, 1);
    const ULONGLONG seconds =
        static_cast<ULONGLONG>(days) * 86400ULL + st->wHour * 3600ULL + st->wMinute * 60ULL + st->wSecond;
    *file_time = filetime_of(seconds * 10000000ULL + st->wMilliseconds * 10000ULL);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* file_time, LPFILETIME local_time)
{
    if (!file_time || !local_time)
        return fail_times(ERROR_INVALID_PARAMETER);
    // As on Windows, the zone's present offset from UTC applies, whatever the date.
    time_t now = ::time(nullptr);
    struct tm local;
    ::localtime_r(&now, &local);
    // The offset is in seconds east of UTC: two hours ahead is 7200 seconds, or 72000000000 ticks.
    const long long shift = static_cast<long long>(local.tm_gmtoff) * 10000000LL;
    const ULONGLONG ticks = ticks_of(*file_time);
    // West of UTC, a time in the first hours of 1601 would fall below zero. Otherwise the negative
    // shift, added as an unsigned number, wraps round to a subtraction.
    if (shift < 0 && ticks < static_cast<ULONGLONG>(-shift))
        return fail_times(ERROR_INVALID_PARAMETER);
    *local_time = filetime_of(ticks + static_cast<ULONGLONG>(shift));
    return TRUE;
}

void GetSystemTimeAsFileTime(LPFILETIME file_time)
{
    if (file_time)
        *file_time = now_as_filetime();
}

void GetSystemTime(LPSYSTEMTIME time)
{
    if (!time)
        return;
    FILETIME now = now_as_filetime();
    FileTimeToSystemTime(&now, time);
}

void GetLocalTime(LPSYSTEMTIME time)
{
    if (!time)
        return;
    FILETIME now = now_as_filetime();
    FILETIME local;
    // If the shift fails, the caller gets UTC rather than unset fields.
    if (!FileTimeToLocalFileTime(&now, &local))
        local = now;
    FileTimeToSystemTime(&local, time);
}

/*
 * Converts between a TimePoint and ISO 8601 text by integer day arithmetic, without the C time
 * functions. Writing limits the instant, cuts its fraction to milliseconds, splits the rest into
 * days and seconds of the day, and turns the days into a civil date. Reading tries the strict
 * zoned form with a fraction, then without one, and last the lenient local form, which alone
 * consults a Calendar. The helpers for the zoned form share a position that moves forward only
 * when a piece has matched.
 */
#include "model/DateCoding.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "model/Text.h"

namespace kel::KelDateCoding {

namespace {

// Proleptic Gregorian day arithmetic in UTC (H. Hinnant's algorithms): exact
// and free of any time-zone or locale state.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Years are counted from March, so that a leap day is the last day of its year. Thus
    // 1970-01-01 belongs to year 1969: era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 +
    // 135080 - 719468 gives day 0.
    y -= m <= 2;
    // Integer division truncates toward zero; taking 399 off a negative year makes it round down,
    // which keeps yoe within 0 to 399.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
    // The inverse of daysFromCivil: day 0 becomes 719468, hence era 4, doe 135080, yoe 369, doy
    // 306, mp 10, and so 1970-01-01.
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    // The leap days passed so far are taken out before dividing by 365. Without this the last day
    // of an era, doe 146096, would land in year 400 instead of 399: (146096 - 100 + 4 - 1) / 365
    // is 399.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2);
}

bool isLeapYear(int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int64_t y, int64_t m) {
    // Indexed by m - 1, so the caller must have checked that m is 1 to 12.
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

// Instants further than this from 1970 (about 31 million years) are written
// as the nearest one inside it: the text must stay a date.
constexpr double kMaxFormattedSeconds = 1e15;

// Reads exactly `count` ASCII digits at `pos`.
bool readDigits(std::string_view s, size_t& pos, size_t count, int64_t& out) {
    // On failure neither `pos` nor `out` changes.
    if (pos + count > s.size()) return false;
    int64_t value = 0;
    for (size_t i = 0; i < count; ++i) {
        char c = s[pos + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    pos += count;
    out = value;
    return true;
}

bool expect(std::string_view s, size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

// YYYY-MM-DDThh:mm:ss[.fff]<zone>, zone "Z" or +hhmm / -hhmm.
std::optional<TimePoint> parseZoned(std::string_view s, bool withFraction) {
    size_t pos = 0;
    int64_t year, month, day, hour, minute, second;
    if (!readDigits(s, pos, 4, year) || !expect(s, pos, '-') || !readDigits(s, pos, 2, month) ||
        !expect(s, pos, '-') || !readDigits(s, pos, 2, day) || !expect(s, pos, 'T') ||
        !readDigits(s, pos, 2, hour) || !expect(s, pos, ':') || !readDigits(s, pos, 2, minute) ||
        !expect(s, pos, ':') || !readDigits(s, pos, 2, second))
        return std::nullopt;
    double fraction = 0;
    if (withFraction) {
        if (!expect(s, pos, '.')) return std::nullopt;
        size_t start = pos;
        int64_t digits = 0, scale = 1;
        // At most nine digits are taken, which keeps `digits` and `scale` small. A tenth digit
        // stays at `pos`, is no zone, and so refuses the text.
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && pos - start < 9) {
            digits = digits * 10 + (s[pos] - '0');
            scale *= 10;
            ++pos;
        }
        if (pos == start) return std::nullopt;
        // The scale grows with each digit, so leading and trailing zeros count properly: "250" is
        // 250 / 1000 = 0.25.
        fraction = static_cast<double>(digits) / static_cast<double>(scale);
    }
    int64_t offsetSeconds = 0;
    if (pos < s.size() && s[pos] == 'Z') {
        ++pos;
    } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        int sign = s[pos] == '-' ? -1 : 1;
        ++pos;
        int64_t oh, om;
        if (!readDigits(s, pos, 2, oh) || !readDigits(s, pos, 2, om) || oh > 23 || om > 59)
            return std::nullopt;
        // Subtracted below, since local time is ahead of UTC for a positive offset: 10:00 at
        // "+0100" is 09:00 UTC.
        offsetSeconds = sign * (oh * 3600 + om * 60);
    } else {
        return std::nullopt;
    }
    // Nothing may follow the zone.
    if (pos != s.size()) return std::nullopt;
    // The month test must come before daysInMonth, which uses the month as an index. A leap
    // second, written as 60, is refused.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59)
        return std::nullopt;
    int64_t whole = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second -
                    offsetSeconds;
    return TimePoint::fromUnixSeconds(static_cast<double>(whole) + fraction);
}

std::vector<std::string_view> splitDroppingEmpty(std::string_view s, std::string_view separators) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Runs one past the end so that the last part is added without a separator after it. The parts
    // are views into `s` and live no longer than its text.
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || separators.find(s[i]) != std::string_view::npos) {
            if (i > start) parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

std::optional<TimePoint> parseLocal(std::string_view s, const Calendar& calendar) {
    auto pieces = splitDroppingEmpty(s, "T ");
    if (pieces.empty() || pieces.size() > 2) return std::nullopt;
    auto dateParts = splitDroppingEmpty(pieces[0], "-");
    if (dateParts.size() != 3 || dateParts[0].size() != 4) return std::nullopt;
    auto year = parseInt64(dateParts[0]);
    auto month = parseInt64(dateParts[1]);
    auto day = parseInt64(dateParts[2]);
    // Only a rough limit on the day; the length of the actual month is tested by the comparison
    // after the date is built.
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31)
        return std::nullopt;
    int64_t hour = 0, minute = 0;
    double seconds = 0;
    if (pieces.size() == 2) {
        auto timeParts = splitDroppingEmpty(pieces[1], ":");
        // An hour alone is not a time: minutes are required and seconds optional.
        if (timeParts.size() < 2 || timeParts.size() > 3) return std::nullopt;
        auto h = parseInt64(timeParts[0]);
        auto m = parseInt64(timeParts[1]);
        if (!h || !m) return std::nullopt;
        hour = *h;
        minute = *m;
        if (timeParts.size() == 3) {
            auto sec = parseCLocaleDouble(timeParts[2]);
            // Seconds that cannot be a count of seconds are refused.
            if (!sec || !std::isfinite(*sec) || std::fabs(*sec) >= 1e9) return std::nullopt;
            double whole = std::trunc(*sec);
            // Cut to whole nanoseconds; whole and fractional seconds are separated first so that
            // only the fraction is scaled.
            double nanoseconds = std::trunc((*sec - whole) * 1e9);
            seconds = whole + nanoseconds / 1e9;
        }
    }
    auto built = calendar.date(*year, *month, *day, hour, minute, seconds);
    if (!built) return std::nullopt;
    // Reads the built instant back in the same calendar. If the calendar carried an impossible
    // date such as February 30 into March, or a time into the next day, the parts differ and the
    // text is refused.
    auto back = calendar.components(*built);
    if (!back || back->year != *year || back->month != *month || back->day != *day)
        return std::nullopt;
    return built;
}

}  // namespace

std::string formatISODate(TimePoint time) {
    double seconds = time.unixSeconds();
    // NaN passes both comparisons below unchanged and has no defined conversion to an integer, so
    // it is written as 1970-01-01T00:00:00Z. The limits do the same service for infinities.
    if (std::isnan(seconds)) seconds = 0;
    if (seconds > kMaxFormattedSeconds) seconds = kMaxFormattedSeconds;
    if (seconds < -kMaxFormattedSeconds) seconds = -kMaxFormattedSeconds;
    // Rounds down, also before 1970, so the fraction is never negative: -0.25 is second -1 plus
    // 0.75, written 1969-12-31T23:59:59.750Z.
    double wholeSeconds = std::floor(seconds);
    // Decided before the fraction is cut, so an instant 0.0001 seconds after a whole second still
    // writes ".000".
    bool hasFraction = seconds != wholeSeconds;
    auto whole = static_cast<int64_t>(wholeSeconds);
    int64_t milliseconds = 0;
    if (hasFraction) {
        // Through microseconds first, so that a fraction such as .123 that
        // binary floating point keeps as .12299999 still writes ".123".
        auto micro = static_cast<int64_t>(std::llround((seconds - wholeSeconds) * 1e6));
        milliseconds = micro / 1000;
        // Rounding to microseconds can reach a full second: 0.9999996 becomes 1000000
        // microseconds, 1000 milliseconds, and is carried over as second 1 with ".000".
        if (milliseconds >= 1000) {
            whole += 1;
            milliseconds -= 1000;
        }
    }
    // Division rounding down, so that secondOfDay stays within 0 to 86399: second -1 is day -1,
    // second 86399.
    int64_t days = whole >= 0 ? whole / 86400 : -((-whole + 86399) / 86400);
    int64_t secondOfDay = whole - days * 86400;
    int64_t y, m, d;
    civilFromDays(days, y, m, d);
    char buffer[64];
    // The sign is written apart so that the year's own digits are padded to four: year -5 is
    // "-0005".
    const char* sign = y < 0 ? "-" : "";
    long long absYear = y < 0 ? -y : y;
    int hh = static_cast<int>(secondOfDay / 3600), mm = static_cast<int>(secondOfDay / 60 % 60),
        ss = static_cast<int>(secondOfDay % 60);
    if (hasFraction) {
        std::snprintf(buffer, sizeof buffer, "%s%04lld-%02d-%02dT%02d:%02d:%02d.%03dZ", sign,
                      absYear, static_cast<int>(m), static_cast<int>(d), hh, mm, ss,
                      static_cast<int>(milliseconds));
    } else {
        std::snprintf(buffer, sizeof buffer, "%s%04lld-%02d-%02dT%02d:%02d:%02dZ", sign, absYear,
                      static_cast<int>(m), static_cast<int>(d), hh, mm, ss);
    }
    return buffer;
}

std::optional<TimePoint> parseISODate(std::string_view text, const Calendar& local) {
    std::string_view s = trimmedSpacesAndTabs(text);
    // The two zoned attempts exclude each other: one demands a '.' after the seconds, the other a
    // zone right there.
    if (auto zoned = parseZoned(s, true)) return zoned;
    if (auto zoned = parseZoned(s, false)) return zoned;
    return parseLocal(s, local);
}

std::optional<TimePoint> parseISODate(std::string_view text) {
    return parseISODate(text, Calendar::current());
}

}  // namespace kel::KelDateCoding

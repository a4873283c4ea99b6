/*
 * Turns filter text such as "now-3y/y" into an amount, a unit and a snap flag, writes these back
 * as text, and resolves them to a moment. One unit serves both the move and the snap, so parse
 * refuses text that names two different ones. Reading and writing the unit letters both go through
 * rawValue, and resolving moves first and snaps second.
 */
#include "model/RelativeDate.h"

#include <charconv>

#include "model/Hasher.h"
#include "model/Text.h"

namespace kel {

namespace {

CalendarUnit calendarUnit(RelativeDate::Unit unit) {
    switch (unit) {
        case RelativeDate::Unit::hour:
            return CalendarUnit::hour;
        case RelativeDate::Unit::day:
            return CalendarUnit::day;
        case RelativeDate::Unit::week:
            return CalendarUnit::week;
        case RelativeDate::Unit::month:
            return CalendarUnit::month;
        case RelativeDate::Unit::year:
            return CalendarUnit::year;
    }
    return CalendarUnit::day;
}

}  // namespace

std::string_view rawValue(RelativeDate::Unit unit) {
    switch (unit) {
        case RelativeDate::Unit::hour:
            return "h";
        case RelativeDate::Unit::day:
            return "d";
        case RelativeDate::Unit::week:
            return "w";
        case RelativeDate::Unit::month:
            return "m";
        case RelativeDate::Unit::year:
            return "y";
    }
    return "d";
}

// Searches allUnits, so a unit left out of that array could be written but not read back.
std::optional<RelativeDate::Unit> relativeDateUnitFromRawValue(std::string_view text) {
    for (RelativeDate::Unit unit : RelativeDate::allUnits)
        if (rawValue(unit) == text) return unit;
    return std::nullopt;
}

std::string RelativeDate::description() const {
    std::string out = "now";
    if (amount != 0) {
        out += amount > 0 ? '+' : '-';
        // Negating as unsigned is defined for every value: -3 converts to 2^64 - 3, and 0 minus
        // that wraps to 3.
        uint64_t magnitude =
            amount > 0 ? static_cast<uint64_t>(amount) : 0 - static_cast<uint64_t>(amount);
        out += std::to_string(magnitude);
        out += rawValue(unit);
    }
    if (startOfUnit) {
        out += '/';
        out += rawValue(unit);
    }
    return out;
}

std::optional<RelativeDate> RelativeDate::parse(std::string_view text) {
    std::string lowered = lowercased(trimmedSpacesAndTabs(text));
    std::string_view body = lowered;
    std::optional<Unit> startUnit;
    size_t slash = body.rfind('/');
    if (slash != std::string_view::npos) {
        startUnit = relativeDateUnitFromRawValue(body.substr(slash + 1));
        if (!startUnit) return std::nullopt;
        body = body.substr(0, slash);
    }
    // "now" may be left out only before a sign, so "-30d" passes and "/d" does not.
    if (body.starts_with("now")) {
        body.remove_prefix(3);
    } else if (!body.starts_with("-") && !body.starts_with("+")) {
        return std::nullopt;
    }
    if (body.empty()) {
        if (startUnit) return RelativeDate{0, *startUnit, true};
        return RelativeDate{0, Unit::day, false};
    }
    char sign = body.front();
    if (sign != '-' && sign != '+') return std::nullopt;
    body.remove_prefix(1);
    if (body.empty()) return std::nullopt;
    auto amountUnit = relativeDateUnitFromRawValue(body.substr(body.size() - 1));
    if (!amountUnit) return std::nullopt;
    std::string_view digits = body.substr(0, body.size() - 1);
    if (digits.empty()) return std::nullopt;
    // from_chars accepts a minus itself, so without this check "now--3d" would be read as a
    // number.
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    int64_t number = 0;
    auto result = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // With only digits left, this fails on overflow. The number is then at most the largest
    // int64_t, so negating it below can't overflow.
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size())
        return std::nullopt;
    if (startUnit && *startUnit != *amountUnit) return std::nullopt;
    return RelativeDate{sign == '-' ? -number : number, *amountUnit, startUnit.has_value()};
}

uint64_t RelativeDate::hash() const {
    Hasher h;
    h.feed(amount);
    h.feed(rawValue(unit));
    h.feed(startOfUnit);
    return h.value();
}

// For March 15 and "now-1m/m" the move gives February 15 and the snap February 1. If the snap
// fails, the moved time is returned as it is.
TimePoint resolveRelativeDate(const RelativeDate& date, TimePoint reference,
                              const Calendar& calendar) {
    CalendarUnit unit = calendarUnit(date.unit);
    TimePoint moved = calendar.adding(unit, date.amount, reference).value_or(reference);
    if (!date.startOfUnit) return moved;
    return calendar.startOf(unit, moved).value_or(moved);
}

}  // namespace kel

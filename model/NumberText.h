// The one text of a number in queries, rules and their messages, and of a
// count in the fixed texts of the command line and the cards.
#pragma once

#include <cstdint>
#include <string>

namespace kel {

// A double without fractional part whose magnitude is below 10^15 prints as
// an integer ("3", and "0" for -0.0); any other double as the shortest text
// that reads back as the same double ("1.5", "1e+20", "nan", "inf").
std::string doubleText(double value);

// A count with its digits grouped by threes with commas, as the command line
// and the cards write counts whatever the locale: 1234567 → "1,234,567",
// -1234 → "-1,234", and the most negative value too.
std::string groupedDigits(int64_t value);

}  // namespace kel

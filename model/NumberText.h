// The one text of a number in queries, rules and their messages.
#pragma once

#include <string>

namespace kel {

// A double without fractional part whose magnitude is below 10^15 prints as
// an integer ("3", and "0" for -0.0); any other double as the shortest text
// that reads back as the same double ("1.5", "1e+20", "nan", "inf").
std::string doubleText(double value);

}  // namespace kel

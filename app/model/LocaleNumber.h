// Whole numbers as the user reads them: grouped by the conventions of ICU's
// default locale (taken from LANG and LC_* when the process starts; tests
// change it with icu::Locale::setDefault). 1200 is "1,200" in en_US and
// "1.200" in de_DE; in the C or POSIX locale "1,200", as the command line
// writes it. Safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kel {

std::string localeGroupedNumber(int64_t value);

// A count and its noun: the singular for exactly 1 ("1 file"), else the
// grouped count and the plural ("1,204 files", "0 files").
std::string localeCountText(int64_t count, std::string_view singular, std::string_view plural);

}  // namespace kel

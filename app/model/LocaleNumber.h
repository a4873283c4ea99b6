// Whole numbers as the user reads them: grouped by the conventions of ICU's
// default locale (taken from LANG and LC_* when the process starts; tests
// change it with icu::Locale::setDefault). 1200 is "1,200" in en_US and
// "1.200" in de_DE. Safe from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace kel {

std::string localeGroupedNumber(int64_t value);

}  // namespace kel

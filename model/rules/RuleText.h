// Texts shared by the rule conversion and the rule summaries.
#pragma once

#include <cstdint>
#include <string>

namespace kel {

// A byte count printed with decimal units and without a redundant ".0"
// ("250 MB" rather than "250.0 MB").
std::string compactByteSize(int64_t bytes);

// Typographic quotation marks around a shown value.
inline constexpr const char* kOpenQuote = "\u201C";
inline constexpr const char* kCloseQuote = "\u201D";

}  // namespace kel

// Standard base64 (RFC 4648, with padding) for byte strings stored inside
// JSON text: preference data values and bookmark records. Pure functions,
// safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kel {

std::string base64Encoded(std::string_view bytes);

// The bytes of `text`; nothing when it is not padded base64 of the standard
// alphabet (white space is not accepted either).
std::optional<std::string> base64Decoded(std::string_view text);

}  // namespace kel

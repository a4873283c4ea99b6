/*
 * Shortens formatted byte counts by dropping a zero decimal before the unit.
 */
#include "model/rules/RuleText.h"

#include "model/ByteSize.h"

namespace kel {

std::string compactByteSize(int64_t bytes) {
    std::string text = ByteSize::format(bytes);
    // Matching the space too leaves "2.05 MB" alone.
    for (size_t at = text.find(".0 "); at != std::string::npos; at = text.find(".0 ", at))
        text.replace(at, 3, " ");
    return text;
}

}  // namespace kel

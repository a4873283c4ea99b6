/*
 * Trims a name by counting the padding bytes at each end and cutting once. isBlankName asks the
 * trimming itself, so a name is blank exactly when its trimmed form is empty.
 */
#include "app/values/NameRules.h"

namespace kel {

namespace {

// ASCII white space and line breaks, and the Unicode ones a paste may
// bring: no-break space, line and paragraph separators, next line.
size_t namePadLength(std::string_view text, bool fromEnd) {
    static constexpr std::string_view kWide[] = {"\u00A0", "\u2028", "\u2029", "\u0085",
                                                 "\u3000", "\u2003", "\u2002", "\u2009"};
    size_t taken = 0;
    for (;;) {
        std::string_view rest = fromEnd ? text.substr(0, text.size() - taken) : text.substr(taken);
        if (rest.empty()) return taken;
        const char c = fromEnd ? rest.back() : rest.front();
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            ++taken;
            continue;
        }
        bool matched = false;
        for (std::string_view wide : kWide) {
            const bool at = fromEnd ? rest.ends_with(wide) : rest.starts_with(wide);
            if (at) {
                // Lengths count UTF-8 bytes, not characters: a no-break space adds 2, a line
                // separator 3.
                taken += wide.size();
                matched = true;
                break;
            }
        }
        if (!matched) return taken;
    }
}

}  // namespace

std::string trimmedName(std::string_view name) {
    const size_t front = namePadLength(name, false);
    if (front == name.size()) return {};
    const size_t back = namePadLength(name, true);
    // With a space, a no-break space, "ab" and a line break (6 bytes), front is 3 and back is 1,
    // so 2 bytes from offset 3 remain.
    return std::string(name.substr(front, name.size() - front - back));
}

bool isBlankName(std::string_view name) {
    return trimmedName(name).empty();
}

}  // namespace kel

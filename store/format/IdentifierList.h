// Sets of row or folder identifiers reach SQL as one JSON array text bound
// to a single parameter and expanded with json_each, so a statement's text
// does not depend on how many identifiers it names.
#pragma once

#include <string>

namespace kel {

// "[" + the decimal raw values joined by "," + "]", without spaces.
template <class Range>
std::string identifierArrayJSON(const Range& ids) {
    std::string out = "[";
    bool first = true;
    for (const auto& id : ids) {
        if (!first) out += ',';
        first = false;
        out += std::to_string(id.rawValue);
    }
    out += ']';
    return out;
}

}  // namespace kel

// UTF-8 text of ICU's strings, for the code that formats through ICU.
#pragma once

#include <string>

#include <unicode/unistr.h>

namespace kel {

inline std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace kel

/*
 * Orders two texts by their bytes, normalising both to NFC only when either holds a non-ASCII
 * byte.
 */
#include "analysis/stats/TextOrder.h"

#include <algorithm>

#include "model/Text.h"

namespace kel {
namespace {

// An empty text counts as ASCII.
bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

bool textPrecedes(std::string_view a, std::string_view b) {
    if (isAscii(a) && isAscii(b)) return a < b;
    return toNFC(a) < toNFC(b);
}

}  // namespace kel

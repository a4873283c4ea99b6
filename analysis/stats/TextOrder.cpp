#include "analysis/stats/TextOrder.h"

#include <algorithm>

#include "model/Text.h"

namespace kel {
bool textPrecedes(std::string_view a, std::string_view b) {
    if (isAscii(a) && isAscii(b)) return a < b;
    return toNFC(a) < toNFC(b);
}

}  // namespace kel

#include "app/history/SizeChangeText.h"

#include <limits>

#include "app/table/ValueFormatter.h"

namespace kel {

std::string sizeChangeText(int64_t delta, const ValueFormatter& formatter) {
    const int64_t magnitude = delta == std::numeric_limits<int64_t>::min()
                                  ? std::numeric_limits<int64_t>::max()
                                  : (delta < 0 ? -delta : delta);
    const std::string text = formatter.byteCountText(magnitude);
    if (delta > 0) return "+" + text;
    if (delta < 0) return "\u2212" + text;
    return text;
}

}  // namespace kel

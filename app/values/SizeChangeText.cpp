#include "app/values/SizeChangeText.h"

#include <limits>

namespace kel {

std::string sizeChangeText(int64_t difference,
                           const std::function<std::string(int64_t bytes)>& byteText) {
    if (difference == 0) return byteText(0);
    // The magnitude of the lowest value doesn't fit; one byte less does.
    const int64_t magnitude = difference == std::numeric_limits<int64_t>::min()
                                  ? std::numeric_limits<int64_t>::max()
                                  : (difference < 0 ? -difference : difference);
    return (difference > 0 ? "+" : "\u2212") + byteText(magnitude);
}

}  // namespace kel

#include "model/NumberText.h"

#include <cmath>

#include "model/Text.h"

namespace kel {

std::string doubleText(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<int64_t>(value));
    return formatDouble(value);
}

}  // namespace kel

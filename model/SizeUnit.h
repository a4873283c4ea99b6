// The unit of byte-count texts: a plain enumeration with stable raw values,
// the numbers the "SizeFormat" preference and export options hold.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace kel {

enum class SizeUnit : uint8_t { automatic = 0, bytes = 1, kb = 2, mb = 3, gb = 4 };

inline constexpr std::array<SizeUnit, 5> kAllSizeUnits{SizeUnit::automatic, SizeUnit::bytes,
                                                       SizeUnit::kb, SizeUnit::mb, SizeUnit::gb};

inline constexpr int64_t rawValue(SizeUnit unit) {
    return static_cast<int64_t>(unit);
}

// Nothing outside 0 to 4.
inline constexpr std::optional<SizeUnit> sizeUnitFromRawValue(int64_t raw) {
    if (raw < 0 || raw > 4) return std::nullopt;
    return static_cast<SizeUnit>(raw);
}

}  // namespace kel

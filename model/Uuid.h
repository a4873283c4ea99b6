// A 128-bit universally unique identifier. New identities are random
// (version 4); the text form is the usual 8-4-4-4-12 hexadecimal groups in
// upper case, and parsing accepts either letter case.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kel {

class Uuid {
  public:
    using Bytes = std::array<uint8_t, 16>;

    // The nil identifier (all zero bits).
    constexpr Uuid() = default;
    constexpr explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

    // A fresh random version-4 identifier from the kernel's random source.
    static Uuid random();
    static std::optional<Uuid> parse(std::string_view text);

    const Bytes& bytes() const { return bytes_; }
    std::string text() const;
    uint64_t hash() const;

    bool operator==(const Uuid&) const = default;
    auto operator<=>(const Uuid&) const = default;

  private:
    Bytes bytes_{};
};

}  // namespace kel

template <>
struct std::hash<kel::Uuid> {
    size_t operator()(const kel::Uuid& u) const noexcept { return static_cast<size_t>(u.hash()); }
};

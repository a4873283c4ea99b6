// The four content checksums the system knows, with their stable raw values
// (used in manifests and JSON), display names and hex digest lengths.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "model/Json.h"

namespace kel {

enum class ChecksumAlgorithm : uint8_t { md5, sha1, sha256, sha512 };

inline constexpr std::array<ChecksumAlgorithm, 4> kAllChecksumAlgorithms{
    ChecksumAlgorithm::md5, ChecksumAlgorithm::sha1, ChecksumAlgorithm::sha256,
    ChecksumAlgorithm::sha512};

// The order in which a manifest's algorithms are preferred.
inline constexpr std::array<ChecksumAlgorithm, 4> kChecksumAlgorithmsStrongestFirst{
    ChecksumAlgorithm::sha512, ChecksumAlgorithm::sha256, ChecksumAlgorithm::sha1,
    ChecksumAlgorithm::md5};

std::string_view rawValue(ChecksumAlgorithm algorithm);     // "md5", "sha1", ...
std::string_view displayName(ChecksumAlgorithm algorithm);  // "MD5", "SHA-1", ...
int hexLength(ChecksumAlgorithm algorithm);                 // 32, 40, 64, 128

// Exact, case-sensitive match of a raw value.
std::optional<ChecksumAlgorithm> checksumAlgorithmFromRawValue(std::string_view text);
// The first algorithm, in case order, whose hex digests have `length` digits.
std::optional<ChecksumAlgorithm> checksumAlgorithmForHexLength(int64_t length);

// JSON form: the raw value; another text is dataCorrupted.
Json toJson(ChecksumAlgorithm algorithm);
ChecksumAlgorithm checksumAlgorithmFromJson(const Json& value);

}  // namespace kel

/*
 * Maps checksum algorithms to their names and digest lengths by switch, and back by searching
 * kAllChecksumAlgorithms with those same switches. A new algorithm therefore needs a case in each
 * switch and an entry in that array, or the reverse lookups and JSON decoding miss it.
 */
#include "metadata/ChecksumAlgorithm.h"

namespace kel {

std::string_view rawValue(ChecksumAlgorithm algorithm) {
    switch (algorithm) {
        case ChecksumAlgorithm::md5:
            return "md5";
        case ChecksumAlgorithm::sha1:
            return "sha1";
        case ChecksumAlgorithm::sha256:
            return "sha256";
        case ChecksumAlgorithm::sha512:
            return "sha512";
    }
    // Reached only by a value outside the four enumerators, since each case returns.
    return "md5";
}

std::string_view displayName(ChecksumAlgorithm algorithm) {
    switch (algorithm) {
        case ChecksumAlgorithm::md5:
            return "MD5";
        case ChecksumAlgorithm::sha1:
            return "SHA-1";
        case ChecksumAlgorithm::sha256:
            return "SHA-256";
        case ChecksumAlgorithm::sha512:
            return "SHA-512";
    }
    return "MD5";
}

int hexLength(ChecksumAlgorithm algorithm) {
    switch (algorithm) {
        case ChecksumAlgorithm::md5:
            return 32;
        case ChecksumAlgorithm::sha1:
            return 40;
        case ChecksumAlgorithm::sha256:
            return 64;
        case ChecksumAlgorithm::sha512:
            return 128;
    }
    return 0;
}

std::optional<ChecksumAlgorithm> checksumAlgorithmFromRawValue(std::string_view text) {
    for (ChecksumAlgorithm a : kAllChecksumAlgorithms)
        if (rawValue(a) == text) return a;
    return std::nullopt;
}

std::optional<ChecksumAlgorithm> checksumAlgorithmForHexLength(int64_t length) {
    // The four lengths differ, so at most one algorithm matches: 64 gives sha256, while 41 gives
    // nothing.
    for (ChecksumAlgorithm a : kAllChecksumAlgorithms)
        if (hexLength(a) == length) return a;
    return std::nullopt;
}

Json toJson(ChecksumAlgorithm algorithm) {
    return Json(std::string(rawValue(algorithm)));
}

ChecksumAlgorithm checksumAlgorithmFromJson(const Json& value) {
    // Decoding accepts exactly the texts toJson writes, so the display form "SHA-256" throws where
    // "sha256" succeeds.
    const std::string text = json::asString(value);
    if (auto a = checksumAlgorithmFromRawValue(text)) return *a;
    throw DecodingError::dataCorrupted(
        "Cannot initialize ChecksumAlgorithm from invalid String value " + text);
}

}  // namespace kel

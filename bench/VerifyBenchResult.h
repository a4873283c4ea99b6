// The synthetic tree of the Verify Files benchmarks: 1,000 folders of 1,000
// photos, their checksums, and a result as a run over it could end (97 %
// ok, the rest changed, missing and new, interleaved).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "analysis/verify/VerifyResult.h"

namespace kel::bench {

// Derives paths, checksums and a finished result from the entry index alone, so every run gets the
// same data. verifyBenchResult walks the indexes, takes the path and hash of each, picks a status
// and moves the collected items into one shared, immutable result.
inline constexpr int64_t kVerifyBenchEntries = 1000000;

// Index 12345 gives DCIM/012/IMG_0012345.JPG, as 12345 / 1000 is 12.
inline std::string verifyBenchPath(int64_t i) {
    char path[64];
    std::snprintf(path, sizeof path, "DCIM/%03lld/IMG_%07lld.JPG", static_cast<long long>(i / 1000),
                  static_cast<long long>(i));
    return path;
}

// Four 16-digit words make the 64 hex digits of a SHA-256, without hashing anything. Adding 1
// keeps index 0 from giving a zero product.
inline std::string verifyBenchHash(int64_t i) {
    char hash[65];
    const unsigned long long a = 0x9e3779b97f4a7c15ull * uint64_t(i + 1);
    std::snprintf(hash, sizeof hash, "%016llx%016llx%016llx%016llx", a, a ^ 0xffu, a >> 3, ~a);
    return hash;
}

inline std::shared_ptr<const VerifyResult> verifyBenchResult(const FilePath& root) {
    constexpr int64_t count = kVerifyBenchEntries;
    VerifyItems items;
    items.reserve(size_t(count), size_t(count) * 120);
    for (int64_t i = 0; i < count; ++i) {
        std::string path = verifyBenchPath(i);
        std::string expected = verifyBenchHash(i);
        VerifyResult::Status status = VerifyResult::Status::ok;
        // Of indexes 200 to 299, 201 is changed, 202 missing, 203 new and the other 97 ok.
        if (i % 100 == 1) status = VerifyResult::Status::changed;
        if (i % 100 == 2) status = VerifyResult::Status::missing;
        if (i % 100 == 3) status = VerifyResult::Status::newFile;
        // A changed file borrows the next index's hash, which differs from its own.
        const std::string actual =
            status == VerifyResult::Status::changed ? verifyBenchHash(i + 1) : expected;
        // A missing file can't be read, so it gets neither an actual checksum nor a size.
        const bool read = status != VerifyResult::Status::missing;
        items.add(path, status, ChecksumAlgorithm::sha256,
                  status == VerifyResult::Status::newFile ? nullptr : &expected,
                  read ? std::optional<std::string_view>(actual) : std::nullopt,
                  read ? std::optional<int64_t>(4200000) : std::nullopt, std::nullopt);
    }
    return std::make_shared<const VerifyResult>(Manifest(), root, std::move(items), count,
                                                count * 4200000, TimePoint(), TimePoint(), false);
}

}  // namespace kel::bench

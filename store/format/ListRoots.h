// The JSON texts of a list's roots and volumes. A stored row keeps only the
// index of its scan root and of its volume; these arrays, kept in the list's
// row, turn the indexes back into a root and a volume.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/FilePath.h"
#include "model/Json.h"

namespace kel {

// Roots: a JSON array of file URL texts, in root-index order ("[]" when
// there are none).
std::string encodeRoots(const std::vector<FilePath>& roots);
// Text that is not a JSON array of strings gives no roots. A string that is
// not a file URL is taken as a path.
std::vector<FilePath> decodeRoots(std::string_view text);

struct StoredVolume {
    std::optional<std::string> uuid;
    bool local = false;

    bool operator==(const StoredVolume&) const = default;
    uint64_t hash() const;

    Json toJson() const;

    // An array of volumes, or NULL: absent text, and text that is not an
    // array of such objects as a whole, give no volumes.
    static std::vector<StoredVolume> decodeArray(const std::optional<std::string>& text);
    static std::string encodeArray(const std::vector<StoredVolume>& volumes);
};

struct StoredVolumeHash {
    size_t operator()(const StoredVolume& v) const { return static_cast<size_t>(v.hash()); }
};

}  // namespace kel

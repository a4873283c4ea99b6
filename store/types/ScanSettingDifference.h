// One setting of a scan profile in which two scans differ. Two scans can be
// compared, or filed as snapshots of one folder, only when they listed their
// files the same way; the first five settings decide which files are listed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "model/Json.h"
#include "model/ScanProfile.h"

namespace kel {

enum class ScanSettingDifference : uint8_t {
    kindFilter,
    includeSubfolders,
    scanPackages,
    includeHidden,
    quickScan,
    includeFolders,
    calculateChecksums,
    calculateFolderSizes,
    unknownSettings,  // one of the scans has no stored profile
};

inline constexpr std::array<ScanSettingDifference, 9> kAllScanSettingDifferences{
    ScanSettingDifference::kindFilter,         ScanSettingDifference::includeSubfolders,
    ScanSettingDifference::scanPackages,       ScanSettingDifference::includeHidden,
    ScanSettingDifference::quickScan,          ScanSettingDifference::includeFolders,
    ScanSettingDifference::calculateChecksums, ScanSettingDifference::calculateFolderSizes,
    ScanSettingDifference::unknownSettings,
};

// The case name ("kindFilter").
std::string_view rawValue(ScanSettingDifference difference);
// Exactly the nine raw values; any other text gives nothing.
std::optional<ScanSettingDifference> scanSettingDifferenceFromRawValue(std::string_view text);
// The words used in messages ("kind filter", "hidden files").
std::string_view title(ScanSettingDifference difference);
// True for the settings that change which files a scan lists.
bool changesListedFiles(ScanSettingDifference difference);

// JSON: the raw value as a string. Decoding anything else throws
// DecodingError.
Json toJson(ScanSettingDifference difference);
ScanSettingDifference scanSettingDifferenceFromJson(const Json& value);

// Every setting in which `target` differs from `base`, in declaration
// order; names and column lists are not compared. One absent profile gives
// unknownSettings alone; two absent profiles give nothing.
std::vector<ScanSettingDifference> compareScanSettings(const std::optional<ScanProfile>& base,
                                                       const std::optional<ScanProfile>& target);
// The public entry; the same answer as compareScanSettings.
std::vector<ScanSettingDifference> scanSettingDifferencesBetween(
    const std::optional<ScanProfile>& base, const std::optional<ScanProfile>& target);

// The differences among `differences` that change the listed files, in order.
std::vector<ScanSettingDifference> listingDifferences(
    const std::vector<ScanSettingDifference>& differences);

}  // namespace kel

template <>
struct std::hash<kel::ScanSettingDifference> {
    size_t operator()(kel::ScanSettingDifference d) const noexcept {
        return std::hash<std::string_view>()(kel::rawValue(d));
    }
};

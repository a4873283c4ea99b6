/*
 * Compares two scan profiles setting by setting and names the differences. One table holds the raw
 * name, the message title and the listing flag of each setting; the lookups, the JSON conversion
 * and the filter all read it through entry(). A caller would usually take the result of a
 * comparison and pass it to listingDifferences to keep what affects the listed files.
 */
#include "store/types/ScanSettingDifference.h"

namespace kel {

namespace {

// What is known about one setting: raw is the spelling used in JSON, title the words put into
// messages.
struct Entry {
    std::string_view raw;
    std::string_view title;
    bool changesListedFiles;
};

// In declaration order.
constexpr std::array<Entry, 9> kEntries{{
    {"kindFilter", "kind filter", true},
    {"includeSubfolders", "all subfolders", true},
    {"scanPackages", "scan packages", true},
    {"includeHidden", "hidden files", true},
    {"quickScan", "quick scan", true},
    {"includeFolders", "include folders", false},
    {"calculateChecksums", "checksums", false},
    {"calculateFolderSizes", "folder sizes", false},
    {"unknownSettings", "unknown settings", false},
}};

// The enum value is the index, so the table must keep the order of the enum: quickScan is 4 and
// picks the fifth entry. A new case needs an entry at the same position, as operator[] does no
// range check.
const Entry& entry(ScanSettingDifference difference) {
    return kEntries[static_cast<size_t>(difference)];
}

}  // namespace

std::string_view rawValue(ScanSettingDifference difference) {
    return entry(difference).raw;
}

// Searches by exact, case-sensitive match, so "KindFilter" finds nothing. It walks
// kAllScanSettingDifferences, so a case left out of that array could be written to JSON but not
// read back.
std::optional<ScanSettingDifference> scanSettingDifferenceFromRawValue(std::string_view text) {
    for (ScanSettingDifference d : kAllScanSettingDifferences)
        if (rawValue(d) == text) return d;
    return std::nullopt;
}

std::string_view title(ScanSettingDifference difference) {
    return entry(difference).title;
}

bool changesListedFiles(ScanSettingDifference difference) {
    return entry(difference).changesListedFiles;
}

Json toJson(ScanSettingDifference difference) {
    return Json(std::string(rawValue(difference)));
}

ScanSettingDifference scanSettingDifferenceFromJson(const Json& value) {
    std::string text = json::asString(value);
    if (auto d = scanSettingDifferenceFromRawValue(text)) return *d;
    throw DecodingError::dataCorrupted(
        "Cannot initialize ScanSettingDifference from invalid String value " + text);
}

std::vector<ScanSettingDifference> compareScanSettings(const std::optional<ScanProfile>& base,
                                                       const std::optional<ScanProfile>& target) {
    // Both absence checks come before the dereferences below. Two unknown profiles count as no
    // difference, while one unknown profile says nothing about single settings and is reported as
    // such.
    if (!base && !target) return {};
    if (!base || !target) return {ScanSettingDifference::unknownSettings};
    const ScanProfile& a = *base;
    const ScanProfile& b = *target;
    std::vector<ScanSettingDifference> out;
    auto add = [&](bool differs, ScanSettingDifference d) {
        if (differs) out.push_back(d);
    };
    // The order of these calls is the order of the result. Scans that differ in checksums and
    // quick scan give {quickScan, calculateChecksums}, of which listingDifferences keeps only
    // quickScan.
    add(a.kindFilter != b.kindFilter, ScanSettingDifference::kindFilter);
    add(a.includeSubfolders != b.includeSubfolders, ScanSettingDifference::includeSubfolders);
    add(a.scanPackages != b.scanPackages, ScanSettingDifference::scanPackages);
    add(a.includeHidden != b.includeHidden, ScanSettingDifference::includeHidden);
    add(a.quickScan != b.quickScan, ScanSettingDifference::quickScan);
    add(a.includeFolders != b.includeFolders, ScanSettingDifference::includeFolders);
    add(a.calculateChecksums != b.calculateChecksums, ScanSettingDifference::calculateChecksums);
    add(a.calculateFolderSizes != b.calculateFolderSizes,
        ScanSettingDifference::calculateFolderSizes);
    return out;
}

std::vector<ScanSettingDifference> scanSettingDifferencesBetween(
    const std::optional<ScanProfile>& base, const std::optional<ScanProfile>& target) {
    return compareScanSettings(base, target);
}

// The table marks unknownSettings as not changing the listing, so it is dropped too: an empty
// result doesn't prove that both profiles were known.
std::vector<ScanSettingDifference> listingDifferences(
    const std::vector<ScanSettingDifference>& differences) {
    std::vector<ScanSettingDifference> out;
    for (ScanSettingDifference d : differences)
        if (changesListedFiles(d)) out.push_back(d);
    return out;
}

}  // namespace kel

// The totals of one comparison: counts and bytes per change type, the kinds
// of modification, the bytes of both sides, and the warnings that limit what
// the comparison can tell.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/Json.h"
#include "store/types/ChangeType.h"
#include "store/types/ScanSettingDifference.h"

namespace kel {

// Counts and bytes of the entries of one change type.
struct ChangeTotals {
    int64_t count = 0;
    // Size of those items: in the target, or in the base for base-only items.
    int64_t bytes = 0;
    int64_t delta = 0;  // net change in bytes, positive for growth

    bool operator==(const ChangeTotals&) const = default;
    uint64_t hash() const {
        return (static_cast<uint64_t>(count) * 31 + static_cast<uint64_t>(bytes)) * 31 +
               static_cast<uint64_t>(delta);
    }

    // {"count", "bytes", "delta"}; all three are required when decoding
    // (DecodingError otherwise).
    Json toJson() const;
    static ChangeTotals fromJson(const Json& value);
};

// A condition that limits the comparison.
struct DiffWarning {
    enum class Kind : uint8_t {
        settingsDiffer,     // differences
        folderRowsIgnored,  // only one scan lists folders
        targetIncomplete,   // the newer scan was stopped
        unreadableFolders,  // baseCount, targetCount
        noFileIdentity,     // moves only by content
        noChecksums,        // a side has no SHA-256 checksums
        differentRoots,     // two different folders
    };

    Kind kind = Kind::noChecksums;
    std::vector<ScanSettingDifference> differences;  // settingsDiffer
    int64_t baseCount = 0;                           // unreadableFolders
    int64_t targetCount = 0;

    static DiffWarning settingsDiffer(std::vector<ScanSettingDifference> differences) {
        return {Kind::settingsDiffer, std::move(differences), 0, 0};
    }
    static DiffWarning unreadableFolders(int64_t base, int64_t target) {
        return {Kind::unreadableFolders, {}, base, target};
    }
    static DiffWarning of(Kind kind) { return {kind, {}, 0, 0}; }

    bool operator==(const DiffWarning&) const = default;
    uint64_t hash() const;
};

// The case name ("settingsDiffer").
std::string_view rawValue(DiffWarning::Kind kind);

// The notice the changes screen shows, with counts written by `countText`
// (the locale's integer format); nothing for noChecksums.
std::optional<std::string> warningNotice(const DiffWarning& warning,
                                         const std::function<std::string(int64_t)>& countText);
// The noFileIdentity notice in its place when the newer scan's folder, shown
// as `shownRoot`, lies on a local volume without a UUID (the cause then).
std::string volumeWithoutUUIDNotice(const std::string& shownRoot);

// JSON: a one-key object named after the case: {"settingsDiffer": [raw
// values]}, {"unreadableFolders": {"base": n, "target": n}}, else {"case": {}}.
Json toJson(const DiffWarning& warning);

struct DiffSummary {
    std::unordered_map<ChangeType, ChangeTotals> totals;  // types that occurred
    int64_t modifiedContent = 0;
    int64_t modifiedTouched = 0;
    int64_t modifiedUnverified = 0;
    int64_t baseBytes = 0;
    int64_t targetBytes = 0;
    std::vector<DiffWarning> warnings;  // in the order they were raised

    // The totals of the type, zero when it occurred nowhere.
    ChangeTotals totalsFor(ChangeType type) const;
    ChangeTotals added() const { return totalsFor(ChangeType::added); }
    ChangeTotals removed() const { return totalsFor(ChangeType::removed); }
    ChangeTotals modified() const { return totalsFor(ChangeType::modified); }
    ChangeTotals moved() const { return totalsFor(ChangeType::moved); }
    ChangeTotals unknown() const { return totalsFor(ChangeType::unknown); }
    ChangeTotals unchanged() const { return totalsFor(ChangeType::unchanged); }
    // Items of every type but unchanged.
    int64_t changedCount() const;

    bool operator==(const DiffSummary&) const = default;
};

}  // namespace kel

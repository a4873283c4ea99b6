/*
 * Encodes a comparison's totals and warnings as JSON, turns warnings into notices for the user,
 * and answers questions about the totals. A warning's kind decides which of its other fields
 * count: the notice and the JSON both branch on it, and the JSON also takes its single key from
 * the kind's case name. Reading totals never adds to the map, since a missing type is answered
 * with zeros, and the changed count relies on that. No state is kept between calls.
 */
#include "store/diff/DiffSummary.h"

namespace kel {

Json ChangeTotals::toJson() const {
    Json j = Json::object();
    j["count"] = count;
    j["bytes"] = bytes;
    j["delta"] = delta;
    return j;
}

// The first key that fails to decode throws, so a caller never receives partly filled totals.
ChangeTotals ChangeTotals::fromJson(const Json& value) {
    json::expectObject(value);
    ChangeTotals t;
    t.count = json::requireInt64(value, "count");
    t.bytes = json::requireInt64(value, "bytes");
    t.delta = json::requireInt64(value, "delta");
    return t;
}

uint64_t DiffWarning::hash() const {
    uint64_t h = static_cast<uint64_t>(kind) * 0x9e3779b97f4a7c15ull;
    // For settingsDiffer h starts at 0, because that kind has the value 0. Without the + 1, a
    // difference of value 0 would leave h at 0, and a list holding it would hash like an empty
    // list.
    for (ScanSettingDifference d : differences) h = h * 31 + static_cast<uint64_t>(d) + 1;
    // Both counts are mixed in for every kind, in step with the defaulted equality, which compares
    // all fields too.
    h = h * 31 + static_cast<uint64_t>(baseCount);
    return h * 31 + static_cast<uint64_t>(targetCount);
}

std::string_view rawValue(DiffWarning::Kind kind) {
    switch (kind) {
        case DiffWarning::Kind::settingsDiffer:
            return "settingsDiffer";
        case DiffWarning::Kind::folderRowsIgnored:
            return "folderRowsIgnored";
        case DiffWarning::Kind::targetIncomplete:
            return "targetIncomplete";
        case DiffWarning::Kind::unreadableFolders:
            return "unreadableFolders";
        case DiffWarning::Kind::noFileIdentity:
            return "noFileIdentity";
        case DiffWarning::Kind::noChecksums:
            return "noChecksums";
        case DiffWarning::Kind::differentRoots:
            return "differentRoots";
    }
    // Reached only by a value outside the enumeration, since each enumerator returns above.
    return "noChecksums";
}

std::optional<std::string> warningNotice(const DiffWarning& warning,
                                         const std::function<std::string(int64_t)>& countText) {
    switch (warning.kind) {
        case DiffWarning::Kind::settingsDiffer: {
            std::string titles;
            for (ScanSettingDifference d : warning.differences) {
                // The separator goes before each title but the first: titles A and B give "(A,
                // B)".
                if (!titles.empty()) titles += ", ";
                titles += title(d);
            }
            return "The scans used different settings (" + titles +
                   "). Some changes may come from that.";
        }
        case DiffWarning::Kind::folderRowsIgnored:
            return "Only one of the scans lists folders, so folders are left out.";
        case DiffWarning::Kind::targetIncomplete:
            return "The newer scan was stopped before it finished. Files it didn't reach show "
                   "as unknown.";
        case DiffWarning::Kind::unreadableFolders:
            return "Some folders couldn't be read (" + countText(warning.baseCount) +
                   " in the older scan, " + countText(warning.targetCount) +
                   " in the newer). Their files show as unknown.";
        case DiffWarning::Kind::noFileIdentity:
            return "Moved files can't be recognized by identity in these scans (older scans "
                   "or a network drive), so some moves show as removed and added.";
        case DiffWarning::Kind::noChecksums:
            return std::nullopt;
        case DiffWarning::Kind::differentRoots:
            return "Comparing two different folders: files are matched by their path inside each "
                   "folder.";
    }
    return std::nullopt;
}

std::string volumeWithoutUUIDNotice(const std::string& shownRoot) {
    return "Moved files can't be recognized by identity: the volume of " + shownRoot +
           " has no UUID, so some moves show as removed and added.";
}

Json toJson(const DiffWarning& warning) {
    Json payload = Json::object();
    if (warning.kind == DiffWarning::Kind::settingsDiffer) {
        // Set before the loop, so that a warning without differences still encodes as an empty
        // array and not as the empty object above.
        payload = Json::array();
        for (ScanSettingDifference d : warning.differences) payload.push_back(toJson(d));
    } else if (warning.kind == DiffWarning::Kind::unreadableFolders) {
        payload["base"] = warning.baseCount;
        payload["target"] = warning.targetCount;
    }
    Json j = Json::object();
    j[std::string(rawValue(warning.kind))] = std::move(payload);
    return j;
}

ChangeTotals DiffSummary::totalsFor(ChangeType type) const {
    // find, because operator[] would insert a missing type and cannot be used on a const map.
    auto it = totals.find(type);
    return it == totals.end() ? ChangeTotals{} : it->second;
}

// A moved pair counts once, not as an addition and a removal: 3 added, 2 moved and 10 unchanged
// give 5.
int64_t DiffSummary::changedCount() const {
    int64_t n = 0;
    for (ChangeType type : kAllChangeTypes)
        if (type != ChangeType::unchanged) n += totalsFor(type).count;
    return n;
}

}  // namespace kel

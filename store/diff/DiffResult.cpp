/*
 * Looks up one folder's changes in a finished comparison and writes the whole result, or its
 * parts, as JSON. Lookups first pass the path through comparisonKey, the form the folder map is
 * keyed by. The JSON of a result is built from the inside out: summary, entries and folders each
 * become a value of their own that is then moved into the parent object. Nothing here changes the
 * result.
 */
#include "store/diff/DiffResult.h"

#include "model/Text.h"
#include "store/format/StorePath.h"

namespace kel {

std::string comparisonKey(std::string_view path) {
    // ASCII text reads the same in composed form, so it skips the normalisation.
    if (isAscii(path)) return std::string(path);
    return storepath::canonicalKey(path);
}

std::optional<FolderChanges> DiffResult::folderChanges(std::string_view path) const {
    // An ASCII path is looked up exactly as given: "" finds the scanned folder, but "docs/" does
    // not find "docs".
    auto it = folders.find(comparisonKey(path));
    if (it == folders.end()) return std::nullopt;
    return it->second;
}

namespace {

Json optionalInteger(const std::optional<int64_t>& value) {
    // An absent value stays distinct from a real 0, such as the size of an empty file.
    return value ? Json(*value) : Json();
}

Json summaryJson(const DiffSummary& summary) {
    Json totals = Json::object();
    for (ChangeType type : kAllChangeTypes) {
        // A type without a total gets no key, not a zero.
        auto it = summary.totals.find(type);
        if (it != summary.totals.end()) totals[std::string(rawValue(type))] = it->second.toJson();
    }
    Json warnings = Json::array();
    for (const DiffWarning& w : summary.warnings) warnings.push_back(toJson(w));
    Json j = Json::object();
    j["totals"] = std::move(totals);
    j["modifiedContent"] = summary.modifiedContent;
    j["modifiedTouched"] = summary.modifiedTouched;
    j["modifiedUnverified"] = summary.modifiedUnverified;
    j["baseBytes"] = summary.baseBytes;
    j["targetBytes"] = summary.targetBytes;
    j["warnings"] = std::move(warnings);
    return j;
}

}  // namespace

Json toJson(const FolderChange& change) {
    Json j = Json::object();
    j["added"] = change.added;
    j["removed"] = change.removed;
    j["modified"] = change.modified;
    j["movedIn"] = change.movedIn;
    j["movedOut"] = change.movedOut;
    j["renamed"] = change.renamed;
    j["unknown"] = change.unknown;
    j["bytesDelta"] = change.bytesDelta;
    return j;
}

Json toJson(const ChangeEntry& entry) {
    Json j = Json::object();
    j["change"] = toJson(entry.change);
    j["detail"] = entry.detail.rawValue;
    const std::optional<RowID> base = entry.base(), target = entry.target();
    const std::optional<std::string_view> previous = entry.previousPath();
    j["base"] = base ? Json(base->rawValue) : Json();
    j["target"] = target ? Json(target->rawValue) : Json();
    // Stored paths may hold ill-formed UTF-8, which JSON text can't carry.
    j["path"] = lossyUtf8(entry.path());
    j["previousPath"] = previous ? Json(lossyUtf8(*previous)) : Json();
    j["kind"] = rawValue(entry.kind);
    j["baseSize"] = optionalInteger(entry.baseSize());
    j["targetSize"] = optionalInteger(entry.targetSize());
    return j;
}

Json toJson(const DiffResult& result, bool includeEntries) {
    Json j = Json::object();
    j["base"] = result.base.id.rawValue;
    j["target"] = result.target.id.rawValue;
    j["summary"] = summaryJson(result.summary);
    j["changedCount"] = result.summary.changedCount();
    // Without entries the key is left out, so an empty array means that none were recorded.
    if (includeEntries) {
        Json entries = Json::array();
        for (const ChangeEntry& e : result.entries) entries.push_back(toJson(e));
        j["entries"] = std::move(entries);
    }
    Json folders = Json::object();
    for (const auto& [path, changes] : result.folders) {
        Json f = Json::object();
        f["direct"] = toJson(changes.direct);
        f["total"] = toJson(changes.total);
        folders[lossyUtf8(path)] = std::move(f);
    }
    j["folders"] = std::move(folders);
    return j;
}

}  // namespace kel

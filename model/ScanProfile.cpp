/*
 * Compares, hashes and converts the values that describe a scan: its profile, progress, folders
 * and structure. Profile names and scanned folders' paths compare through canonicallyEqual and
 * hash through canonicalHash, so that equal values hash alike. A profile also goes to JSON and
 * back, and an absent column list stays distinct from an empty one throughout.
 */
#include "model/ScanProfile.h"

#include <algorithm>
#include <array>

#include "model/Hasher.h"
#include "model/Text.h"

namespace kel {

// No list means that every column is wanted; an empty list means that none is.
bool ScanProfile::wants(ColumnID column) const {
    return !columns || std::find(columns->begin(), columns->end(), column) != columns->end();
}

// Columns compare in order, so the same set listed differently makes another profile. A new field
// has to be added here by hand, and in toJson and fromJson to survive storing.
bool ScanProfile::operator==(const ScanProfile& o) const {
    return canonicallyEqual(name, o.name) && includeSubfolders == o.includeSubfolders &&
           includeFolders == o.includeFolders && scanPackages == o.scanPackages &&
           calculateFolderSizes == o.calculateFolderSizes && quickScan == o.quickScan &&
           calculateChecksums == o.calculateChecksums && includeHidden == o.includeHidden &&
           kindFilter == o.kindFilter && columns == o.columns;
}

uint64_t ScanProfile::hash() const {
    Hasher h;
    h.feed(canonicalHash(name));
    for (bool flag : {includeSubfolders, includeFolders, scanPackages, calculateFolderSizes,
                      quickScan, calculateChecksums, includeHidden})
        h.feed(flag);
    h.feed(rawValue(kindFilter));
    // Presence is fed before the size, so a missing list feeds false while an empty one feeds true
    // and then 0.
    h.feed(columns.has_value());
    if (columns) {
        h.feed(static_cast<uint64_t>(columns->size()));
        for (ColumnID c : *columns) h.feed(rawValue(c));
    }
    return h.value();
}

Json ScanProfile::toJson() const {
    Json out = Json::object();
    out["name"] = name;
    out["includeSubfolders"] = includeSubfolders;
    out["includeFolders"] = includeFolders;
    out["scanPackages"] = scanPackages;
    out["calculateFolderSizes"] = calculateFolderSizes;
    out["quickScan"] = quickScan;
    out["calculateChecksums"] = calculateChecksums;
    out["includeHidden"] = includeHidden;
    out["kindFilter"] = rawValue(kindFilter);
    // The key is left out when there is no list, and fromJson reads its absence back as no list.
    if (columns) {
        Json list = Json::array();
        for (ColumnID c : *columns) list.push_back(kel::toJson(c));
        out["columns"] = std::move(list);
    }
    return out;
}

// Only "columns" is read as optional. The profile is built in a local, so a throw partway leaves
// the caller with nothing half-filled.
ScanProfile ScanProfile::fromJson(const Json& value) {
    json::expectObject(value);
    ScanProfile p;
    p.name = json::requireString(value, "name");
    p.includeSubfolders = json::requireBool(value, "includeSubfolders");
    p.includeFolders = json::requireBool(value, "includeFolders");
    p.scanPackages = json::requireBool(value, "scanPackages");
    p.calculateFolderSizes = json::requireBool(value, "calculateFolderSizes");
    p.quickScan = json::requireBool(value, "quickScan");
    p.calculateChecksums = json::requireBool(value, "calculateChecksums");
    p.includeHidden = json::requireBool(value, "includeHidden");
    p.kindFilter = kindFilterFromJson(json::require(value, "kindFilter"));
    if (const Json* list = json::optional(value, "columns")) {
        if (!list->is_array()) throw DecodingError::typeMismatch("Array<Any>", *list);
        std::vector<ColumnID> columns;
        for (const Json& item : *list) columns.push_back(columnIDFromJson(item));
        p.columns = std::move(columns);
    }
    return p;
}

namespace {
// Indexed by the phase's numeric value, so the order must be that of the enumerators; a phase
// beyond the fifth would read past the end.
constexpr std::array<std::string_view, 5> kPhaseNames{"searching", "reading", "folderSizes",
                                                      "finished", "cancelled"};
}

std::string_view rawValue(ScanProgress::Phase phase) {
    return kPhaseNames[static_cast<size_t>(phase)];
}

// The index of the matching name becomes the phase, which undoes rawValue. The match is exact:
// "Reading" with a capital gives nothing.
std::optional<ScanProgress::Phase> scanPhaseFromRawValue(std::string_view text) {
    for (size_t i = 0; i < kPhaseNames.size(); ++i)
        if (kPhaseNames[i] == text) return static_cast<ScanProgress::Phase>(i);
    return std::nullopt;
}

bool ScanProgress::operator==(const ScanProgress& o) const {
    // std::optional<double> compares payloads with ==, so NaN equals nothing.
    return phase == o.phase && examined == o.examined && matched == o.matched &&
           processed == o.processed && currentPath == o.currentPath &&
           estimatedSecondsRemaining == o.estimatedSecondsRemaining &&
           unreadableFolders == o.unreadableFolders && mediaTimeouts == o.mediaTimeouts &&
           metadataTimeouts == o.metadataTimeouts;
}

uint64_t ScanProgress::hash() const {
    Hasher h;
    h.feed(rawValue(phase));
    h.feed(examined);
    h.feed(matched);
    h.feed(processed);
    // Feeding presence first keeps a missing path apart from an empty one.
    h.feed(currentPath.has_value());
    if (currentPath) h.feed(std::string_view(*currentPath));
    h.feed(estimatedSecondsRemaining.has_value());
    if (estimatedSecondsRemaining) h.feed(*estimatedSecondsRemaining);
    h.feed(unreadableFolders);
    h.feed(mediaTimeouts);
    h.feed(metadataTimeouts);
    return h.value();
}

// The root index counts as well, so the same path found under two roots makes two different
// folders.
bool ScannedFolder::operator==(const ScannedFolder& o) const {
    return canonicallyEqual(path.bytes(), o.path.bytes()) && rootIndex == o.rootIndex &&
           isPackage == o.isPackage;
}

uint64_t ScannedFolder::hash() const {
    Hasher h;
    h.feed(canonicalHash(path.bytes()));
    h.feed(rootIndex);
    h.feed(isPackage);
    return h.value();
}

uint64_t ScanStructure::Root::hash() const {
    Hasher h;
    h.feed(std::string_view(url.bytes()));
    h.feed(isDirectory);
    return h.value();
}

uint64_t ScanStructure::hash() const {
    Hasher h;
    for (const Root& r : roots) h.feed(r.hash());
    // The sizes mark where one list ends and the next begins; without them, different structures
    // could feed the same sequence.
    h.feed(static_cast<uint64_t>(folders.size()));
    for (const ScannedFolder& f : folders) h.feed(f.hash());
    h.feed(static_cast<uint64_t>(unreadableFolders.size()));
    for (const std::string& p : unreadableFolders) h.feed(std::string_view(p));
    return h.value();
}

}  // namespace kel

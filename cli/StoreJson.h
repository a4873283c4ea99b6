// The JSON the tools print for the store's records (kelvane --json,
// kelprobe), with dates as dateJson gives them.
#pragma once

#include "cli/CommandLine.h"
#include "model/FileKindNames.h"
#include "model/Json.h"
#include "model/Text.h"
#include "store/history/TrackedFolder.h"
#include "store/types/StoreTypes.h"

namespace kel::cli {

// Writes each key whatever the record holds: an unset generator or tracked folder becomes null
// instead of being left out, so a reader can count on the same set of keys for each list.
inline Json infoJson(const KelvaneInfo& info) {
    Json out = Json::object();
    out["id"] = info.id.rawValue;
    out["name"] = lossyUtf8(info.name);
    Json roots = Json::array();
    for (const FilePath& r : info.roots) roots.push_back(r.text());
    out["roots"] = roots;
    out["generator"] = info.generator ? Json(*info.generator) : Json();
    out["created"] = dateJson(info.created);
    out["finished"] = dateJson(info.finished);
    out["state"] = std::string(rawValue(info.state));
    out["isSaved"] = info.isSaved;
    out["rowCount"] = info.rowCount;
    out["folderRowCount"] = info.folderRowCount;
    out["folderCount"] = info.folderCount;
    out["totalBytes"] = info.totalBytes;
    out["nameKeyKind"] = std::string(NameSortKey::rawValue(info.nameKeyKind));
    out["nameKeyVersion"] = info.nameKeyVersion;
    out["nameKeyLocale"] = info.nameKeyLocale;
    out["isIndexed"] = info.isIndexed;
    out["trackedFolderID"] = info.trackedFolderID ? Json(info.trackedFolderID->rawValue) : Json();
    return out;
}

// A list as `kelvane lists --json` prints it (and `kelprobe app-state`):
// the creation date as every --json gives dates (dateJson), and the count
// of folders its scan could not read.
inline Json listSummaryJson(const KelvaneInfo& info, int64_t unreadableFolders) {
    // Describes the same record as infoJson but under shorter keys: rowCount is "rows" here and
    // totalBytes is "bytes". The two key sets are written separately, so a field added to one
    // doesn't appear in the other.
    Json j = Json::object();
    j["id"] = info.id.rawValue;
    j["name"] = info.name;
    j["state"] = std::string(rawValue(info.state));
    j["rows"] = info.rowCount;
    j["folderRows"] = info.folderRowCount;
    j["folders"] = info.folderCount;
    j["bytes"] = info.totalBytes;
    j["created"] = dateJson(info.created);
    Json roots = Json::array();
    for (const FilePath& root : info.roots) roots.push_back(root.text());
    j["roots"] = roots;
    // Passed in by the caller, as the other values here come from the list's record and this count
    // does not.
    j["unreadableFolders"] = unreadableFolders;
    return j;
}

// The scan settings that change which files a folder's scans list, which
// is what sets apart two tracked folders at one path.
inline std::vector<std::string> listingSettingWords(const ScanProfile& profile) {
    // Words appear in a fixed order and only for settings that are on: a quick scan with folder
    // rows gives "quick", "folder rows". With all three off the result is empty, so a caller that
    // joins the words must allow for no text.
    std::vector<std::string> words;
    if (profile.quickScan) words.emplace_back("quick");
    if (profile.includeHidden) words.emplace_back("hidden");
    if (profile.includeFolders) words.emplace_back("folder rows");
    return words;
}

inline Json trackedFolderJson(const TrackedFolder& folder) {
    Json out = Json::object();
    out["id"] = folder.id.rawValue;
    out["name"] = lossyUtf8(folder.name);
    out["path"] = folder.path.text();
    // Tells only whether a bookmark is stored; its content is not printed.
    out["hasBookmark"] = folder.bookmark.has_value();
    out["volumeUUID"] = folder.volumeUUID ? Json(*folder.volumeUUID) : Json();
    out["rootFileID"] = folder.rootFileID ? Json(*folder.rootFileID) : Json();
    out["profile"] = folder.profile.toJson();
    // Repeats the three settings that listingSettingWords names, which also belong to the profile
    // above. As booleans they show a setting that is off, where the words leave it out. A new
    // setting that changes what is listed has to be added in both places.
    out["listing"] = Json::object({{"quick", folder.profile.quickScan},
                                   {"hidden", folder.profile.includeHidden},
                                   {"folderRows", folder.profile.includeFolders}});
    out["retention"] = folder.retention;
    out["created"] = dateJson(folder.created);
    return out;
}

// A folder of a list with its stored totals (null until computed).
inline Json folderJson(const FolderNode& node) {
    // Identifiers of the parent and the row are optional and become null when unset, so the keys
    // up to "aggregates" are there for each folder.
    Json out = Json::object();
    out["id"] = node.id.description();
    out["number"] = node.id.number();
    out["parent"] = node.parentID ? Json(node.parentID->description()) : Json();
    out["row"] = node.rowID ? Json(node.rowID->description()) : Json();
    out["rootIndex"] = node.rootIndex;
    // A folder name on Linux is a string of bytes and need not be valid UTF-8, which JSON text
    // requires. The conversion may lose bytes, so match folders by id and not by this name.
    out["name"] = lossyUtf8(node.name);
    out["depth"] = node.depth;
    out["path"] = node.path.text();
    out["relativePath"] = node.relativePath.text();
    out["isPackage"] = node.isPackage;
    out["isScanRoot"] = node.isScanRoot;
    out["isDroppedFilesParent"] = node.isDroppedFilesParent;
    // The early return protects the dereference below. The key is still written, as null, so
    // totals not yet computed can be told from totals of zero.
    if (!node.aggregates) {
        out["aggregates"] = Json();
        return out;
    }
    const FolderAggregates& a = *node.aggregates;
    Json totals = Json::object();
    totals["directFiles"] = a.directFiles;
    totals["totalFiles"] = a.totalFiles;
    totals["directFolders"] = a.directFolders;
    totals["totalFolders"] = a.totalFolders;
    totals["directBytes"] = a.directBytes;
    totals["totalBytes"] = a.totalBytes;
    totals["newestModified"] = dateJson(a.newestModified);
    totals["oldestModified"] = dateJson(a.oldestModified);
    // Kind totals can be unset while the other totals exist. Null then means they are not stored,
    // and an empty object means they are stored but hold no kind.
    if (a.kindTotals) {
        Json kinds = Json::object();
        // A kind with 12 files and 3400 bytes gets count 12 and bytes 3400 under its name; kinds
        // that are not in the map are left out, not written as zero.
        for (const auto& [kind, t] : *a.kindTotals)
            kinds[std::string(fileKindName(kind))] = {{"count", t.count}, {"bytes", t.bytes}};
        totals["kindTotals"] = kinds;
    } else {
        totals["kindTotals"] = Json();
    }
    out["aggregates"] = totals;
    return out;
}

}  // namespace kel::cli

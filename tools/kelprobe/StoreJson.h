// The JSON the store probes print for the store's records.
#pragma once

#include "model/Json.h"
#include "model/Text.h"
#include "store/StoreTypes.h"
#include "store/history/TrackedFolder.h"

namespace kel::cli {

// Empty optionals are written as null and not left out, so the set of keys is the same for each
// record.
inline Json infoJson(const KelvaneInfo& info) {
    Json out = Json::object();
    out["id"] = info.id.rawValue;
    // A JSON dump throws by default on bytes that are not valid UTF-8, so the name is converted
    // first. Odd bytes may be lost in the output, which makes it unfit for comparing names byte by
    // byte.
    out["name"] = lossyUtf8(info.name);
    Json roots = Json::array();
    for (const FilePath& r : info.roots) roots.push_back(r.text());
    out["roots"] = roots;
    out["generator"] = info.generator ? Json(*info.generator) : Json();
    // Times are printed as plain second counts, not as ISO text like the dates of the rule probes;
    // "finished" is null while no finish time is recorded.
    out["created"] = info.created.referenceSeconds();
    out["finished"] = info.finished ? Json(info.finished->referenceSeconds()) : Json();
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

inline Json trackedFolderJson(const TrackedFolder& folder) {
    Json out = Json::object();
    out["id"] = folder.id.rawValue;
    out["name"] = lossyUtf8(folder.name);
    out["path"] = folder.path.text();
    // Tells whether a bookmark is stored without printing its content.
    out["hasBookmark"] = folder.bookmark.has_value();
    out["volumeUUID"] = folder.volumeUUID ? Json(*folder.volumeUUID) : Json();
    out["rootFileID"] = folder.rootFileID ? Json(*folder.rootFileID) : Json();
    out["profile"] = folder.profile.toJson();
    out["retention"] = folder.retention;
    out["created"] = folder.created.referenceSeconds();
    return out;
}

}  // namespace kel::cli

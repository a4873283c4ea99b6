/*
 * Prints the history of one file in a tracked folder. The given path is first made relative to the
 * folder, then looked up in the folder's scans to find the newest row, and the versions are
 * followed from that row. They are printed as a JSON array or as a table.
 */
#include "cli/FileVersionsOutput.h"

#include <cstdio>

#include "cli/CommandLine.h"
#include "cli/NumberText.h"
#include "store/diff/DiffEngine.h"
#include "store/format/StorePath.h"
#include "store/history/FileVersions.h"

namespace kel::cli {

namespace {

// The path relative to the folder ("." and ".." resolved), or nothing when
// it lies outside it or is the folder itself.
std::optional<std::string> pathInFolder(const TrackedFolder& folder, const std::string& path) {
    const std::string root = storepath::stripTrailingSlashes(folder.path.bytes());
    // With the folder at "/data", "a/b.txt" becomes "/data/a/b.txt". A path such as "../x" is
    // caught only after it is standardized below.
    const FilePath full(path.starts_with("/") ? path : root + "/" + path);
    // A standardized path ends in no slash ("/" alone excepted).
    std::string relative = DiffEngine::relativePath(full.standardized().bytes(), root);
    if (relative.empty() || relative.starts_with('\x01')) return std::nullopt;
    return relative;
}

// Missing values are written as null, so the keys are the same for each version.
Json versionJson(const FileVersion& v) {
    Json out = Json::object();
    out["list"] = v.snapshot.id.rawValue;
    out["scanned"] = dateJson(v.snapshot.created);
    out["row"] = v.row ? Json(v.row->rawValue) : Json();
    out["change"] = v.change ? Json(std::string(rawValue(*v.change))) : Json();
    std::optional<int64_t> size = v.record ? v.record->size() : std::nullopt;
    out["size"] = size ? Json(*size) : Json();
    out["path"] = v.path ? Json(v.path->text()) : Json();
    return out;
}

}  // namespace

int printFileVersions(FileStore& store, const TrackedFolder& folder, const std::string& path,
                      bool json) {
    const std::string name = shownText(folder.name);
    std::optional<std::string> relative = pathInFolder(folder, path);
    if (!relative)
        throw CommandError(shownText(path) + " is not inside “" + name + "”.", {}, kExitUsage);
    std::vector<VersionRow> rows =
        store.performRead([&](db::Connection& c) { return rowsByPath(c, folder.id, *relative); });
    std::optional<RowID> newest;
    // Walks back from the end, where the newest scan stands, past scans without a row: rows 7, 9
    // and none give 9.
    for (auto it = rows.rbegin(); it != rows.rend() && !newest; ++it) newest = it->row;
    if (!newest)
        throw CommandError("No scan of “" + name + "” lists " + shownText(*relative) + ".");

    const std::vector<FileVersion> versions = fileVersions(store.library(), *newest);
    if (json) {
        Json all = Json::array();
        for (const FileVersion& v : versions) all.push_back(versionJson(v));
        printJson(all);
        return kExitSuccess;
    }
    std::printf("%-*s  %-9s  %10s  %s\n", kShownTimeWidth, "Scanned", "Change", "Size", "Path");
    for (size_t i = 0; i < versions.size(); ++i) {
        const FileVersion& v = versions[i];
        std::optional<int64_t> size = v.record ? v.record->size() : std::nullopt;
        // The first version has no predecessor and passes null. An empty word is shown as "-".
        const std::string change = versionChangeWord(v, i ? &versions[i - 1] : nullptr);
        // The time is printed without a width, so shownTimeColumn must itself fill kShownTimeWidth
        // to stay under the header.
        std::printf("%s  %-9s  %10s  %s\n", shownTimeColumn(v.snapshot.created).c_str(),
                    change.empty() ? "-" : change.c_str(),
                    size ? byteCountText(*size).c_str() : "-",
                    v.path ? shownPath(*v.path).c_str() : "-");
    }
    return kExitSuccess;
}

}  // namespace kel::cli

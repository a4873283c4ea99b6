// Manifests of stored lists: the MD5 and SHA-256 values a scan recorded.
#include <set>

#include "analysis/manifest/Manifest.h"
#include "store/FileStore.h"
#include "store/views/ViewSpec.h"

namespace kel {
namespace {

// The whole list, in row-id (scan) order. Folder rows are read too, so a
// package that is stored as a folder row still gives its entry; plain
// folders are passed over by the callers.
ViewSpec wholeList(ListID list) {
    ViewSpec view;
    view.list = list;
    view.includeFolderRows = true;
    view.now = TimePoint::now();
    return view;
}

std::optional<std::string_view> textOf(const FileRecord& record, ColumnID column) {
    const CellValue* cell = record.values.find(column);
    if (!cell) return std::nullopt;
    return cell->stringValue();
}

// The path of `file` relative to `root` when it lies below it, else the
// whole path.
std::string_view relativePath(const FilePath& file, const FilePath& root) {
    std::string prefix = root.bytes();
    if (!prefix.ends_with('/')) prefix += '/';
    const std::string_view path = file.bytes();
    if (path.starts_with(prefix)) return path.substr(prefix.size());
    return path;
}

}  // namespace

Manifest Manifest::fromList(FileStore& store, ListID list, const std::string& name) {
    const KelvaneInfo info = store.lists().info(list);
    struct Row {
        FilePath file;
        size_t root;  // index into `roots`
        ChecksumAlgorithm algorithm;
        std::string hash;
    };
    std::vector<Row> rows;
    std::vector<FilePath> roots;
    store.views().forEachRecord(
        wholeList(list), {ColumnID::sha256, ColumnID::md5}, [&](FileRecord&& r) {
            if (r.isDirectory && !r.isPackage) return true;
            ChecksumAlgorithm algorithm;
            std::string_view hash;
            if (auto sha256 = textOf(r, ColumnID::sha256); sha256 && sha256->size() == 64) {
                algorithm = ChecksumAlgorithm::sha256;
                hash = *sha256;
            } else if (auto md5 = textOf(r, ColumnID::md5); md5 && md5->size() == 32) {
                algorithm = ChecksumAlgorithm::md5;
                hash = *md5;
            } else {
                return true;
            }
            size_t root = 0;
            while (root < roots.size() && roots[root] != r.scanRoot) ++root;
            if (root == roots.size()) roots.push_back(r.scanRoot);
            rows.push_back({std::move(r.url), root, algorithm, std::string(hash)});
            return true;
        });

    // Rows from several roots keep their absolute paths, so that every
    // entry names its own file; there is then no single root.
    const bool oneRoot = roots.size() == 1;
    ManifestEntries entries;
    size_t bytes = 0;
    for (const Row& row : rows) bytes += row.file.bytes().size() + row.hash.size();
    entries.reserve(rows.size(), bytes);
    for (const Row& row : rows)
        entries.add(
            oneRoot ? relativePath(row.file, roots[row.root]) : std::string_view(row.file.bytes()),
            row.algorithm, row.hash);
    std::vector<Row>().swap(rows);
    std::optional<FilePath> root;
    if (oneRoot) root = roots.front();
    Manifest manifest(std::move(entries), Format::list, name, std::move(root));

    if (info.profile) {
        manifest.discovery.packageContents = info.profile->scanPackages;
        manifest.discovery.subfolders = info.profile->includeSubfolders;
        manifest.discovery.hiddenFiles = info.profile->includeHidden;
        if (info.profile->kindFilter != KindFilter::any)
            manifest.discovery.noNewFilesBecause = "The list has only some kinds of files.";
    }
    if (info.query)
        manifest.discovery.noNewFilesBecause = "The list was made from picked or filtered rows.";
    if (info.roots.size() >= 2)
        manifest.discovery.noNewFilesBecause = "The list was made from several folders.";
    return manifest;
}

bool Manifest::listHasChecksums(FileStore& store, ListID list) {
    bool found = false;
    try {
        store.views().forEachRecord(
            wholeList(list), {ColumnID::sha256, ColumnID::md5}, [&](FileRecord&& r) {
                auto sha256 = textOf(r, ColumnID::sha256);
                auto md5 = textOf(r, ColumnID::md5);
                found = (sha256 && !sha256->empty()) || (md5 && !md5->empty());
                return !found;
            });
    } catch (const std::exception&) {
        // Answers what was found before the failure.
    }
    return found;
}

}  // namespace kel

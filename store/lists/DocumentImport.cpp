// Importing a list document as a new stored list, through a list writer.
// The document comes from outside, so its paths are confined to its roots
// before anything is written; a failure while writing removes the
// half-written list again.
#include "model/ListDocument.h"
#include "store/lists/Lists.h"
#include "store/write/ListWriter.h"

namespace kel {

namespace {

std::string importedListName(const KelvaneDocument& document,
                             const std::optional<std::string>& name) {
    if (name) return *name;
    if (!document.roots.empty()) {
        // The file-system root has no last component; it names itself.
        const FilePath root(document.roots[0]);
        const std::string_view last = root.lastComponent();
        return last.empty() ? root.bytes() : std::string(last);
    }
    return "Imported";
}

}  // namespace

ListID Lists::importDocument(const KelvaneDocument& document,
                             const std::optional<std::string>& name, int64_t batchSize) {
    confineDocumentPaths(document);
    const std::vector<FileRecord> records = documentRecords(document);
    // The roots exactly as the records carry them as scan roots.
    std::vector<FilePath> roots;
    roots.reserve(document.roots.size());
    for (const std::string& root : document.roots) roots.emplace_back(root);

    std::optional<Json> query;
    if (document.query) query = document.query->toJson();
    std::unique_ptr<ListWriter> writer =
        makeListWriter(importedListName(document, name), document.profile, roots, query,
                       document.generator, document.created);
    writer->appendAll(records, batchSize);
    return writer->listID();
}

}  // namespace kel

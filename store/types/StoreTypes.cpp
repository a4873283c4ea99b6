/*
 * Computes the hashes of the store's value types, and gives list states their names. Each hash()
 * feeds its fields in a fixed order into a fresh Hasher, and nested values such as a profile, a
 * folder node or its aggregates contribute their own finished hash. The structs' == is defaulted
 * and picks up a new field by itself, but here it has to be added by hand. Nothing that == ignores
 * may be fed, or equal values could hash differently.
 */
#include "store/types/StoreTypes.h"

#include "model/Hasher.h"

namespace kel {

namespace {

// The presence flag goes in first, so that an absent time differs in its input from a present time
// of 0 seconds.
void feed(Hasher& h, const std::optional<TimePoint>& t) {
    h.feed(t.has_value());
    if (t) h.feed(t->unixSeconds());
}

template <class ID>
void feedID(Hasher& h, const std::optional<ID>& id) {
    h.feed(id.has_value());
    if (id) h.feed(id->rawValue);
}

}  // namespace

std::string_view rawValue(KelvaneInfo::State state) {
    switch (state) {
        case KelvaneInfo::State::scanning:
            return "scanning";
        case KelvaneInfo::State::finished:
            return "finished";
        case KelvaneInfo::State::cancelled:
            return "cancelled";
    }
    // Reached only by a number outside the enum, for example one cast from an integer.
    return "scanning";
}

uint64_t KelvaneInfo::hash() const {
    Hasher h;
    h.feed(id.rawValue);
    h.feed(name);
    // The count comes before the paths, marking where the list of roots ends and the following
    // fields begin.
    h.feed(static_cast<uint64_t>(roots.size()));
    for (const FilePath& r : roots) h.feed(r.bytes());
    h.feed(profile.has_value());
    if (profile) h.feed(profile->hash());
    h.feed(query.has_value());
    if (query) h.feed(query->dump());
    h.feed(generator.has_value());
    if (generator) h.feed(*generator);
    h.feed(created.unixSeconds());
    feed(h, finished);
    h.feed(static_cast<int64_t>(state));
    h.feed(isSaved);
    h.feed(rowCount);
    h.feed(folderRowCount);
    h.feed(folderCount);
    h.feed(totalBytes);
    h.feed(NameSortKey::rawValue(nameKeyKind));
    h.feed(nameKeyVersion);
    h.feed(nameKeyLocale);
    h.feed(isIndexed);
    feedID(h, trackedFolderID);
    return h.value();
}

uint64_t FolderAggregates::hash() const {
    Hasher h;
    for (int64_t v :
         {directFiles, totalFiles, directFolders, totalFolders, directBytes, totalBytes})
        h.feed(v);
    feed(h, newestModified);
    feed(h, oldestModified);
    h.feed(kindTotals.has_value());
    if (kindTotals) {
        h.feed(static_cast<uint64_t>(kindTotals->size()));
        // std::map iterates in key order, so equal maps feed the same sequence however they were
        // filled.
        for (const auto& [kind, totals] : *kindTotals) {
            h.feed(rawValue(kind));
            h.feed(totals.count);
            h.feed(totals.bytes);
        }
    }
    return h.value();
}

uint64_t FolderNode::hash() const {
    Hasher h;
    h.feed(id.rawValue);
    feedID(h, parentID);
    feedID(h, rowID);
    h.feed(rootIndex);
    h.feed(name);
    h.feed(depth);
    h.feed(path.bytes());
    h.feed(relativePath.bytes());
    h.feed(isPackage);
    h.feed(isScanRoot);
    h.feed(isDroppedFilesParent);
    h.feed(aggregates.has_value());
    if (aggregates) h.feed(aggregates->hash());
    return h.value();
}

// Returns a copy, empty for a folder entry, whereas folderNode() points into this entry.
std::optional<RowID> TreeEntry::fileRow() const {
    auto p = std::get_if<RowID>(&payload_);
    return p ? std::optional<RowID>(*p) : std::nullopt;
}

uint64_t TreeEntry::hash() const {
    Hasher h;
    // The flag separates a folder from a file row whose identifier happens to equal the folder's
    // hash.
    h.feed(isFolder());
    // The payload is one of two types, so when there is no folder node, fileRow() holds a value
    // and can be dereferenced.
    if (const FolderNode* f = folderNode())
        h.feed(f->hash());
    else
        h.feed(fileRow()->rawValue);
    return h.value();
}

uint64_t FolderMatch::hash() const {
    Hasher h;
    h.feed(folder.hash());
    h.feed(directMatches);
    h.feed(totalMatches);
    h.feed(totalMatchedBytes);
    return h.value();
}

uint64_t ViewTotals::hash() const {
    Hasher h;
    h.feed(count);
    h.feed(folderRows);
    h.feed(bytes);
    return h.value();
}

}  // namespace kel

// What one record becomes in the library: its row in `file`, its rows in the
// full-text tables, and the folder rows that place it in the list's tree.
// Folders are kept in memory by their path under canonical equivalence, so
// nothing is read back from the database while rows are written.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "model/Text.h"
#include "store/folders/FolderTotals.h"
#include "store/format/CellCodec.h"
#include "store/format/RowFlags.h"
#include "store/format/Schema.h"
#include "store/format/StorePath.h"
#include "store/format/TreeKey.h"
#include "store/types/FileStoreError.h"
#include "store/types/StoredBytes.h"
#include "store/write/ListWriter.h"

namespace kel {

namespace {

const char* kInsertFolderSQL =
    "INSERT INTO folder (id, list_id, parent_id, root, name, name_key, depth, path, rel_path, "
    "order_key, "
    "flags)\nVALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const char* kLinkFolderSQL = "UPDATE folder SET row_id = ? WHERE id = ?";
const char* kInsertFtsSQL = "INSERT INTO file_fts(rowid, c_name) VALUES (?, ?)";
const char* kInsertTriSQL = "INSERT INTO file_tri(rowid, c_name) VALUES (?, ?)";

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Resets the statement, binds the integers as parameters 1…n and steps once.
void executeWithIntegers(db::Statement& s, std::initializer_list<int64_t> values) {
    s.reset();
    int index = 0;
    for (int64_t v : values) s.bindInt64(++index, v);
    if (s.step())
        throw db::DatabaseError::sqlite(SQLITE_ERROR, "statement returned a row", s.sql());
}

}  // namespace

ListWriter::BatchStatements ListWriter::prepareBatch(db::Connection& c) {
    BatchStatements s;
    s.fts.emplace(c.cached(kInsertFtsSQL));
    if (hasTrigram_) s.tri.emplace(c.cached(kInsertTriSQL));
    s.link.emplace(c.cached(kLinkFolderSQL));
    return s;
}

void ListWriter::insertFolderRow(db::Connection& c, int64_t id, std::optional<int64_t> parent,
                                 int64_t rootIndex, const std::string& name,
                                 const db::Bytes& nameKey, int64_t depth, const std::string& path,
                                 const std::string& relativePath, const db::Bytes& orderKey,
                                 int64_t flags) {
    // Names and paths keep their bytes: TEXT when they are UTF-8, else BLOB.
    c.run(kInsertFolderSQL, id, listID_.rawValue, parent, rootIndex, FilePath(name),
          db::Blob(nameKey), depth, FilePath(path), FilePath(relativePath), db::Blob(orderKey),
          flags);
}

const std::string& ListWriter::topKey(const std::string& path) {
    auto it = topKeys_.find(path);
    if (it == topKeys_.end()) it = topKeys_.emplace(path, storepath::canonicalKey(path)).first;
    return it->second;
}

const ListWriter::Folder& ListWriter::insertFolder(db::Connection& c, const std::string& path,
                                                   int64_t rootIndex, int64_t flags) {
    const std::string& key = topKey(path);
    if (auto it = folders_.find(key); it != folders_.end()) return it->second;
    std::string name = storepath::pathName(path);
    Folder folder;
    folder.id = FolderID(listID_, uint32_t(nextFolderOrd_)).rawValue;
    ++nextFolderOrd_;
    folder.key = TreeKey::rootKey(static_cast<uint32_t>(rootIndex));
    folder.depth = 0;
    folder.topPath = path;
    insertFolderRow(c, folder.id, std::nullopt, rootIndex, name, NameSortKey::key(name, keyKind_),
                    0, path, "", folder.key, flags);
    return folders_.emplace(key, std::move(folder)).first->second;
}

const ListWriter::Folder& ListWriter::ensureFolder(db::Connection& c, const std::string& path,
                                                   const std::string& topPath, int64_t rootIndex,
                                                   bool isPackage) {
    return ensureFolder(c, path, storepath::canonicalKey(path), topPath, rootIndex, isPackage);
}

const ListWriter::Folder& ListWriter::ensureFolder(db::Connection& c, const std::string& path,
                                                   const std::string& key,
                                                   const std::string& topPath, int64_t rootIndex,
                                                   bool isPackage) {
    if (auto it = folders_.find(key); it != folders_.end()) return it->second;
    const std::string& topKey = this->topKey(topPath);
    const std::string topPrefix = storepath::childPrefix(topKey);

    // Climbs to the nearest folder already made (or the top folder), noting
    // the missing ones innermost first. Iterative, so no depth of input can
    // exhaust the stack; a key is derived from its child's key ("/" is never
    // part of a composition, so the canonical form of a UTF-8 path is that
    // of its components), so canonical equivalence is computed once a chain.
    struct Missing {
        std::string path;
        std::string key;
    };
    std::vector<Missing> missing;
    std::string currentPath = path;
    std::string currentKey = key;
    bool validText = isValidUtf8(currentPath);
    const Folder* parent = nullptr;
    for (;;) {
        if (auto it = folders_.find(currentKey); it != folders_.end()) {
            parent = &it->second;
            break;
        }
        if (currentKey == topKey || !startsWith(currentKey, topPrefix)) {
            parent = &insertFolder(c, currentPath, rootIndex, folder_flag::scanRoot);
            break;
        }
        std::string parentPath = storepath::parentPath(currentPath);
        std::string parentKey;
        if (validText) {
            parentKey = storepath::parentPath(currentKey);
        } else {
            validText = isValidUtf8(parentPath);
            parentKey = storepath::canonicalKey(parentPath);
        }
        missing.push_back({std::move(currentPath), std::move(currentKey)});
        currentPath = std::move(parentPath);
        currentKey = std::move(parentKey);
    }

    // The missing folders, outermost first. (References into the map stay
    // valid while it grows.)
    const size_t topComponents = storepath::componentCount(topPath);
    for (size_t i = missing.size(); i-- > 0;) {
        Missing& m = missing[i];
        std::string name = storepath::pathName(m.path);
        db::Bytes nameKey = NameSortKey::key(name, keyKind_);
        Folder folder;
        folder.id = FolderID(listID_, uint32_t(nextFolderOrd_)).rawValue;
        ++nextFolderOrd_;
        folder.key = TreeKey::childKey(parent->key, name, nameKey);
        folder.depth = parent->depth + 1;
        folder.topPath = parent->topPath;
        std::string relative = storepath::dropComponents(m.path, topComponents);
        insertFolderRow(c, folder.id, parent->id, rootIndex, name, nameKey, folder.depth, m.path,
                        relative, folder.key, i == 0 && isPackage ? folder_flag::package : 0);
        parent = &folders_.emplace(std::move(m.key), std::move(folder)).first->second;
    }
    return *parent;
}

ListWriter::EncodedRow ListWriter::encodeRow(const FileRecord& record) const {
    EncodedRow row;
    row.record = &record;
    int64_t flags =
        (record.isDirectory ? row_flag::directory : 0) | (record.isPackage ? row_flag::package : 0);
    if (record.issues.contains(RecordIssues::mediaTimedOut())) flags |= row_flag::mediaSkipped;
    if (record.issues.contains(RecordIssues::metadataTimedOut())) flags |= row_flag::detailsSkipped;
    if (record.issues.contains(RecordIssues::unreadable())) flags |= row_flag::unreadable;

    // Name and path are never NULL: a record without them gets them from
    // its URL, and the row is flagged so reads can tell.
    row.recordName = record.values.find(ColumnID::name);
    if (!row.recordName) {
        row.filledName.emplace(CellValue::text(record.url.name()));
        flags |= row_flag::nameFilledIn;
    }
    row.recordPath = record.values.find(ColumnID::path);
    if (!row.recordPath) {
        row.filledPath.emplace(CellValue::text(record.url.text()));
        flags |= row_flag::pathFilledIn;
    }
    if (storepath::isDirectoryURL(record.url)) flags |= row_flag::directoryURL;
    row.flags = flags;

    // The URL is stored only when the path cell does not give it back.
    std::optional<std::string_view> pathText = row.pathCell()->stringValue();
    if (!pathText || storepath::rebuiltURL(*pathText, flags & row_flag::directoryURL) != record.url)
        row.urlColumn = storepath::fileURLText(record.url);

    // Lower-cased as filters lower-case the extensions they look for, so
    // "JPÉG" is found by ".jpég" in SQL as it is record by record.
    row.extension = record.lowercasedExtension();
    const CellValue* name = row.nameCell();
    row.nameKey = name->isText() ? NameSortKey::key(*name->stringValue(), keyKind_)
                                 : NameSortKey::key(record.url.name(), keyKind_);

    // Folders are placed by the paths' bytes; texts are only for cells.
    row.rootPath = storepath::stripTrailingSlashes(record.scanRoot.bytes());
    row.itemPath = storepath::stripTrailingSlashes(record.url.bytes());
    row.itemKey = storepath::canonicalKey(row.itemPath);
    row.parentPath = storepath::parentPath(row.itemPath);
    row.parentKey = storepath::canonicalKey(row.parentPath);
    row.treatedAsFolder = record.isDirectory && (!record.isPackage || scanPackages_);

    // The record's cells are sorted by column, so one pass finds them all.
    auto cell = record.values.begin();
    const auto cellsEnd = record.values.end();
    for (ColumnID id : ColumnRegistry::allColumns()) {
        size_t i = index(id);
        if (id == ColumnID::name || id == ColumnID::path) {
            row.mask.set(i);
            continue;
        }
        while (cell != cellsEnd && index(cell->first) < i) ++cell;
        if (cell != cellsEnd && cell->first == id) {
            row.mask.set(i);
            row.cells[i] = &cell->second;
        }
    }
    return row;
}

std::vector<ListWriter::EncodedRow> ListWriter::encode(std::span<const FileRecord> records) const {
    std::vector<EncodedRow> rows;
    rows.reserve(records.size());
    for (const FileRecord& record : records) rows.push_back(encodeRow(record));
    return rows;
}

void ListWriter::insertRow(const EncodedRow& encoded, BatchStatements& statements,
                           db::Connection& c) {
    const FileRecord& record = *encoded.record;
    if (record.id < 0 || record.id > int64_t(0xFFFFFFFF))
        throw FileStoreError::invalidRecordID(record.id);
    const int64_t rowID = RowID(listID_, uint32_t(record.id)).rawValue;
    int64_t flags = encoded.flags;
    const CellValue* nameCell = encoded.nameCell();
    const CellValue* pathCell = encoded.pathCell();

    const int64_t rootIndex = indexOfRoot(record.scanRoot);
    const std::string& rootPath = encoded.rootPath;
    const std::string& itemPath = encoded.itemPath;
    const bool treatedAsFolder = encoded.treatedAsFolder;

    const std::string& rootKey = topKey(rootPath);
    const std::string& itemKey = encoded.itemKey;
    // Inside the root: the item's key starts with the root's key and a "/"
    // (the root "/" is its own prefix).
    const bool insideRoot =
        itemKey != rootKey && startsWith(itemKey, rootKey) &&
        (rootKey == "/" || (itemKey.size() > rootKey.size() && itemKey[rootKey.size()] == '/'));
    std::optional<int64_t> folderID;
    auto linkOwnFolder = [&](const Folder& own) {
        executeWithIntegers(**statements.link, {rowID, own.id});
        flags |= row_flag::folderRow;
    };
    if (insideRoot) {
        insertFolder(c, rootPath, rootIndex, folder_flag::scanRoot);
        int64_t parentID =
            ensureFolder(c, encoded.parentPath, encoded.parentKey, rootPath, rootIndex, false).id;
        if (treatedAsFolder)
            linkOwnFolder(
                ensureFolder(c, itemPath, itemKey, rootPath, rootIndex, record.isPackage));
        folderID = parentID;
    } else if (itemKey == rootKey && treatedAsFolder) {
        linkOwnFolder(insertFolder(c, rootPath, rootIndex, folder_flag::scanRoot));
    } else {
        const std::string& parentPath = encoded.parentPath;
        int64_t topRoot = rootIndex;
        if (itemKey != rootKey) {
            topRoot = kOrphanRootBase + orphanTops_;
            if (!folders_.count(encoded.parentKey)) ++orphanTops_;
        }
        int64_t topID = insertFolder(c, parentPath, topRoot, folder_flag::droppedFilesParent).id;
        if (treatedAsFolder)
            linkOwnFolder(
                ensureFolder(c, itemPath, itemKey, parentPath, topRoot, record.isPackage));
        folderID = topID;
    }

    // The row itself, through the insert that names exactly its cells.
    // The cells outlive the step, so they are bound in place.
    const schema::CellMask& mask = encoded.mask;
    auto lease = statements.rows.find(mask);
    if (lease == statements.rows.end())
        lease = statements.rows.emplace(mask, c.cached(schema::rowInsertSQL(mask))).first;
    db::Statement& row = *lease->second;
    row.reset();  // every parameter NULL until bound
    row.bindInt64(1, rowID);
    row.bindInt64(2, rootIndex);
    row.bindInt64(3, rawValue(record.kind));
    row.bindInt64(4, flags);
    if (folderID) row.bindInt64(5, *folderID);
    // The encoded row outlives the step: its texts are bound in place.
    row.bindTextInPlace(6, encoded.extension);
    row.bindBlob(7, encoded.nameKey);
    if (encoded.urlColumn) row.bindTextInPlace(8, *encoded.urlColumn);
    int parameter = schema::kRowInsertFirstCell;
    OwnFileTotals::StoredCell size, date;
    for (size_t i = 0; i < kColumnCount; ++i) {
        if (!mask[i]) continue;
        const ColumnID id = ColumnRegistry::allColumns()[i];
        const CellValue* value = id == ColumnID::name   ? nameCell
                                 : id == ColumnID::path ? pathCell
                                                        : encoded.cells[i];
        const uint8_t stored =
            bindCellValueInPlace(value, ColumnRegistry::valueType(id), row, parameter++);
        columnTypes_[i] |= stored;
        if (id == ColumnID::size) size = {stored, value};
        if (id == ColumnID::date) date = {stored, value};
    }
    if (record.identity) {
        const int64_t volume =
            indexOfVolume(record.identity->volumeUUID, record.identity->isLocalVolume);
        row.bindInt64(parameter, static_cast<int64_t>(record.identity->fileID));
        row.bindInt64(parameter + 1, volume);
        if (!(flags & row_flag::folderRow))
            ownFiles_.addIdentity(rowID, record.identity->fileID, volume);
    }
    try {
        row.step();
    } catch (const db::DatabaseError& e) {
        row.reset();
        if (e.primaryCode() == SQLITE_CONSTRAINT)
            throw FileStoreError::duplicateRecordID(record.id);
        throw;
    }
    row.reset();

    for (auto* fullText : {&statements.fts, &statements.tri}) {
        if (!*fullText) continue;
        db::Statement& s = ***fullText;
        s.reset();
        s.bindInt64(1, rowID);
        bindCellValueInPlace(nameCell, ColumnValueType::text, s, 2);
        s.step();
        s.reset();
    }

    if (folderID && !(flags & row_flag::folderRow))
        ownFiles_.add(*folderID, record.kind, size, date);
    ++rowCount_;
    if (treatedAsFolder) {
        ++folderRowCount_;
    } else if (std::optional<int64_t> size = record.size()) {
        totalBytes_ = saturatingAdd(totalBytes_, *size);
    }
}

}  // namespace kel

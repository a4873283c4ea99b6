// Scans of one folder as the history tests spell them: rows by path below
// the scanned folder with a size, a modification date, a checksum word and
// an inode on a volume, written by the list writer as a scan leaves them,
// optionally as a snapshot of a tracked folder.
#pragma once

// Tables of rows name only the fields that matter; the rest stay empty.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "model/Text.h"
#include "testing/HistoryTestSupport.h"

namespace kel::testing {

struct SnapshotRow {
    std::string path;  // below the scanned folder
    std::optional<int64_t> size;
    std::optional<double> date;
    std::optional<uint64_t> sha;  // the checksum's last digits; the rest are 0
    std::optional<uint64_t> inode;
    std::string uuid = "VOL-1";
    bool local = true;
    FileKind kind = FileKind::text;
};

struct SnapshotSpec {
    std::vector<SnapshotRow> rows;
    std::string root = "/r";
    double created = 100;
    KelvaneInfo::State state = KelvaneInfo::State::finished;
    std::optional<TrackedFolderID> folder;
    std::vector<std::string> unreadable;  // absolute folder paths
};

inline std::string checksumText(uint64_t last) {
    char text[65];
    std::snprintf(text, sizeof text, "%048d%016llx", 0, static_cast<unsigned long long>(last));
    return text;
}

inline FileRecord snapshotRecord(int64_t id, const SnapshotSpec& spec, const SnapshotRow& row) {
    const std::string full = (spec.root == "/" ? "/" : spec.root + "/") + row.path;
    FileRecord r = fileRecord(id, full, spec.root, row.size, row.kind);
    r.setValue(ColumnID::path, CellValue::text(lossyUtf8(full)));
    r.setValue(ColumnID::name, CellValue::text(lossyUtf8(r.url.lastComponent())));
    if (row.date)
        r.setValue(ColumnID::date, CellValue::date(TimePoint::fromReferenceSeconds(*row.date)));
    if (row.sha) r.setValue(ColumnID::sha256, CellValue::text(checksumText(*row.sha)));
    if (row.inode) r.identity = FileIdentity{*row.inode, row.uuid, row.local};
    return r;
}

inline ListID writeSnapshot(const std::shared_ptr<FileStore>& store, const SnapshotSpec& spec) {
    ScanProfile profile;
    profile.name = "Default";
    ScanStructure structure;
    structure.roots.push_back({FilePath(spec.root), true});
    structure.unreadableFolders = spec.unreadable;
    auto writer =
        store->lists().makeListWriter("Scan", profile, {FilePath(spec.root)}, std::nullopt, "test",
                                      TimePoint::fromReferenceSeconds(spec.created));
    writer->addStructure(structure);
    std::vector<FileRecord> batch;
    int64_t id = 0;
    for (const SnapshotRow& row : spec.rows) batch.push_back(snapshotRecord(id++, spec, row));
    writer->appendBatch(batch);
    const ListID list = writer->listID();
    if (spec.folder) store->history().linkList(list, *spec.folder);
    if (spec.state == KelvaneInfo::State::finished) writer->finish();
    if (spec.state == KelvaneInfo::State::cancelled) writer->cancel(true);
    return list;
}

}  // namespace kel::testing

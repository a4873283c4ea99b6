/*
 * Picks what a history row's artwork is made from: a folder entry comes first, then the row's file
 * record, then the bare path. A package keeps its extension and isn't shown as a folder.
 */
#include "app/history/ChangeArtwork.h"

#include "model/FilePath.h"

namespace kel {

RowArtwork changeArtwork(const ChangeRow* row, const ChangeEntry& entry) {
    const std::string path(entry.path());
    if (entry.isFolder()) return RowArtwork{path, "", true, false};
    const FileRecord* record = row && row->record() ? &*row->record() : nullptr;
    if (!record) return RowArtwork{path, std::string(FilePath(path).extension()), false, false};
    if (record->isDirectory && !record->isPackage)
        return RowArtwork{record->url.bytes(), "", true, false};
    return RowArtwork{record->url.bytes(), std::string(record->url.extension()), false,
                      record->isPackage};
}

}  // namespace kel

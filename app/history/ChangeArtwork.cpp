#include "app/history/ChangeArtwork.h"

namespace kel {

RowArtwork changeArtwork(const ChangeRow* row, const ChangeEntry& entry) {
    if (entry.isFolder()) return RowArtwork{entry.path.bytes(), "", true, false};
    const FileRecord* record = row && row->record() ? &*row->record() : nullptr;
    if (!record)
        return RowArtwork{entry.path.bytes(), std::string(entry.path.extension()), false, false};
    if (record->isDirectory && !record->isPackage)
        return RowArtwork{record->url.bytes(), "", true, false};
    return RowArtwork{record->url.bytes(), std::string(record->url.extension()), false,
                      record->isPackage};
}

}  // namespace kel

// What a scan streams to its consumer: progress, the folder structure (once,
// before any record, for tree scans) and batches of records in their final
// order.
#pragma once

#include <variant>
#include <vector>

#include "model/FileRecord.h"
#include "model/ScanProfile.h"

namespace kel {

using RecordBatch = std::vector<FileRecord>;

using ScanEvent = std::variant<ScanProgress, RecordBatch>;
using ScanTreeEvent = std::variant<ScanProgress, ScanStructure, RecordBatch>;

inline bool isRecords(const ScanTreeEvent& event) {
    return std::holds_alternative<RecordBatch>(event);
}

}  // namespace kel

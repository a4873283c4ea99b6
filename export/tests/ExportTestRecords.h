// Small record and source builders shared by the export tests.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "export/ColumnRenderer.h"
#include "export/ExportRecordSource.h"
#include "export/RecordArraySource.h"

namespace kel::testing {

// The name cell is taken from the last component of the path, so the two can't disagree. Without a
// size the cell stays unset, which differs from a size of 0.
inline FileRecord fileRecord(const std::string& path, std::optional<int64_t> size = std::nullopt,
                             FileKind kind = FileKind::other) {
    FileRecord r;
    r.url = FilePath(path);
    r.kind = kind;
    r.values.set(ColumnID::name, CellValue::text(std::string(FilePath(path).lastComponent())));
    r.values.set(ColumnID::path, CellValue::text(path));
    // Tests whether a size was given, not its value, so 0 is stored.
    if (size) r.values.set(ColumnID::size, CellValue::integer(*size));
    return r;
}

// Record i has id i and a size of i * 1000 bytes, so the first one is empty and record 2 has 2000
// bytes.
inline std::vector<FileRecord> numberedRecords(size_t n) {
    std::vector<FileRecord> records;
    for (size_t i = 0; i < n; ++i) {
        FileRecord r = fileRecord("/data/file" + std::to_string(i) + ".txt", int64_t(i * 1000));
        r.id = int64_t(i);
        records.push_back(std::move(r));
    }
    return records;
}

// Fixed locale and time zone keep expected texts independent of the machine. The legacy argument
// sets both legacy flags together.
inline ExportOptions testOptions(std::vector<ColumnID> columns, bool legacy = true) {
    ExportOptions options(std::move(columns), SizeUnit::automatic, {}, "");
    options.locale = "en_US";
    options.timeZone = "UTC";
    options.legacyCompatible = legacy;
    options.legacySkipUntitledColumns = legacy;
    return options;
}

// Delivers the records in batches and fails when asked for batch number
// `failingBatch` (counted from 1); 0 never fails.
class FailingSource : public ExportRecordSource {
  public:
    // batchSize must be at least 1, as with 0 the position would never advance and the stream
    // would never end.
    FailingSource(std::vector<FileRecord> records, size_t batchSize, size_t failingBatch)
        : records_(std::move(records)), batchSize_(batchSize), failingBatch_(failingBatch) {}

    int64_t count(const CancellationToken&) const override { return int64_t(records_.size()); }
    // Each call starts a fresh stream at the first record with its own pull count. The stream
    // refers to this source, which must outlive it.
    std::unique_ptr<ExportBatchStream> batches() const override {
        return std::make_unique<Stream>(*this);
    }

  private:
    struct Stream : ExportBatchStream {
        explicit Stream(const FailingSource& s) : source(s) {}
        std::optional<ExportBatch> next(const CancellationToken&) override {
            ++pulls;
            // Checked before the end of the records, so a failing batch number just past the last
            // batch still throws.
            if (source.failingBatch_ != 0 && pulls == source.failingBatch_)
                throw std::runtime_error("the source failed");
            if (position >= source.records_.size()) return std::nullopt;
            // Cuts the last batch short: with 2500 records in batches of 1000 the third runs from
            // 2000 to 2500.
            size_t end = std::min(source.records_.size(), position + source.batchSize_);
            current.assign(source.records_.begin() + long(position),
                           source.records_.begin() + long(end));
            position = end;
            return ExportBatch(current);
        }
        const FailingSource& source;
        std::vector<FileRecord> current;
        size_t position = 0;
        size_t pulls = 0;
    };

    std::vector<FileRecord> records_;
    size_t batchSize_;
    size_t failingBatch_;
};

}  // namespace kel::testing

/*
 * Turns the changes of a comparison into batches of stored file records for export, with extra
 * text columns worked out from each change. Every constructor ends in one immutable Entries
 * object, which the streams and the column functions share. A pull claims a range of entry
 * indexes, reads the rows list by list, then puts the records back in entry order. The entry index
 * written into each record's id is what leads a column function back to its change.
 */
#include "kit/DiffRecordSource.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_map>

#include "model/Text.h"
#include "store/FileStore.h"
#include "store/diff/ChangeWording.h"

namespace kel {

namespace {

// One pass over the entries: its own position, taken under a lock, and the
// batch it last delivered.
class DiffBatchStream : public ExportBatchStream {
  public:
    DiffBatchStream(std::shared_ptr<FileStore> store,
                    std::shared_ptr<const DiffRecordSource::Entries> entries, int64_t batchSize)
        : store_(std::move(store)), entries_(std::move(entries)), batchSize_(batchSize) {}

    std::optional<ExportBatch> next(const CancellationToken& token) override {
        // Checked before a range is claimed, so a cancelled pull uses up no entries.
        token.throwIfCancelled();
        const int64_t total = int64_t(entries_->size());
        int64_t start = 0, end = 0;
        {
            // The lock covers only the claim of the range; the store is read after it is released.
            // With 2500 entries and a batch size of 1000, the pulls claim 0–999, 1000–1999 and
            // 2000–2499, and the next one finds the end.
            std::lock_guard lock(mutex_);
            start = next_;
            end = std::min(start + batchSize_, total);
            next_ = std::max(end, start);
        }
        if (start >= total) return std::nullopt;

        // The row of each entry, grouped by list in entry order.
        std::map<ListID, std::vector<RowID>> byList;
        for (int64_t i = start; i < end; ++i) {
            const ChangeEntry& entry = (*entries_)[size_t(i)];
            const std::optional<RowID> row = entry.target() ? entry.target() : entry.base();
            if (row) byList[row->list()].push_back(*row);
        }
        // Keyed by the full row id, rebuilt with the list in the upper 32 bits: list 3, record 7
        // gives 3 × 4294967296 + 7 = 12884901895.
        std::unordered_map<RowID, FileRecord> found;
        for (const auto& [list, ids] : byList) {
            // A stored record carries its number within the list.
            for (FileRecord& record : store_->views().records(ids))
                found.insert_or_assign(RowID((list.rawValue << 32) | record.id), std::move(record));
        }

        batch_.clear();
        // The second pass restores the entry order, which the grouping by list has lost.
        for (int64_t i = start; i < end; ++i) {
            const ChangeEntry& entry = (*entries_)[size_t(i)];
            const std::optional<RowID> row = entry.target() ? entry.target() : entry.base();
            if (!row) continue;
            auto it = found.find(*row);
            if (it == found.end()) continue;
            // Copied, not moved, because a later entry of the batch may concern the same row.
            FileRecord record = it->second;
            // The index counts from the source's first entry, not the batch's, and skipped rows
            // leave gaps in it.
            record.id = i;
            batch_.push_back(std::move(record));
        }
        return ExportBatch(batch_);
    }

  private:
    std::shared_ptr<FileStore> store_;
    std::shared_ptr<const DiffRecordSource::Entries> entries_;
    int64_t batchSize_;
    std::mutex mutex_;
    int64_t next_ = 0;
    std::vector<FileRecord> batch_;
};

// The entry a delivered record stands for, or nothing for a record from
// elsewhere.
const ChangeEntry* entryOf(const DiffRecordSource::Entries& entries, const FileRecord& record) {
    if (record.id < 0 || uint64_t(record.id) >= entries.size()) return nullptr;
    return &entries[size_t(record.id)];
}

}  // namespace

// With a null result, Entries reads its owned vector. The batch size is at least 1, since with 0 a
// stream would never advance or end.
DiffRecordSource::DiffRecordSource(std::shared_ptr<FileStore> store,
                                   std::vector<ChangeEntry> entries, int64_t batchSize)
    : store_(std::move(store)),
      entries_(std::make_shared<const Entries>(Entries{std::move(entries), nullptr, nullptr})),
      batchSize_(std::max<int64_t>(batchSize, 1)) {}

// Entries reads through the positions only when its result is set, so a null result becomes an
// empty one. Null positions give a source without entries.
DiffRecordSource::DiffRecordSource(std::shared_ptr<FileStore> store, DiffResultPtr result,
                                   std::shared_ptr<const std::vector<uint32_t>> positions,
                                   int64_t batchSize)
    : store_(std::move(store)),
      entries_(std::make_shared<const Entries>(Entries{
          {},
          result ? std::move(result) : std::make_shared<const DiffResult>(),
          positions ? std::move(positions) : std::make_shared<const std::vector<uint32_t>>()})),
      batchSize_(std::max<int64_t>(batchSize, 1)) {}

DiffRecordSource::DiffRecordSource(std::shared_ptr<FileStore> store, const DiffResult& result,
                                   const ChangeFilter& filter, int64_t batchSize)
    : DiffRecordSource(std::move(store), entriesMatching(result, filter), batchSize) {}

int64_t DiffRecordSource::count(const CancellationToken&) const {
    return int64_t(entries_->size());
}

// The stream shares ownership of the store and the entries, so it may outlive this source.
std::unique_ptr<ExportBatchStream> DiffRecordSource::batches() const {
    return std::make_unique<DiffBatchStream>(store_, entries_, batchSize_);
}

std::string DiffRecordSource::label(const ChangeEntry& entry) {
    return changeExportText(entry);
}

std::optional<std::string> DiffRecordSource::sizeChangeText(const ChangeEntry& entry) {
    if (entry.change == ChangeType::unknown || entry.change == ChangeType::unchanged)
        return std::nullopt;
    const int64_t delta = entry.sizeDelta();
    // Only the plus has to be added, as to_string writes the minus itself: 1500 gives "+1500", -20
    // gives "-20".
    if (delta > 0) return "+" + std::to_string(delta);
    return std::to_string(delta);
}

std::vector<ExportExtraColumn> DiffRecordSource::extraColumns() const {
    // The functions capture this pointer instead of the source, so they stay usable after it is
    // gone.
    std::shared_ptr<const DiffRecordSource::Entries> entries = entries_;
    return {
        {"Change",
         [entries](const FileRecord& record) -> std::optional<std::string> {
             const ChangeEntry* entry = entryOf(*entries, record);
             if (!entry) return std::nullopt;
             return label(*entry);
         }},
        {"Previous Path",
         [entries](const FileRecord& record) -> std::optional<std::string> {
             const ChangeEntry* entry = entryOf(*entries, record);
             if (!entry || !entry->previousPath()) return std::nullopt;
             return lossyUtf8(*entry->previousPath());
         }},
        {"Size Change",
         [entries](const FileRecord& record) -> std::optional<std::string> {
             const ChangeEntry* entry = entryOf(*entries, record);
             if (!entry) return std::nullopt;
             return sizeChangeText(*entry);
         },
         true},
    };
}

}  // namespace kel

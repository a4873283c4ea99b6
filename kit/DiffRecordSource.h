// The export record source over the changes of a comparison: each change
// entry is exported as the stored record of the file it concerns (the
// target row when the entry has one, else the base row), and three extra
// columns say what changed: "Change", "Previous Path" and "Size Change".
//
// Every delivered record carries in its `id` the index of its entry among
// the source's entries; the extra columns find the entry again through it, so they
// are meaningful only for records this source delivered. A row that no
// longer exists in the library is left out of its batch (a batch may then
// be empty and the stream goes on), so fewer records can come than count()
// announces; an export of them then fails as incomplete.
//
// Threading: the source is immutable and may be shared between threads.
// Each batches() call makes a stream with its own position, guarded by a
// lock; a pull reads the page's records synchronously, one read per list.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/ExportOptions.h"
#include "export/ExportRecordSource.h"
#include "store/diff/ChangeFilter.h"
#include "store/diff/DiffResult.h"
#include "store/types/StoreTypes.h"

namespace kel {

class FileStore;

class DiffRecordSource : public ExportRecordSource {
  public:
    static constexpr int64_t kDefaultBatchSize = 1000;

    DiffRecordSource(std::shared_ptr<FileStore> store, std::vector<ChangeEntry> entries,
                     int64_t batchSize = kDefaultBatchSize);
    // The result's entries that pass the filter, in the result's order.
    DiffRecordSource(std::shared_ptr<FileStore> store, const DiffResult& result,
                     const ChangeFilter& filter, int64_t batchSize = kDefaultBatchSize);
    // The result's entries at `positions`, in that order, read in place:
    // the source shares the result and copies no entry.
    DiffRecordSource(std::shared_ptr<FileStore> store, DiffResultPtr result,
                     std::shared_ptr<const std::vector<uint32_t>> positions,
                     int64_t batchSize = kDefaultBatchSize);

    int64_t batchSize() const { return batchSize_; }

    // The entries a source reads: its own, or a shared result's at some
    // positions.
    struct Entries {
        std::vector<ChangeEntry> owned;
        DiffResultPtr result;
        std::shared_ptr<const std::vector<uint32_t>> positions;

        size_t size() const { return result ? positions->size() : owned.size(); }
        const ChangeEntry& operator[](size_t i) const {
            return result ? result->entries[(*positions)[i]] : owned[i];
        }
    };

    // The number of entries; reads nothing.
    int64_t count(const CancellationToken& token = {}) const override;
    std::unique_ptr<ExportBatchStream> batches() const override;

    // "Change", "Previous Path" and "Size Change", in this order; "Size
    // Change" is an integer column (a number in JSON and spreadsheets).
    // Their value functions may be called from any thread.
    std::vector<ExportExtraColumn> extraColumns() const;

    // The "Change" text of an entry: "Added", "Modified (date only)",
    // "Modified (content)", "Moved", "Renamed", …
    static std::string label(const ChangeEntry& entry);
    // The "Size Change" text: nothing for unknown and unchanged entries,
    // else target size − base size (an absent size counting 0) in decimal
    // digits, with "+" when above zero and "-" when below ("0" for none).
    static std::optional<std::string> sizeChangeText(const ChangeEntry& entry);

  private:
    std::shared_ptr<FileStore> store_;
    std::shared_ptr<const Entries> entries_;
    int64_t batchSize_;
};

}  // namespace kel

// The rows an export works on, and the counts its progress is read from.
//
// `ExportRows` is a snapshot of the open list taken when an export starts:
// its current view, the whole list in the current order, and its checked
// and selected rows. Later changes of the list do not affect a running
// export. Checked and selected rows are resolved through the whole list's
// order, so a checked row hidden by the filter, search or folder scope is
// still exported, rows come in sort order, and ids the list no longer has
// are dropped.
//
// `ExportCounter` is the pair (done, total) a job's progress is copied
// from; `CountingSource` passes another source's batches through and adds
// each pulled batch's size to `done`. The engine's sources are pulled and
// read ahead on their own threads, so counting needs no pump of its own.
//
// Threading: makeExportRows on the main thread; the rest on any thread.
// ExportCounter takes its lock for each single read or addition.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/export/ExportSettings.h"
#include "export/ExportRecordSource.h"
#include "store/types/StoreIdentifiers.h"
#include "store/views/ViewSpec.h"

namespace kel {

class FileStore;
class ListViewModel;

struct ExportRows {
    std::shared_ptr<FileStore> store;
    ExportRowScope scope = ExportRowScope::view;
    ViewSpec view;
    ViewSpec all;
    // Shared with the list, never copied: they may hold a million rows.
    std::shared_ptr<const std::unordered_set<RowID>> checked;
    std::shared_ptr<const std::unordered_set<RowID>> selected;
};

ExportRows makeExportRows(const ListViewModel& list, ExportRowScope scope);
// The scope's row ids in order; throws the store's error. An empty checked
// set makes no query.
std::vector<RowID> exportRowIDs(const ExportRows& rows);
std::vector<RowID> selectedRowIDs(const ExportRows& rows);

class ExportCounter {
  public:
    struct State {
        int64_t done = 0;
        int64_t total = 0;
        bool operator==(const State&) const = default;
    };
    State state() const {
        std::lock_guard lock(mutex_);
        return state_;
    }
    void addDone(int64_t count) {
        std::lock_guard lock(mutex_);
        state_.done += count;
    }
    void setTotal(int64_t total) {
        std::lock_guard lock(mutex_);
        state_.total = total;
    }

  private:
    mutable std::mutex mutex_;
    State state_;
};

class CountingSource : public ExportRecordSource {
  public:
    CountingSource(std::shared_ptr<const ExportRecordSource> base,
                   std::shared_ptr<ExportCounter> counter)
        : base_(std::move(base)), counter_(std::move(counter)) {}

    int64_t count(const CancellationToken& token) const override { return base_->count(token); }
    ExportKindCounts kindCounts(const CancellationToken& token) const override {
        return base_->kindCounts(token);
    }
    std::unique_ptr<ExportBatchStream> batches() const override;

  private:
    std::shared_ptr<const ExportRecordSource> base_;
    std::shared_ptr<ExportCounter> counter_;
};

// "CSV", "TSV", "JSON", "Markdown", "HTML", "PDF", "Excel".
std::string_view exportFormatTitle(ExportFormat format);

}  // namespace kel

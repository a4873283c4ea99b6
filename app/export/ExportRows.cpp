/*
 * Snapshots the open list into an ExportRows, resolves that snapshot to ordered row ids through
 * the store, and counts batches as an export pulls them. The snapshot holds two view specs: the
 * view scope queries the current one, while all, checked and selected rows go through the
 * whole-list one. A CountingSource wraps another source, and the streams it hands out add to one
 * shared ExportCounter.
 */
#include "app/export/ExportRows.h"

#include "app/list/ListViewModel.h"
#include "model/TestGate.h"
#include "store/FileStore.h"

namespace kel {

namespace {

// Passes the base stream's batches on, counting each as it is pulled.
class CountingBatchStream : public ExportBatchStream {
  public:
    CountingBatchStream(std::unique_ptr<ExportBatchStream> base,
                        std::shared_ptr<ExportCounter> counter)
        : base_(std::move(base)), counter_(std::move(counter)) {}

    std::optional<ExportBatch> next(const CancellationToken& token) override {
        std::optional<ExportBatch> batch = base_->next(token);
        if (batch) counter_->addDone(int64_t(batch->size()));
        // The gate is passed once per stream, after the first batch has been counted, so a test
        // held there already sees that batch in done. A stream without batches never reaches it.
        if (batch && !gatePassed_) {
            gatePassed_ = true;
            passTestGate("export");
        }
        return batch;
    }

  private:
    std::unique_ptr<ExportBatchStream> base_;
    std::shared_ptr<ExportCounter> counter_;
    bool gatePassed_ = false;
};

std::vector<RowID> exportRowsAmong(const ExportRows& rows,
                                   const std::unordered_set<RowID>* rowSet) {
    if (!rowSet || rowSet->empty()) return {};
    const std::unordered_set<RowID>& set = *rowSet;
    // The set has no order, so the whole list is queried, even for one checked row, and then
    // filtered: ids 5, 2, 9, 7 with the set {7, 5, 4} give 5, 7.
    std::vector<RowID> ordered = rows.store->views().viewIDs(rows.all);
    std::erase_if(ordered, [&](RowID row) { return !set.count(row); });
    return ordered;
}

}  // namespace

ExportRows makeExportRows(const ListViewModel& list, ExportRowScope scope) {
    ExportRows rows;
    rows.store = list.store();
    rows.scope = scope;
    rows.view = list.viewSpec();
    rows.all.list = list.listID();
    rows.all.sort = list.sort();
    rows.all.foldersFirst = list.foldersFirst();
    rows.all.includeFolderRows = list.includeFolderRows();
    rows.all.now = TimePoint::now();
    rows.checked = list.sharedChecked();
    rows.selected = list.sharedSelection();
    return rows;
}

std::vector<RowID> exportRowIDs(const ExportRows& rows) {
    switch (rows.scope) {
        case ExportRowScope::view:
            return rows.store->views().viewIDs(rows.view);
        case ExportRowScope::all:
            return rows.store->views().viewIDs(rows.all);
        case ExportRowScope::checked:
            return exportRowsAmong(rows, rows.checked.get());
    }
    return {};
}

std::vector<RowID> selectedRowIDs(const ExportRows& rows) {
    return exportRowsAmong(rows, rows.selected.get());
}

// Streams share the one counter, so a second pass over the source adds to done instead of starting
// from zero.
std::unique_ptr<ExportBatchStream> CountingSource::batches() const {
    return std::make_unique<CountingBatchStream>(base_->batches(), counter_);
}

std::string_view exportFormatTitle(ExportFormat format) {
    switch (format) {
        case ExportFormat::csv:
            return "CSV";
        case ExportFormat::tsv:
            return "TSV";
        case ExportFormat::json:
            return "JSON";
        case ExportFormat::markdown:
            return "Markdown";
        case ExportFormat::html:
            return "HTML";
        case ExportFormat::pdf:
            return "PDF";
        case ExportFormat::xlsx:
            return "Excel";
    }
    return "";
}

}  // namespace kel

// The Storage tab's state over the application model: the rows of what
// takes space (rebuilt from the lists and folders the model holds whenever
// they, the running scan or the measurement change; no query per list),
// the selection, the last measurement of the library file, and the delete
// that is always followed by a compaction that reports what it freed.
//
// Threading: a QObject of the main thread. The measurement runs on the
// model's pool and comes back through runInBackground; the compaction is
// the model's own.
#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/settings/StorageRows.h"

namespace kel {

class AppModel;

class StorageModel : public QObject {
    Q_OBJECT

  public:
    // `scanName` names a scan by its date; the user's calendar and the
    // present moment when empty.
    explicit StorageModel(AppModel& app, ScanDateText scanName = {}, QObject* parent = nullptr);

    const std::vector<StorageRow>& rows() const { return rows_; }
    const std::optional<StorageInfo>& info() const { return info_; }
    double bytesPerRow() const;

    const std::set<std::string>& selection() const { return selection_; }
    void setSelection(std::set<std::string> selection);
    std::vector<StorageRow> selectedRows() const;
    std::string deleteTitle() const;

    // The status while a compaction runs, and the result of the last one.
    const std::optional<std::string>& working() const { return working_; }
    const std::optional<std::string>& message() const { return message_; }
    // The footer's status line: working, else message, else the hint.
    std::string statusText() const;

    bool canDelete() const { return !selection_.empty() && !working_ && !selectedRows().empty(); }
    // Not while a compaction, a scan, or an export or copy job runs.
    bool canCompact() const;

    // Measures the library file on the model's pool; a failure leaves no
    // measurement. `then` runs on the main thread afterwards.
    void loadInfo(std::function<void()> then = {});
    // Deletes the selected rows (a folder with all its scans), one per turn
    // of the event loop so the window keeps answering while many go (each
    // delete is the model's, on this thread), clears the selection and then
    // compacts, measured from the size before. The status reads as during a
    // compaction from the start.
    void deleteSelected();
    // Compacts, measures again and says what was freed since `before`
    // (else since the last measurement); no message without either.
    void compact(std::optional<int64_t> before = std::nullopt);

  signals:
    void rowsChanged();
    void infoChanged();
    void selectionChanged();
    // working(), message(), canCompact() or canDelete() may have changed.
    void stateChanged();

  private:
    // Rebuilds once, on the next turn of the event loop, however many
    // changes of the model arrive before it (a delete of many rows).
    void scheduleRebuild();
    void deleteNext(std::shared_ptr<std::deque<StorageRow>> rows, std::optional<int64_t> before);
    void rebuild();
    void finishCompaction(std::optional<int64_t> start);

    AppModel& app_;
    ScanDateText scanName_;
    std::vector<StorageRow> rows_;
    std::optional<StorageInfo> info_;
    std::set<std::string> selection_;
    std::optional<std::string> working_;
    std::optional<std::string> message_;
    bool rebuildScheduled_ = false;
};

}  // namespace kel

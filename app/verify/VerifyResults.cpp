// The results the table shows, the CSV report, and the checksum file.
// Filtering, building the texts and writing the files run on the pool; the
// panels on the main thread.
#include <system_error>
#include <utility>

#include "app/model/AppModel.h"
#include "app/model/Posting.h"
#include "app/verify/VerifyModel.h"
#include "app/verify/VerifyTexts.h"
#include "app/window/PanelFolders.h"
#include "app/window/Prompts.h"
#include "model/ExceptionText.h"
#include "model/OutputFile.h"

namespace kel {

// The signal goes out before the rows are filtered again, so a slot on it still sees the rows of
// the previous set.
void VerifyModel::setShownStatuses(std::set<VerifyResult::Status> statuses) {
    if (statuses == shownStatuses_) return;
    shownStatuses_ = std::move(statuses);
    emit shownStatusesChanged();
    refreshRows();
}

void VerifyModel::toggleStatus(VerifyResult::Status status) {
    std::set<VerifyResult::Status> statuses = shownStatuses_;
    // `erase` returns how many entries it removed, so 0 means the status was hidden and gets
    // added. Toggling missing on {ok, missing} gives {ok}; toggling it once more brings {ok,
    // missing} back.
    if (!statuses.erase(status)) statuses.insert(status);
    setShownStatuses(std::move(statuses));
}

void VerifyModel::setRows(std::vector<uint32_t> rows, std::shared_ptr<const VerifyResult> result) {
    // Compared before the moves below, which leave both arguments without their values.
    const bool changed = rows != rows_ || result != rowsResult_;
    rows_ = std::move(rows);
    // Tests `rows_`, not the argument just moved from. With no rows the result is let go, so
    // `rowsResult()` is null exactly when there is nothing to index.
    rowsResult_ = rows_.empty() ? nullptr : std::move(result);
    // Rises on every call, also for equal rows: the table model compares this number with its own
    // to see whether it is behind.
    ++rowsVersion_;
    if (changed) emit rowsChanged();
    emit rowsVersionChanged();
}

VerifyResult::Item VerifyModel::rowItem(size_t row) const {
    // Two steps and no range check: with `rows_` {2, 5}, row 1 is item 5 of the result.
    return rowsResult_->items[rows_[row]];
}

void VerifyModel::refreshRows() {
    // Only the newest request reaches the rows: an older filter's list is
    // dropped when it arrives. Leaving the results drops a pending one too,
    // so no rows of an old result come back into setup.
    const uint64_t serial = ++filterSerial_;
    const std::shared_ptr<const VerifyResult>& result = phase_.result();
    // In setup or during a run there is nothing to filter, so the table empties at once instead of
    // waiting for a job.
    if (!result || !app_) {
        setRows({}, nullptr);
        return;
    }
    // The job works on its own copy of the status set and a shared hold on the result, so both may
    // change here meanwhile. The last function is the test that decides whether the answer is
    // still applied.
    runInBackground(
        app_->jobs(), this,
        [result, shown = shownStatuses_] {
            std::vector<uint32_t> rows;
            const VerifyItems& items = result->items;
            // Walking the items in order leaves the places ascending, which the table model's
            // binary search relies on. Statuses ok, missing, ok with only ok shown give {0, 2}.
            for (size_t i = 0; i < items.size(); ++i)
                if (shown.count(items.status(i))) rows.push_back(uint32_t(i));
            return rows;
        },
        [this, result](BackgroundResult<std::vector<uint32_t>> rows) {
            // A failed filter empties the table rather than leaving rows that don't match the
            // chosen statuses.
            setRows(rows.value ? std::move(*rows.value) : std::vector<uint32_t>{}, result);
        },
        [this, serial] { return serial == filterSerial_; });
}

void VerifyModel::showResultForTesting(std::shared_ptr<const VerifyResult> result) {
    // The phase comes first because `refreshRows` takes its result from there. The rows arrive
    // later from the pool, so they aren't there yet when this returns.
    setPhase(VerifyPhase{VerifyPhase::Done{std::move(result)}});
    refreshRows();
}

void VerifyModel::showProgressForTesting(const Verifier::Progress& progress,
                                         std::optional<TimePoint> started) {
    // Set before the phase, so that a slot on `phaseChanged` already finds the start time.
    setRunStarted(started);
    setPhase(VerifyPhase{VerifyPhase::Running{progress}});
}

void VerifyModel::exportVerifyReport() {
    // Held by value and passed on to the panel's answer: the report is of this run even if the
    // phase moves on while the panel is open.
    const std::shared_ptr<const VerifyResult> result = phase_.result();
    if (!result || !prompts_) return;
    SavePanel panel;
    panel.title = "Export Report";
    panel.suggestedName = reportFileName(result->root);
    panel.extension = "csv";
    if (app_)
        panel.directory = rememberedPanelFolder(app_->preferences(), PanelFolderKind::reports);
    // The answer may come after this model is gone; the weak pointer is then null and nothing is
    // written.
    QPointer<VerifyModel> weak(this);
    prompts_->chooseSaveLocation(panel, [weak, result](SavePanelAnswer target) {
        if (!weak || !target) return;
        if (weak->app_)
            rememberPanelFolder(weak->app_->preferences(), PanelFolderKind::reports, *target,
                                false);
        // Every item, whatever the table shows.
        weak->saveBuiltText(
            [result] {
                return result->csv(
                    {VerifyResult::allStatuses.begin(), VerifyResult::allStatuses.end()});
            },
            *target);
    });
}

void VerifyModel::saveChecksumFile() {
    if (!app_) return;
    // After a run the checksums come from its result; in setup or during a run, from the loaded
    // manifest further down.
    if (const std::shared_ptr<const VerifyResult> result = phase_.result()) {
        // The checksums as the run read them, missing files left out.
        using Current =
            std::pair<std::shared_ptr<const Manifest>, std::optional<ChecksumAlgorithm>>;
        // Building a manifest from the result can take long, so it happens on the pool and the
        // panel opens only once it is ready.
        runInBackground(
            app_->jobs(), this,
            [result]() -> Current {
                auto current = std::make_shared<const Manifest>(result->currentManifest());
                return {current, current->mainAlgorithm()};
            },
            [this](BackgroundResult<Current> current) {
                if (current.value) askChecksumFile(current.value->first, current.value->second);
            });
        return;
    }
    if (manifest_) askChecksumFile(manifest_, mainAlgorithm_);
}

void VerifyModel::askChecksumFile(std::shared_ptr<const Manifest> checksums,
                                  std::optional<ChecksumAlgorithm> algorithm) {
    // The algorithm decides the file's name, its extension and which entries are written, so
    // without one there is nothing to ask.
    if (!algorithm || !prompts_) return;
    SavePanel panel;
    panel.title = "Save Checksum File";
    panel.suggestedName = checksumFileName(checksums->root, *algorithm);
    panel.extension = std::string(rawValue(*algorithm));
    // Never inside the folder it checks, where the next run would find it
    // as a new file.
    if (app_ && checksums->root)
        panel.directory = checksumFileSaveFolder(app_->preferences(), *checksums->root);
    else if (checksums->root)
        panel.directory = checksums->root->parent();
    panel.message = checksumFileMessage(*algorithm);
    QPointer<VerifyModel> weak(this);
    prompts_->chooseSaveLocation(panel, [weak, checksums, algorithm](SavePanelAnswer target) {
        if (!weak || !target) return;
        if (weak->app_)
            rememberPanelFolder(weak->app_->preferences(), PanelFolderKind::checksumFiles, *target,
                                false);
        // Entries of other algorithms are not written.
        weak->saveBuiltText([checksums, algorithm] { return checksums->coreutilsText(*algorithm); },
                            *target);
    });
}

void VerifyModel::saveText(std::string text, const FilePath& target) {
    saveBuiltText([text = std::move(text)] { return text; }, target);
}

void VerifyModel::cancelSave() {
    // Only raises the flag. `saveCancel_` stays set until the writer's answer is back, so
    // `isSaving` remains true and no other save can start before then.
    if (saveCancel_) saveCancel_->cancel();
}

void VerifyModel::saveBuiltText(std::function<std::string()> build, const FilePath& target) {
    // `saveCancel_` doubles as the busy mark. It is set on the main thread before the job is
    // queued, so a second call stops here.
    if (!app_ || saveCancel_) return;
    saveCancel_ = std::make_shared<CancellationSource>();
    emit isSavingChanged();
    // The job answers with none for both success and cancelling, and with a message for a system
    // error. Other exceptions reach the answer as `failure.error`.
    runInBackground(
        app_->jobs(), this,
        [build = std::move(build), target,
         cancel = saveCancel_->token()]() -> std::optional<std::string> {
            try {
                // The text is built inside the `try` too, so a system error from `build` is
                // reported like one from the writing.
                writeOutputFile(target, build(), cancel);
            } catch (const CancellationError&) {
                return std::nullopt;  // left as it was, as asked
            } catch (const std::system_error& e) {
                return e.code().message();
            }
            return std::nullopt;
        },
        [this, target](BackgroundResult<std::optional<std::string>> failure) {
            // Cleared before the signals, so that their slots see `isSaving()` false and may start
            // the next save.
            saveCancel_.reset();
            emit isSavingChanged();
            if (failure.error)
                setErrorText(saveFailedText(target, exceptionText(failure.error)));
            else if (failure.value && *failure.value)
                setErrorText(saveFailedText(target, **failure.value));
            // Sent last, when the message line already holds the outcome.
            emit saveFinished();
        });
}

}  // namespace kel

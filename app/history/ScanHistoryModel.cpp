/*
 * load() drives everything: it keeps a state that exists, adopts a notice's result, or records
 * Computing and starts a job whose completion turns that entry into a result or Failed. The job
 * itself works on captured copies, and states_ is touched only outside it. Observers hear of
 * changes through statesChanged() and then read the pair's entry.
 */
#include "app/history/ScanHistoryModel.h"

#include "app/model/AppModel.h"
#include "app/model/Posting.h"
#include "platform/Log.h"
#include "store/FileStore.h"
#include "usecases/ComparisonOptions.h"

namespace kel {

ScanHistoryModel& ScanHistoryModel::shared() {
    // Lives until the process ends; a comparison still running then is
    // held by its pool's owner, the application model.
    static ScanHistoryModel* model = new ScanHistoryModel;
    return *model;
}

ScanHistoryModel::ScanHistoryModel(Compare compare, QObject* parent)
    : QObject(parent), compare_(std::move(compare)) {
    // Filled in here so that the job can call it without a check.
    if (!compare_)
        compare_ = [](FileStore& store, ListID base, ListID target, const DiffOptions& options) {
            return store.diff().compare(base, target, options);
        };
}

// The separator keeps pairs apart: 1 and 23 give "1-23", 12 and 3 give "12-3", where plain joining
// would give "123" for both.
std::string ScanHistoryModel::pairKey(ListID base, ListID target) {
    return std::to_string(base.rawValue) + "-" + std::to_string(target.rawValue);
}

std::optional<ScanHistoryModel::State> ScanHistoryModel::state(ListID base, ListID target) const {
    const auto it = states_.find(pairKey(base, target));
    if (it == states_.end()) return std::nullopt;
    return it->second;
}

DiffResultPtr ScanHistoryModel::result(ListID base, ListID target) const {
    const auto it = states_.find(pairKey(base, target));
    if (it == states_.end()) return nullptr;
    const DiffResultPtr* done = std::get_if<DiffResultPtr>(&it->second);
    // Null covers computing and failed alike; state() tells them apart.
    return done ? *done : nullptr;
}

bool ScanHistoryModel::isComputing(ListID base, ListID target) const {
    const auto it = states_.find(pairKey(base, target));
    return it != states_.end() && std::holds_alternative<Computing>(it->second);
}

// Clearing the map is what makes an earlier pair's job find no entry when it completes. The key
// must not refer into states_, as clear() would destroy it before its use.
void ScanHistoryModel::replace(const std::string& key, State state) {
    states_.clear();
    states_.emplace(key, std::move(state));
    emit statesChanged();
}

void ScanHistoryModel::load(ListID base, ListID target, AppModel& app) {
    const std::string key = pairKey(base, target);
    if (states_.count(key)) return;

    const auto& notices = app.changeNotices();
    // A notice made against another base, or one without a result, falls through to a comparison.
    if (const auto notice = notices.find(target);
        notice != notices.end() && notice->second.base.id == base && notice->second.result) {
        log::info("history", "Took the change notice for " + key);
        replace(key, notice->second.result);
        return;
    }

    // Recorded before the job starts: the completion accepts only a computing entry, and a
    // repeated load() of the pair returns early.
    replace(key, Computing{});
    ++started_;
    log::info("history", "Comparing " + key);
    // The shared pointer keeps the store alive for as long as the job holds it.
    std::shared_ptr<FileStore> store = app.store();
    runInBackground(
        app.jobs(), this,
        [compare = compare_, store, base, target]() -> DiffResultPtr {
            if (!store) return nullptr;
            return compare(*store, base, target, scanComparisonOptions());
        },
        [this, key](BackgroundResult<DiffResultPtr> outcome) {
            const auto it = states_.find(key);
            // Example: 12-15 is loaded, then 9-15, then 12-15 again. Two jobs now share one key;
            // the first to complete fills the entry, and the second finds it no longer computing
            // and is dropped.
            if (it == states_.end() || !std::holds_alternative<Computing>(it->second)) return;
            // A missing outcome and a null result, such as the one for a null store, both end as
            // Failed.
            const DiffResultPtr result = outcome.value ? *outcome.value : nullptr;
            if (result) {
                const DiffSummary& summary = result->summary;
                log::info(
                    "history",
                    "Compared " + key + ": " +
                        std::to_string(summary.totalsFor(ChangeType::added).count) + " added, " +
                        std::to_string(summary.totalsFor(ChangeType::removed).count) +
                        " removed, " +
                        std::to_string(summary.totalsFor(ChangeType::modified).count) +
                        " changed, " + std::to_string(summary.totalsFor(ChangeType::moved).count) +
                        " moved");
                it->second = result;
            } else {
                it->second = Failed{};
            }
            emit statesChanged();
        },
        {}, kComparisonPriority);
}

}  // namespace kel

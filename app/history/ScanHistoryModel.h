// The comparison of a tracked folder's scan with the folder's previous
// finished scan, for the scan history panel. It remembers one pair of scans
// at a time: asking for another pair forgets the one before (a comparison
// still running for it goes on, and its result is dropped).
//
// A pair is keyed "BASE-TARGET" (base first: "12-15"). load() takes the
// application model's change notice of the target when the notice was
// made against the same base; otherwise it compares the two stored scans
// on the application model's pool, queued behind the other jobs, with
// unchanged items left out, moves detected and settings mismatches
// allowed. Whatever the comparison throws counts as no result: the pair
// becomes failed, and is not compared again while it stays the one pair.
//
// Each pair taken from a notice, each comparison started and each one done
// is logged ("kelvane[history] Compared 12-15: 3 added, …"); a failure's
// error is neither kept nor logged.
//
// Threading: main thread; the comparison runs on a pool thread and its
// result is applied on the main thread only while its key is still there
// and still computing.
#pragma once

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "store/diff/DiffOptions.h"
#include "store/diff/DiffResult.h"
#include "store/types/StoreTypes.h"

namespace kel {

class AppModel;
class FileStore;

class ScanHistoryModel : public QObject {
    Q_OBJECT

  public:
    struct Computing {
        bool operator==(const Computing&) const = default;
    };
    struct Failed {
        bool operator==(const Failed&) const = default;
    };
    // done: the pair's result (shared, never copied).
    using State = std::variant<DiffResultPtr, Computing, Failed>;

    // Compares two stored lists or throws; the store's diff by default.
    using Compare =
        std::function<DiffResultPtr(FileStore&, ListID base, ListID target, const DiffOptions&)>;

    // The pool's queue priority of the comparison: behind the window's
    // other jobs.
    static constexpr int kComparisonPriority = -1;

    // The one instance of the process, made on first use.
    static ScanHistoryModel& shared();

    // Tests make their own, with a comparison of their choosing.
    explicit ScanHistoryModel(Compare compare = {}, QObject* parent = nullptr);

    static std::string pairKey(ListID base, ListID target);

    const std::map<std::string, State>& states() const { return states_; }
    // The pair's entry; nothing when another pair (or none) is held.
    std::optional<State> state(ListID base, ListID target) const;
    // The pair's result when its comparison is done, else null.
    DiffResultPtr result(ListID base, ListID target) const;
    bool isComputing(ListID base, ListID target) const;

    // Makes sure the pair has a state: nothing when it has one already
    // (done, computing or failed); done at once from a change notice of
    // `target` made against `base`; otherwise computing, and a comparison
    // starts on `app`'s pool.
    void load(ListID base, ListID target, AppModel& app);

    // Comparisons started so far (tests).
    int comparisonsStarted() const { return started_; }

  signals:
    void statesChanged();

  private:
    void replace(const std::string& key, State state);

    Compare compare_;
    std::map<std::string, State> states_;
    int started_ = 0;
};

}  // namespace kel

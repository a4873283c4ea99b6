// The items of a verification's jobs, taken as the workers report them.
//
// Each reported item goes into the compact item list at once and its own
// texts are released, so a run over a million files that are all present
// holds no more than one over files that are all missing: no full item
// waits for the end of the run. Workers finish in any order; `finish`
// gives the order of the reported items' jobs, so a run's result does not
// depend on which worker was quicker. The record of who came when takes
// 4 bytes a job, as the order does.
//
// Threading: `add` from any thread; `finish` once, after the last `add`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "analysis/verify/VerifyItems.h"

namespace kel {

class ReportedItems {
  public:
    // The reported items join `items` after the ones it already holds;
    // `jobs` is the number of jobs whose items may be reported. `items`
    // must outlive this object and is only touched through it meanwhile.
    // Throws std::length_error when the items would be too many for 32-bit
    // places.
    ReportedItems(VerifyItems& items, size_t jobs);

    // Adds the item of job `job` (below the job count, each job at most
    // once).
    void add(size_t job, VerifyItem item);
    // The same for a job of entry `entry` of `entries`, whose item reads
    // the entry's texts there (VerifyItems::addListed).
    void addListed(size_t job, const ManifestEntries& entries, size_t entry, VerifyStatus status,
                   std::optional<std::string_view> actual, std::optional<int64_t> size,
                   std::optional<std::string_view> problem);
    struct Finished {
        size_t reported = 0;  // how many items were reported
        // The items' order as a permutation for VerifyItems::reorder: the
        // items the list held at the start, then the reported ones as their
        // jobs are ordered. from[i] is the item's place in the list now.
        std::vector<uint32_t> from;
    };
    // Called after the last report; releases the record of who came when.
    // The list itself is not reordered, so that a caller that sorts it
    // moves its items once.
    Finished finish();

  private:
    std::mutex mutex_;
    VerifyItems& items_;
    const size_t first_;  // the items the list held before any job's
    const size_t jobs_;
    std::vector<uint32_t> reportedJobs_;  // the job of each reported item, in the order reported
};

}  // namespace kel

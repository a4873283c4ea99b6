/*
 * Turns arrival order into job order. Each report appends an item and notes its job under one
 * lock, so the job noted at position i belongs to the item at place first_ + i; `finish` inverts
 * that record.
 */
#include "analysis/verify/ReportedItems.h"

#include <limits>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace kel {

ReportedItems::ReportedItems(VerifyItems& items, size_t jobs)
    : items_(items), first_(items.size()), jobs_(jobs) {
    // Keeps every place below the largest 32-bit value, which `finish` uses to mark a job without
    // an item.
    if (first_ + jobs >= std::numeric_limits<uint32_t>::max())
        throw std::length_error("Too many files to check in one run.");
    reportedJobs_.reserve(jobs);
}

void ReportedItems::add(size_t job, VerifyItem item) {
    // These views borrow from `item`, which lives until the call returns.
    std::optional<std::string_view> actual, problem;
    if (item.actual) actual = *item.actual;
    if (item.problem) problem = *item.problem;
    std::lock_guard lock(mutex_);
    // The list's own add releases the path and the saved hash; the rest
    // goes with `item`.
    items_.add(item.path, item.status, item.algorithm, item.expected ? &*item.expected : nullptr,
               actual, item.size, problem);
    reportedJobs_.push_back(uint32_t(job));
}

void ReportedItems::addListed(size_t job, const ManifestEntries& entries, size_t entry,
                              VerifyStatus status, std::optional<std::string_view> actual,
                              std::optional<int64_t> size,
                              std::optional<std::string_view> problem) {
    std::lock_guard lock(mutex_);
    items_.addListed(entries, entry, status, actual, size, problem);
    reportedJobs_.push_back(uint32_t(job));
}

ReportedItems::Finished ReportedItems::finish() {
    std::lock_guard lock(mutex_);
    constexpr uint32_t kNotReported = std::numeric_limits<uint32_t>::max();
    Finished finished;
    finished.reported = reportedJobs_.size();
    // The place of each job's item, then the places in job order.
    std::vector<uint32_t> placeOfJob(jobs_, kNotReported);
    // With two earlier items and job 1 reported before job 0, job 1 has place 2 and job 0 place 3,
    // so `from` becomes 0, 1, 3, 2.
    for (size_t i = 0; i < finished.reported; ++i)
        placeOfJob[reportedJobs_[i]] = uint32_t(first_ + i);
    std::vector<uint32_t>().swap(reportedJobs_);
    finished.from.resize(items_.size());
    std::iota(finished.from.begin(), finished.from.begin() + ptrdiff_t(first_), uint32_t(0));
    size_t next = first_;
    // Jobs that were not reported are passed over, which leaves no gaps in `from`.
    for (uint32_t place : placeOfJob)
        if (place != kNotReported) finished.from[next++] = place;
    return finished;
}

}  // namespace kel

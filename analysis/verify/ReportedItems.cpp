#include "analysis/verify/ReportedItems.h"

#include <limits>
#include <numeric>
#include <optional>
#include <string_view>

namespace kel {

ReportedItems::ReportedItems(VerifyItems& items, size_t jobs)
    : items_(items), first_(items.size()), jobs_(jobs) {
    reportedJobs_.reserve(jobs);
}

void ReportedItems::add(size_t job, VerifyItem item) {
    std::optional<std::string_view> actual, problem;
    if (item.actual) actual = *item.actual;
    if (item.problem) problem = *item.problem;
    std::lock_guard lock(mutex_);
    // The list's own add releases the path and the saved hash; the rest
    // goes with `item`.
    items_.add(item.path, item.status, item.algorithm, item.expected ? &*item.expected : nullptr,
               actual, item.size, problem);
    reportedJobs_.push_back(job);
}

void ReportedItems::addListed(size_t job, const ManifestEntries& entries, size_t entry,
                              VerifyStatus status, std::optional<std::string_view> actual,
                              std::optional<int64_t> size,
                              std::optional<std::string_view> problem) {
    std::lock_guard lock(mutex_);
    items_.addListed(entries, entry, status, actual, size, problem);
    reportedJobs_.push_back(job);
}

size_t ReportedItems::finish() {
    std::lock_guard lock(mutex_);
    constexpr size_t kNotReported = std::numeric_limits<size_t>::max();
    std::vector<size_t> placeOfJob(jobs_, kNotReported);
    const size_t reported = reportedJobs_.size();
    for (size_t i = 0; i < reported; ++i) placeOfJob[reportedJobs_[i]] = first_ + i;
    std::vector<size_t>().swap(reportedJobs_);
    std::vector<size_t> from(items_.size());
    std::iota(from.begin(), from.begin() + ptrdiff_t(first_), size_t(0));
    size_t next = first_;
    for (size_t place : placeOfJob)
        if (place != kNotReported) from[next++] = place;
    std::vector<size_t>().swap(placeOfJob);
    items_.reorder(from);
    return reported;
}

}  // namespace kel

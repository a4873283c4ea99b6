/*
 * Binds the three Insights reads to the analyses that run over a file store. Each function passes
 * its arguments on and holds nothing itself, so one shared set serves every caller.
 */
#include "app/insights/InsightsJobs.h"

#include "analysis/views/FolderStatsOfView.h"
#include "analysis/views/InsightsOfView.h"
#include "model/TestGate.h"

namespace kel {

std::shared_ptr<const InsightsJobs> InsightsJobs::store() {
    // Initialising a function's static is thread-safe and happens once; later calls return the
    // same set, which is const so that no caller can swap a function for the others.
    static const std::shared_ptr<const InsightsJobs> jobs = [] {
        auto made = std::make_shared<InsightsJobs>();
        made->statistics = [](FileStore& store, const ViewSpec& view, FolderStats::Options options,
                              const CancellationToken& cancel) {
            // End-to-end tests hold the figures here to see the screen
            // working them out.
            passTestGate("insights");
            return folderStatsOf(store, view, std::move(options), cancel);
        };
        made->cards = [](FileStore& store, const ViewSpec& view, TimePoint reference,
                         const CancellationToken& cancel) {
            return Insights::derive(store, view, reference, cancel);
        };
        made->breakdowns = [](FileStore& store, const ViewSpec& view,
                              const std::vector<ColumnID>& columns, int64_t limit,
                              const CancellationToken& cancel) {
            // The callback answers whether to go on, hence the negated token.
            return ColumnBreakdown::compute(store, view, columns, limit,
                                            [&cancel] { return !cancel.isCancelled(); });
        };
        return made;
    }();
    return jobs;
}

}  // namespace kel

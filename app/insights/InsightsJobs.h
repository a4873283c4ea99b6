// The three reads behind the Insights screen, each one pass over a view of
// a stored list: the folder statistics, the suggestion cards and the
// breakdowns by column. The Insights model runs them side by side on the
// pool; tests replace them to hold, fail or count them.
//
// Each may throw the store's error. A cancelled token stops a read at its
// next row: the statistics and the cards then end with CancellationError,
// the breakdowns give what they counted so far.
//
// Threading: called on pool threads, one call per job; the functions keep
// no state.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "analysis/breakdown/ColumnBreakdown.h"
#include "analysis/insights/Insight.h"
#include "analysis/stats/FolderStats.h"
#include "model/Cancellation.h"
#include "store/FileStore.h"
#include "store/views/ViewSpec.h"

namespace kel {

struct InsightsJobs {
    std::function<FolderStats(FileStore&, const ViewSpec&, FolderStats::Options,
                              const CancellationToken&)>
        statistics;
    std::function<std::vector<Insight>(FileStore&, const ViewSpec&, TimePoint reference,
                                       const CancellationToken&)>
        cards;
    std::function<ColumnBreakdown::Result(FileStore&, const ViewSpec&,
                                          const std::vector<ColumnID>& columns, int64_t limit,
                                          const CancellationToken&)>
        breakdowns;

    // The analyses over the store; each streams the view's rows once,
    // unordered, with only the columns it reads.
    static std::shared_ptr<const InsightsJobs> store();
};

}  // namespace kel

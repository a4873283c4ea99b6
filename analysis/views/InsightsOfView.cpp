/*
 * Measures filtered parts of a view and builds the insight cards from them. Each measurement
 * narrows a copy of the view and streams its rows; deriving the cards first probes the images for
 * metadata, then runs one such read for every query the card builder asks about.
 */
#include "analysis/views/InsightsOfView.h"

#include "store/FileStore.h"

namespace kel::Insights {
namespace {

// The view narrowed by `filter`, unsorted, at the reference date.
ViewSpec narrowed(const ViewSpec& view, const QueryFilter& filter, TimePoint reference) {
    ViewSpec copy = view;
    copy.sort.clear();
    copy.foldersFirst = false;
    copy.now = reference;
    // Both filters must hold, so a tally cannot reach rows the view itself excludes.
    copy.filter = QueryFilter::allOf({view.filter, filter});
    return copy;
}

// Built once on first use and shared by every tally.
const std::vector<ColumnID>& tallyColumns() {
    static const std::vector<ColumnID> columns = {ColumnID::size, ColumnID::duplicateGroup};
    return columns;
}

}  // namespace

Tally tally(const QueryFilter& filter, FileStore& store, const ViewSpec& view, TimePoint reference,
            const CancellationToken& cancel) {
    Tally t;
    store.views().forEachRecord(narrowed(view, filter, reference), tallyColumns(),
                                [&](FileRecord&& record) {
                                    t.add(record);
                                    return !cancel.isCancelled();
                                });
    // Cancelling merely stops the stream, so without this check the sums so far would pass for a
    // full tally.
    cancel.throwIfCancelled();
    return t;
}

bool viewHasImageMetadata(FileStore& store, const ViewSpec& view, TimePoint reference,
                          const CancellationToken& cancel) {
    bool found = false;
    store.views().forEachRecord(narrowed(view, QueryFilter::kind({FileKind::image}), reference),
                                imageProbeColumns(), [&](FileRecord&& record) {
                                    // Plain assignment is enough, because the stream stops at the
                                    // first true and an earlier value can only have been false.
                                    found = hasImageMetadata(record);
                                    return !found && !cancel.isCancelled();
                                });
    cancel.throwIfCancelled();
    return found;
}

std::vector<Insight> derive(FileStore& store, const ViewSpec& view, TimePoint reference,
                            const CancellationToken& cancel) {
    // Probed before any card is built, because the card builder takes the answer as an argument.
    const bool imagesHaveMetadata = viewHasImageMetadata(store, view, reference, cancel);
    return buildCards(imagesHaveMetadata, [&](const FileQuery& q) {
        // Every card's query has a filter; none would measure the whole view.
        return q.filter ? tally(*q.filter, store, view, reference, cancel)
                        : tally(QueryFilter::andOf({}), store, view, reference, cancel);
    });
}

}  // namespace kel::Insights

// The insight cards and their tallies over a view of a stored list. Each
// stream drops the view's sort and folders-first, asks for unordered
// delivery and only the columns it reads. Synchronous: each call blocks its
// caller for its reads of the store and throws the store's error unchanged,
// with no partial result. A cancelled token stops the read at its next row
// and ends the call with CancellationError.
#pragma once

#include <vector>

#include "analysis/insights/Insights.h"
#include "model/Cancellation.h"
#include "store/types/StoreTypes.h"
#include "store/views/ViewSpec.h"

namespace kel {
class FileStore;
}  // namespace kel

namespace kel::Insights {

// The rows of `view` that also match `filter` (relative dates resolved at
// `reference`), measured with Tally::add.
Tally tally(const QueryFilter& filter, FileStore& store, const ViewSpec& view, TimePoint reference,
            const CancellationToken& cancel = {});

// Whether an image of the view has any of the probe columns; the read stops
// at the first such image.
bool viewHasImageMetadata(FileStore& store, const ViewSpec& view, TimePoint reference,
                          const CancellationToken& cancel = {});

// The cards of the view at the reference date.
std::vector<Insight> derive(FileStore& store, const ViewSpec& view, TimePoint reference,
                            const CancellationToken& cancel = {});

}  // namespace kel::Insights

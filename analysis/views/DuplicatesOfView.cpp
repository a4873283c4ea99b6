/*
 * Runs the duplicate search on the candidates a view yields, and stores a report's group numbers
 * for that view's list. The two steps are separate calls: the report returned by the first is what
 * the second takes.
 */
#include "analysis/views/DuplicatesOfView.h"

#include <map>
#include <optional>

#include "store/FileStore.h"

namespace kel {

DuplicateReport findDuplicates(const DuplicateFinder& finder, FileStore& store,
                               const ViewSpec& view,
                               const DuplicateFinder::ProgressCallback& progress,
                               const CancellationToken& cancel) {
    Views::SizeCandidates candidates =
        store.views().duplicateSizeCandidates(view, {ColumnID::date, ColumnID::sha256}, cancel);
    return finder.findDuplicates(candidates.records, candidates.count, progress, cancel);
}

void annotate(const DuplicateReport& report, FileStore& store, const ViewSpec& view) {
    ViewSpec marked = view;
    // Order is irrelevant here, since the ids go into a map.
    marked.sort.clear();
    marked.foldersFirst = false;
    marked.filter = QueryFilter::allOf({view.filter, QueryFilter::duplicatesOnly()});
    std::map<RowID, std::optional<int64_t>> groups;
    // Rows already marked start without a number, and the loop below overwrites those still in a
    // group. A row numbered 3 that no group lists keeps the empty value and so loses its number.
    for (RowID id : store.views().viewIDs(marked)) groups.emplace(id, std::nullopt);
    for (const DuplicateGroup& group : report.groups)
        for (const DuplicateGroup::Member& member : group.members)
            groups[RowID::checked(view.list, member.recordID)] = group.number;
    store.views().storeDuplicateGroups(groups);
}

}  // namespace kel

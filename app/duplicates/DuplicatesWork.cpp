#include "app/duplicates/DuplicatesWork.h"

#include "analysis/views/DuplicatesOfView.h"
#include "app/duplicates/SavedGroups.h"
#include "app/table/ListedItems.h"

#include <unordered_map>

namespace kel {

DuplicatesWork DuplicatesWork::standard() {
    DuplicatesWork work;
    work.find = [](FileStore& store, const ViewSpec& view,
                   const DuplicateFinder::ProgressCallback& progress,
                   const CancellationToken& cancel) {
        const DuplicateFinder finder(
            DuplicateFinder::Options(DuplicateFinder::Options::defaultConcurrency(),
                                     DuplicateFinder::Options::kApplicationChunk));
        return findDuplicates(finder, store, view, progress, cancel);
    };
    work.annotate = [](const DuplicateReport& report, FileStore& store, const ViewSpec& view) {
        kel::annotate(report, store, view);
    };
    work.readSaved = &readSavedGroups;
    work.move = [](FileStore& store, ListID list, const KeepPlan& plan,
                   const std::vector<FilePath>& roots, BinMover::FolderTrasher trasher,
                   const CancellationToken& token) {
        // Each copy moves as a listed item: reached from the folder its
        // list scanned without following a link, and still what the list
        // recorded, or it stays.
        std::vector<RowTarget> targets;
        for (const KeepPlan::Group& group : plan.groups)
            for (const DuplicateGroup::Member& m : group.remove) {
                RowTarget target;
                target.url = m.path;
                target.rowID = RowID(list, uint32_t(m.recordID));
                targets.push_back(std::move(target));
            }
        std::vector<ListedItem> items = listedItemsOf(store, targets, roots);
        std::unordered_map<int64_t, std::optional<ScannedItem>> byRecord;
        for (size_t i = 0; i < targets.size(); ++i)
            byRecord[int64_t(targets[i].rowID->record())] = std::move(items[i].item);
        BinMover mover(std::move(trasher));
        mover.confinedTo(roots);
        return mover.executeListed(
            plan,
            [&byRecord](const DuplicateGroup::Member& m) -> std::optional<ScannedItem> {
                auto found = byRecord.find(m.recordID);
                return found == byRecord.end() ? std::nullopt : found->second;
            },
            token);
    };
    return work;
}

}  // namespace kel

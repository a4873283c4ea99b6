/*
 * Fills each function slot with the real search, annotation, read-back and move; `access` is left
 * at its default, so the system's own folder hooks apply.
 */
#include "app/duplicates/DuplicatesWork.h"

#include "analysis/views/DuplicatesOfView.h"
#include "app/duplicates/SavedGroups.h"
#include "usecases/ListedTrash.h"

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
        // Qualified because the bare name would find the member `annotate` inside this class, not
        // the namespace's function.
        kel::annotate(report, store, view);
    };
    work.readSaved = &readSavedGroups;
    work.move = [](FileStore& store, ListID list, const KeepPlan& plan,
                   const std::vector<FilePath>& roots, BinMover::FolderTrasher trasher,
                   const CancellationToken& token) {
        // The temporary lives until `moveCopies` returns, so each move starts from a fresh object
        // holding its own trasher.
        return ListedTrash(store, list, roots, std::move(trasher)).moveCopies(plan, token);
    };
    return work;
}

}  // namespace kel

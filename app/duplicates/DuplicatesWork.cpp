#include "app/duplicates/DuplicatesWork.h"

#include "analysis/views/DuplicatesOfView.h"
#include "app/duplicates/SavedGroups.h"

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
    return work;
}

}  // namespace kel

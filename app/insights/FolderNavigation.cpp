/*
 * Looks a clicked folder up in the background and moves the list's scope to it if the view is
 * still the one clicked in. The view is captured before the lookup starts and compared again when
 * the answer arrives.
 */
#include "app/insights/FolderNavigation.h"

#include <QPointer>

#include "analysis/stats/FolderStats.h"
#include "app/list/ListViewModel.h"
#include "app/model/Posting.h"
#include "app/values/ValueFormatter.h"
#include "model/Text.h"
#include "store/FileStore.h"

namespace kel {

namespace {

// The view a click was made in, without its reference time.
ViewSpec navigationViewOf(const ListViewModel& list) {
    // The reference time is cleared because two views that differ only in it should compare equal.
    ViewSpec view = list.viewSpec();
    view.now = TimePoint();
    return view;
}

}  // namespace

void openFolderAtPath(ListViewModel& list, const std::string& path,
                      std::function<void(bool moved)> done) {
    const ViewSpec clicked = navigationViewOf(list);
    std::shared_ptr<FileStore> store = list.store();
    const ListID id = list.listID();
    QPointer<ListViewModel> weak(&list);
    // The lookup holds its own reference to the store and copies of the id and path, so it never
    // touches the list from the pool.
    runInBackground(
        ListViewModel::backgroundPool(), &list,
        [store, id, path]() -> std::optional<FolderNode> {
            return store->folders().folderAtPath(id, FilePath(path));
        },
        [weak, clicked, done](BackgroundResult<std::optional<FolderNode>> result) {
            bool moved = false;
            // The order matters: the list must be known to exist before its view is read, and the
            // result to hold a folder before it is used.
            if (weak && !result.error && result.value && *result.value &&
                navigationViewOf(*weak) == clicked) {
                weak->setScope((*result.value)->id);
                moved = true;
            }
            if (done) done(moved);
        });
}

std::string folderMapSentence(const std::optional<FolderNode>& scopeFolder, int64_t files,
                              int64_t bytes, int64_t links) {
    const ValueFormatter& formatter = ValueFormatter::shared();
    // Only a count of exactly 1 gives "takes"; 0 gives "take".
    return (scopeFolder ? lossyUtf8(scopeFolder->name) : std::string("This folder")) +
           " has no subfolders. Its " + formatter.groupedText(files) + " " +
           std::string(filesNoun(files, links)) + (files == 1 ? " takes " : " take ") +
           formatter.byteCountText(bytes) + ".";
}

}  // namespace kel

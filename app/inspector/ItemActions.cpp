/*
 * Checks on the pool that an item exists, then opens or reveals it, or shows an alert. The look-up
 * is kept off the main thread because a slow disk could block it, while the prompts and the
 * desktop are used only in the result handler.
 */
#include "app/inspector/ItemActions.h"

#include <sys/stat.h>

#include "app/model/Posting.h"
#include "app/table/ScopedAccess.h"

namespace kel {

Alert missingItemAlert(const FilePath& item) {
    Alert alert;
    alert.message = "\u201c" + item.name() + "\u201d can\u2019t be found.";
    alert.informativeText = "It may have been moved, renamed or deleted since the list was made.";
    alert.buttons = {"OK"};
    return alert;
}

void actOnItem(ItemAction action, const FilePath& item, const std::optional<FilePath>& scanRoot,
               FolderAccess& folderAccess, Desktop& desktop, Prompts& prompts, QThreadPool& pool,
               QObject* receiver) {
    runInBackground(
        pool, receiver,
        [item] {
            struct stat status {};
            // lstat doesn't follow a symbolic link, so a link whose target is gone still counts as
            // present. An error of another kind counts as missing.
            return ::lstat(item.c_str(), &status) == 0;
        },
        [action, item, scanRoot, &folderAccess, &desktop, &prompts](BackgroundResult<bool> found) {
            // A look-up that failed to give a result is treated as not found.
            if (!found.value.value_or(false)) {
                prompts.alert(missingItemAlert(item), [](AlertAnswer) {});
                return;
            }
            std::optional<FilePath> root = scanRoot;
            // An empty root path means the same as no root.
            if (root && root->empty()) root.reset();
            ScopedAccess access({item}, {root}, folderAccess);
            if (action == ItemAction::open) {
                desktop.open(item);
            } else {
                desktop.reveal(item);
            }
            access.stop();
        });
}

}  // namespace kel

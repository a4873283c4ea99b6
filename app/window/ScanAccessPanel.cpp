/*
 * Asks the user to pick an item again and hands the choice to a callback. The hook derives the
 * panel from the item at the time of the call, and a missing prompt object, a cancel and an empty
 * answer all come back as none.
 */
#include "app/window/ScanAccessPanel.h"

#include <sys/stat.h>

namespace kel {

bool scanAccessItemIsFolder(const FilePath& item) {
    struct stat info {};
    // stat follows links, so a link to a folder counts as a folder.
    if (::stat(item.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    return !item.bytes().empty() && item.bytes().back() == '/';
}

OpenPanel scanAccessPanel(const FilePath& item, bool isFolder) {
    OpenPanel panel;
    panel.message = "Kelvane needs access to \u201C" +
                    FilePath(std::string(item.lastComponent())).name() + "\u201D to scan it again.";
    panel.prompt = "Scan";
    panel.chooseFolders = true;
    panel.chooseFiles = !isFolder;
    panel.multiple = false;
    panel.directory = isFolder ? item : item.parent();
    return panel;
}

std::function<void(const FilePath&, std::function<void(std::optional<FilePath>)>)> scanAccessHook(
    std::function<Prompts*()> prompts) {
    return [prompts = std::move(prompts)](const FilePath& item,
                                          std::function<void(std::optional<FilePath>)> done) {
        // Looked up at each call and not when the hook is made, so the hook may outlive a
        // particular prompt object.
        Prompts* asking = prompts ? prompts() : nullptr;
        if (!asking) return done(std::nullopt);
        asking->chooseItems(scanAccessPanel(item, scanAccessItemIsFolder(item)),
                            [done = std::move(done)](OpenPanelAnswer answer) {
                                if (!answer || answer->empty()) return done(std::nullopt);
                                // The panel allows one item, so the first is the whole answer.
                                done(answer->front());
                            });
    };
}

}  // namespace kel

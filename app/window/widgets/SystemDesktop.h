// The desktop seam on this system: xdg-open opens (and its exit status says
// whether a program took the file), the file manager's D-Bus call reveals
// (else the parent folder opens through xdg-open, whose failure is said as
// an open's is), the freedesktop.org Trash takes items, QClipboard copies.
//
// Threading: main thread.
#pragma once

#include <functional>
#include <string>

#include "app/window/Desktop.h"

namespace kel {

class SystemDesktop : public Desktop {
  public:
    static constexpr size_t kMostRevealedFolders = 20;

    // Told when an item couldn't be opened: the file or folder is gone or
    // unreadable, no program is set for its kind, or the program failed. `reason` is
    // one sentence. xdg-open ends after open() returns, so this may come
    // later, on the main thread. One for the process; set by the window.
    using OpenFailureReporter =
        std::function<void(const FilePath& item, const std::string& reason)>;
    static void setOpenFailureReporter(OpenFailureReporter reporter);

    bool open(const FilePath& item) override;
    bool openLink(const std::string& url) override;
    void reveal(const FilePath& item) override;
    void revealAll(const std::vector<FilePath>& items) override;
    // Several items in one request to the file manager, else the folder
    // that holds the first.
    static void revealItems(const std::vector<FilePath>& items);
    FilePath moveToTrash(const FilePath& item) override;
    void copyText(const std::string& text) override;
    void copyFiles(const std::vector<FilePath>& items) override;
};

}  // namespace kel

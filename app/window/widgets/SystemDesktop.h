// The desktop seam on this system: QDesktopServices opens, the file
// manager's D-Bus call reveals (else the parent folder opens), the
// freedesktop.org Trash takes items, QClipboard copies.
//
// Threading: main thread.
#pragma once

#include "app/window/Desktop.h"

namespace kel {

class SystemDesktop : public Desktop {
  public:
    static constexpr size_t kMostRevealedFolders = 20;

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

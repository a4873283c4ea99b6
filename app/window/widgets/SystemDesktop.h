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
    bool open(const FilePath& item) override;
    bool openLink(const std::string& url) override;
    void reveal(const FilePath& item) override;
    FilePath moveToTrash(const FilePath& item) override;
    void copyText(const std::string& text) override;
    void copyFiles(const std::vector<FilePath>& items) override;
};

}  // namespace kel

// The seam to the desktop around the application: opening an item in its
// application, showing it in the file manager, moving it to the Trash and
// the clipboard. The widgets implement it over QDesktopServices, the file
// manager's D-Bus call, the freedesktop.org Trash and QClipboard; tests use
// a fake that records the calls.
//
// Threading: main thread.
#pragma once

#include <string>
#include <vector>

#include "model/FilePath.h"

namespace kel {

class Desktop {
  public:
    virtual ~Desktop() = default;

    // Opens the item with its default application; false when the desktop
    // refused.
    virtual bool open(const FilePath& item) = 0;
    // Opens a web link in the user's browser, a mailto: link in their mail
    // program; false when the desktop refused (or, by default, can't open
    // links).
    virtual bool openLink(const std::string& url) { return false; }
    // Shows the item selected in the file manager, else opens the folder
    // that holds it.
    virtual void reveal(const FilePath& item) = 0;
    // Several items in one request to the file manager; without one, each
    // distinct folder that holds them opens (at most 20). By default each
    // item is revealed on its own.
    virtual void revealAll(const std::vector<FilePath>& items) {
        for (const FilePath& item : items) reveal(item);
    }
    // Moves the item into the Trash and returns where it now lies. Throws
    // an exception whose what() says why it couldn't move. Never for a
    // file of a list: its path was read from the disk earlier, so it goes
    // through listedItemsOf and BinMover::moveScanned (app/table/
    // ListedItems.h), which reach it from its scanned folder without
    // following links and check it is still what the list recorded.
    virtual FilePath moveToTrash(const FilePath& item) = 0;
    virtual void copyText(const std::string& text) = 0;
    // The files as text (one path a line), as text/uri-list and as
    // x-special/gnome-copied-files, so file managers can paste them.
    virtual void copyFiles(const std::vector<FilePath>& items) = 0;
};

}  // namespace kel

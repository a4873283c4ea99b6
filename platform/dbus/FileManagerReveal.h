// "Show in File Manager" over D-Bus: asks the desktop's file manager
// (org.freedesktop.FileManager1.ShowItems on the session bus) to open the
// folder that holds an item with the item selected. The window layer falls
// back to opening the parent folder when this answers false.
//
// Threading: use from a thread with a Qt event dispatcher (the main thread).
#pragma once

#include <string>
#include <vector>

#include "model/FilePath.h"

namespace kel {

// The file:// URI of an absolute path, each byte outside the unreserved set
// and "/" written as %XX.
std::string fileURI(const FilePath& path);

// Whether a file manager took the request; false without a session bus or
// a file manager on it.
bool showInFileManager(const FilePath& item);
// The same for several items in one request (one window may show them all).
bool showInFileManager(const std::vector<FilePath>& items);

}  // namespace kel

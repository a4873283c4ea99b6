// Files as a drag or the clipboard carries them to a file manager: a
// text/uri-list (one URI a line, CRLF after each, RFC 2483) and GNOME's
// "x-special/gnome-copied-files" ("copy", then one URI a line), which file
// managers paste from. Drops are read back by localPathsFromUriList
// (app/window/WindowDrop.h).
//
// Threading: any thread; the caller owns the result.
#pragma once

#include <string>
#include <vector>

class QMimeData;

namespace kel {

// Null when `uris` is empty, so that a drag of nothing doesn't start.
QMimeData* fileDragData(const std::vector<std::string>& uris);

}  // namespace kel

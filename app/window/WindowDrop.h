// Items dropped on the main window start a scan of them. The drop's
// text/uri-list is decoded to each item's exact bytes (percent escapes
// become raw bytes, so names that aren't UTF-8 survive); only local file
// URLs are kept, as the sidebar and the welcome screen do, so a web link
// never becomes a root. A drag of the open list's own rows is refused,
// so rows dragged out of a layout and back are never scanned.
//
// Threading: main thread.
#pragma once

#include <QMimeData>

#include <string_view>
#include <vector>

#include "app/model/AppModel.h"
#include "model/FilePath.h"

namespace kel {

// The local paths of a text/uri-list ("file:///a%20b", or with the host
// "localhost"); comments, other schemes, other hosts, relative and
// malformed URLs are left out. Order kept.
std::vector<FilePath> localPathsFromUriList(std::string_view uriList);

// The local paths of a drop's text/uri-list; none without one.
std::vector<FilePath> droppedLocalPaths(const QMimeData* data);

// Whether a drop of these paths would be taken: at least one path and no
// row drag running.
bool windowAcceptsDrop(const std::vector<FilePath>& paths);

// Takes the drop: starts a scan of the paths (no profile, no list to
// replace, no column set; the model ignores it while a scan runs; an item
// gone meanwhile is reported instead). False when refused.
bool acceptWindowDrop(AppModel& app, std::vector<FilePath> paths);

}  // namespace kel

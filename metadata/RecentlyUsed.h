// The desktop's record of recently used files: the XBEL bookmark file that
// GTK, KDE and most file choosers keep at $XDG_DATA_HOME/recently-used.xbel.
// Each entry is a URI with the times it was added, modified and visited;
// the later of "visited" and "modified" is when the file was last used.
//
// A scan reads the record once, before its items, into a map by path, so
// that looking an item up costs no system call.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "model/FilePath.h"
#include "model/TimePoint.h"

namespace kel {

class RecentlyUsed {
  public:
    // The record of the current user: $XDG_DATA_HOME/recently-used.xbel, or
    // ~/.local/share/recently-used.xbel when the variable is unset or empty.
    static FilePath defaultFile();

    // The record in `file`; empty when it is missing, unreadable or not an
    // XBEL document. A document damaged part way keeps the entries before
    // the damage.
    static RecentlyUsed read(const FilePath& file);

    // The entries of an XBEL document's text. Only local files count
    // ("file://" URIs, with an empty host or "localhost"); their paths are
    // the percent-decoded bytes. An entry without a usable time, or whose
    // times are not after 1970, is left out.
    static RecentlyUsed parse(std::string_view document);

    // When `item` (its exact bytes) was last used, if the record knows it.
    std::optional<TimePoint> lastUsed(const FilePath& item) const;

    size_t size() const { return byPath_.size(); }

  private:
    std::unordered_map<std::string, TimePoint> byPath_;
};

}  // namespace kel

// Where the ResultBuilder puts the paths of a comparison's entries: in
// blocks shared by the entries that refer to them (ByteBlocks), a moved
// item's previous path right after its path. Used by one thread.
#pragma once

#include <optional>
#include <string_view>

#include "store/diff/ByteBlocks.h"
#include "store/diff/ChangeEntry.h"

namespace kel {

class PathBlocks {
  public:
    // Copies `path`, then `previous` when given, into a block and hands
    // them to `entry`. The views may point into the entry's own paths.
    void place(ChangeEntry& entry, std::string_view path,
               std::optional<std::string_view> previous = std::nullopt);

  private:
    ByteBlocks blocks_;
};

}  // namespace kel

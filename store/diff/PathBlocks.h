// Where the ResultBuilder puts the paths of a comparison's entries: one
// after the other in blocks of 256 KiB shared by the entries that refer to
// them, so that a million paths cost their bytes and a few hundred
// allocations rather than one allocation each (and its rounding and
// header). A block lives while an entry refers to it. Used by one thread.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "store/diff/ChangeEntry.h"

namespace kel {

class PathBlocks {
  public:
    // Copies `path`, then `previous` when given, into a block and hands
    // them to `entry`.
    void place(ChangeEntry& entry, std::string_view path,
               std::optional<std::string_view> previous = std::nullopt);

  private:
    static constexpr size_t kBlockSize = 256 * 1024;
    std::shared_ptr<char[]> block_;
    size_t used_ = 0;
};

}  // namespace kel

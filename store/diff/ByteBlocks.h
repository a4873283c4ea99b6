// Where a comparison keeps its many short byte strings (paths, keys,
// checksums): one after the other in blocks of 256 KiB shared by whoever
// holds a string, so that a million strings cost their bytes and a few
// hundred allocations rather than one allocation each (and its rounding and
// header). A block lives while a pointer into it does. Used by one thread.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string_view>

namespace kel {

class ByteBlocks {
  public:
    // Copies `parts` one after the other into a block and hands back a
    // pointer to the first of their bytes, which keeps the block alive
    // (never null, even for no bytes).
    std::shared_ptr<const char> copy(std::initializer_list<std::string_view> parts);
    // The same in a block of the parts' size alone, for a string that is
    // not one of many.
    static std::shared_ptr<const char> copyAlone(std::initializer_list<std::string_view> parts);

    // The room of the last copy is used again by the next one. The caller
    // promises that no pointer into those bytes is left; a copy that got a
    // block of its own, or was followed by another, is not given back.
    void undoLast();

  private:
    static constexpr size_t kBlockSize = 256 * 1024;
    std::shared_ptr<char[]> block_;
    size_t used_ = 0;
    size_t last_ = 0;  // the size of the last copy while it ends block_'s used part
};

}  // namespace kel

#include "store/diff/PathBlocks.h"

#include <cstring>
#include <stdexcept>

namespace kel {

void PathBlocks::place(ChangeEntry& entry, std::string_view path,
                       std::optional<std::string_view> previous) {
    const size_t needed = path.size() + (previous ? previous->size() : 0);
    if (path.size() > UINT32_MAX || (previous && previous->size() > UINT32_MAX))
        throw std::length_error("A path of a change is too long.");
    std::shared_ptr<char[]> block;
    size_t at = 0;
    if (needed > kBlockSize / 4) {
        // A long pair gets a block of its own; the current one stays open.
        block = std::make_shared_for_overwrite<char[]>(needed);
    } else {
        if (!block_ || used_ + needed > kBlockSize) {
            block_ = std::make_shared_for_overwrite<char[]>(kBlockSize);
            used_ = 0;
        }
        block = block_;
        at = used_;
        used_ += needed;
    }
    char* bytes = block.get() + at;
    if (!path.empty()) std::memcpy(bytes, path.data(), path.size());
    if (previous && !previous->empty())
        std::memcpy(bytes + path.size(), previous->data(), previous->size());
    entry.adoptPaths(
        std::shared_ptr<const char>(std::move(block), bytes), static_cast<uint32_t>(path.size()),
        previous ? std::optional(static_cast<uint32_t>(previous->size())) : std::nullopt);
}

}  // namespace kel

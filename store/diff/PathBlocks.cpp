#include "store/diff/PathBlocks.h"

#include <cstdint>
#include <stdexcept>

namespace kel {

void PathBlocks::place(ChangeEntry& entry, std::string_view path,
                       std::optional<std::string_view> previous) {
    if (path.size() > UINT32_MAX || (previous && previous->size() > UINT32_MAX))
        throw std::length_error("A path of a change is too long.");
    // Copied before the entry lets go of the bytes the views may point into.
    std::shared_ptr<const char> bytes = blocks_.copy({path, previous.value_or(std::string_view())});
    entry.adoptPaths(
        std::move(bytes), static_cast<uint32_t>(path.size()),
        previous ? std::optional(static_cast<uint32_t>(previous->size())) : std::nullopt);
}

}  // namespace kel

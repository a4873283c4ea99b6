/*
 * Packs short strings into one open block and hands out pointers that share its ownership. `copy`
 * moves the fill mark `used_` forward and starts a new block when the rest is too small;
 * `undoLast` moves the mark back over the newest string.
 */
#include "store/diff/ByteBlocks.h"

#include <cstring>

namespace kel {

namespace {

size_t totalSize(std::initializer_list<std::string_view> parts) {
    size_t size = 0;
    for (std::string_view part : parts) size += part.size();
    return size;
}

void copyParts(char* to, std::initializer_list<std::string_view> parts) {
    for (std::string_view part : parts) {
        if (!part.empty()) std::memcpy(to, part.data(), part.size());
        to += part.size();
    }
}

}  // namespace

std::shared_ptr<const char> ByteBlocks::copy(std::initializer_list<std::string_view> parts) {
    const size_t needed = totalSize(parts);
    // The limit is 65,536 bytes, so a block given up for a new one has less than that unused.
    if (needed > kBlockSize / 4) {
        // A long string gets a block of its own; the current one stays open.
        last_ = 0;
        return copyAlone(parts);
    }
    if (!block_ || used_ + needed > kBlockSize) {
        block_ = std::make_shared_for_overwrite<char[]>(kBlockSize);
        used_ = 0;
    }
    char* bytes = block_.get() + used_;
    copyParts(bytes, parts);
    used_ += needed;
    last_ = needed;
    return std::shared_ptr<const char>(block_, bytes);
}

std::shared_ptr<const char> ByteBlocks::copyAlone(std::initializer_list<std::string_view> parts) {
    const size_t needed = totalSize(parts);
    std::shared_ptr<char[]> block =
        std::make_shared_for_overwrite<char[]>(needed == 0 ? 1 : needed);
    copyParts(block.get(), parts);
    // Taken before the move below empties `block`.
    char* bytes = block.get();
    return std::shared_ptr<const char>(std::move(block), bytes);
}

void ByteBlocks::undoLast() {
    used_ -= last_;
    last_ = 0;
}

}  // namespace kel

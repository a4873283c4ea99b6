/*
 * Handles the paths of a ChangeEntry and its equality and hash. Both paths lie back to back in one
 * block, told apart only by their sizes, so changing either one rebuilds the block through
 * ownPaths, and adoptPaths is where the pointer, the sizes and the presence bit change together.
 */
#include "store/diff/ChangeEntry.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "model/Text.h"

namespace kel {

static_assert(sizeof(ChangeEntry) <= 72, "a comparison holds millions of entries");

std::string_view folderOfPath(std::string_view path) {
    size_t slash = path.rfind('/');
    // "a/b/c" gives "a/b"; both "c" and "/c" give an empty folder.
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string_view nameOfPath(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view ChangeEntry::folder() const {
    return folderOfPath(path());
}

namespace {

uint32_t checkedSize(std::string_view bytes) {
    // Sizes are kept in 32 bits; without this check a longer path would be cut silently by the
    // cast.
    if (bytes.size() > UINT32_MAX) throw std::length_error("A path of a change is too long.");
    return static_cast<uint32_t>(bytes.size());
}

}  // namespace

void ChangeEntry::ownPaths(std::string_view path, std::optional<std::string_view> previous) {
    const uint32_t pathSize = checkedSize(path);
    const uint32_t previousSize = previous ? checkedSize(*previous) : 0;
    // Both views may point into the block being replaced: it lives until
    // the new one is filled.
    std::shared_ptr<char[]> block = std::make_shared<char[]>(size_t(pathSize) + previousSize + 1);
    if (pathSize) std::memcpy(block.get(), path.data(), pathSize);
    if (previousSize) std::memcpy(block.get() + pathSize, previous->data(), previousSize);
    adoptPaths(std::shared_ptr<const char>(block, block.get()), pathSize,
               previous ? std::optional(previousSize) : std::nullopt);
}

void ChangeEntry::setPath(std::string_view path) {
    ownPaths(path, previousPath());
}

void ChangeEntry::setPreviousPath(std::optional<std::string_view> path) {
    ownPaths(this->path(), path);
}

void ChangeEntry::adoptPaths(std::shared_ptr<const char> bytes, uint32_t pathSize,
                             std::optional<uint32_t> previousSize) {
    bytes_ = std::move(bytes);
    pathSize_ = pathSize;
    previousSize_ = previousSize.value_or(0);
    // The bit, not the size, tells an empty previous path from none.
    present_ = previousSize ? uint8_t(present_ | kPrevious) : uint8_t(present_ & ~kPrevious);
}

namespace {

bool samePath(std::string_view a, std::string_view b) {
    // Equal bytes settle most comparisons without the costlier canonical one.
    return a == b || canonicallyEqual(a, b);
}

uint64_t mix(uint64_t seed, uint64_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

}  // namespace

bool ChangeEntry::operator==(const ChangeEntry& o) const {
    if (change != o.change || detail != o.detail || base() != o.base() || target() != o.target() ||
        kind != o.kind || baseSize() != o.baseSize() || targetSize() != o.targetSize())
        return false;
    if (!samePath(path(), o.path())) return false;
    const std::optional<std::string_view> previous = previousPath(), other = o.previousPath();
    if (previous.has_value() != other.has_value()) return false;
    return !previous || samePath(*previous, *other);
}

uint64_t ChangeEntry::hash() const {
    uint64_t h = static_cast<uint64_t>(change);
    h = mix(h, static_cast<uint64_t>(detail.rawValue));
    h = mix(h, has(kBase) ? static_cast<uint64_t>(base_) : 0x5a);
    h = mix(h, has(kTarget) ? static_cast<uint64_t>(target_) : 0xa5);
    // Must follow operator==, which accepts canonically equivalent spellings: equal entries need
    // equal hashes, so the raw bytes can't be hashed here.
    h = mix(h, canonicalHash(path()));
    const std::optional<std::string_view> previous = previousPath();
    h = mix(h, previous ? canonicalHash(*previous) : 0x33);
    h = mix(h, static_cast<uint64_t>(kind));
    // Absent sizes are stored as 0, so the presence bit is consulted to mix in a different value
    // for absent than for a real 0.
    h = mix(h, has(kBaseSize) ? static_cast<uint64_t>(baseSize_) : 0x77);
    h = mix(h, has(kTargetSize) ? static_cast<uint64_t>(targetSize_) : 0x99);
    return h;
}

}  // namespace kel

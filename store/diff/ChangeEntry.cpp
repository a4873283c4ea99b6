#include "store/diff/ChangeEntry.h"

#include "model/Text.h"

namespace kel {

std::string_view folderOfPath(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string_view nameOfPath(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view ChangeEntry::folder() const {
    return folderOfPath(path.bytes());
}

int64_t ChangeEntry::sizeDelta() const {
    return targetSize.value_or(0) - baseSize.value_or(0);
}

namespace {

bool samePath(const FilePath& a, const FilePath& b) {
    return a == b || canonicallyEqual(a.bytes(), b.bytes());
}

uint64_t mix(uint64_t seed, uint64_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

}  // namespace

bool ChangeEntry::operator==(const ChangeEntry& o) const {
    if (change != o.change || detail != o.detail || base != o.base || target != o.target ||
        kind != o.kind || baseSize != o.baseSize || targetSize != o.targetSize)
        return false;
    if (!samePath(path, o.path)) return false;
    if (previousPath.has_value() != o.previousPath.has_value()) return false;
    return !previousPath || samePath(*previousPath, *o.previousPath);
}

uint64_t ChangeEntry::hash() const {
    uint64_t h = static_cast<uint64_t>(change);
    h = mix(h, static_cast<uint64_t>(detail.rawValue));
    h = mix(h, base ? static_cast<uint64_t>(base->rawValue) : 0x5a);
    h = mix(h, target ? static_cast<uint64_t>(target->rawValue) : 0xa5);
    h = mix(h, canonicalHash(path.bytes()));
    h = mix(h, previousPath ? canonicalHash(previousPath->bytes()) : 0x33);
    h = mix(h, static_cast<uint64_t>(kind));
    h = mix(h, baseSize ? static_cast<uint64_t>(*baseSize) : 0x77);
    h = mix(h, targetSize ? static_cast<uint64_t>(*targetSize) : 0x99);
    return h;
}

}  // namespace kel

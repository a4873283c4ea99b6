#include "metadata/ExtendedAttributeNames.h"

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "model/ReachablePath.h"

namespace kel {
namespace {

// The list may grow between measuring it and listing it; after this many
// rounds the reads go to each name instead.
constexpr int kListingAttempts = 4;

std::vector<std::string> splitNames(const char* list, size_t size) {
    std::vector<std::string> names;
    const char* end = list + size;
    while (list < end) {
        size_t length = ::strnlen(list, size_t(end - list));
        if (length > 0) names.emplace_back(list, length);
        list += length + 1;
    }
    return names;
}

}  // namespace

std::optional<std::vector<std::string>> listExtendedAttributeNames(const FilePath& item) {
    std::vector<char> buffer(kFirstAttributeListingBytes);
    const ReachablePath reach(item);
    for (int attempt = 0; attempt < kListingAttempts; ++attempt) {
        ssize_t size = ::llistxattr(reach.c_str(), buffer.data(), buffer.size());
        if (size >= 0) return splitNames(buffer.data(), size_t(size));
        // Any other failure, ENOTSUP included, proves nothing about single
        // names: a FUSE file system may read attributes it cannot list.
        if (errno != ERANGE) return std::nullopt;
        ssize_t needed = ::llistxattr(reach.c_str(), nullptr, 0);
        if (needed < 0) return std::nullopt;
        buffer.resize(std::max(buffer.size() * 2, size_t(needed)));
    }
    return std::nullopt;
}

}  // namespace kel

/*
 * Reads extended attributes of an item and turns the freedesktop.org ones into tags and addresses.
 * Every read goes through readExtendedAttribute, which first asks the current extraction scope
 * whether the name is known to be missing. The list readers then strip trailing NULs, trim the
 * text and repair its UTF-8.
 */
#include "metadata/ExtendedAttributes.h"

#include <sys/xattr.h>

#include <cerrno>

#include "metadata/ExtractionScope.h"
#include "model/ReachablePath.h"
#include "model/Text.h"

namespace kel {

std::optional<std::string> readExtendedAttribute(const FilePath& item, const std::string& name) {
    if (knownToLackAttribute(item, name)) return std::nullopt;
    // The value may change between asking for its size and reading it; a
    // few retries settle that, after which the read gives up.
    const ReachablePath reach(item);
    for (int attempt = 0; attempt < 3; ++attempt) {
        ssize_t size = ::lgetxattr(reach.c_str(), name.c_str(), nullptr, 0);
        // A negative size is a failure and zero an empty value; callers see both as missing.
        if (size <= 0) return std::nullopt;
        std::string value(static_cast<size_t>(size), '\0');
        ssize_t read = ::lgetxattr(reach.c_str(), name.c_str(), value.data(), value.size());
        if (read == size) return value;
        // ERANGE means the value outgrew the buffer, so the next round asks for the size again.
        if (read < 0 && errno != ERANGE) return std::nullopt;
        if (read >= 0) return std::nullopt;  // shorter than announced
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> readTagNames(const FilePath& item) {
    auto raw = readExtendedAttribute(item, kXdgTagsAttribute);
    if (!raw) return std::nullopt;
    std::vector<std::string> tags;
    std::string_view rest(*raw);
    // Some writers end the value with a NUL.
    while (!rest.empty() && rest.back() == '\0') rest.remove_suffix(1);
    while (true) {
        // Without a comma, substr takes the whole remainder and the loop ends after it. "red,
        // ,blue" gives "red" and "blue"; a value of commas alone gives an empty list, not nothing.
        size_t comma = rest.find(',');
        std::string_view tag = trimmed(rest.substr(0, comma));
        if (!tag.empty()) tags.push_back(lossyUtf8(tag));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return tags;
}

std::vector<std::string> readWhereFroms(const FilePath& item) {
    std::vector<std::string> urls;
    for (const char* name : {kXdgOriginURLAttribute, kXdgReferrerURLAttribute}) {
        auto raw = readExtendedAttribute(item, name);
        if (!raw) continue;
        std::string_view value(*raw);
        while (!value.empty() && value.back() == '\0') value.remove_suffix(1);
        value = trimmed(value);
        if (!value.empty()) urls.push_back(lossyUtf8(value));
    }
    return urls;
}

}  // namespace kel

/*
 * Completes a record from what is stored with the item itself: its extended attributes and, for an
 * application, its bundle's Info.plist. The filling step takes the record's gaps in turn, asking
 * the property-list attributes of a copied file before the freedesktop ones, and leaves a field
 * alone when no source answers. Both the attributes and Info.plist pass through
 * decodePropertyList, so malformed bytes count as absent. Lists end up as one comma-separated
 * text.
 */
#include "metadata/SupplementalMetadata.h"

#include <unistd.h>

#include "metadata/ExtendedAttributes.h"
#include "metadata/RegularFile.h"
#include "model/Text.h"

#include <cerrno>

namespace kel {

namespace {

// Info.plist files are small; anything larger is not one.
constexpr int64_t kMaxInfoPlistBytes = 16 * 1024 * 1024;

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? ", " : "") + parts[i];
    return out;
}

// The size taken on opening fixes how much is read: an empty file gives an empty string, and bytes
// appended later are not noticed.
std::optional<std::string> readWholeFile(const FilePath& path, int64_t limit) {
    auto file = RegularFile::openIfRegular(path);
    if (!file || file->size() > limit) return std::nullopt;
    std::string bytes(static_cast<size_t>(file->size()), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n =
            ::pread(file->fd(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        // Zero here means the file shrank after opening; returning the buffer would pass its
        // unread NUL bytes off as content.
        if (n <= 0) return std::nullopt;
        done += static_cast<size_t>(n);
    }
    return bytes;
}

}  // namespace

namespace SupplementalMetadata {

std::optional<PropertyList> attribute(const FilePath& item, std::string_view attributeName) {
    std::string name =
        foreignAttributeName(std::string(kAttributePrefix) + std::string(attributeName));
    auto bytes = readExtendedAttribute(item, name);
    if (!bytes) return std::nullopt;
    return decodePropertyList(*bytes);
}

void fill(LegacyFile& record, const FilePath& item, FileKind kind,
          std::optional<int64_t> pageCount) {
    // 1. Page count, else the application's version.
    if (!record.numberOfPages && kind == FileKind::pdf && pageCount) {
        record.numberOfPages = NumberValue::integer(*pageCount);
    } else if (!record.version && kind == FileKind::application) {
        if (auto version = bundleVersion(item)) record.version = *version;
    }
    // 2. Tags.
    if (!record.tags || record.tags->empty()) {
        if (auto tags = readTagNames(item); tags && !tags->empty()) record.tags = joined(*tags);
    }
    // 3. Where from: the copied system's list, else the freedesktop origin.
    if (!record.whereFrom) {
        // An attribute that decodes to something other than an array, or to an empty one, falls
        // through to the freedesktop origin.
        if (auto list = attribute(item, "kMDItemWhereFroms");
            list && list->array() && !list->array()->empty()) {
            std::vector<std::string> texts;
            for (const PropertyList& element : *list->array())
                texts.push_back(element.description());
            record.whereFrom = joined(texts);
        } else if (auto urls = readWhereFroms(item); !urls.empty()) {
            record.whereFrom = joined(urls);
        }
    }
    // 4. Comment: the copied system's comment (even an empty one), else the
    // freedesktop comment.
    if (!record.comments) {
        if (auto comment = attribute(item, "kMDItemFinderComment"); comment && comment->string()) {
            record.comments = *comment->string();
        } else if (auto xdg = readExtendedAttribute(item, kXdgCommentAttribute)) {
            // Trailing NULs are dropped, so the five bytes "ok" plus three NULs become "ok"; a
            // value of NULs alone sets an empty comment.
            std::string_view text(*xdg);
            while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
            record.comments = lossyUtf8(text);
        }
    }
}

}  // namespace SupplementalMetadata

std::optional<std::string> bundleVersion(const FilePath& bundle) {
    auto bytes =
        readWholeFile(bundle.appending("Contents").appending("Info.plist"), kMaxInfoPlistBytes);
    if (!bytes) return std::nullopt;
    auto plist = decodePropertyList(*bytes);
    if (!plist || !plist->dictionary()) return std::nullopt;
    // A short version that is present but not a string doesn't end the search; CFBundleVersion is
    // tried next.
    if (const PropertyList* s = plist->member("CFBundleShortVersionString"); s && s->string())
        return *s->string();
    if (const PropertyList* v = plist->member("CFBundleVersion")) {
        if (v->string()) return *v->string();
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace kel

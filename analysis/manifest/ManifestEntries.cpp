/*
 * Keeps manifest entries as fixed-size records that point into one string of bytes, where each
 * path is followed directly by its hash. `add` brings path and hash to one normal form and packs
 * the hash where it can; `path`, `hash` and `operator[]` turn a record back into text. Equality
 * relies on that normal form to compare stored bytes without unpacking them.
 */
#include "analysis/manifest/ManifestEntries.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "metadata/DigestState.h"
#include "model/Hasher.h"

namespace kel {
namespace {

// The largest value the 29-bit `hashLength` of a record can hold, 536,870,911. The two must change
// together, or a longer length would be cut off silently.
constexpr size_t kLongestHash = (size_t(1) << 29) - 1;

uint32_t checkedPathLength(size_t length) {
    if (length > std::numeric_limits<uint32_t>::max())
        throw std::length_error("A manifest entry's path is too long to keep.");
    return uint32_t(length);
}

bool isUpperAscii(char c) {
    return c >= 'A' && c <= 'Z';
}

void lowercaseAscii(std::string& text) {
    for (char& c : text)
        if (isUpperAscii(c)) c = char(c - 'A' + 'a');
}

}  // namespace

// The members are named through `this->` because the parameters of the same names have already
// been moved from.
ManifestEntry::ManifestEntry(std::string path, ChecksumAlgorithm algorithm, std::string hash)
    : path(std::move(path)), algorithm(algorithm), hash(std::move(hash)) {
    // The difference in size is the number of bytes to cut: "././a" has 5 and its view "a" has 1,
    // so 4 go.
    const size_t dots = this->path.size() - withoutLeadingDotSlashes(this->path).size();
    if (dots) this->path.erase(0, dots);
    lowercaseAscii(this->hash);
}

// Feeds the same three fields that equality compares, so equal entries get equal hash values.
uint64_t ManifestEntry::hashValue() const {
    Hasher h;
    h.feed(path);
    h.feed(int(algorithm));
    h.feed(hash);
    return h.value();
}

std::string_view withoutLeadingDotSlashes(std::string_view path) {
    while (path.starts_with("./")) path.remove_prefix(2);
    return path;
}

ManifestEntries::ManifestEntries(std::initializer_list<ManifestEntry> entries) {
    for (const ManifestEntry& entry : entries) add(entry);
}

ManifestEntries::ManifestEntries(const std::vector<ManifestEntry>& entries) {
    size_t bytes = 0;
    // Counts each hash at its text length. A packed hash takes half of that, so the sum is an
    // upper bound.
    for (const ManifestEntry& entry : entries) bytes += entry.path.size() + entry.hash.size();
    reserve(entries.size(), bytes);
    for (const ManifestEntry& entry : entries) add(entry);
}

void ManifestEntries::reserve(size_t count, size_t textBytes) {
    records_.reserve(count);
    arena_.reserve(textBytes);
}

void ManifestEntries::add(std::string_view path, ChecksumAlgorithm algorithm,
                          std::string_view hash) {
    path = withoutLeadingDotSlashes(path);
    // Checksum files hold lower-case hashes; only another hash is copied.
    std::string lowered;
    if (std::any_of(hash.begin(), hash.end(), isUpperAscii)) {
        lowered = hash;
        lowercaseAscii(lowered);
        hash = lowered;
    }
    if (hash.size() > kLongestHash)
        throw std::length_error("A manifest entry's checksum is too long to keep.");
    Record record;
    record.offset = arena_.size();
    // Both length checks come before the arena is touched, so an entry refused as too long leaves
    // no bytes behind.
    record.pathLength = checkedPathLength(path.size());
    record.algorithm = uint32_t(algorithm);
    arena_ += path;
    const size_t hashStart = arena_.size();
    // A 64-character SHA-256 text is kept as 32 bytes. When the text can't be packed it is
    // appended as it is, which relies on the failed call having added nothing.
    if (appendHexBytes(arena_, hash)) {
        record.packed = 1;
    } else {
        arena_ += hash;
    }
    record.hashLength = uint32_t(arena_.size() - hashStart);
    records_.push_back(record);
}

std::string_view ManifestEntries::path(size_t i) const {
    const Record& r = records_[i];
    return std::string_view(arena_).substr(r.offset, r.pathLength);
}

std::string ManifestEntries::hash(size_t i) const {
    const Record& r = records_[i];
    // The hash has no offset of its own: it starts where the path ends.
    const char* bytes = arena_.data() + r.offset + r.pathLength;
    if (r.packed) return hexText(bytes, r.hashLength);
    return std::string(bytes, r.hashLength);
}

size_t ManifestEntries::hashLength(size_t i) const {
    const Record& r = records_[i];
    return r.packed ? size_t(r.hashLength) * 2 : size_t(r.hashLength);
}

// Changes only the label; the stored hash isn't checked against the new algorithm's length.
void ManifestEntries::setAlgorithm(size_t i, ChecksumAlgorithm algorithm) {
    records_[i].algorithm = uint32_t(algorithm);
}

ManifestEntries::TextPlace ManifestEntries::textPlace(size_t i) const {
    const Record& r = records_[i];
    return TextPlace{r.offset, r.pathLength, r.hashLength, r.packed != 0};
}

std::string ManifestEntries::takeTexts() {
    std::string texts = std::move(arena_);
    // A moved-from string has unspecified contents, so it is emptied explicitly. Swapping with a
    // temporary also frees the records' memory, which `clear` would keep.
    arena_ = {};
    std::vector<Record>().swap(records_);
    return texts;
}

ManifestEntry ManifestEntries::operator[](size_t i) const {
    return ManifestEntry(std::string(path(i)), algorithm(i), hash(i));
}

bool ManifestEntries::operator==(const ManifestEntries& other) const {
    if (size() != other.size()) return false;
    // A text is always kept the same way, so equal entries have equal bytes.
    for (size_t i = 0; i < size(); ++i) {
        const Record& a = records_[i];
        const Record& b = other.records_[i];
        // Offsets are left out, as they may differ between equal lists. The lengths must match
        // first: path "ab" with hash "c" and path "a" with hash "bc" hold the same bytes.
        if (a.algorithm != b.algorithm || a.packed != b.packed || a.pathLength != b.pathLength ||
            a.hashLength != b.hashLength)
            return false;
        const size_t length = size_t(a.pathLength) + a.hashLength;
        if (std::string_view(arena_).substr(a.offset, length) !=
            std::string_view(other.arena_).substr(b.offset, length))
            return false;
    }
    return true;
}

}  // namespace kel

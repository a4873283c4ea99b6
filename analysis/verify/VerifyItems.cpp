#include "analysis/verify/VerifyItems.h"

#include <limits>
#include <stdexcept>

#include "metadata/DigestState.h"
#include "model/Hasher.h"

namespace kel {

namespace {

constexpr uint8_t kExpectedPresent = 1;
constexpr uint8_t kExpectedPacked = 2;
constexpr uint8_t kActualPresent = 4;
constexpr uint8_t kActualPacked = 8;
constexpr uint8_t kSizePresent = 16;
// The computed hash is the saved one (an intact file, the common case): it
// is read from the saved hash's bytes and takes none of its own.
constexpr uint8_t kActualIsExpected = 32;

int lowerHexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Packs only what unpacks to the same text: lower-case hex of even length.
bool isPackableHash(std::string_view hash) {
    if (hash.empty() || hash.size() % 2 != 0) return false;
    for (char c : hash)
        if (lowerHexDigitValue(c) < 0) return false;
    return true;
}

uint32_t checkedItemTextLength(size_t length) {
    if (length > std::numeric_limits<uint32_t>::max())
        throw std::length_error("A verified file's text is too long to keep.");
    return uint32_t(length);
}

void releaseItemText(std::string& text) {
    std::string().swap(text);
}

}  // namespace

uint64_t VerifyItem::hash() const {
    Hasher h;
    h.feed(path);
    h.feed(int(status));
    h.feed(int(algorithm));
    for (const auto* text : {&expected, &actual, &problem}) {
        h.feed(text->has_value());
        if (*text) h.feed(**text);
    }
    h.feed(size.has_value());
    if (size) h.feed(*size);
    return h.value();
}

VerifyItems::VerifyItems(const std::vector<VerifyItem>& items) {
    size_t bytes = 0;
    for (const VerifyItem& item : items)
        bytes +=
            item.path.size() + item.expected.value_or("").size() + item.actual.value_or("").size();
    reserve(items.size(), bytes);
    for (const VerifyItem& item : items) add(item);
}

void VerifyItems::reserve(size_t count, size_t textBytes) {
    records_.reserve(count);
    arena_.reserve(textBytes);
}

uint32_t VerifyItems::appendHash(std::string_view hash, uint8_t& flags, uint8_t present,
                                 uint8_t packed) {
    flags |= present;
    if (!isPackableHash(hash)) {
        arena_ += hash;
        return checkedItemTextLength(hash.size());
    }
    flags |= packed;
    for (size_t i = 0; i < hash.size(); i += 2)
        arena_ += char(lowerHexDigitValue(hash[i]) * 16 + lowerHexDigitValue(hash[i + 1]));
    return checkedItemTextLength(hash.size() / 2);
}

uint32_t VerifyItems::problemIndex(std::string_view problem) {
    auto [it, inserted] =
        problemIndexes_.try_emplace(std::string(problem), uint32_t(problems_.size()));
    if (inserted) problems_.emplace_back(problem);
    return it->second + 1;
}

void VerifyItems::add(const VerifyItem& item) {
    std::string path = item.path;
    std::optional<std::string> expected = item.expected;
    std::optional<std::string_view> actual, problem;
    if (item.actual) actual = *item.actual;
    if (item.problem) problem = *item.problem;
    add(path, item.status, item.algorithm, expected ? &*expected : nullptr, actual, item.size,
        problem);
}

void VerifyItems::add(std::string& path, VerifyStatus status, ChecksumAlgorithm algorithm,
                      std::string* expected, std::optional<std::string_view> actual,
                      std::optional<int64_t> size, std::optional<std::string_view> problem) {
    Record record;
    record.offset = arena_.size();
    record.status = status;
    record.algorithm = algorithm;
    record.pathLength = checkedItemTextLength(path.size());
    arena_ += path;
    releaseItemText(path);
    const bool actualIsExpected = expected && actual && *actual == *expected;
    if (expected) {
        record.expectedLength =
            appendHash(*expected, record.flags, kExpectedPresent, kExpectedPacked);
        releaseItemText(*expected);
    }
    if (actualIsExpected)
        record.flags |= kActualPresent | kActualIsExpected;
    else if (actual)
        record.actualLength = appendHash(*actual, record.flags, kActualPresent, kActualPacked);
    if (size) {
        record.flags |= kSizePresent;
        record.size = *size;
    }
    if (problem) record.problem = problemIndex(*problem);
    records_.push_back(record);
}

std::string VerifyItems::readHash(uint64_t offset, uint32_t length, bool packed) const {
    if (!packed) return arena_.substr(offset, length);
    return hexText(arena_.data() + offset, length);
}

std::string_view VerifyItems::path(size_t i) const {
    const Record& r = records_[i];
    return std::string_view(arena_).substr(r.offset, r.pathLength);
}

VerifyItem VerifyItems::operator[](size_t i) const {
    const Record& r = records_[i];
    VerifyItem item;
    item.path = std::string(path(i));
    item.status = r.status;
    item.algorithm = r.algorithm;
    const uint64_t expectedAt = r.offset + r.pathLength;
    if (r.flags & kExpectedPresent)
        item.expected = readHash(expectedAt, r.expectedLength, r.flags & kExpectedPacked);
    if (r.flags & kActualIsExpected)
        item.actual = item.expected;
    else if (r.flags & kActualPresent)
        item.actual =
            readHash(expectedAt + r.expectedLength, r.actualLength, r.flags & kActualPacked);
    if (r.flags & kSizePresent) item.size = r.size;
    if (r.problem != 0) item.problem = problems_[r.problem - 1];
    return item;
}

void VerifyItems::reorder(std::vector<size_t>& from) {
    // Follows the permutation's cycles, so no second list of records is made.
    for (size_t start = 0; start < from.size(); ++start) {
        if (from[start] == start) continue;
        const Record held = records_[start];
        size_t place = start;
        while (from[place] != start) {
            const size_t next = from[place];
            records_[place] = records_[next];
            from[place] = place;
            place = next;
        }
        records_[place] = held;
        from[place] = place;
    }
}

}  // namespace kel

/*
 * Turns the outcomes of checked files into compact records and rebuilds a full item from a record
 * on request. A record holds lengths, flags and one offset; its path, saved hash and any differing
 * digest lie back to back from that offset, either in the arena or in the text of a manifest's
 * entries. Items of listed files borrow the entries' text until adoptTexts takes it over, so the
 * entries must stay alive and unchanged until then. Problem messages are kept once each and
 * referred to by number.
 */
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
// Without this flag a record would read back size 0 for an item that has no size.
constexpr uint8_t kSizePresent = 16;
// The computed hash is the saved one (an intact file, the common case): it
// is read from the saved hash's bytes and takes none of its own.
constexpr uint8_t kActualIsExpected = 32;

// A hash's length has 24 bits of its item's record: no checksum comes near.
constexpr size_t kLongestItemHash = (size_t(1) << 24) - 1;

uint32_t checkedItemTextLength(size_t length,
                               size_t longest = std::numeric_limits<uint32_t>::max()) {
    // Tested before the narrowing cast, which would otherwise silently cut the length and make the
    // record point at the wrong bytes.
    if (length > longest) throw std::length_error("A verified file's text is too long to keep.");
    return uint32_t(length);
}

void releaseItemText(std::string& text) {
    // Swapping with an empty temporary gives the capacity back, which clear() need not do.
    std::string().swap(text);
}

}  // namespace

uint64_t VerifyItem::hash() const {
    Hasher h;
    h.feed(path);
    h.feed(int(status));
    h.feed(int(algorithm));
    for (const auto* text : {&expected, &actual, &problem}) {
        // Feeding the presence first keeps an absent text distinct from one that is present but
        // empty.
        h.feed(text->has_value());
        if (*text) h.feed(**text);
    }
    h.feed(size.has_value());
    if (size) h.feed(*size);
    return h.value();
}

VerifyItems::VerifyItems(const std::vector<VerifyItem>& items) {
    size_t bytes = 0;
    // Hashes are counted at their full text length, so packing can only make the arena need less
    // than is reserved.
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
    const size_t start = arena_.size();
    // Packs only what unpacks to the same text: lower-case hex of even length.
    if (appendHexBytes(arena_, hash))
        flags |= packed;
    else
        arena_ += hash;
    // The stored length is returned, not the text's: 64 hex digits that were packed give 32.
    // Reading back therefore needs the packed flag as well as the length.
    return checkedItemTextLength(arena_.size() - start, kLongestItemHash);
}

uint32_t VerifyItems::problemIndex(std::string_view problem) {
    auto [it, inserted] =
        problemIndexes_.try_emplace(std::string(problem), uint32_t(problems_.size()));
    // Indexes are handed out from 1, since 0 in a record means no problem: the first distinct
    // message sits at problems_[0] and yields 1, and a repeat of it yields 1 again.
    if (inserted) problems_.emplace_back(problem);
    return it->second + 1;
}

void VerifyItems::add(const VerifyItem& item) {
    // Copies are made because the overload called below empties the path and the saved hash it is
    // given.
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
    uint8_t flags = 0;
    record.offset = arena_.size();
    record.status = uint32_t(status);
    record.algorithm = uint32_t(algorithm);
    record.pathLength = checkedItemTextLength(path.size());
    arena_ += path;
    releaseItemText(path);
    // Must be settled before the saved hash is released further down, as the comparison needs its
    // text.
    const bool actualIsExpected = expected && actual && *actual == *expected;
    if (expected) {
        record.expectedLength = appendHash(*expected, flags, kExpectedPresent, kExpectedPacked);
        releaseItemText(*expected);
    }
    if (actualIsExpected)
        flags |= kActualPresent | kActualIsExpected;
    else if (actual)
        record.actualLength = appendHash(*actual, flags, kActualPresent, kActualPacked);
    if (size) {
        flags |= kSizePresent;
        record.size = *size;
    }
    if (problem) record.problem = problemIndex(*problem);
    record.flags = flags;
    records_.push_back(record);
}

void VerifyItems::addListed(const ManifestEntries& entries, size_t entry, VerifyStatus status,
                            std::optional<std::string_view> actual, std::optional<int64_t> size,
                            std::optional<std::string_view> problem) {
    const ManifestEntries::TextPlace place = entries.textPlace(entry);
    const bool actualIsExpected = actual && *actual == entries.hash(entry);
    // Borrowing works for one set of entries only, because a lent record holds a bare offset with
    // no note of whose text it means. Another lender, or text already adopted from an earlier one,
    // therefore forces a copy, and so does a differing digest, which has to lie directly behind
    // its own path and saved hash.
    if ((lender_ && lender_ != &entries) || (!lender_ && !lentTexts_.empty()) ||
        place.hashLength > kLongestItemHash || (actual && !actualIsExpected)) {
        // A digest of its own (a changed file) is kept beside a copy of
        // the entry's texts, as any item's.
        std::string path(entries.path(entry));
        std::string expected = entries.hash(entry);
        add(path, status, entries.algorithm(entry), &expected, actual, size, problem);
        return;
    }
    lender_ = &entries;
    Record record;
    uint8_t flags = kExpectedPresent;
    if (place.packed) flags |= kExpectedPacked;
    if (actualIsExpected) flags |= kActualPresent | kActualIsExpected;
    record.offset = place.offset;
    record.pathLength = place.pathLength;
    record.expectedLength = place.hashLength;
    record.status = uint32_t(status);
    record.algorithm = uint32_t(entries.algorithm(entry));
    record.lent = 1;
    if (size) {
        flags |= kSizePresent;
        record.size = *size;
    }
    if (problem) record.problem = problemIndex(*problem);
    record.flags = flags;
    records_.push_back(record);
}

// Lent offsets stay valid because the text is taken over whole; from then on textsOf reads it from
// lentTexts_. The entries end up empty even if no item borrowed from them.
void VerifyItems::adoptTexts(ManifestEntries& entries) {
    if (lender_ == &entries) {
        lentTexts_ = entries.takeTexts();
        lender_ = nullptr;
    }
    entries = {};
}

void VerifyItems::setOutcome(size_t i, VerifyStatus status, std::optional<std::string_view> actual,
                             std::optional<int64_t> size, std::optional<std::string_view> problem) {
    Record& r = records_[i];
    // Only the facts about the saved hash survive; the earlier digest, size and problem are all
    // replaced.
    uint8_t flags = uint8_t(r.flags & (kExpectedPresent | kExpectedPacked));
    r.actualLength = 0;
    if (actual) {
        const uint64_t expectedAt = r.offset + r.pathLength;
        if ((flags & kExpectedPresent) &&
            *actual ==
                readHash(textsOf(r), expectedAt, r.expectedLength, flags & kExpectedPacked)) {
            flags |= kActualPresent | kActualIsExpected;
        } else {
            // The record keeps an item's texts together: the path and the
            // saved hash move to the arena's end, before the digest.
            const std::string kept(textsOf(r).substr(r.offset, r.pathLength + r.expectedLength));
            // The text is copied out first because it may lie in the arena that is about to grow.
            // The old bytes stay behind unused, and the hash flags still fit since the bytes move
            // as stored.
            r.offset = arena_.size();
            r.lent = 0;
            arena_ += kept;
            r.actualLength = appendHash(*actual, flags, kActualPresent, kActualPacked);
        }
    }
    r.status = uint32_t(status);
    r.size = size.value_or(0);
    if (size) flags |= kSizePresent;
    r.problem = problem ? problemIndex(*problem) : 0;
    r.flags = flags;
}

void VerifyItems::truncate(size_t count) {
    // Only records are dropped, never texts, and a larger count changes nothing.
    if (count < records_.size()) records_.resize(count);
}

std::string_view VerifyItems::textsOf(const Record& record) const {
    if (!record.lent) return arena_;
    return lender_ ? lender_->texts() : std::string_view(lentTexts_);
}

std::string VerifyItems::readHash(std::string_view texts, uint64_t offset, uint32_t length,
                                  bool packed) {
    if (!packed) return std::string(texts.substr(offset, length));
    return hexText(texts.data() + offset, length);
}

// The view points into shared storage, so adding items or adopting texts can invalidate it.
std::string_view VerifyItems::path(size_t i) const {
    const Record& r = records_[i];
    return textsOf(r).substr(r.offset, r.pathLength);
}

VerifyItem VerifyItems::operator[](size_t i) const {
    const Record& r = records_[i];
    VerifyItem item;
    item.path = std::string(path(i));
    item.status = VerifyStatus(r.status);
    item.algorithm = ChecksumAlgorithm(r.algorithm);
    const std::string_view texts = textsOf(r);
    const uint64_t expectedAt = r.offset + r.pathLength;
    if (r.flags & kExpectedPresent)
        item.expected = readHash(texts, expectedAt, r.expectedLength, r.flags & kExpectedPacked);
    // Has to be asked before kActualPresent, which is set too: such a record has an actualLength
    // of 0 and would otherwise read back as an empty digest.
    if (r.flags & kActualIsExpected)
        item.actual = item.expected;
    else if (r.flags & kActualPresent)
        item.actual =
            readHash(texts, expectedAt + r.expectedLength, r.actualLength, r.flags & kActualPacked);
    if (r.flags & kSizePresent) item.size = r.size;
    if (r.problem != 0) item.problem = problems_[r.problem - 1];
    return item;
}

// Place i receives the record that was at from[i], so {2, 0, 1} turns A, B, C into C, A, B. The
// list must be a permutation of valid record indexes: with a duplicate such as {1, 1} the inner
// loop would never end. It is used up as the marker of finished places and ends as 0, 1, 2 and so
// on.
void VerifyItems::reorder(std::vector<uint32_t>& from) {
    // Follows the permutation's cycles, so no second list of records is made.
    for (uint32_t start = 0; start < from.size(); ++start) {
        if (from[start] == start) continue;
        // The first record of the cycle is overwritten at once, so it is held back for the last
        // place, the one whose source is start.
        const Record held = records_[start];
        uint32_t place = start;
        while (from[place] != start) {
            const uint32_t next = from[place];
            records_[place] = records_[next];
            from[place] = place;
            place = next;
        }
        records_[place] = held;
        from[place] = place;
    }
}

}  // namespace kel

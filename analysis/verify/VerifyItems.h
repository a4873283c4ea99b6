// The items of a verification, held compactly: a million items of a long
// manifest cost a fixed record each plus their bytes, not a handful of heap
// strings each. Paths and saved and computed hashes live in one byte arena
// (a hash in lower-case hexadecimal as its binary digest, half the size;
// a computed hash equal to the saved one is not kept again);
// the few distinct problem texts are kept once. The item of a manifest
// entry whose file is intact, missing or refused copies no text at all: it
// reads the entry's path and saved hash where the entries keep them, and
// the list takes those bytes over once every such item is added. An item
// is read back as a plain `VerifyItem` value, equal to the one that was
// added.
//
// A plain value: copies are independent, and it may be handed between
// threads. Views returned by `path` stay valid until the next change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "analysis/manifest/ManifestEntries.h"
#include "metadata/ChecksumAlgorithm.h"

namespace kel {

enum class VerifyStatus : uint8_t { ok, changed, missing, newFile, unreadable };

// One listed or new file and what its check found.
struct VerifyItem {
    std::string path;  // bytes: as in the manifest, or relative to the root for a new file
    VerifyStatus status = VerifyStatus::ok;
    ChecksumAlgorithm algorithm = ChecksumAlgorithm::sha256;
    std::optional<std::string> expected;  // the saved hash
    std::optional<std::string> actual;    // the digest just computed
    std::optional<int64_t> size;          // bytes, as stated before reading
    std::optional<std::string> problem;   // why the file could not be read

    bool operator==(const VerifyItem&) const = default;
    uint64_t hash() const;
};

class VerifyItems {
  public:
    VerifyItems() = default;
    VerifyItems(const std::vector<VerifyItem>& items);  // NOLINT: a list of items converts

    // Room for `count` items whose paths and hash texts add up to about
    // `textBytes`, so a long run's arena is allocated once.
    void reserve(size_t count, size_t textBytes);
    void add(const VerifyItem& item);
    // Adds an item, releasing the memory of its path and saved hash (none:
    // null) at once, for callers that hand over a long manifest entry by
    // entry.
    void add(std::string& path, VerifyStatus status, ChecksumAlgorithm algorithm,
             std::string* expected, std::optional<std::string_view> actual,
             std::optional<int64_t> size, std::optional<std::string_view> problem);
    // Adds the item of entry `entry` of `entries` (its path, algorithm and
    // saved hash). Unless a digest other than the saved hash is given, the
    // item copies none of the entry's texts but reads them from `entries`,
    // which must stay alive and unchanged until `adoptTexts` takes them;
    // every such item must come from the same entries.
    void addListed(const ManifestEntries& entries, size_t entry, VerifyStatus status,
                   std::optional<std::string_view> actual, std::optional<int64_t> size,
                   std::optional<std::string_view> problem);
    // Takes over the texts of `entries` that the items added by `addListed`
    // read, and leaves no entry there.
    void adoptTexts(ManifestEntries& entries);

    // Gives item `i` the outcome of its check, in place of the one it had:
    // the status, the digest computed (none: no digest), the size and the
    // problem. A digest equal to the item's saved hash takes no bytes; any
    // other is kept after a copy of the item's path and saved hash (a
    // changed file's, which is rare).
    void setOutcome(size_t i, VerifyStatus status, std::optional<std::string_view> actual,
                    std::optional<int64_t> size, std::optional<std::string_view> problem);
    // Keeps the first `count` items and lets go of the others' records.
    void truncate(size_t count);

    size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    VerifyItem operator[](size_t i) const;
    std::string_view path(size_t i) const;
    VerifyStatus status(size_t i) const { return VerifyStatus(records_[i].status); }

    // Puts the items in a new order: the item at place i is the one that
    // was at from[i]. `from` must be a permutation of 0…size()-1; it is
    // consumed.
    void reorder(std::vector<uint32_t>& from);

    class Iterator {
      public:
        using iterator_category = std::input_iterator_tag;
        using value_type = VerifyItem;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = VerifyItem;

        Iterator(const VerifyItems* items, size_t index) : items_(items), index_(index) {}
        VerifyItem operator*() const { return (*items_)[index_]; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }

      private:
        const VerifyItems* items_;
        size_t index_;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size()); }

  private:
    // Where an item's texts lie in the arena: the path, then the saved
    // hash, then the computed one. A hash flagged packed is stored as the
    // bytes its lower-case hexadecimal text spells. A lent item's path and
    // saved hash lie in the entries' texts instead. 32 bytes an item.
    struct Record {
        uint64_t offset = 0;
        int64_t size = 0;
        uint32_t pathLength = 0;
        uint32_t problem = 0;  // 0: none; else an index into problems_ plus 1
        uint32_t expectedLength : 24 = 0;
        uint32_t status : 3 = 0;
        uint32_t algorithm : 2 = 0;
        uint32_t lent : 1 = 0;  // the path and saved hash are in the entries' texts
        uint32_t actualLength : 24 = 0;
        uint32_t flags : 6 = 0;
    };
    static_assert(sizeof(Record) == 32);

    uint32_t appendHash(std::string_view hash, uint8_t& flags, uint8_t present, uint8_t packed);
    std::string_view textsOf(const Record& record) const;
    static std::string readHash(std::string_view texts, uint64_t offset, uint32_t length,
                                bool packed);
    uint32_t problemIndex(std::string_view problem);

    std::vector<Record> records_;
    std::string arena_;
    std::vector<std::string> problems_;
    // The entries lent items read until their texts are taken over, then
    // those texts.
    const ManifestEntries* lender_ = nullptr;
    std::string lentTexts_;
    std::unordered_map<std::string, uint32_t> problemIndexes_;
};

}  // namespace kel

// The entries of a manifest, held compactly: a million-line manifest costs a
// fixed 16-byte record per entry plus its bytes, not two heap strings per
// entry. Paths and hashes live in one byte arena, each hash in lower-case
// hexadecimal as the digest bytes it spells (half its text); any other hash
// text is kept as it is. An entry is read back as a plain `ManifestEntry`
// value, equal to the one that was added.
//
// A plain value: copies are independent, and it may be handed between
// threads. Views returned by `path` stay valid until the next change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/ChecksumAlgorithm.h"

namespace kel {

// One listed file. The constructor removes every leading "./" and
// lower-cases the hash.
struct ManifestEntry {
    ManifestEntry(std::string path, ChecksumAlgorithm algorithm, std::string hash);

    std::string path;  // bytes; relative to the root, or absolute ("/...")
    ChecksumAlgorithm algorithm;
    std::string hash;  // lower-case hexadecimal

    bool operator==(const ManifestEntry&) const = default;
    uint64_t hashValue() const;
};

// `path` without its leading "./" (every one of them): how an entry keeps
// a listed path.
std::string_view withoutLeadingDotSlashes(std::string_view path);

class ManifestEntries {
  public:
    ManifestEntries() = default;
    ManifestEntries(std::initializer_list<ManifestEntry> entries);
    ManifestEntries(const std::vector<ManifestEntry>& entries);  // NOLINT: a list converts

    // Room for `count` entries whose paths and hash texts add up to at most
    // `textBytes`: a long manifest's arena is allocated once.
    void reserve(size_t count, size_t textBytes);
    // Adds an entry as `ManifestEntry` would make it: every leading "./" of
    // the path removed and the hash lower-cased.
    void add(std::string_view path, ChecksumAlgorithm algorithm, std::string_view hash);
    void add(const ManifestEntry& entry) { add(entry.path, entry.algorithm, entry.hash); }

    size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    ManifestEntry operator[](size_t i) const;
    std::string_view path(size_t i) const;
    ChecksumAlgorithm algorithm(size_t i) const { return ChecksumAlgorithm(records_[i].algorithm); }
    std::string hash(size_t i) const;
    // The length of the hash text of entry `i`.
    size_t hashLength(size_t i) const;
    void setAlgorithm(size_t i, ChecksumAlgorithm algorithm);

    // Where the texts of entry `i` lie in `texts()`: its path, then its
    // hash, which is packed when kept as the bytes its hex text spells. A
    // list that takes over the texts (`takeTexts`) finds each entry there.
    struct TextPlace {
        uint64_t offset = 0;
        uint32_t pathLength = 0;
        uint32_t hashLength = 0;  // bytes kept
        bool packed = false;
    };
    TextPlace textPlace(size_t i) const;
    std::string_view texts() const { return arena_; }
    // Hands over the bytes `texts` shows, every `textPlace` still true of
    // them, and leaves no entry.
    std::string takeTexts();

    // The same entries in the same order.
    bool operator==(const ManifestEntries& other) const;

    class Iterator {
      public:
        using iterator_category = std::input_iterator_tag;
        using value_type = ManifestEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = ManifestEntry;

        Iterator(const ManifestEntries* entries, size_t index) : entries_(entries), index_(index) {}
        ManifestEntry operator*() const { return (*entries_)[index_]; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }

      private:
        const ManifestEntries* entries_;
        size_t index_;
    };
    using iterator = Iterator;
    using const_iterator = Iterator;
    using value_type = ManifestEntry;
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size()); }

  private:
    // Where an entry lies in the arena: its path, then its hash.
    struct Record {
        uint64_t offset = 0;
        uint32_t pathLength = 0;
        uint32_t hashLength : 29 = 0;  // bytes in the arena
        uint32_t algorithm : 2 = 0;
        uint32_t packed : 1 = 0;  // the hash is kept as the bytes its hex text spells
    };
    static_assert(sizeof(Record) == 16);

    std::vector<Record> records_;
    std::string arena_;
};

}  // namespace kel

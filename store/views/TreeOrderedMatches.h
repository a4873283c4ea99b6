// Folder matches gathered in any order and handed back in tree order: by
// order key, compared byte by byte as unsigned values with a prefix first,
// then by id; the order SQL gives to "ORDER BY CAST(order_key AS BLOB), id".
// The keys are kept side by side in one buffer, so the sort compares bytes
// that lie together.
#pragma once

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "store/types/StoreTypes.h"

namespace kel {

class TreeOrderedMatches {
  public:
    // Room for `folders` matches with keys of `keyBytes` in all.
    void reserve(size_t folders, size_t keyBytes) {
        entries_.reserve(folders);
        matches_.reserve(folders);
        keys_.reserve(keyBytes);
    }

    void add(std::span<const uint8_t> orderKey, FolderMatch match) {
        entries_.push_back(
            Entry{keys_.size(), orderKey.size(), match.folder.id.rawValue, matches_.size()});
        keys_.insert(keys_.end(), orderKey.begin(), orderKey.end());
        matches_.push_back(std::move(match));
    }

    // The matches added so far, in the order added.
    std::vector<FolderMatch>& added() { return matches_; }

    std::vector<FolderMatch> take() && {
        std::sort(entries_.begin(), entries_.end(), [&](const Entry& a, const Entry& b) {
            const size_t common = std::min(a.size, b.size);
            if (common > 0)
                if (int r = std::memcmp(keys_.data() + a.offset, keys_.data() + b.offset, common);
                    r != 0)
                    return r < 0;
            if (a.size != b.size) return a.size < b.size;
            return a.id < b.id;
        });
        std::vector<FolderMatch> out;
        out.reserve(entries_.size());
        for (const Entry& e : entries_) out.push_back(std::move(matches_[e.match]));
        return out;
    }

  private:
    struct Entry {
        size_t offset;  // of the key in keys_
        size_t size;
        int64_t id;
        size_t match;  // in matches_
    };
    std::vector<uint8_t> keys_;
    std::vector<Entry> entries_;
    std::vector<FolderMatch> matches_;
};

}  // namespace kel

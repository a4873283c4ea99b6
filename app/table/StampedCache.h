// A cache of values by key (a path, unless given) that remembers when each was last used (a
// counter that every store and every hit advances) and is trimmed in bulk:
// when a store leaves more than `limit` entries, only the `keep` most
// recently used stay. Trimming in bulk keeps a store cheap while rows are
// configured during scrolling.
//
// Threading: one thread (the main thread's caches); no lock.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kel {

template <class Value, class Key = std::string>
class StampedCache {
  public:
    StampedCache(size_t limit, size_t keep) : limit_(limit), keep_(keep) {}

    // The value, marked as just used; nothing when absent.
    const Value* find(const Key& key) {
        auto it = entries_.find(key);
        if (it == entries_.end()) return nullptr;
        it->second.stamp = ++clock_;
        return &it->second.value;
    }
    bool contains(const Key& key) const { return entries_.count(key) != 0; }
    // The value without marking it as used; nothing when absent.
    const Value* peek(const Key& key) const {
        auto it = entries_.find(key);
        return it == entries_.end() ? nullptr : &it->second.value;
    }

    void store(const Key& key, Value value) {
        entries_[key] = Entry{std::move(value), ++clock_};
        if (entries_.size() > limit_) trim();
    }
    void erase(const Key& key) { entries_.erase(key); }
    // Empties the cache; the use counter goes on.
    void clear() { entries_.clear(); }

    size_t size() const { return entries_.size(); }

  private:
    struct Entry {
        Value value;
        uint64_t stamp = 0;
    };

    void trim() {
        std::vector<std::pair<uint64_t, Key>> byStamp;
        byStamp.reserve(entries_.size());
        for (const auto& [key, entry] : entries_) byStamp.emplace_back(entry.stamp, key);
        std::sort(byStamp.begin(), byStamp.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        for (size_t i = keep_; i < byStamp.size(); ++i) entries_.erase(byStamp[i].second);
    }

    const size_t limit_;
    const size_t keep_;
    uint64_t clock_ = 0;
    std::unordered_map<Key, Entry> entries_;
};

}  // namespace kel

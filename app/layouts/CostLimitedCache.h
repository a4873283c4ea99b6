// A memory cache bounded both by its number of entries and by the total
// cost of its values; the least recently used entries go first when either
// limit would be passed. (QCache has a cost limit but no count limit beside
// it.) A value dearer than the whole cost limit is not kept.
//
// Threading: none; the owner's thread.
#pragma once

#include <cstdint>
#include <list>
#include <unordered_map>
#include <utility>

namespace kel {

template <class Key, class Value, class Hash = std::hash<Key>>
class CostLimitedCache {
  public:
    CostLimitedCache(size_t countLimit, int64_t costLimit)
        : countLimit_(countLimit), costLimit_(costLimit) {}

    // The value of `key`, marked as just used; null when absent.
    const Value* find(const Key& key) {
        auto found = index_.find(key);
        if (found == index_.end()) return nullptr;
        order_.splice(order_.end(), order_, found->second);
        return &found->second->value;
    }
    bool contains(const Key& key) const { return index_.count(key) != 0; }

    // Stores or replaces `key`, then drops the least recently used entries
    // until both limits hold. False when the value alone costs too much.
    bool insert(const Key& key, Value value, int64_t cost) {
        remove(key);
        if (cost > costLimit_ || countLimit_ == 0) return false;
        order_.push_back(Entry{key, std::move(value), cost});
        index_.emplace(key, std::prev(order_.end()));
        totalCost_ += cost;
        while (index_.size() > countLimit_ || totalCost_ > costLimit_) remove(order_.front().key);
        return true;
    }

    void remove(const Key& key) {
        auto found = index_.find(key);
        if (found == index_.end()) return;
        totalCost_ -= found->second->cost;
        order_.erase(found->second);
        index_.erase(found);
    }

    void clear() {
        index_.clear();
        order_.clear();
        totalCost_ = 0;
    }

    size_t count() const { return index_.size(); }
    int64_t totalCost() const { return totalCost_; }
    size_t countLimit() const { return countLimit_; }
    int64_t costLimit() const { return costLimit_; }

  private:
    struct Entry {
        Key key;
        Value value;
        int64_t cost = 0;
    };
    using Order = std::list<Entry>;  // least recently used first

    size_t countLimit_;
    int64_t costLimit_;
    int64_t totalCost_ = 0;
    Order order_;
    std::unordered_map<Key, typename Order::iterator, Hash> index_;
};

}  // namespace kel

// A bounded list of the best items seen, best first: offering an item costs
// a binary search and one insertion, never a sort of everything offered.
// `isBetter(a, b)` is true when a ranks before b and must be a strict order.
// A plain value for one thread at a time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace kel {

template <class T, class IsBetter>
class TopN {
  public:
    // A limit of 0 or less keeps nothing.
    TopN(int64_t limit, IsBetter isBetter) : limit_(limit), isBetter_(std::move(isBetter)) {}

    void add(T item) {
        if (limit_ < 1) return;
        if (int64_t(items_.size()) >= limit_) {
            if (!isBetter_(item, items_.back())) return;
            items_.pop_back();
        }
        // The first place whose item is not better than the new one.
        auto place = std::partition_point(items_.begin(), items_.end(),
                                          [&](const T& kept) { return isBetter_(kept, item); });
        items_.insert(place, std::move(item));
    }

    const std::vector<T>& items() const { return items_; }
    int64_t limit() const { return limit_; }

  private:
    int64_t limit_;
    IsBetter isBetter_;
    std::vector<T> items_;
};

}  // namespace kel

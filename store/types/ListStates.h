// The numbers of `list.state` and the identifier range of one list's rows.
#pragma once

#include <cstdint>
#include <string>

#include "store/types/StoreIdentifiers.h"

namespace kel {

inline constexpr int64_t kListStateScanning = 0;
inline constexpr int64_t kListStateFinished = 1;
inline constexpr int64_t kListStateCancelled = 2;
inline constexpr int64_t kListStateDeleted = 3;

// Rows and folders of list L have identifiers L × 2^32 … L × 2^32 + 4294967295.
inline int64_t listLowerBound(ListID list) {
    return list.firstMemberRawValue();
}
inline int64_t listUpperBound(ListID list) {
    return list.lastMemberRawValue();
}

// "id BETWEEN lo AND hi" with both bounds in decimal.
inline std::string listRangeCondition(ListID list) {
    return "id BETWEEN " + std::to_string(listLowerBound(list)) + " AND " +
           std::to_string(listUpperBound(list));
}

}  // namespace kel

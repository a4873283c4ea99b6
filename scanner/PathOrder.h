// The order in which a scan hands out its items: the canonical decomposition
// (NFD) of each path compared scalar value by scalar value, a proper prefix
// first. No case folding, no numeric runs, no special slash, no locale; the
// user-facing name order of stored lists is a different thing.
//
// Paths are bytes; a path that is not well-formed UTF-8 is compared by its
// lossy text (ill-formed bytes as U+FFFD), so the order stays total.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/FilePath.h"
#include "scanner/CollectedItem.h"

namespace kel {

class PathOrder {
  public:
    PathOrder() = delete;

    // The Unicode scalar values of the path's canonical decomposition.
    static std::vector<uint32_t> scalarKey(std::string_view path);

    // True when a's key orders strictly before b's.
    static bool areInIncreasingOrder(std::string_view a, std::string_view b);

    // A permutation of 0..n-1 listing the paths in path order; equal keys
    // keep their input order.
    static std::vector<size_t> sortedIndices(const std::vector<std::string_view>& paths);

    // The UTF-8 comparison form of one path: the path itself when it is
    // ASCII, else its canonical decomposition. Byte order of two forms is
    // the scalar order of their keys.
    static std::string comparisonForm(std::string_view path);
};

// The items reordered by PathOrder::sortedIndices of their paths.
std::vector<CollectedItem> sortCollectedItems(std::vector<CollectedItem> items);

}  // namespace kel

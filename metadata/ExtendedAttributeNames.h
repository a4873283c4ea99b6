// The names of an item's extended attributes, listed with one system call.
// An extraction asks for several attributes of every item and most items
// have none, so one listing answers "missing" for all of them at once.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "model/FilePath.h"

namespace kel {

// Room for the names of a typical item in one call; a longer list is
// measured and listed again.
inline constexpr size_t kFirstAttributeListingBytes = 1024;

// The names of the extended attributes of `item` itself (a final symbolic
// link is not followed), in the system's order. Nothing when the list
// cannot be had: then only a read of each name can tell.
std::optional<std::vector<std::string>> listExtendedAttributeNames(const FilePath& item);

}  // namespace kel

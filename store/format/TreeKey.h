// Folder order keys. A folder's key is its parent's key followed by one
// encoded component, so that ordering a list's folders by key gives a
// depth-first outline (a folder before its descendants, siblings in
// name-key order, top folders by root index), and a folder's whole subtree
// is the half-open byte range [key, upperBound(key)).
//
// An encoded component is the component's bytes with every 00 written as
// 00 FF, followed by the terminator 00 00. The terminator sorts below both
// an escaped 00 and any byte from 01 up, so keys compare like their raw
// components and a shorter sibling (with its subtree) comes first.
//
//   top folder:  the root index, 4 bytes, most significant first
//   other:       the name's sort key, 00, the name's bytes
//
// Keys compare as unsigned bytes, a proper prefix first (SQLite's BLOB
// order), so SQL range conditions and in-memory comparison agree.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kel {

struct TreeKey {
    using Bytes = std::vector<uint8_t>;

    // Appends `component`, escaped and terminated, to `key`.
    static void appendComponent(std::span<const uint8_t> component, Bytes& key);
    // The key of the top folder of root `rootIndex`.
    static Bytes rootKey(uint32_t rootIndex);
    // The key of a folder named `name` (its bytes) with sort key `nameKey`
    // below the folder whose key is `parentKey`.
    static Bytes childKey(std::span<const uint8_t> parentKey, std::string_view name,
                          std::span<const uint8_t> nameKey);
    // The exclusive upper bound of the subtree of `key`: the key with its
    // last byte (always 00) set to 01. The empty key gives the empty key.
    static Bytes upperBound(std::span<const uint8_t> key);
};

}  // namespace kel

/*
 * Builds folder keys from the top down: rootKey starts one, childKey copies the parent's and adds
 * a component, both through appendComponent, which turns 61 00 62 into 61 00 FF 62 00 00.
 */
#include "store/format/TreeKey.h"

namespace kel {

void TreeKey::appendComponent(std::span<const uint8_t> component, Bytes& key) {
    key.reserve(key.size() + component.size() + 4);
    for (uint8_t b : component) {
        key.push_back(b);
        if (b == 0x00) key.push_back(0xFF);
    }
    key.push_back(0x00);
    key.push_back(0x00);
}

TreeKey::Bytes TreeKey::rootKey(uint32_t rootIndex) {
    const uint8_t component[4] = {
        static_cast<uint8_t>(rootIndex >> 24), static_cast<uint8_t>(rootIndex >> 16),
        static_cast<uint8_t>(rootIndex >> 8), static_cast<uint8_t>(rootIndex)};
    Bytes key;
    appendComponent(component, key);
    return key;
}

TreeKey::Bytes TreeKey::childKey(std::span<const uint8_t> parentKey, std::string_view name,
                                 std::span<const uint8_t> nameKey) {
    Bytes component;
    component.reserve(nameKey.size() + 1 + name.size());
    component.insert(component.end(), nameKey.begin(), nameKey.end());
    // This separator is escaped to 00 FF on appending, so it can't be taken for the terminator.
    component.push_back(0x00);
    component.insert(component.end(), name.begin(), name.end());
    Bytes key(parentKey.begin(), parentKey.end());
    appendComponent(component, key);
    return key;
}

TreeKey::Bytes TreeKey::upperBound(std::span<const uint8_t> key) {
    Bytes bound(key.begin(), key.end());
    // Descendants' keys begin with this whole key, 00 00 included, so they sort below 00 01.
    if (!bound.empty()) bound.back() = 0x01;
    return bound;
}

}  // namespace kel

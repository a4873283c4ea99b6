/*
 * Hashes an extracted item, feeding a presence flag before each optional so that an absent number
 * differs from zero.
 */
#include "metadata/ExtractedItem.h"

#include "model/Hasher.h"

namespace kel {

uint64_t ExtractedItem::hash() const {
    Hasher h;
    h.feed(rawValue(kind));
    h.feed(values.hash());
    h.feed(issues.rawValue);
    h.feed(fileNumber.has_value());
    if (fileNumber) h.feed(*fileNumber);
    h.feed(device.has_value());
    if (device) h.feed(static_cast<int64_t>(*device));
    return h.value();
}

}  // namespace kel

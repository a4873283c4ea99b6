/*
 * Finds names by linear probing: a name's hash picks its first slot, and the search walks on,
 * wrapping at the end, until it meets the same name or a free slot. The table is sized once and
 * does not grow, and `insert` must not follow `clear`.
 */
#include "analysis/verify/ExactNames.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <limits>
#include <stdexcept>

namespace kel {

ExactNames::ExactNames(const ManifestEntries& entries) : entries_(&entries) {
    makeRoom(entries.size());
}

ExactNames::ExactNames(const VerifyItems& items) : items_(&items) {
    makeRoom(items.size());
}

void ExactNames::makeRoom(size_t count) {
    if (count >= std::numeric_limits<uint32_t>::max())
        throw std::length_error("The manifest has too many entries to check in one run.");
    // The spare third leaves free slots, without which a probe would not end: 12 entries give 16
    // slots, 13 give 32. A power of two lets `mask_` replace a division.
    const size_t room = std::bit_ceil(std::max<size_t>(count + count / 3, 16));
    slots_.assign(room, 0);
    mask_ = room - 1;
}

std::string_view ExactNames::pathOf(size_t entry) const {
    return entries_ ? entries_->path(entry) : items_->path(entry);
}

std::string_view ExactNames::nameOf(uint32_t slot) const {
    return withoutLeadingDotSlashes(pathOf(slot - 1));
}

size_t ExactNames::firstSlot(std::string_view name) const {
    return std::hash<std::string_view>()(name) & mask_;
}

bool ExactNames::insert(size_t entry) {
    const std::string_view name = withoutLeadingDotSlashes(pathOf(entry));
    for (size_t i = firstSlot(name);; i = (i + 1) & mask_) {
        if (slots_[i] == 0) {
            slots_[i] = uint32_t(entry + 1);
            return true;
        }
        if (nameOf(slots_[i]) == name) return false;
    }
}

bool ExactNames::contains(std::string_view name) const {
    // After `clear` there is no slot 0 to probe.
    if (slots_.empty()) return false;
    for (size_t i = firstSlot(name);; i = (i + 1) & mask_) {
        if (slots_[i] == 0) return false;
        if (nameOf(slots_[i]) == name) return true;
    }
}

void ExactNames::clear() {
    std::vector<uint32_t>().swap(slots_);
    mask_ = 0;
}

}  // namespace kel

/*
 * Turns a map of counts per kind into a sorted list that total() and text() then walk as it
 * stands, so the order and the dropped counts are settled once, in of().
 */
#include "app/values/KindMix.h"

#include <algorithm>

#include "app/values/ValueFormatter.h"
#include "model/FileKindNames.h"

namespace kel {

KindMix KindMix::of(const std::map<FileKind, int64_t>& counts) {
    KindMix mix;
    for (const auto& [kind, count] : counts)
        if (count > 0) mix.counts.emplace_back(kind, count);
    // The map iterates in kind order, so a stable sort keeps equal counts
    // in that order.
    std::stable_sort(mix.counts.begin(), mix.counts.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return mix;
}

int64_t KindMix::total() const {
    int64_t sum = 0;
    for (const auto& pair : counts) sum += pair.second;
    return sum;
}

std::string KindMix::text(const ValueFormatter& formatter) const {
    std::string out;
    for (const auto& [kind, count] : counts) {
        // After the first round out holds at least the space added below, so the separator goes
        // between entries and not before the first.
        if (!out.empty()) out += ", ";
        out += kindDisplayName(kind);
        out += ' ';
        out += formatter.groupedText(count);
    }
    return out;
}

std::string_view kindDisplayName(FileKind kind) {
    return fileKindPluralName(kind);
}

}  // namespace kel

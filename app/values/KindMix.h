// The kinds of the files in a folder as the kinds bar shows them: the
// positive counts, largest first (equal counts in kind order), and the
// text of its tool tip, "Images 1,204, Videos 12".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/FileKind.h"

namespace kel {

class ValueFormatter;

struct KindMix {
    std::vector<std::pair<FileKind, int64_t>> counts;

    // Drops counts not above 0 and orders the rest.
    static KindMix of(const std::map<FileKind, int64_t>& counts);

    int64_t total() const;
    bool empty() const { return counts.empty(); }
    // Each kind's display name, a space and its grouped count, joined by
    // ", "; empty without counts.
    std::string text(const ValueFormatter& formatter) const;

    bool operator==(const KindMix&) const = default;
};

// "Other", "Images", "Videos", "Audio", "Text", "Applications", "PDF",
// "Folders".
std::string_view kindDisplayName(FileKind kind);

}  // namespace kel

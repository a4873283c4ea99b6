// What a comparison includes. The defaults are what every caller of the
// application passes.
#pragma once

#include <cstdint>
#include <functional>

namespace kel {

struct DiffOptions {
    // Unchanged items also get entries (they are counted either way).
    bool includeUnchanged = false;
    // Modification dates take part in deciding whether an item changed.
    bool compareModificationDates = true;
    // Seconds by which two dates may differ and still count as equal.
    double dateTolerance = 0;
    // False: scans whose settings list other files are refused.
    bool allowSettingsMismatch = true;
    // Items found on one side only are paired into moves by identity and content.
    bool detectMoves = true;
    // Folder rows take part in the comparison.
    bool includeFolderRows = true;

    bool operator==(const DiffOptions&) const = default;
    uint64_t hash() const {
        uint64_t h = std::hash<double>()(dateTolerance);
        for (bool flag : {includeUnchanged, compareModificationDates, allowSettingsMismatch,
                          detectMoves, includeFolderRows})
            h = h * 31 + (flag ? 1 : 2);
        return h;
    }
};

}  // namespace kel

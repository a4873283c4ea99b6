/*
 * Turns one change entry, or the totals of one folder, into a hue or a line of text. Byte figures
 * all pass through signedByteText and so follow the shared formatter's size unit, which means a
 * text kept across a change of unit is out of date. The functions keep no state, and where there
 * is nothing to show they return an empty string.
 */
#include "app/history/ChangeTexts.h"

#include "app/model/LocaleNumber.h"
#include "app/values/SizeChangeText.h"
#include "app/values/ValueFormatter.h"

namespace kel {

std::string signedByteText(int64_t delta) {
    return sizeChangeText(
        delta, [](int64_t bytes) { return ValueFormatter::shared().byteCountText(bytes); });
}

ChangeHue changeHue(const ChangeEntry& entry) {
    switch (entry.change) {
        case ChangeType::added:
            return ChangeHue::green;
        case ChangeType::removed:
            return ChangeHue::red;
        case ChangeType::modified:
            return entry.detail.contains(ChangeDetail::touchedOnly) ? ChangeHue::gray
                                                                    : ChangeHue::orange;
        case ChangeType::moved:
            // One detail splits the type: an entry that changed folder is blue even if other
            // details are set too.
            return entry.detail.contains(ChangeDetail::folderChanged) ? ChangeHue::blue
                                                                      : ChangeHue::purple;
        case ChangeType::unknown:
            return ChangeHue::gray;
        case ChangeType::unchanged:
            break;
    }
    return ChangeHue::secondary;
}

std::string entrySizeChangeText(const ChangeEntry& entry) {
    if (entry.change == ChangeType::unknown || entry.change == ChangeType::unchanged ||
        entry.isFolder())
        return {};
    // This tests for an absent base, not for a base of 0, so a file that grew from 0 to 500 bytes
    // still gets its text.
    if (!entry.baseSize() && entry.targetSize().value_or(0) == 0) return {};
    if (entry.baseSize() == entry.targetSize()) return {};
    return signedByteText(entry.sizeDelta());
}

std::string folderChangeSummary(const FolderChange& change) {
    std::string text;
    auto part = [&](const char* sign, int64_t count) {
        if (count <= 0) return;
        if (!text.empty()) text += ' ';
        text += sign + localeGroupedNumber(count);
    };
    // With 2 added, 1 moved in, 1 removed and 1 renamed the parts read "+3 −1 ~1"; a pair that
    // sums to 0 adds neither sign nor space.
    part("+", change.added + change.movedIn);
    part("\u2212", change.removed + change.movedOut);
    part("~", change.modified + change.renamed);
    part("?", change.unknown);
    // The comma needs a part before it: a folder with only a size change starts directly with the
    // signed size.
    if (change.bytesDelta != 0) {
        if (!text.empty()) text += ", ";
        text += signedByteText(change.bytesDelta);
    }
    return text;
}

std::string folderChangeDescription(const FolderChange& change) {
    std::string text;
    auto part = [&](int64_t count, const char* word) {
        if (count <= 0) return;
        if (!text.empty()) text += ", ";
        text += localeGroupedNumber(count) + word;
    };
    part(change.added, " added");
    part(change.removed, " removed");
    part(change.modified, " modified");
    part(change.movedIn, " moved in");
    part(change.movedOut, " moved out");
    part(change.renamed, " renamed");
    part(change.unknown, " unknown");
    if (change.bytesDelta != 0) {
        if (!text.empty()) text += ", ";
        text += "size " + signedByteText(change.bytesDelta);
    }
    return text;
}

}  // namespace kel

/*
 * Turns a keep plan into the sheet's title, explanation and rows. The title counts copies and the
 * explanation counts bytes by distinct file, so with hard links the bytes can be less than copies
 * times size. The functions share no state; the plan and the formatter are passed to each that
 * needs them.
 */
#include "app/duplicates/BinSheetContent.h"
#include "model/ShownText.h"

#include <algorithm>

namespace kel {

int64_t planBytesFreed(const KeepPlan& plan) {
    // With a file size of 100 and a remove list of A, a hard link to A, and a link to the kept
    // file, the total is 100: A counts, its link is found in `counted`, and the third is skipped
    // because its data stays.
    int64_t total = 0;
    for (const KeepPlan::Group& group : plan.groups) {
        std::vector<const DuplicateGroup::Member*> counted;
        for (const DuplicateGroup::Member& m : group.remove) {
            if (m.sameFile(group.keep)) continue;
            if (std::any_of(counted.begin(), counted.end(),
                            [&](const DuplicateGroup::Member* o) { return m.sameFile(*o); }))
                continue;
            counted.push_back(&m);
            total += group.fileSize;
        }
    }
    return total;
}

std::string binSheetTitle(const KeepPlan& plan, const ValueFormatter& formatter) {
    const int64_t count = plan.filesToRemove();
    return "Move " + formatter.groupedText(count) + (count == 1 ? " copy" : " copies") +
           " to the Trash?";
}

std::string binSheetExplanation(const KeepPlan& plan, const ValueFormatter& formatter) {
    return "This frees " + formatter.byteCountText(planBytesFreed(plan)) +
           ". Each copy is checked against the copy that stays, and skipped if it changed "
           "since the search. You can put files back from the Trash.";
}

std::vector<BinSheetRow> binSheetRows(const KeepPlan& plan,
                                      const std::function<FilePath(const FilePath&)>& label,
                                      const ValueFormatter& formatter) {
    std::vector<BinSheetRow> rows;
    auto copyRow = [&](BinSheetRow::Kind kind, const DuplicateGroup::Member& m,
                       const char* suffix) {
        // Name and path pass through visibleFormatting(); the suffix is the sheet's own wording
        // and is added after it.
        const std::string name = FilePath(std::string(m.path.lastComponent())).text();
        rows.push_back({kind, visibleFormatting(label(m.path).text() + "/" + name) + suffix,
                        visibleFormatting(m.path.text())});
    };
    // With 203 sets, 200 are listed and the last row says "And 3 more sets."
    const size_t shown = std::min(plan.groups.size(), BinSheetTexts::kMostSets);
    for (size_t i = 0; i < shown; ++i) {
        const KeepPlan::Group& group = plan.groups[i];
        rows.push_back({BinSheetRow::Kind::set, "Set " + std::to_string(group.number), {}});
        copyRow(BinSheetRow::Kind::keep, group.keep, "");
        for (const DuplicateGroup::Member& m : group.remove)
            copyRow(
                BinSheetRow::Kind::remove, m,
                m.sameFile(group.keep) ? " (same file as the copy that stays; it stays too)" : "");
    }
    if (plan.groups.size() > shown)
        rows.push_back(
            {BinSheetRow::Kind::more,
             "And " + formatter.groupedText(int64_t(plan.groups.size() - shown)) + " more sets.",
             {}});
    return rows;
}

}  // namespace kel

#include "app/onboarding/TreeTimeline.h"

#include <algorithm>

namespace kel {

const std::array<TreePictureFolder, TreeTimeline::kRows>& TreeTimeline::folders() {
    // Each size is its fraction of the folder it is measured against, so a
    // parent is at least as large as the rows under it.
    static const std::array<TreePictureFolder, kRows> folders = {{
        {0, "Photos", 1.0, {0.7, 0.2, 0.1}, "48.6 GB"},
        {1, "2026", 0.55, {0.8, 0.15, 0.05}, "26.7 GB"},
        {2, "Summer", 0.62, {0.6, 0.4, 0}, "16.6 GB"},
        {2, "Family", 0.38, {0.9, 0.1, 0}, "10.1 GB"},
        {1, "2025", 0.3, {0.5, 0.5, 0}, "14.6 GB"},
        {1, "Scans", 0.15, {0, 0, 1}, "7.3 GB"},
        {0, "Documents", 0.42, {0.1, 0, 0.9}, "20.4 GB"},
        {1, "Projects", 0.7, {0.2, 0, 0.8}, "14.3 GB"},
    }};
    return folders;
}

const std::array<PictureTint, 3>& TreeTimeline::kinds() {
    static const std::array<PictureTint, 3> kinds = {PictureTint::cyan, PictureTint::purple,
                                                     PictureTint::blue};
    return kinds;
}

bool TreeTimeline::chevronTurns(int row) {
    return row >= 0 && row + 1 < kRows && folders()[row + 1].depth > folders()[row].depth;
}

TreeTimeline::TreeTimeline(bool reduceMotion) {
    // The tree is grown at once; each row follows with its own delay.
    for (int i = 0; i < kRows; ++i)
        rows_[i].to(reduceMotion ? 0 : 0.2 + 0.09 * i, 1,
                    reduceMotion ? Motion::immediate() : Motion::spring(0.6, 0.85));
}

std::array<double, TreeTimeline::kRows> TreeTimeline::at(double seconds) const {
    std::array<double, kRows> rows{};
    for (int i = 0; i < kRows; ++i) rows[i] = rows_[i].at(seconds);
    return rows;
}

double TreeTimeline::end() const {
    double end = 0;
    for (const Track& row : rows_) end = std::max(end, row.end());
    return end;
}

}  // namespace kel

/*
 * Turns one constructor call into a full schedule: it sends one Track per row, plus one each for
 * the progress bar, the status and the count, through all of their steps. After that nothing
 * changes; at() samples every track at the same instant and packs the results into a Frame. end()
 * is the latest arrival over all of these tracks, so a frame taken there shows the finished list.
 */
#include "app/onboarding/ScanTimeline.h"

#include <algorithm>

#include "app/model/LocaleNumber.h"

namespace kel {

const std::array<ScanPictureItem, ScanTimeline::kRows>& ScanTimeline::items() {
    static const std::array<ScanPictureItem, kRows> items = {{
        {"photo.fill", PictureTint::cyan, "IMG_2041.HEIC", "4.1 MB"},
        {"film.fill", PictureTint::purple, "Holiday.mov", "1.2 GB"},
        {"doc.richtext.fill", PictureTint::blue, "Report final.docx", "820 KB"},
        {"music.note", PictureTint::pink, "Track 03.m4a", "7.8 MB"},
        {"tablecells.fill", PictureTint::green, "Budget 2026.xlsx", "96 KB"},
        {"doc.fill", PictureTint::red, "Lease scan.pdf", "2.3 MB"},
        {"photo.fill", PictureTint::cyan, "IMG_2042.HEIC", "3.8 MB"},
    }};
    return items;
}

int64_t ScanTimeline::countAfterStep(int k) {
    // At k = 12 the formula would give 127,800 + 1,008 = 128,808, so the last step returns the
    // constant instead, as does any larger k.
    if (k >= kCountSteps) return kFinalCount;
    return 10650 * int64_t(k) + 7 * int64_t(k) * k;
}

ScanTimeline::ScanTimeline(bool reduceMotion) {
    // i counts from 1, so the first row starts at 0.39 s and the seventh at 1.23 s.
    for (int i = 1; i <= kRows; ++i)
        rows_[i - 1].to(reduceMotion ? 0 : 0.25 + 0.14 * i, 1,
                        reduceMotion ? Motion::immediate() : Motion::spring(0.45, 0.82));
    if (reduceMotion) {
        count_.to(0, double(kFinalCount), Motion::immediate());
        progress_.to(0, 1, Motion::immediate());
        done_.to(0, 1, Motion::immediate());
        return;
    }
    // This ease is over at 2.5 s and the bar then waits at 0.999 until the step at 2.6 s adds the
    // rest.
    progress_.to(0.3, 0.999, Motion::easeInOut(2.2));
    for (int k = 1; k <= kCountSteps; ++k)
        count_.to(0.3 + 0.17 * k, double(countAfterStep(k)), Motion::spring(0.5, 0.85));
    progress_.to(2.6, 1, Motion::easeOut(0.3));
    // The status follows the progress the model holds, so it turns with
    // the last step, cross-fading along that step's curve.
    done_.to(2.6, 1, Motion::easeOut(0.3));
}

ScanTimeline::Frame ScanTimeline::at(double seconds) const {
    Frame frame;
    for (int i = 0; i < kRows; ++i) frame.rows[i] = rows_[i].at(seconds);
    frame.progress = progress_.at(seconds);
    frame.done = done_.at(seconds);
    // The count is passed on as the latest step's two end values and its progress, not as a
    // blended number, so both values are exact step counts.
    frame.count = count_.changeAt(seconds);
    return frame;
}

double ScanTimeline::end() const {
    double end = std::max({progress_.end(), done_.end(), count_.end()});
    for (const Track& row : rows_) end = std::max(end, row.end());
    return end;
}

std::string scanStatusText(bool done) {
    return done ? "Done" : "Scanning\u2026";
}

std::string scanCountText(int64_t count) {
    return localeGroupedNumber(count) + " listed";
}

}  // namespace kel

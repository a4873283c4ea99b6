/*
 * Schedules the connector and the rows as separate tracks on one shared step scale, then samples
 * them all for the instant asked for. The constant tables hold what is drawn and the tracks hold
 * how far in it is; a row's track and its change share the same index.
 */
#include "app/onboarding/HistoryTimeline.h"

#include <algorithm>
#include <cstring>

namespace kel {

const std::array<HistoryPictureChange, HistoryTimeline::kChanges>& HistoryTimeline::changes() {
    static const std::array<HistoryPictureChange, kChanges> changes = {{
        {"Added", PictureTint::green, "Invoice 0142.pdf"},
        {"Modified", PictureTint::orange, "Budget 2026.xlsx"},
        {"Moved", PictureTint::blue, "Holiday.mov"},
        {"Added", PictureTint::green, "Shot list.pdf"},
        {"Removed", PictureTint::red, "Old draft.docx"},
    }};
    return changes;
}

const std::array<HistoryPictureScan, 2>& HistoryTimeline::scans() {
    static const std::array<HistoryPictureScan, 2> scans = {
        {{"Monday", "10:24"}, {"Today", "09:12"}}};
    return scans;
}

bool HistoryTimeline::struckThrough(int change) {
    // The range is checked first, so an index outside the table answers false instead of reading
    // past it. The kind is compared by its text, so rewording "Removed" in the table without
    // changing it here would end the strike-through.
    return change >= 0 && change < kChanges && std::strcmp(changes()[change].kind, "Removed") == 0;
}

HistoryTimeline::HistoryTimeline(bool reduceMotion) {
    // Step k (1…6) at 0.25 + 0.2 k: the first draws the connector, each
    // later one brings in the row before it.
    auto start = [reduceMotion](int k) { return reduceMotion ? 0 : 0.25 + 0.2 * k; };
    const Motion motion = reduceMotion ? Motion::immediate() : Motion::spring(0.5, 0.82);
    connector_.to(start(1), 1, motion);
    // Row i is step i + 2, since step 1 is the connector's: that one starts at 0.45 s, the first
    // row at 0.65 s and the fifth at 1.45 s.
    for (int i = 0; i < kChanges; ++i) rows_[i].to(start(i + 2), 1, motion);
}

HistoryTimeline::Frame HistoryTimeline::at(double seconds) const {
    Frame frame;
    frame.connector = connector_.at(seconds);
    for (int i = 0; i < kChanges; ++i) frame.rows[i] = rows_[i].at(seconds);
    return frame;
}

double HistoryTimeline::end() const {
    // Starts from the connector so that it counts too, even if the rows were retimed to finish
    // before it.
    double end = connector_.end();
    for (const Track& row : rows_) end = std::max(end, row.end());
    return end;
}

}  // namespace kel

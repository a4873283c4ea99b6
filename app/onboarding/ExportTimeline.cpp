/*
 * Combines two ways of animating: the tiles are tracks set up in the constructor, while the typed
 * text is worked out from the time in at(). Because the typing has no track, at() and end() each
 * handle it, and reduced motion, separately and must agree on its timing.
 */
#include "app/onboarding/ExportTimeline.h"

#include <algorithm>
#include <cmath>

namespace kel {

const std::array<ExportPictureFormat, ExportTimeline::kFormats>& ExportTimeline::formats() {
    static const std::array<ExportPictureFormat, kFormats> formats = {{
        {"tablecells.fill", "Excel", "Thumbnails, links and totals"},
        {"tablecells", "CSV", "For any spreadsheet"},
        {"doc.richtext", "PDF", "A table, ready to print"},
        {"globe", "Web Page", "A sortable page"},
        {"curlybraces", "JSON", "Data for scripts"},
        {"text.alignleft", "Markdown", "For notes and docs"},
    }};
    return formats;
}

const std::string& ExportTimeline::command() {
    static const std::string command = "kelvane action export Photos --format xlsx";
    return command;
}

ExportTimeline::ExportTimeline(bool reduceMotion) : reduceMotion_(reduceMotion) {
    // Counting from 1 puts the first tile at 0.15 + 0.07 = 0.22 s and the sixth at 0.57 s.
    for (int i = 1; i <= kFormats; ++i)
        tiles_[i - 1].to(reduceMotion ? 0 : 0.15 + 0.07 * i, 1,
                         reduceMotion ? Motion::immediate() : Motion::easeOut(0.3));
}

ExportTimeline::Frame ExportTimeline::at(double seconds) const {
    Frame frame;
    for (int i = 0; i < kFormats; ++i) frame.tiles[i] = tiles_[i].at(seconds);
    // This counts bytes, which equals the characters shown only as long as the command is plain
    // ASCII.
    const int length = int(command().size());
    if (reduceMotion_) {
        frame.typed = length;
    } else if (seconds >= kTypingStart) {
        // Character n shows at 0.9 s + (n − 1) × 45 ms. The small slack
        // keeps an instant given in whole milliseconds on its character.
        const double steps = (seconds - kTypingStart) / kTypingInterval + 1e-6;
        // At 0.99 s two intervals have passed, so 1 + 2 = 3 characters show; without the slack a
        // quotient just under 2 would give 2. The cap holds the count at the full length
        // afterwards.
        frame.typed = std::min(length, 1 + int(std::floor(steps)));
    }
    frame.caret = frame.typed < length;
    return frame;
}

double ExportTimeline::end() const {
    double end = 0;
    for (const Track& tile : tiles_) end = std::max(end, tile.end());
    // The first character takes no interval, so 42 characters end at 0.9 + 41 × 0.045 = 2.745 s.
    if (!reduceMotion_)
        end = std::max(end, kTypingStart + kTypingInterval * (double(command().size()) - 1));
    return end;
}

}  // namespace kel

/*
 * Maps measures to text and back; both directions must keep the same spellings, or a written value
 * no longer reads back.
 */
#include "app/history/InsightsMeasure.h"

namespace kel {

std::string_view rawValue(InsightsMeasure measure) {
    return measure == InsightsMeasure::count ? "count" : "bytes";
}

std::optional<InsightsMeasure> insightsMeasureFromRawValue(std::string_view text) {
    if (text == "bytes") return InsightsMeasure::bytes;
    if (text == "count") return InsightsMeasure::count;
    return std::nullopt;
}

}  // namespace kel

// One-line descriptions of filters ("File type is Image and Size is larger
// than 250 MB"), as the filter bar, smart filters and the rule builder show
// them. They describe any QueryFilter, including hand-written ones.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Calendar.h"
#include "model/Column.h"
#include "model/FileKind.h"
#include "model/FileQuery.h"
#include "model/QueryValue.h"
#include "model/rules/RuleModel.h"

namespace kel {

using ColumnTitleFunction = std::function<std::string(ColumnID)>;
using KindTitleFunction = std::function<std::string(FileKind)>;

// The user's calendar (same-day tests) and locale (date texts) for a summary.
struct SummaryContext {
    const Calendar& calendar;
    std::string locale;  // an ICU locale name such as "en_US"; empty: the default locale
};

std::string ruleSummary(const QueryFilter& filter, const ColumnTitleFunction& columnTitle,
                        const KindTitleFunction& kindTitle, const SummaryContext& context);

// The number of conditions: and/or count their children's, not its inner
// filter's, every other node one.
int64_t conditionCount(const QueryFilter& filter);

// The unit word, singular ("day") or plural ("days").
std::string_view noun(RelativeDate::Unit unit, bool plural);

// The pieces of a summary, exposed because their texts are behaviour.
std::string joinedSummary(const std::vector<QueryFilter>& children, std::string_view word,
                          const ColumnTitleFunction& columnTitle,
                          const KindTitleFunction& kindTitle, const SummaryContext& context);
std::string predicateSummary(std::string_view title, const ColumnPredicate& predicate,
                             const SummaryContext& context);
std::string summaryValueText(const std::optional<QueryValue>& value, RuleField::ValueKind kind,
                             const SummaryContext& context);
std::string relativeDateText(const RelativeDate& date);
std::string lastCountText(const RelativeDate& date);
std::string extensionListText(const std::vector<std::string>& extensions);

}  // namespace kel

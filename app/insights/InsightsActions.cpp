/*
 * Turns clicks on Insights figures into changes of the open list, and statistics buckets into
 * breakdown rows that carry those clicks. The builders that take a whole set of buckets order it
 * with orderedBuckets() first; every row then goes through rowShowing(), which wraps an optional
 * filter into an action ending in showFiles(). The object holds two pointers and the settings it
 * was built with and its methods are const, so a copy acts on the same list.
 */
#include "app/insights/InsightsActions.h"

#include <algorithm>

#include "app/duplicates/DuplicatesModel.h"
#include "app/insights/InsightFilters.h"
#include "app/insights/InsightsContentTexts.h"
#include "app/list/ListViewModel.h"
#include "app/model/AppModel.h"

namespace kel {

InsightsActions::InsightsActions(AppModel& app, ListViewModel& list, InsightsMeasure measure,
                                 InsightsYearDate yearDate, Calendar calendar)
    : app_(&app),
      list_(&list),
      measure_(measure),
      yearDate_(yearDate),
      calendar_(std::move(calendar)) {}

void InsightsActions::showFiles(std::optional<QueryFilter> filter,
                                std::vector<QuerySort> sort) const {
    // The filter in force has to be read before the calls below empty the quick filter, or the
    // quick filter's condition would be lost. As the result becomes the extra filter, clicks add
    // up: images first and 2021 next leaves the images of 2021.
    std::optional<QueryFilter> folded = QueryFilter::allOf({list_->filter(), std::move(filter)});
    list_->setSmartFilterID(std::nullopt);
    list_->setSmartFilterName(std::nullopt);
    list_->setQuickFilter(QuickFilter{});
    list_->setExtraFilter(std::move(folded));
    // An empty sort leaves the list's present order alone.
    if (!sort.empty()) list_->setSort(std::move(sort));
    if (list_->layout() != ListViewModel::Layout::list)
        list_->setLayout(ListViewModel::Layout::list);
}

void InsightsActions::showKind(FileKind kind) const {
    showFiles(kindFilter(kind));
}

void InsightsActions::showYear(const std::string& key) const {
    if (std::optional<int64_t> year = yearOfKey(key)) showFiles(yearFilter(*year));
}

QueryFilter InsightsActions::yearFilter(int64_t year) const {
    const ColumnID column =
        yearDate_ == InsightsYearDate::created ? ColumnID::dateCreated : ColumnID::date;
    // The qualification is needed: inside the class the plain name finds this member, which hides
    // the free function. The current time is taken anew at each call.
    return kel::yearFilter(column, year, calendar_, TimePoint::now());
}

void InsightsActions::showFile(const FolderStats::FileEntry& entry) const {
    // The cast keeps the low 32 bits, so the entry's id has to fit in them.
    const RowID row(list_->listID(), static_cast<uint32_t>(entry.id));
    list_->setSelection({row});
    list_->setRevealRequest(row);
    if (list_->layout() != ListViewModel::Layout::tree)
        list_->setLayout(ListViewModel::Layout::tree);
}

void InsightsActions::reviewDuplicates() const {
    app_->setSidebarSelection(SidebarItem::duplicates(list_->listID()));
}

bool InsightsActions::duplicatesSearched() const {
    return DuplicatesModel::cached(*app_, *list_).report() != nullptr;
}

std::vector<FolderStats::Bucket> InsightsActions::orderedBuckets(
    std::vector<FolderStats::Bucket> buckets) const {
    std::vector<FolderStats::Bucket> ordinary, other, none;
    // The key chooses the group before the push moves the bucket out of the by-value argument.
    for (FolderStats::Bucket& bucket : buckets)
        (bucket.key == kOtherRowID     ? other
         : bucket.key == kNoValueRowID ? none
                                       : ordinary)
            .push_back(std::move(bucket));
    const InsightsMeasure measure = measure_;
    // Values 5, 9 and 5 under the keys "b", "c" and "a" come out as "c", "a", "b": the measure
    // decides first and the key only breaks ties.
    std::stable_sort(ordinary.begin(), ordinary.end(),
                     [measure](const FolderStats::Bucket& a, const FolderStats::Bucket& b) {
                         const int64_t x = measuredValue(measure, a.count, a.bytes);
                         const int64_t y = measuredValue(measure, b.count, b.bytes);
                         if (x != y) return x > y;
                         // Plain bytes, not the locale's order: "Zebra" before "apple".
                         return a.key < b.key;
                     });
    // The order of this list puts "(other)" before "(none)", and both stay below the ordinary
    // values however large they are.
    for (auto* group : {&other, &none})
        for (FolderStats::Bucket& bucket : *group) ordinary.push_back(std::move(bucket));
    return ordinary;
}

BreakdownRow InsightsActions::rowShowing(const FolderStats::Bucket& bucket, std::string label,
                                         std::optional<QueryFilter> filter) const {
    BreakdownRow row{bucket.key, std::move(label), bucket.count, bucket.bytes, std::nullopt, {}};
    // The copy of *this keeps the action usable after this object is gone. The lambda is not
    // mutable, so each click hands showFiles() a copy of the filter and the action can run again.
    // Without a filter the action stays empty.
    if (filter) row.action = [actions = *this, f = std::move(*filter)] { actions.showFiles(f); };
    return row;
}

std::vector<BreakdownRow> InsightsActions::columnRows(
    ColumnID column, const std::vector<FolderStats::Bucket>& buckets) const {
    // all_of is true for an empty range, so no buckets at all also gives no rows. A single
    // "(other)" bucket is enough to go on.
    const bool onlyNone = std::all_of(buckets.begin(), buckets.end(),
                                      [](const auto& b) { return b.key == kNoValueRowID; });
    if (onlyNone) return {};
    std::vector<BreakdownRow> rows;
    for (const FolderStats::Bucket& bucket : orderedBuckets(buckets)) {
        if (bucket.key == kOtherRowID)
            rows.push_back(rowShowing(bucket, InsightsContentTexts::kOther, std::nullopt));
        else if (bucket.key == kNoValueRowID)
            rows.push_back(
                rowShowing(bucket, InsightsContentTexts::kNoValue, columnEmptyFilter(column)));
        else
            rows.push_back(rowShowing(bucket, bucket.key, columnValueFilter(column, bucket.key)));
    }
    return rows;
}

std::vector<BreakdownRow> InsightsActions::statRows(
    const std::vector<FolderStats::Bucket>& buckets,
    std::function<QueryFilter(const std::string&)> filter) const {
    std::vector<BreakdownRow> rows;
    // Calling an empty std::function throws, so it is tested before use; without it the rows keep
    // their figures but answer no click.
    for (const FolderStats::Bucket& bucket : orderedBuckets(buckets))
        rows.push_back(
            rowShowing(bucket, bucket.key,
                       filter ? std::optional<QueryFilter>(filter(bucket.key)) : std::nullopt));
    return rows;
}

BreakdownRow InsightsActions::extensionRow(const FolderStats::Bucket& bucket) const {
    if (bucket.key == kOtherRowID)
        return rowShowing(bucket, InsightsContentTexts::kOther, std::nullopt);
    if (bucket.key == kNoValueRowID)
        return rowShowing(bucket, InsightsContentTexts::kNoExtension, extensionFilter(""));
    return rowShowing(bucket, bucket.key, extensionFilter(bucket.key));
}

}  // namespace kel

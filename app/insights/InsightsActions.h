// What the Insights screen's clicks do to the open list, and the rows of
// its breakdowns with the click each row answers:
// - showFiles() narrows the list to a filter and shows its table: the
//   list's filter in force (quick and extra together) and the clicked
//   filter become the extra filter (QueryFilter::allOf, in that order); the
//   smart filter and the quick filter are cleared; the sort is set when one
//   is given; the search and the folder scope stay;
// - showFile() selects one file in the outline and asks it to reveal it;
// - reviewDuplicates() selects the list's duplicates screen in the sidebar,
//   again when it already is selected (that reopens it);
// - showKind() and showYear() are showFiles() with a kind's and a year's
//   filter (a key that is no year does nothing).
// Rows are made anew at every redraw and capture a copy of these actions,
// so the application model and the list must outlive the rows.
//
// Threading: main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/stats/FolderStats.h"
#include "app/insights/BreakdownRows.h"
#include "app/insights/InsightsPreferences.h"
#include "model/Calendar.h"
#include "model/FileQuery.h"

namespace kel {

class AppModel;
class ListViewModel;

class InsightsActions {
  public:
    // `measure` is the screen-wide measure (the order of buckets) and
    // `yearDate` the date the year chart counts by; the calendar is the
    // one the statistics took years in (the user's).
    InsightsActions(AppModel& app, ListViewModel& list, InsightsMeasure measure,
                    InsightsYearDate yearDate, Calendar calendar = Calendar::current());

    ListViewModel& list() const { return *list_; }

    void showFiles(std::optional<QueryFilter> filter, std::vector<QuerySort> sort = {}) const;
    void showKind(FileKind kind) const;
    // The chart's click: nothing unless `key` is a year (yearOfKey).
    void showYear(const std::string& key) const;
    // The files of `year` by the year date's column (dateCreated or date).
    QueryFilter yearFilter(int64_t year) const;
    void showFile(const FolderStats::FileEntry& entry) const;
    void reviewDuplicates() const;
    // Whether the list's duplicates were searched (or saved sets loaded);
    // makes the list's duplicates model when there is none yet.
    bool duplicatesSearched() const;

    // The buckets but "(other)" and "(none)" by the screen-wide measure,
    // larger first, equal ones by key as bytes; then "(other)", then
    // "(none)" buckets, each in their given order.
    std::vector<FolderStats::Bucket> orderedBuckets(std::vector<FolderStats::Bucket> buckets) const;
    // A column breakdown's rows: none when no bucket is other than "(none)";
    // "(other)" is "Other" without action, "(none)" "No value" (the files
    // without the value), any other value its files (columnValueFilter).
    std::vector<BreakdownRow> columnRows(ColumnID column,
                                         const std::vector<FolderStats::Bucket>& buckets) const;
    // The cameras', lenses' and codecs' rows: each labelled with its key,
    // the click showing `filter` of it when there is a filter.
    std::vector<BreakdownRow> statRows(const std::vector<FolderStats::Bucket>& buckets,
                                       std::function<QueryFilter(const std::string&)> filter) const;
    // One row of the extensions section: "Other" without action, "No
    // extension" (the files without one), or the extension's files.
    BreakdownRow extensionRow(const FolderStats::Bucket& bucket) const;

  private:
    BreakdownRow rowShowing(const FolderStats::Bucket& bucket, std::string label,
                            std::optional<QueryFilter> filter) const;

    AppModel* app_;
    ListViewModel* list_;
    InsightsMeasure measure_;
    InsightsYearDate yearDate_;
    Calendar calendar_;
};

}  // namespace kel

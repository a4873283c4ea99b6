// The contents of the Insights screen's sections, made anew at every
// redraw for the section layout to place: the summary tiles, the
// suggestions block and its cards, the files-by-year chart, the last-used
// bars and the breakdown panels' measure menu. Their clicks go through
// insightsActions() of the view (the open list and the application model
// the view was made for).
//
// Threading: main thread. Widgets are made with `parent` (may be null).
#pragma once

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include <string>
#include <vector>

#include "analysis/insights/Insight.h"
#include "analysis/stats/FolderStats.h"
#include "app/history/widgets/InsightStyle.h"
#include "app/history/widgets/StatTile.h"
#include "app/insights/BreakdownRows.h"
#include "app/insights/InsightsActions.h"
#include "app/insights/SummaryTiles.h"

namespace kel {

class InsightCard;
class InsightsView;

namespace InsightsContents {

inline constexpr int kCardColumnWidth = 260;
inline constexpr int kCardGap = 12;
inline constexpr int kSuggestionsGap = 8;

// The secondary text colour made opaque over the window colour: labels
// (unlike painted text) are drawn without the colour's transparency.
QColor solidSecondaryColor(const QPalette& palette);
// A plain-text label in `style`, wrapping, in the solid secondary colour.
QLabel* secondaryContentLabel(const QString& text, InsightFont style, QWidget* parent);

// The view's actions, under its screen-wide measure and year date.
InsightsActions insightsActions(InsightsView& view);

StatTile::Content tileContent(SummaryTile tile);
// The four to six tiles of the "Summary" section (statTiles); reading
// whether duplicates were searched makes the list's duplicates model.
std::vector<StatTile::Content> statTiles(InsightsView& view, const FolderStats& stats,
                                         const Insight* duplicates);

// The heading "Suggestions" above a grid of cards in columns of at least
// 260, 12 apart; the section layout shows it only when there are cards.
QWidget* suggestions(InsightsView& view, const std::vector<Insight>& cards, QWidget* parent);
// The card of `card`: its look by its id, "Review Duplicates" opening the
// duplicates screen, "Show Files" showing its query's filter and sort.
InsightCard* suggestionCard(InsightsView& view, const Insight& card, QWidget* parent);

// The year panel's content: "No dates in what’s shown." without buckets,
// else a ColumnChart of the buckets but "unknown" under the screen-wide
// measure, its caption the "unknown" files, a click showing that year.
QWidget* yearChart(InsightsView& view, const std::vector<FolderStats::Bucket>& buckets,
                   QWidget* parent);

// The last-used panel's content: "No dates in what’s shown." without rows,
// else the rows' bars in the given order under the screen-wide measure and
// the caption on where the ages come from.
QWidget* lastUsedContent(InsightsView& view, const std::vector<BreakdownRow>& rows,
                         const FolderStats& stats, QWidget* parent);

// A breakdown panel's accessory: none without rows; else the small
// segmented "Size"/"Files" bound to the section `key`'s own measure.
QWidget* measureMenu(InsightsView& view, const std::vector<BreakdownRow>& rows,
                     const std::string& key, QWidget* parent);

}  // namespace InsightsContents
}  // namespace kel

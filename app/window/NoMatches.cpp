/*
 * Decides from a list's current state whether a search or a filter explains its empty view, and
 * carries out the two remedies on that same list. The offer flags mirror which of the two is
 * active, so an action is offered only when it has something to act on.
 */
#include "app/window/NoMatches.h"

#include <QRegularExpression>
#include <QString>

namespace kel {

std::optional<NoMatchesContent> noMatchesContent(const ListViewModel& list) {
    if (list.isScanning() || list.layout() == ListViewModel::Layout::insights) return std::nullopt;
    // Totals that aren't known yet count as no answer, so the overlay doesn't show before the rows
    // are counted.
    if (!list.totals() || list.totals()->count != 0) return std::nullopt;
    const bool searching = ListViewModel::nameSearchQuery(list.searchText()).has_value();
    const bool filtering = list.filter().has_value();
    if (!searching && !filtering) return std::nullopt;
    NoMatchesContent content;
    if (searching) {
        content.description = NoMatchesContent::kSearchDescription;
        if (filtering) content.description += NoMatchesContent::kFiltersToo;
    } else {
        content.description = NoMatchesContent::kFilterDescription;
    }
    content.offersSearchInsideNames = searching;
    content.offersClearFilters = filtering;
    return content;
}

std::vector<QueryFilter> nameContainsRules(const std::string& searchText) {
    // With Unicode properties \s also matches spaces such as U+00A0, not just the ASCII ones.
    static const QRegularExpression kWhiteSpace(QStringLiteral("\\s+"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    // " trip  2019 " gives the terms "trip" and "2019", hence two rules; a blank text gives none.
    const QStringList terms =
        QString::fromStdString(searchText).trimmed().split(kWhiteSpace, Qt::SkipEmptyParts);
    std::vector<QueryFilter> rules;
    for (const QString& term : terms)
        rules.push_back(QueryFilter::predicate(ColumnID::name, QueryOperator::contains,
                                               QueryValue::text(term.toStdString()), std::nullopt,
                                               false));
    return rules;
}

void searchInsideNames(ListViewModel& list) {
    // Read before the search is cleared below, since the rules come from its text.
    std::vector<QueryFilter> rules = nameContainsRules(list.searchText());
    // What the extra filter held goes first, so the new rules narrow it instead of replacing it.
    std::vector<std::optional<QueryFilter>> all{list.extraFilter()};
    for (QueryFilter& rule : rules) all.emplace_back(std::move(rule));
    list.setSearchText("");
    list.setSmartFilterID(std::nullopt);
    list.setSmartFilterName(std::nullopt);
    list.setExtraFilter(QueryFilter::allOf(std::move(all)));
}

void clearFilters(ListViewModel& list) {
    list.setSmartFilterID(std::nullopt);
    list.setSmartFilterName(std::nullopt);
    list.setQuickFilter(QuickFilter{});
    list.setExtraFilter(std::nullopt);
}

}  // namespace kel

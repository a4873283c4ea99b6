/*
 * Turns the list's filter state into tokens and menu ticks, and turns clicks on them back into
 * writes to the list. The constructor forwards the change signals of the list and of the column
 * layout as one changed(), so a view can read tokens() and the ticks afresh whenever it fires. A
 * change to a single quick part goes through editQuick(), which copies the whole quick filter,
 * edits one field and writes the copy back.
 */
#include "app/filters/FilterBarModel.h"

#include "app/filters/CharacterCount.h"
#include "app/model/AppModel.h"
#include "app/values/KindTitles.h"
#include "model/ByteSize.h"
#include "model/Calendar.h"
#include "model/Text.h"
#include "model/rules/RuleSummary.h"

namespace kel {

const std::array<RelativeDate, 5>& FilterBarModel::datePresets() {
    using Unit = RelativeDate::Unit;
    static const std::array<RelativeDate, 5> presets{
        RelativeDate{-1, Unit::month, false}, RelativeDate{-6, Unit::month, false},
        RelativeDate{-1, Unit::year, false}, RelativeDate{-2, Unit::year, false},
        RelativeDate{-5, Unit::year, false}};
    return presets;
}

const std::array<FileKind, 7>& FilterBarModel::menuKinds() {
    static const std::array<FileKind, 7> kinds{
        FileKind::image,       FileKind::video, FileKind::audio, FileKind::text,
        FileKind::application, FileKind::pdf,   FileKind::folder};
    return kinds;
}

FilterBarModel::FilterBarModel(AppModel& app, ListViewModel& list, QObject* parent)
    : QObject(parent), app_(app), list_(list) {
    for (auto signal : {&ListViewModel::quickFilterChanged, &ListViewModel::extraFilterChanged,
                        &ListViewModel::smartFilterNameChanged, &ListViewModel::searchTextChanged})
        connect(&list_, signal, this, &FilterBarModel::changed);
    // The rules summary contains column titles, so a new column layout can change a token's text
    // while the filter stays the same.
    connect(&app_.columns(), &ColumnLayoutStore::currentLayoutChanged, this,
            &FilterBarModel::changed);
}

std::vector<FilterBarModel::TokenInfo> FilterBarModel::tokens() const {
    std::vector<TokenInfo> out;
    if (const std::optional<QueryFilter>& extra = list_.extraFilter()) {
        const Calendar calendar = Calendar::current();
        const std::string summary = ruleSummary(
            *extra, [this](ColumnID id) { return columnTitle(id); }, kindName,
            SummaryContext{calendar, ""});
        std::string label;
        // A smart filter's name wins over the summary, however long it is. The full summary is
        // still reachable through the token's help text.
        if (list_.smartFilterName()) {
            label = *list_.smartFilterName();
        } else if (characterCount(summary) <= kRulesLabelLimit) {
            label = summary;
        } else {
            // One condition is "1 rule", not "1 rules".
            const int64_t count = conditionCount(*extra);
            label = std::to_string(count) + (count == 1 ? " rule" : " rules");
        }
        out.push_back({TokenID::smart(), label, summary + ". Click to edit the rules."});
    }
    for (QuickFilter::Token& token : list_.quickFilter().tokens())
        out.push_back({TokenID::quick(token.part), std::move(token.label), std::nullopt});
    // A search of only spaces and tabs gets no token, and the label shows the trimmed text. The
    // list's own search text is left as typed.
    const std::string_view search = trimmedSpacesAndTabs(list_.searchText());
    if (!search.empty())
        out.push_back({TokenID::search(), "Name: " + std::string(search), std::nullopt});
    return out;
}

// The edit works on a copy, so the list sees one write with the finished filter and the parts the
// edit did not touch keep their values.
void FilterBarModel::editQuick(const std::function<void(QuickFilter&)>& edit) {
    QuickFilter quick = list_.quickFilter();
    edit(quick);
    list_.setQuickFilter(std::move(quick));
}

void FilterBarModel::removeToken(const TokenID& id) {
    using Part = QuickFilter::Token::Part;
    switch (id.kind) {
        case TokenID::Case::search:
            list_.setSearchText(std::string());
            return;
        case TokenID::Case::smart:
            list_.setSmartFilterID(std::nullopt);
            // The name must go together with the filter. One left behind would label the token of
            // the next extra filter, since tokens() prefers the name to the summary.
            list_.setSmartFilterName(std::nullopt);
            list_.setExtraFilter(std::nullopt);
            return;
        case TokenID::Case::quick:
            editQuick([&](QuickFilter& q) {
                // Only the part named by the token is reset, so removing the size token keeps the
                // kind, the date and the duplicates switch.
                switch (id.part) {
                    case Part::kind:
                        q.kind.reset();
                        break;
                    case Part::size:
                        q.largerThan.reset();
                        break;
                    case Part::modified:
                        q.modifiedBefore.reset();
                        break;
                    case Part::duplicates:
                        q.duplicatesOnly = false;
                        break;
                }
            });
            return;
    }
}

void FilterBarModel::clearAll() {
    list_.setQuickFilter(QuickFilter());
    list_.setSearchText(std::string());
    list_.setSmartFilterID(std::nullopt);
    list_.setSmartFilterName(std::nullopt);
    list_.setExtraFilter(std::nullopt);
}

void FilterBarModel::openRuleBuilder() {
    app_.setRuleBuilder(RuleBuilderTarget::openList());
}

std::string FilterBarModel::kindMenuLabel() const {
    const std::optional<FileKind>& kind = list_.quickFilter().kind;
    return kind ? kindTitle(*kind) : "Kind";
}

void FilterBarModel::setKind(std::optional<FileKind> kind) {
    editQuick([&](QuickFilter& q) { q.kind = kind; });
}

bool FilterBarModel::isSizePresetOn(int64_t bytes) const {
    // An empty optional never equals a number, so no preset is ticked while no size is set. A
    // custom size that happens to equal a preset does tick it.
    return list_.quickFilter().largerThan == bytes;
}

void FilterBarModel::setSizePreset(int64_t bytes, bool on) {
    if (on)
        editQuick([&](QuickFilter& q) { q.largerThan = bytes; });
    else if (isSizePresetOn(bytes))
        clearSize();
}

void FilterBarModel::clearSize() {
    editQuick([](QuickFilter& q) { q.largerThan.reset(); });
}

bool FilterBarModel::isDatePresetOn(const RelativeDate& date) const {
    const std::optional<QuickFilter::Modified>& modified = list_.quickFilter().modifiedBefore;
    // A fixed date has no relative form, so it ticks no preset, even when it falls on the same day
    // as one.
    return modified && modified->relativeDate() && *modified->relativeDate() == date;
}

void FilterBarModel::setDatePreset(const RelativeDate& date, bool on) {
    if (on)
        editQuick(
            [&](QuickFilter& q) { q.modifiedBefore = QuickFilter::Modified::relative(date); });
    else if (isDatePresetOn(date))
        clearDate();
}

void FilterBarModel::clearDate() {
    editQuick([](QuickFilter& q) { q.modifiedBefore.reset(); });
}

void FilterBarModel::applyCustomSize(int64_t bytes) {
    editQuick([&](QuickFilter& q) { q.largerThan = bytes; });
}

void FilterBarModel::applyCustomDate(TimePoint date) {
    editQuick([&](QuickFilter& q) { q.modifiedBefore = QuickFilter::Modified::date(date); });
}

std::string FilterBarModel::customSizeText(std::optional<int64_t> largerThan) {
    return largerThan ? ByteSize::format(*largerThan) : std::string();
}

TimePoint FilterBarModel::defaultCustomDate(TimePoint now, const Calendar& calendar) {
    return calendar.adding(CalendarUnit::year, -1, now).value_or(now);
}

std::string FilterBarModel::columnTitle(ColumnID id) const {
    return app_.columns().currentLayout().columnTitle(id);
}

}  // namespace kel

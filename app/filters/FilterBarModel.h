// What the filter bar above the open list shows and does: the Kind, Size
// and Modified menus (their ticks and labels), the Rules button, and a token
// per active filter (the rules, each quick part, the name search) with its
// remove action and "Clear All". It keeps no filter state: everything is
// read from the list each time and every change is a write to the list,
// which recombines its filter and refreshes on its own.
//
// Threading: a QObject of the main thread; the application model and the
// list must outlive it.
#pragma once

#include <QObject>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/values/QuickFilter.h"
#include "model/Column.h"
#include "model/RelativeDate.h"
#include "model/TimePoint.h"

namespace kel {

class AppModel;
class Calendar;
class ListViewModel;

class FilterBarModel : public QObject {
    Q_OBJECT

  public:
    // A token's identity: the rules (of a smart filter or the rule
    // builder), one quick part, or the search.
    struct TokenID {
        enum class Case : uint8_t { quick, search, smart };
        Case kind = Case::smart;
        QuickFilter::Token::Part part = QuickFilter::Token::Part::kind;  // for quick

        static TokenID quick(QuickFilter::Token::Part p) { return {Case::quick, p}; }
        static TokenID search() { return {Case::search, {}}; }
        static TokenID smart() { return {Case::smart, {}}; }
        bool operator==(const TokenID& o) const {
            return kind == o.kind && (kind != Case::quick || part == o.part);
        }
    };

    struct TokenInfo {
        TokenID id;
        std::string label;
        std::optional<std::string> help;
        bool operator==(const TokenInfo&) const = default;
    };

    // A rules token's label is the summary while it has at most this many
    // characters, else the number of conditions and " rules" (" rule" for one).
    static constexpr size_t kRulesLabelLimit = 48;
    static constexpr std::array<int64_t, 4> kSizePresets{1000000, 10000000, 100000000, 1000000000};
    static const std::array<RelativeDate, 5>& datePresets();

    static constexpr const char* kKindHelp = "Show only one kind of file";
    static constexpr const char* kSizeHelp = "Show only files larger than a size";
    static constexpr const char* kModifiedHelp = "Show only files modified before a date";
    static constexpr const char* kRulesHelp =
        "Filter on any column with your own rules (Ctrl+Shift+F)";

    FilterBarModel(AppModel& app, ListViewModel& list, QObject* parent = nullptr);

    ListViewModel& list() const { return list_; }

    // The rules token, the quick tokens in part order, the search token.
    std::vector<TokenInfo> tokens() const;
    void removeToken(const TokenID& id);
    // Empties the quick filter and the search, then clears the smart
    // filter's id and name and the extra filter.
    void clearAll();
    // Opens the rule builder on the open list.
    void openRuleBuilder();

    // ---- The menus ----
    // The kind's plural title, "Kind" with none.
    std::string kindMenuLabel() const;
    // The kinds the Kind menu offers after "Any" ("other" is not offered).
    static const std::array<FileKind, 7>& menuKinds();
    void setKind(std::optional<FileKind> kind);
    bool isSizePresetOn(int64_t bytes) const;
    // On sets the size; the ticked one off clears it.
    void setSizePreset(int64_t bytes, bool on);
    void clearSize();
    bool isDatePresetOn(const RelativeDate& date) const;
    void setDatePreset(const RelativeDate& date, bool on);
    void clearDate();
    // The custom forms' results.
    void applyCustomSize(int64_t bytes);
    void applyCustomDate(TimePoint date);

    static std::string sizePresetTitle(int64_t bytes) { return QuickFilter::sizeText(bytes); }
    static std::string datePresetTitle(const RelativeDate& date) {
        return QuickFilter::agoText(date.amount, date.unit);
    }
    // What the custom-size field starts with: the size in force, formatted
    // so that it parses back, or nothing.
    static std::string customSizeText(std::optional<int64_t> largerThan);
    // Where the custom date starts: a year before `now` (`now` when the
    // calendar can't form that date).
    static TimePoint defaultCustomDate(TimePoint now, const Calendar& calendar);

    // The column's title in the effective column layout.
    std::string columnTitle(ColumnID id) const;

  signals:
    // Something the bar shows may have changed.
    void changed();

  private:
    void editQuick(const std::function<void(QuickFilter&)>& edit);

    AppModel& app_;
    ListViewModel& list_;
};

}  // namespace kel

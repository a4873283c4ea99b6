// The filter bar's model over a real open list: the tokens, what removing
// each writes, Clear All, the menus' ticks, and the list's smart-filter
// toggling; one action's burst of writes reads the list once.
#include <gtest/gtest.h>

#include "app/filters/FilterBarModel.h"
#include "app/window/tests/support/WindowHarness.h"
#include "model/ByteSize.h"
#include "model/Calendar.h"

namespace kel {
namespace {

using namespace kel::testing;
using Part = QuickFilter::Token::Part;
using TokenID = FilterBarModel::TokenID;

// Runs the bar's model against a real list of four items. Members are destroyed in reverse order,
// so the bar goes before the fixture whose model and list it was built on.
struct FilterBarModelTest : ::testing::Test {
    WindowFixture fixture;
    ListViewModel* list = nullptr;
    std::unique_ptr<FilterBarModel> bar;

    void SetUp() override {
        fixture.make();
        list = &fixture.openList("Holiday", 4);
        bar = std::make_unique<FilterBarModel>(*fixture.model, *list);
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const auto& t : bar->tokens()) out.push_back(t.label);
        return out;
    }
    // Waits until no read is running and none is waiting to start. Checking only one of the two
    // could return between a write and the read it causes.
    void settle() {
        pumpUntil([&] { return !list->isRefreshing() && !list->refreshPending(); });
    }
};

QueryFilter nameContains(const std::string& text) {
    return QueryFilter::predicate(ColumnID::name, QueryOperator::contains, QueryValue::text(text));
}

// A search of nothing but spaces and tabs counts as no search, so it makes no token.
TEST_F(FilterBarModelTest, NoFilterNoTokens) {
    EXPECT_TRUE(bar->tokens().empty());
    list->setSearchText("  \t ");
    EXPECT_TRUE(bar->tokens().empty());
    EXPECT_EQ(bar->kindMenuLabel(), "Kind");
}

TEST_F(FilterBarModelTest, TokensInOrderWithTheirHelp) {
    // The rules have no smart filter name yet, so their token is labelled with the summary of the
    // rules.
    list->setExtraFilter(nameContains("tmp"));
    QuickFilter quick;
    quick.kind = FileKind::pdf;
    quick.duplicatesOnly = true;
    list->setQuickFilter(quick);
    // The surrounding spaces are typed on purpose: the label expected below is "Name: beach",
    // without them.
    list->setSearchText("  beach ");
    const std::vector<FilterBarModel::TokenInfo> tokens = bar->tokens();
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[0].id, TokenID::smart());
    EXPECT_EQ(tokens[0].label, "File Name contains \u201Ctmp\u201D");
    EXPECT_EQ(tokens[0].help, "File Name contains \u201Ctmp\u201D. Click to edit the rules.");
    EXPECT_EQ(tokens[1].id, TokenID::quick(Part::kind));
    EXPECT_EQ(tokens[1].label, "Kind: PDF");
    EXPECT_EQ(tokens[2].label, "Duplicates only");
    EXPECT_EQ(tokens[3].id, TokenID::search());
    EXPECT_EQ(tokens[3].label, "Name: beach");
    // The search token carries no help text at all, whereas the rules' token does.
    EXPECT_FALSE(tokens[3].help);

    // Once a name is set, it replaces the summary as the label of the same token.
    list->setSmartFilterName("Beach things");
    EXPECT_EQ(bar->tokens()[0].label, "Beach things");
}

TEST_F(FilterBarModelTest, RulesLabelStopsAtFortyEightCharacters) {
    // "File Name contains “" and "”" are 21 characters besides the text.
    const struct {
        QueryFilter rules;
        const char* label;  // nullptr: the summary itself
    } rows[] = {
        {nameContains(std::string(27, 'a')), nullptr},
        {nameContains(std::string(26, 'a') + "é"), nullptr},  // characters, not bytes
        {nameContains(std::string(28, 'a')), "1 rule"},
        {QueryFilter::andOf({nameContains("aaaaaaaaaa"), nameContains("b"), nameContains("c")}),
         "3 rules"},
    };
    // With 21 fixed characters, 27 more make 48 and the summary still fits, while 28 make 49 and
    // the label falls back to the number of rules. The row ending in "é" has 27 characters but 28
    // bytes in UTF-8, so counting bytes would wrongly shorten it. The last row's three rules are
    // far over the limit and are counted one by one.
    for (const auto& row : rows) {
        list->setExtraFilter(row.rules);
        const auto token = bar->tokens().at(0);
        if (row.label)
            EXPECT_EQ(token.label, row.label);
        else
            EXPECT_EQ(token.label + ". Click to edit the rules.", *token.help);
        // The help must end with the hint whichever label was chosen. rfind gives the start of the
        // last match, which has to equal the total length minus the hint's length.
        EXPECT_EQ(token.help->rfind(". Click to edit the rules."),
                  token.help->size() - std::string(". Click to edit the rules.").size());
    }
}

// Each row removes one token from a list where everything is set, then checks that its own part is
// gone and all the others are untouched. The rules' token stands for three values, so the extra
// filter, the smart filter's id and its name must go together.
TEST_F(FilterBarModelTest, RemovingEachTokenWritesItsOwnPart) {
    QuickFilter full;
    full.kind = FileKind::image;
    full.largerThan = 10;
    full.modifiedBefore = QuickFilter::Modified::relative({-1, RelativeDate::Unit::year, false});
    full.duplicatesOnly = true;
    const Uuid smartID = Uuid::random();
    const struct {
        TokenID id;
        std::function<void(QuickFilter&)> expectedQuick;
        bool rulesGone;
        bool searchGone;
    } rows[] = {
        {TokenID::quick(Part::kind), [](QuickFilter& q) { q.kind.reset(); }, false, false},
        {TokenID::quick(Part::size), [](QuickFilter& q) { q.largerThan.reset(); }, false, false},
        {TokenID::quick(Part::modified), [](QuickFilter& q) { q.modifiedBefore.reset(); }, false,
         false},
        {TokenID::quick(Part::duplicates), [](QuickFilter& q) { q.duplicatesOnly = false; }, false,
         false},
        {TokenID::smart(), [](QuickFilter&) {}, true, false},
        {TokenID::search(), [](QuickFilter&) {}, false, true},
    };
    // Everything is set again for each row, so what the previous row removed can't hide a mistake
    // in this one.
    for (const auto& row : rows) {
        list->setQuickFilter(full);
        list->setExtraFilter(nameContains("x"));
        list->setSmartFilterID(smartID);
        list->setSmartFilterName("X");
        list->setSearchText("x");
        bar->removeToken(row.id);
        QuickFilter expected = full;
        // The row's function undoes just one part of the full quick filter; for the rules and
        // search rows it does nothing, so the quick filter must stay whole.
        row.expectedQuick(expected);
        EXPECT_EQ(list->quickFilter(), expected);
        // Negating an optional gives true when it is empty, which is then compared with whether
        // this row should have emptied it.
        EXPECT_EQ(!list->extraFilter(), row.rulesGone);
        EXPECT_EQ(!list->smartFilterID(), row.rulesGone);
        EXPECT_EQ(!list->smartFilterName(), row.rulesGone);
        EXPECT_EQ(list->searchText().empty(), row.searchGone);
    }
}

TEST_F(FilterBarModelTest, ClearAllEmptiesEverythingWithOneRead) {
    // The read caused by opening the list must finish before the version is noted, or it would be
    // counted with the burst below.
    settle();
    const int64_t version = list->version();
    // Five setters run with no event loop turn between them, so their changes can be gathered into
    // a single read.
    QuickFilter quick;
    quick.kind = FileKind::image;
    list->setQuickFilter(quick);
    list->setSearchText("f1");
    list->setExtraFilter(nameContains("f"));
    list->setSmartFilterID(Uuid::random());
    list->setSmartFilterName("F");
    settle();
    EXPECT_EQ(list->version(), version + 1);  // one burst, one read

    bar->clearAll();
    EXPECT_TRUE(list->quickFilter().isEmpty());
    EXPECT_EQ(list->searchText(), "");
    EXPECT_FALSE(list->smartFilterID());
    EXPECT_FALSE(list->smartFilterName());
    EXPECT_FALSE(list->extraFilter());
    // The combined filter must be empty as well, not just each of the parts it is made from.
    EXPECT_FALSE(list->filter());
    settle();
    EXPECT_EQ(list->version(), version + 2);
    // All four items of the fixture's list are back, which shows that the second read really ran
    // without a filter.
    EXPECT_EQ(list->totals()->count, 4);
}

TEST_F(FilterBarModelTest, MenusTickWhatIsInForce) {
    bar->setKind(FileKind::video);
    EXPECT_EQ(bar->kindMenuLabel(), "Videos");
    bar->setKind(std::nullopt);
    EXPECT_EQ(bar->kindMenuLabel(), "Kind");
    // This kind is written straight to the list, so the label must come from the list's state and
    // not from the last choice made through the bar.
    QuickFilter other;
    other.kind = FileKind::other;
    list->setQuickFilter(other);
    EXPECT_EQ(bar->kindMenuLabel(), "Other");

    bar->setSizePreset(10000000, true);
    EXPECT_TRUE(bar->isSizePresetOn(10000000));
    bar->setSizePreset(1000000, false);  // not the ticked one: nothing
    EXPECT_EQ(list->quickFilter().largerThan, 10000000);
    bar->setSizePreset(10000000, false);
    EXPECT_FALSE(list->quickFilter().largerThan);
    // Sizes are decimal, so "10 MB" parses to 10,000,000 bytes and ticks the preset of that value
    // although it was entered as a custom size.
    bar->applyCustomSize(*ByteSize::parse("10 MB"));
    EXPECT_TRUE(bar->isSizePresetOn(10000000));
    // 250,000,000 bytes lies between the 100 MB and 1 GB presets and equals neither, so nothing
    // may be ticked.
    bar->applyCustomSize(250000000);
    for (int64_t preset : FilterBarModel::kSizePresets) EXPECT_FALSE(bar->isSizePresetOn(preset));

    const RelativeDate yearAgo{-1, RelativeDate::Unit::year, false};
    bar->setDatePreset(yearAgo, true);
    EXPECT_TRUE(bar->isDatePresetOn(yearAgo));
    // The same year back but counted from the start of the unit is a different date, so it isn't
    // ticked.
    EXPECT_FALSE(bar->isDatePresetOn({-1, RelativeDate::Unit::year, true}));
    // A fixed point in time never matches a relative preset, whatever day it falls on.
    bar->applyCustomDate(TimePoint::fromReferenceSeconds(6e8));
    for (const RelativeDate& preset : FilterBarModel::datePresets())
        EXPECT_FALSE(bar->isDatePresetOn(preset));
    bar->clearDate();
    EXPECT_FALSE(list->quickFilter().modifiedBefore);
}

TEST(FilterBarTexts, PresetTitlesAndCustomForms) {
    std::vector<std::string> sizes, dates;
    for (int64_t b : FilterBarModel::kSizePresets)
        sizes.push_back(FilterBarModel::sizePresetTitle(b));
    for (const RelativeDate& d : FilterBarModel::datePresets())
        dates.push_back(FilterBarModel::datePresetTitle(d));
    EXPECT_EQ(sizes, (std::vector<std::string>{"1 MB", "10 MB", "100 MB", "1 GB"}));
    EXPECT_EQ(dates, (std::vector<std::string>{"1 month ago", "6 months ago", "1 year ago",
                                               "2 years ago", "5 years ago"}));

    // Decimal and binary units differ: "1.5GB" is 1,500,000,000 bytes, while "10 kib" is 10 × 1024
    // = 10,240. Case and the space are optional, and text without a number or with an unknown unit
    // gives nothing.
    const std::pair<const char*, std::optional<int64_t>> parses[] = {{"1.5GB", 1500000000},
                                                                     {"10 kib", 10240},
                                                                     {"abc", std::nullopt},
                                                                     {"5 parsecs", std::nullopt}};
    for (const auto& [text, bytes] : parses) EXPECT_EQ(ByteSize::parse(text), bytes) << text;
    EXPECT_EQ(FilterBarModel::customSizeText(1500000000), "1.5 GB");
    EXPECT_EQ(FilterBarModel::customSizeText(10000000), "10.0 MB");
    EXPECT_EQ(FilterBarModel::customSizeText(std::nullopt), "");

    // A fixed UTC calendar keeps the result independent of the machine's time zone.
    const Calendar utc = Calendar::utc();
    const TimePoint now = *utc.date(2024, 2, 29, 12);
    // One year before 29 February 2024 doesn't exist as a date, so the default falls on 28
    // February 2023 at the same hour.
    EXPECT_EQ(FilterBarModel::defaultCustomDate(now, utc), *utc.date(2023, 2, 28, 12));
}

TEST_F(FilterBarModelTest, TheRulesButtonOpensTheRuleBuilderOnTheList) {
    bar->openRuleBuilder();
    EXPECT_EQ(fixture.model->ruleBuilder(), RuleBuilderTarget::openList());
}

// The first toggle replaces the whole filter: the quick filter is emptied, and the search, rules,
// id and name come from the smart filter. The second, with the same smart filter, releases its id,
// name and rules only.
TEST_F(FilterBarModelTest, ToggleSmartFilterAppliesThenReleases) {
    SmartFilter smart{Uuid::random(),    "Small", SmartFilter::kUserSymbol,
                      nameContains("f"), "f1",    {}};
    QuickFilter quick;
    quick.kind = FileKind::image;
    list->setQuickFilter(quick);
    list->toggleSmartFilter(smart);
    EXPECT_TRUE(list->quickFilter().isEmpty());
    EXPECT_EQ(list->searchText(), "f1");
    EXPECT_EQ(list->smartFilterID(), smart.id);
    EXPECT_EQ(list->smartFilterName(), "Small");
    EXPECT_EQ(list->extraFilter(), smart.filter);
    EXPECT_TRUE(list->hasSavableFilter());

    list->toggleSmartFilter(smart);
    EXPECT_FALSE(list->smartFilterID());
    EXPECT_FALSE(list->smartFilterName());
    EXPECT_FALSE(list->extraFilter());
    EXPECT_EQ(list->searchText(), "f1");  // the search it set stays

    // With the rules released and the quick filter empty, a blank search is all that is left, and
    // that isn't worth saving.
    list->setSearchText("   ");
    EXPECT_FALSE(list->hasSavableFilter());
}

}  // namespace
}  // namespace kel

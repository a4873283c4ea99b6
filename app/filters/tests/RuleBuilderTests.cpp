// The rule builder's decisions over a real open list, with a timer the test
// fires: loading, the live apply and its way back to the list's filters as
// they were, problems, Apply/Done/Cancel/Clear, saving as a smart filter;
// and the tree edits by UUID.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

#include "app/filters/RuleBuilderController.h"
#include "app/filters/RuleTreeEdits.h"
#include "app/model/LocaleNumber.h"
#include "app/window/tests/support/FakePrompts.h"
#include "app/window/tests/support/WindowHarness.h"
#include "model/Calendar.h"

namespace kel {
namespace {

using namespace kel::testing;

// Fires only when the test says so; counts its starts.
struct ManualTimer : DelayTimer {
    struct State {
        std::function<void()> call;
        int starts = 0;
    };
    std::shared_ptr<State> state = std::make_shared<State>();
    void start(std::chrono::milliseconds, std::function<void()> call) override {
        ++state->starts;
        state->call = std::move(call);
    }
    void stop() override { state->call = nullptr; }
};

QueryFilter nameContainsFilter(const std::string& text) {
    return QueryFilter::predicate(ColumnID::name, QueryOperator::contains, QueryValue::text(text));
}

struct RuleBuilderTest : ::testing::Test {
    WindowFixture fixture;
    FakePrompts prompts;
    ListViewModel* list = nullptr;
    std::shared_ptr<ManualTimer::State> timer;

    void SetUp() override {
        fixture.make();
        list = &fixture.openList("Holiday", 5);
    }
    std::unique_ptr<RuleBuilderController> make(RuleBuilderTarget target) {
        auto t = std::make_unique<ManualTimer>();
        timer = t->state;
        auto c =
            std::make_unique<RuleBuilderController>(*fixture.model, target, prompts, std::move(t));
        c->load();
        return c;
    }
    void fire() {
        ASSERT_TRUE(timer->call);
        auto call = std::move(timer->call);
        timer->call = nullptr;
        call();
    }
    // The root's first rule on the file name, with `text` typed.
    FilterRule typed(const RuleBuilderController& c, const std::string& text) {
        for (const RuleItem& item : c.root().items)
            if (const FilterRule* rule = item.asRule();
                rule && rule->field == RuleField::column(ColumnID::name)) {
                FilterRule edited = *rule;
                edited.value.text = text;
                return edited;
            }
        ADD_FAILURE() << "no rule on the file name";
        return *c.root().items.at(0).asRule();
    }
};

TEST_F(RuleBuilderTest, AQuickKindLoadsAsOneRuleAndApplyKeepsItsToken) {
    QuickFilter images;
    images.kind = FileKind::image;
    list->setQuickFilter(images);
    auto c = make(RuleBuilderTarget::openList());
    ASSERT_EQ(c->root().items.size(), 1u);
    EXPECT_EQ(c->root().items[0].asRule()->field, RuleField::fileType());
    fire();  // the first live apply finds what the list showed
    EXPECT_EQ(list->quickFilter(), images);
    EXPECT_FALSE(list->extraFilter());
    EXPECT_TRUE(c->confirm());
    EXPECT_EQ(list->quickFilter(), images);
    EXPECT_FALSE(list->extraFilter());
}

TEST_F(RuleBuilderTest, EditingTakesOverAndCancelRestoresASmartFilterExactly) {
    const SmartFilter smart =
        *fixture.model->smartFilters().add("Tmp", nameContainsFilter("f"), "");
    list->toggleSmartFilter(smart);
    QuickFilter dup;
    dup.duplicatesOnly = true;
    list->setQuickFilter(dup);
    const ListViewModel::FilterState before = list->filterState();

    auto c = make(RuleBuilderTarget::openList());
    c->replaceRule(typed(*c, "f1"));
    fire();
    EXPECT_FALSE(list->smartFilterID());
    EXPECT_FALSE(list->smartFilterName());
    EXPECT_TRUE(list->quickFilter().isEmpty());
    EXPECT_TRUE(list->extraFilter());
    c->cancel();
    EXPECT_EQ(list->filterState(), before);
    EXPECT_FALSE(timer->call);
}

TEST_F(RuleBuilderTest, TypingFastAppliesOnce) {
    auto c = make(RuleBuilderTarget::openList());
    pumpUntil([&] { return !list->isRefreshing() && !list->refreshPending(); });
    const int64_t version = list->version();
    const int startsBefore = timer->starts;
    for (const char* text : {"f", "f1", "f12"}) c->replaceRule(typed(*c, text));
    EXPECT_EQ(timer->starts,
              startsBefore + 3);  // each keystroke restarts the one timer
    fire();
    EXPECT_FALSE(timer->call);
    pumpUntil([&] { return !list->isRefreshing() && !list->refreshPending(); });
    EXPECT_EQ(list->version(), version + 1);
    EXPECT_EQ(list->extraFilter(), nameContainsFilter("f12"));
}

TEST_F(RuleBuilderTest, AProblemBeepsShowsEverythingAndStays) {
    auto c = make(RuleBuilderTarget::openList());
    EXPECT_TRUE(c->visibleProblems().empty());  // untouched: nothing shown
    int closes = 0;
    QObject::connect(c.get(), &RuleBuilderController::closeRequested, [&] { ++closes; });
    EXPECT_FALSE(c->confirm());
    EXPECT_EQ(prompts.beeps, 1);
    EXPECT_TRUE(c->showsProblems());
    ASSERT_EQ(c->visibleProblems().size(), 1u);
    EXPECT_EQ(c->visibleProblems().begin()->second, "Enter a value.");
    EXPECT_FALSE(c->requestSave());
    EXPECT_EQ(prompts.beeps, 2);
    EXPECT_EQ(closes, 0);
}

TEST_F(RuleBuilderTest, ClearThenApplyLeavesTheListUnfiltered) {
    list->setExtraFilter(nameContainsFilter("f1"));
    auto c = make(RuleBuilderTarget::openList());
    c->clear();
    EXPECT_FALSE(c->canClear());
    EXPECT_FALSE(c->canSave());
    fire();
    EXPECT_FALSE(list->filter());
    EXPECT_TRUE(c->confirm());
    EXPECT_FALSE(list->filter());
}

TEST_F(RuleBuilderTest, DoneStoresASmartFiltersRulesAndTheListUsingItFollows) {
    SmartFilterStore& store = fixture.model->smartFilters();
    const SmartFilter smart = *store.add("Tmp", nameContainsFilter("f"), "");
    list->toggleSmartFilter(smart);
    auto c = make(RuleBuilderTarget::smartFilter(smart.id));
    EXPECT_EQ(c->title(), "Edit \u201CTmp\u201D");
    EXPECT_EQ(c->countLine(), "");
    c->replaceRule(typed(*c, "f3"));
    EXPECT_FALSE(timer->call);  // nothing live for a smart filter
    EXPECT_TRUE(c->confirm());
    EXPECT_EQ(store.filter(smart.id)->filter, nameContainsFilter("f3"));
    EXPECT_EQ(list->extraFilter(), nameContainsFilter("f3"));

    auto gone = make(RuleBuilderTarget::smartFilter(Uuid::random()));
    EXPECT_EQ(gone->title(), "Filter Rules");
    EXPECT_EQ(gone->root().items.size(), 1u);
}

TEST_F(RuleBuilderTest, SaveAsSmartFilterSelectsIt) {
    list->setSearchText("f");
    auto c = make(RuleBuilderTarget::openList());
    c->replaceRule(typed(*c, "f1"));
    EXPECT_TRUE(c->requestSave());
    EXPECT_EQ(c->suggestedName(), "File Name contains \u201Cf1\u201D");
    EXPECT_TRUE(c->saveAsSmartFilter("Mine"));
    EXPECT_TRUE(c->savedAs());
    EXPECT_EQ(list->smartFilterName(), "Mine");
    const std::optional<SmartFilter> stored =
        fixture.model->smartFilters().filter(*list->smartFilterID());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->filter, nameContainsFilter("f1"));
    EXPECT_EQ(stored->search, "f");
    EXPECT_FALSE(c->saveAsSmartFilter("   "));  // refused by the store
}

// A pattern that backtracks without end on every row of the list: the
// list's read ends by the regular expression's time limit (no rows, no
// totals), the main thread keeps turning meanwhile, and a corrected
// pattern then filters as usual. Each row gives up after a fixed number of
// matching steps, so the rows are enough for the query's budget to run out
// on a fast machine too.
TEST_F(RuleBuilderTest, APathologicalPatternEndsByItsTimeLimitAndTheWindowAnswers) {
    list = &fixture.openList(std::string(40, 'a'), 4000);
    auto c = make(RuleBuilderTarget::openList());
    FilterRule rule = *c->root().items.at(0).asRule();
    rule.changeField(RuleField::column(ColumnID::path));
    rule.op = RuleOperator::matchesPattern;
    rule.value.text = "(a+)+$";
    c->replaceRule(rule);
    fire();
    ASSERT_TRUE(list->extraFilter().has_value());

    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longestGap = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - last);
        last = now;
    });
    beat.start(5);
    ASSERT_TRUE(pumpUntil([&] { return list->isRefreshing() || list->refreshPending(); },
                          std::chrono::seconds(5)));
    const bool ended = pumpUntil([&] { return !list->isRefreshing() && !list->refreshPending(); },
                                 std::chrono::seconds(90));
    beat.stop();
    ASSERT_TRUE(ended) << "still reading after " << clock.elapsed() << " ms";
    EXPECT_TRUE(list->orderedIDs().empty());
    EXPECT_FALSE(list->totals().has_value());
    // Generous for a loaded machine under the sanitizers; the read itself
    // takes seconds.
    EXPECT_LT(longestGap, 1000) << "the main thread stalled";

    rule.value.text = "/data/a+/f1[0-9]*";
    c->replaceRule(rule);
    fire();
    ASSERT_TRUE(pumpUntil([&] { return list->totals().has_value() && !list->isRefreshing(); },
                          std::chrono::seconds(30)));
    EXPECT_EQ(list->totals()->count, 1111);  // f1, f10–f19, f100–f199, f1000–f1999
}

TEST_F(RuleBuilderTest, SuggestedNameStopsAtFortyCharacters) {
    auto c = make(RuleBuilderTarget::openList());
    // "File Name contains “" and "”" are 21 characters besides the text.
    c->replaceRule(typed(*c, std::string(19, 'a')));
    EXPECT_EQ(c->suggestedName(), "File Name contains \u201C" + std::string(19, 'a') + "\u201D");
    c->replaceRule(typed(*c, std::string(20, 'a')));
    EXPECT_EQ(c->suggestedName(), "My filter");
    c->clear();
    EXPECT_EQ(c->suggestedName(), "My filter");
}

TEST_F(RuleBuilderTest, CountLineAndSearchNote) {
    EXPECT_EQ(RuleBuilderController::countText(1), "1 item matches");
    EXPECT_EQ(RuleBuilderController::countText(0), "0 items match");
    EXPECT_EQ(RuleBuilderController::countText(12345), localeGroupedNumber(12345) + " items match");
    auto c = make(RuleBuilderTarget::openList());
    EXPECT_EQ(c->countLine(), "5 items match");
    list->setSearchText("   ");
    EXPECT_EQ(c->searchNote(), "");
    list->setSearchText("a");
    EXPECT_EQ(c->searchNote(), "The search field also applies.");
}

TEST(RuleTreeEdits, InsertAfterAndGroupDepths) {
    const TimePoint now = TimePoint::now();
    RuleGroup root = RuleGroup::make(RuleGroup::Match::all, {});
    for (int i = 0; i < 3; ++i) root.items.push_back(RuleItem::rule(ruletree::defaultRule(now)));
    const Uuid first = root.items[0].id(), second = root.items[1].id();
    ASSERT_TRUE(ruletree::addRuleAfter(root, first, now));
    ASSERT_EQ(root.items.size(), 4u);
    EXPECT_EQ(root.items[2].id(), second);  // the new rule is second
    ruletree::insertAfter(root.items, RuleItem::rule(ruletree::defaultRule(now)), Uuid::random());
    EXPECT_EQ(root.items.size(), 5u);  // unknown id: at the end

    // Nest groups: each new group's rule is where the next one goes.
    Uuid at = first;
    for (int depth = 0; depth <= 3; ++depth) {
        EXPECT_EQ(ruletree::depthOfItem(root, at), depth);
        ASSERT_TRUE(ruletree::addGroupAfter(root, at, now)) << depth;
        const RuleGroup* holder = &root;
        for (int d = 0; d < depth; ++d)
            for (const RuleItem& item : holder->items)
                if (item.asGroup()) {
                    holder = item.asGroup();
                    break;
                }
        const RuleGroup* made = nullptr;
        for (const RuleItem& item : holder->items)
            if (item.asGroup()) made = item.asGroup();
        ASSERT_TRUE(made);
        EXPECT_EQ(made->match, RuleGroup::Match::any);
        ASSERT_EQ(made->items.size(), 1u);
        EXPECT_EQ(made->items[0].asRule()->op, RuleOperator::contains);
        at = made->items[0].id();
    }
    EXPECT_EQ(ruletree::depthOfItem(root, at), 4);
    EXPECT_FALSE(ruletree::addGroupAfter(root, at, now));  // a fifth level is not offered
    EXPECT_TRUE(ruletree::offersAddGroup(3));
    EXPECT_FALSE(ruletree::offersAddGroup(4));

    // Removing the top group removes everything in it.
    const size_t before = root.items.size();
    for (const RuleItem& item : root.items)
        if (item.asGroup()) {
            ASSERT_TRUE(ruletree::remove(root, item.id()));
            break;
        }
    EXPECT_EQ(root.items.size(), before - 1);
    EXPECT_FALSE(ruletree::depthOfItem(root, at));
}

}  // namespace
}  // namespace kel

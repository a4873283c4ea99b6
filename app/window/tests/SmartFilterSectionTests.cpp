// The sidebar's Smart Filters section without widgets: its rows and their
// states, the filter menu, the Save and Rename sheets with their default
// name, and what each menu item does to the store and the open list.
#include <gtest/gtest.h>

#include "app/window/SidebarController.h"
#include "app/window/SidebarModel.h"
#include "app/window/tests/support/FakePrompts.h"
#include "app/window/tests/support/WindowHarness.h"

namespace kel {
namespace {

using namespace kel::testing;
using BuiltIn = SmartFilter::BuiltIn;

// Nothing here exists until start() runs: both pointers are null and store() reads the base
// fixture's model, so each test calls start() before anything else. Members are destroyed in
// reverse order of declaration and before the base class, so the controller goes first, then the
// sidebar model, then the prompts, with the app model outliving them.
struct SmartSectionFixture : WindowFixture {
    FakePrompts prompts;
    std::unique_ptr<SidebarModel> sidebar;
    std::unique_ptr<SidebarController> controller;

    AppModel& start() {
        AppModel& app = make();
        sidebar = std::make_unique<SidebarModel>(app);
        controller = std::make_unique<SidebarController>(app, prompts, SidebarHooks{});
        return app;
    }
    SmartFilterStore& store() { return model->smartFilters(); }
    // The names of the smart filter rows, in order.
    std::vector<std::string> rowNames() const {
        std::vector<std::string> names;
        // Rows that are not smart filters give null from smartFilterAt and are skipped, so the
        // result does not depend on what else the sidebar shows. An index into the result is
        // therefore a place within the section, not a sidebar row number.
        for (int row = 0; row < sidebar->rowCount(); ++row)
            if (const SmartFilter* filter = sidebar->smartFilterAt(sidebar->index(row, 0)))
                names.push_back(filter->name);
        return names;
    }
    // Looks the index up anew on each call. Tests call it again after a change instead of keeping
    // the old index, since a plain QModelIndex is not meant to be held across model changes. An id
    // without a row gives an invalid index.
    QModelIndex row(const Uuid& id) const { return sidebar->smartFilterIndex(id); }
    // Separators become "-", so a single comparison checks the titles, their order and their
    // grouping.
    std::vector<std::string> menuTitles(const SmartFilter& filter) {
        std::vector<std::string> titles;
        for (const MenuEntry& entry : controller->smartFilterMenu(filter))
            titles.push_back(entry.kind == MenuEntry::Kind::separator ? "-" : entry.title);
        return titles;
    }
    // Answers the next name sheet with `name` (or cancels it).
    void answerName(std::optional<std::string> name) {
        // The answer has to be queued before the call that opens the sheet, because the tests read
        // the result as soon as that call returns. The first button confirms with the typed text;
        // the second cancels.
        prompts.alertAnswers.push_back(name ? AlertAnswer{AlertAnswer::kFirstButton, *name}
                                            : AlertAnswer{AlertAnswer::kSecondButton, {}});
    }
};

// Gives the built-in as it is defined, not as the store holds it: after store().rename(id,
// "Twins") this still carries the first name. Where the edit matters, read the filter from the
// store instead.
SmartFilter smartBuiltIn(BuiltIn builtIn) {
    return SmartFilter::defaultFilter(builtIn);
}

QuickFilter smartImagesOnly() {
    QuickFilter quick;
    quick.kind = FileKind::image;
    return quick;
}

// The parts are joined as quick filter, then search, with a comma between: images plus " beach "
// gives "Kind: Images, beach". The "Names matching" wording appears when the search stands alone.
// The search is trimmed first, so " \t " counts as no search and falls back to "My filter", the
// same name as with no list open.
TEST(SmartFilterSection, DefaultNames) {
    struct Case {
        const char* what;
        bool open;
        QuickFilter quick;
        std::string search;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"no list", false, {}, "", "My filter"},
        {"neither filter nor search", true, {}, " \t ", "My filter"},
        {"a word with spaces around it", true, {}, "  beach\t", "Names matching beach"},
        {"a quick filter and the word", true, smartImagesOnly(), " beach ", "Kind: Images, beach"},
        {"a quick filter alone", true, smartImagesOnly(), "", "Kind: Images"},
    };
    for (const Case& c : cases) {
        SmartSectionFixture f;
        f.start();
        if (c.open) {
            ListViewModel& list = f.openList();
            list.setQuickFilter(c.quick);
            list.setSearchText(c.search);
        }
        EXPECT_EQ(f.controller->defaultSmartFilterName(), c.name) << c.what;
    }
}

TEST(SmartFilterSection, RowsFollowTheListAndTheAppliedFilter) {
    SmartSectionFixture f;
    f.start();
    const SmartFilter big = smartBuiltIn(BuiltIn::largerThan100MB);
    EXPECT_EQ(f.rowNames(), (std::vector<std::string>{"Larger than 100 MB", "Not opened in 2 years",
                                                      "Photos without location", "Duplicates only",
                                                      "Modified this month"}));
    // Without a list: greyed and not enabled, the help says why.
    QModelIndex row = f.row(big.id);
    // Compared as a whole, not bit by bit, so a row without a list must be neither enabled nor
    // selectable.
    EXPECT_EQ(f.sidebar->flags(row), Qt::NoItemFlags);
    EXPECT_TRUE(row.data(SidebarModel::DimmedRole).toBool());
    EXPECT_EQ(row.data(Qt::ToolTipRole).toString().toStdString(),
              "Open a list to use smart filters. " + big.description() + ".");
    EXPECT_FALSE(f.controller->canSaveSmartFilter());

    ListViewModel& list = f.openList();
    row = f.row(big.id);
    EXPECT_TRUE(f.sidebar->flags(row) & Qt::ItemIsEnabled);
    // Enabled but not selectable: the row can be clicked to switch the filter on or off, yet it
    // never becomes the sidebar's selected item.
    EXPECT_FALSE(f.sidebar->flags(row) & Qt::ItemIsSelectable);
    EXPECT_FALSE(row.data(SidebarModel::DimmedRole).toBool());
    EXPECT_EQ(row.data(Qt::ToolTipRole).toString().toStdString(), big.description());
    EXPECT_EQ(row.data(Qt::AccessibleTextRole).toString(), QString("Larger than 100 MB"));
    EXPECT_EQ(row.data(SidebarModel::SymbolRole).toString(), QString("drive-harddisk"));

    // A click applies it; a second takes it off.
    f.controller->toggleSmartFilter(big.id);
    EXPECT_EQ(list.smartFilterID(), big.id);
    EXPECT_TRUE(f.row(big.id).data(SidebarModel::AppliedRole).toBool());
    // The applied state is also given as text for assistive tools, and it goes back to an empty
    // string when the filter is taken off.
    EXPECT_EQ(f.row(big.id).data(SidebarModel::AccessibleValueRole).toString(), QString("Applied"));
    f.controller->toggleSmartFilter(big.id);
    EXPECT_FALSE(list.smartFilterID().has_value());
    EXPECT_FALSE(f.row(big.id).data(SidebarModel::AppliedRole).toBool());
    EXPECT_EQ(f.row(big.id).data(SidebarModel::AccessibleValueRole).toString(), QString());
}

// The menu depends on the store as well as on the filter passed in. "Restore Original" belongs to
// an edited built-in, while "Restore Built-in Smart Filters" follows a change to a built-in, even
// in the menu of a user filter. Built-ins end with "Remove", user filters with "Delete".
TEST(SmartFilterSection, MenuItems) {
    struct Case {
        const char* what;
        // Set up the store, then give the filter whose menu is read.
        std::function<SmartFilter(SmartFilterStore&)> setUp;
        std::vector<std::string> titles;
    };
    const std::vector<Case> cases = {
        {"an unchanged built-in",
         [](SmartFilterStore&) { return smartBuiltIn(BuiltIn::duplicatesOnly); },
         {"Edit Rules\u2026", "Rename\u2026", "-", "Remove"}},
        {"an edited built-in",
         [](SmartFilterStore& store) {
             const Uuid id = SmartFilter::builtInID(BuiltIn::duplicatesOnly);
             store.rename(id, "Twins");
             // Returns the stored copy because it carries the new name; the default filter would
             // still look unedited.
             return *store.filter(id);
         },
         {"Edit Rules\u2026", "Rename\u2026", "Restore Original", "-", "Remove", "-",
          "Restore Built-in Smart Filters"}},
        {"a user filter",
         [](SmartFilterStore& store) { return *store.add("Mine", std::nullopt, "beach"); },
         {"Edit Rules\u2026", "Rename\u2026", "-", "Delete"}},
        {"a user filter with a built-in removed",
         [](SmartFilterStore& store) {
             // Removes a different filter from the one whose menu is read, which shows that the
             // last entry comes from the state of the store.
             store.remove(SmartFilter::builtInID(BuiltIn::largerThan100MB));
             return *store.add("Mine", std::nullopt, "beach");
         },
         {"Edit Rules\u2026", "Rename\u2026", "-", "Delete", "-",
          "Restore Built-in Smart Filters"}},
    };
    for (const Case& c : cases) {
        SmartSectionFixture f;
        f.start();
        // The set-up must finish before the menu is built, or the menu would reflect an untouched
        // store.
        const SmartFilter filter = c.setUp(f.store());
        EXPECT_EQ(f.menuTitles(filter), c.titles) << c.what;
    }
    SmartSectionFixture f;
    f.start();
    const MenuModel menu = f.controller->smartFilterMenu(smartBuiltIn(BuiltIn::duplicatesOnly));
    EXPECT_TRUE(findMenuEntry(menu, "Remove")->destructive);
    // Edit Rules… hands the filter to the rule builder.
    findMenuEntry(menu, "Edit Rules\u2026")->run();
    EXPECT_EQ(f.model->ruleBuilder(),
              RuleBuilderTarget::smartFilter(SmartFilter::builtInID(BuiltIn::duplicatesOnly)));
}

TEST(SmartFilterSection, SavingKeepsTheRowsAndMarksTheNewFilter) {
    SmartSectionFixture f;
    f.start();
    ListViewModel& list = f.openList();
    list.setQuickFilter(smartImagesOnly());
    list.setSearchText("beach");
    // Taken before saving, because saving moves the quick filter's condition elsewhere and this
    // copy is what the result is compared with.
    const std::optional<QueryFilter> combined = list.filter();
    ASSERT_TRUE(f.controller->canSaveSmartFilter());

    f.answerName("  Beach photos ");
    f.controller->askToSaveSmartFilter();
    ASSERT_EQ(f.prompts.alerts.size(), 1u);
    EXPECT_EQ(f.prompts.alerts[0].message, "Save Smart Filter");
    EXPECT_EQ(f.prompts.alerts[0].buttons.front(), "Save");
    EXPECT_EQ(f.prompts.alerts[0].field->text, "Kind: Images, beach");
    EXPECT_EQ(f.prompts.alerts[0].field->placeholder, "Name");
    EXPECT_FALSE(f.controller->savingFilter());

    // One entry although the section also shows five built-ins: saved() holds just the user's
    // filters.
    ASSERT_EQ(f.store().saved().size(), 1u);
    const SmartFilter saved = f.store().saved().front();
    EXPECT_EQ(saved.name, "Beach photos");
    EXPECT_EQ(list.smartFilterID(), saved.id);
    EXPECT_EQ(list.smartFilterName(), "Beach photos");
    // The condition moves from the quick filter to extraFilter. Were it left in both, clearing the
    // quick filter later would not widen the list, and the saved filter would no longer be the
    // sole source of the rule.
    EXPECT_TRUE(list.quickFilter().isEmpty());
    EXPECT_EQ(list.extraFilter(), combined);
    EXPECT_EQ(list.searchText(), "beach");
    // The same rows: the combined filter is unchanged.
    EXPECT_EQ(list.filter(), combined);
    EXPECT_TRUE(f.row(saved.id).data(SidebarModel::AppliedRole).toBool());
    // The new filter reaches the preferences as part of saving, with no separate write step.
    EXPECT_TRUE(f.model->preferences().data(SmartFilterStore::kSavedKey).has_value());
}

TEST(SmartFilterSection, ARefusedSaveChangesNothing) {
    SmartSectionFixture f;
    f.start();
    ListViewModel& list = f.openList();
    list.setQuickFilter(smartImagesOnly());
    const QuickFilter before = list.quickFilter();
    // A blank name, as a sheet that let one through would pass it.
    f.controller->saveSmartFilter("  \t");
    // Cancelling the sheet.
    f.answerName(std::nullopt);
    // With no name given, the queued answer is the second button. The sheet must then leave the
    // store and the list as they were and also clear the saving state, as a confirmed save does.
    f.controller->askToSaveSmartFilter();
    EXPECT_TRUE(f.store().saved().empty());
    EXPECT_EQ(list.quickFilter(), before);
    EXPECT_FALSE(list.smartFilterID().has_value());
    EXPECT_FALSE(f.controller->savingFilter());
}

// A rename has to reach three places: the store, the open list and the sidebar row. Typing "
// Seaside \t" must show "Seaside" in each, so the list has to take the name the store kept, not
// the text as typed.
TEST(SmartFilterSection, RenamingTheAppliedFilterGivesTheListTheStoredName) {
    struct Case {
        const char* what;
        std::string typed;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"spaces around it", "  Seaside \t", "Seaside"},
        {"a plain name", "Seaside", "Seaside"},
    };
    for (const Case& c : cases) {
        SmartSectionFixture f;
        f.start();
        ListViewModel& list = f.openList();
        // A copy made before the rename. It supplies the sheet's first text, "Beach", and keeps
        // that name afterwards, so the checks below look the filter up again by id.
        const SmartFilter mine = *f.store().add("Beach", std::nullopt, "beach");
        f.controller->toggleSmartFilter(mine.id);
        f.answerName(c.typed);
        f.controller->askToRenameSmartFilter(mine);
        EXPECT_EQ(f.prompts.alerts.back().message, "Rename Smart Filter");
        EXPECT_EQ(f.prompts.alerts.back().buttons.front(), "Rename");
        EXPECT_EQ(f.prompts.alerts.back().field->text, "Beach");
        EXPECT_EQ(f.store().filter(mine.id)->name, c.shown) << c.what;
        EXPECT_EQ(list.smartFilterName(), c.shown) << c.what;
        EXPECT_EQ(f.row(mine.id).data().toString().toStdString(), c.shown) << c.what;
        EXPECT_FALSE(f.controller->renamingFilter().has_value());
    }
}

TEST(SmartFilterSection, RemovingAndRestoringBuiltIns) {
    SmartSectionFixture f;
    f.start();
    ListViewModel& list = f.openList();
    const SmartFilter month = smartBuiltIn(BuiltIn::notOpened2Years);
    list.setSearchText("beach");
    f.controller->toggleSmartFilter(month.id);
    // Set again after the toggle so that the check after removal starts from a known search,
    // whatever applying the filter did to it.
    list.setSearchText("beach");
    ASSERT_EQ(list.smartFilterID(), month.id);

    // Removing the applied filter takes it off the list; the search stays.
    findMenuEntry(f.controller->smartFilterMenu(month), "Remove")->run();
    EXPECT_FALSE(list.smartFilterID().has_value());
    EXPECT_FALSE(list.smartFilterName().has_value());
    EXPECT_FALSE(list.extraFilter().has_value());
    EXPECT_EQ(list.searchText(), "beach");
    EXPECT_FALSE(f.row(month.id).isValid());

    // Every row's menu offers to bring it back, at its place.
    const MenuModel menu = f.controller->smartFilterMenu(smartBuiltIn(BuiltIn::duplicatesOnly));
    // The menu is kept in a variable because the entry pointer is used over several statements.
    // The null check must stop the test before the entry is dereferenced.
    const MenuEntry* restore = findMenuEntry(menu, "Restore Built-in Smart Filters");
    ASSERT_NE(restore, nullptr);
    EXPECT_EQ(restore->toolTip,
              "Bring back the built-in smart filters as they were first, including removed ones");
    restore->run();
    // Position 1 is the second of the five built-ins, where it stood at first; a restore that
    // appended it would put it last.
    EXPECT_EQ(f.rowNames()[1], "Not opened in 2 years");
    EXPECT_FALSE(f.store().hasBuiltInChanges());
}

TEST(SmartFilterSection, RestoreOriginalGivesTheAppliedListTheFirstName) {
    SmartSectionFixture f;
    f.start();
    ListViewModel& list = f.openList();
    const Uuid id = SmartFilter::builtInID(BuiltIn::duplicatesOnly);
    // Renamed before it is applied, so the list picks up "Twins" when the filter is switched on.
    f.store().rename(id, "Twins");
    f.controller->toggleSmartFilter(id);
    EXPECT_EQ(list.smartFilterName(), "Twins");
    findMenuEntry(f.controller->smartFilterMenu(*f.store().filter(id)), "Restore Original")->run();
    EXPECT_EQ(list.smartFilterName(), "Duplicates only");
    // The list gets the built-in's own rule along with its first name, so restoring covers both.
    EXPECT_EQ(list.extraFilter(), SmartFilter::builtInRule(BuiltIn::duplicatesOnly));
    EXPECT_EQ(f.row(id).data().toString(), QString("Duplicates only"));

    // Restoring every built-in reapplies the open list's filter too.
    f.store().rename(id, "Pairs");
    // The rename above went straight to the store and not through the controller, so this call
    // carries the new name to the open list.
    f.controller->reapplySmartFilter(id);
    EXPECT_EQ(list.smartFilterName(), "Pairs");
    f.controller->restoreBuiltInSmartFilters();
    EXPECT_EQ(list.smartFilterName(), "Duplicates only");
}

TEST(SmartFilterSection, DeletingAUserFilter) {
    SmartSectionFixture f;
    f.start();
    ListViewModel& list = f.openList();
    const SmartFilter mine = *f.store().add("Beach", std::nullopt, "beach");
    // User filters come after the built-ins.
    EXPECT_EQ(f.rowNames().back(), "Beach");
    f.controller->toggleSmartFilter(mine.id);
    findMenuEntry(f.controller->smartFilterMenu(mine), "Delete")->run();
    EXPECT_TRUE(f.store().saved().empty());
    EXPECT_FALSE(list.smartFilterID().has_value());
    // Nothing in this test types a search: "beach" came from the filter when it was applied, and
    // deleting the filter leaves it in the list.
    EXPECT_EQ(list.searchText(), "beach");
    // Back to the five built-ins, so deleting took away just the user's row.
    EXPECT_EQ(f.rowNames().size(), 5u);
}

}  // namespace
}  // namespace kel

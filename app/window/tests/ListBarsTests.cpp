// The list screen's two small bars without widgets: the breadcrumb's items
// and the checked-rows summary's texts, menu states and actions.
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include "app/window/BreadcrumbItems.h"
#include "app/window/CheckedSummaryModel.h"
#include "app/window/tests/support/WindowHarness.h"

namespace kel {
namespace {

using namespace kel::testing;
using Crumb = BreadcrumbItem;
using CrumbKind = BreadcrumbItem::Kind;

// Sets the id and name and leaves the node's other fields at their defaults. The name is taken as
// raw bytes, so a case below can hand over one that isn't UTF-8.
FolderNode barsFolder(int64_t id, std::string name) {
    FolderNode node;
    node.id = FolderID(id);
    node.name = std::move(name);
    return node;
}

// Ancestors run from the outermost folder inwards and leave out the scope folder itself. A scope
// of nullopt stands for a folder that couldn't be read.
struct BreadcrumbCase {
    const char* what;
    std::vector<FolderNode> ancestors;
    std::optional<FolderNode> scope;
    std::vector<Crumb> items;
};

// Home comes first, then a chevron before each folder, so two ancestors and the scope make 1 + 2 *
// 3 = 7 items. Ancestors carry their folder ID; the current folder carries none. The lone byte E9
// is not valid UTF-8 and has to come out as one U+FFFD, the bytes EF BF BD.
TEST(BreadcrumbItems, HomeAncestorsAndTheScopeFolder) {
    const Crumb home{CrumbKind::home, "", std::nullopt};
    const Crumb chevron{CrumbKind::chevron, "", std::nullopt};
    const std::vector<BreadcrumbCase> cases = {
        {"a folder at the top",
         {},
         barsFolder(7, "Photos"),
         {home, chevron, {CrumbKind::current, "Photos", std::nullopt}}},
        {"two ancestors",
         {barsFolder(1, "Data"), barsFolder(2, "Photos")},
         barsFolder(3, "2024"),
         {home,
          chevron,
          {CrumbKind::ancestor, "Data", FolderID(1)},
          chevron,
          {CrumbKind::ancestor, "Photos", FolderID(2)},
          chevron,
          {CrumbKind::current, "2024", std::nullopt}}},
        {"an unreadable scope", {}, std::nullopt, {home}},
        {"names are lossy UTF-8",
         {barsFolder(1, "caf\xE9")},
         barsFolder(2, "ok"),
         {home,
          chevron,
          {CrumbKind::ancestor, "caf\xEF\xBF\xBD", FolderID(1)},
          chevron,
          {CrumbKind::current, "ok", std::nullopt}}},
    };
    for (const BreadcrumbCase& c : cases)
        EXPECT_EQ(breadcrumbItems(c.ancestors, c.scope), c.items) << c.what;
}

// ICU's default locale belongs to the whole process, so a change left behind would reach every
// later test in the same run.
struct BarsLocaleScope {
    // Initialised before the constructor's body runs, so it holds the locale from before the
    // change.
    icu::Locale saved = icu::Locale::getDefault();
    explicit BarsLocaleScope(const char* name) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
    }
    ~BarsLocaleScope() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved, status);
    }
};

// checkedCountText takes no locale, so the test has to change the default one. 1234 is large
// enough to need a group separator: a comma in en_US, a dot in de_DE.
TEST(CheckedSummary, TheCountCarriesTheLocaleGrouping) {
    const std::vector<std::pair<const char*, std::string>> cases = {{"en_US", "1,234 checked"},
                                                                    {"de_DE", "1.234 checked"}};
    for (const auto& [locale, text] : cases) {
        // Declared inside the loop, so each pass puts the old locale back before the next one
        // saves it.
        BarsLocaleScope scope(locale);
        EXPECT_EQ(checkedCountText(1234), text) << locale;
    }
    BarsLocaleScope scope("en_US");
    EXPECT_EQ(checkedCountText(1), "1 checked");
}

// The hooks record what they were called with.
struct BarsHookLog {
    std::vector<std::string> calls;
    // Holds the rows of the latest new-list call; an earlier call's rows are replaced.
    std::vector<RowID> rows;
    // The lambdas capture this, so the log has to outlive each menu built from its hooks and any
    // work such a menu has started.
    CheckedRowHooks hooks() {
        CheckedRowHooks hooks;
        hooks.newListFromChecked = [this](AppModel&, ListViewModel&, std::vector<RowID> given) {
            calls.push_back("new list");
            rows = std::move(given);
        };
        hooks.removeChecked = [this](AppModel&, ListViewModel&) { calls.push_back("remove"); };
        hooks.moveCheckedToBin = [this](AppModel&, ListViewModel&) { calls.push_back("bin"); };
        return hooks;
    }
};

struct MenuStateCase {
    const char* what;
    bool readOnly;
    bool scanning;
    bool newList, remove, bin;
};

// New List needs only that no scan is running, so it stays enabled on a read-only list. Remove and
// Move to Trash need a list that is neither read-only nor scanning.
TEST(CheckedSummary, MoreMenuStates) {
    WindowFixture f;
    f.make();
    ListViewModel& list = f.openList();
    BarsHookLog log;
    const std::vector<MenuStateCase> cases = {
        {"neither", false, false, true, true, true},
        {"read-only", true, false, true, false, false},
        {"scanning", false, true, false, false, false},
        {"both", true, true, false, false, false},
    };
    for (const MenuStateCase& c : cases) {
        list.setIsReadOnly(c.readOnly);
        list.setIsScanning(c.scanning);
        // Built after both setters have run, so the entries belong to this case's flags.
        const MenuModel menu = checkedMoreMenu(*f.model, list, log.hooks());
        // Stops the test here on a wrong size, as the checks below index up to menu[3].
        ASSERT_EQ(menu.size(), 4u) << c.what;
        EXPECT_EQ(menu[0].title, "New List from Checked\u2026");
        EXPECT_EQ(menu[1].kind, MenuEntry::Kind::separator);
        EXPECT_EQ(menu[2].title, "Remove Checked from List");
        EXPECT_EQ(menu[3].title, "Move Checked to Trash\u2026");
        EXPECT_EQ(menu[0].enabled, c.newList) << c.what;
        EXPECT_EQ(menu[2].enabled, c.remove) << c.what;
        EXPECT_EQ(menu[3].enabled, c.bin) << c.what;
    }
    // With both flags cleared, the missing hooks are the one difference from the "neither" case,
    // where all three actions were enabled.
    list.setIsReadOnly(false);
    list.setIsScanning(false);
    // Without the row actions the items can't be chosen.
    for (const MenuEntry& entry : checkedMoreMenu(*f.model, list, CheckedRowHooks{})) {
        if (entry.kind == MenuEntry::Kind::action) {
            EXPECT_FALSE(entry.enabled) << entry.title;
        }
    }
}

TEST(CheckedSummary, MenuItemsPassTheCheckedRowsInAscendingOrder) {
    WindowFixture f;
    f.make();
    ListViewModel& list = f.openList("Holiday", 5);
    const ListID id = list.listID();
    // Given out of order as 4, 1, 3; the hook has to receive 1, 3, 4.
    list.setChecked({RowID(id, 4), RowID(id, 1), RowID(id, 3)});
    BarsHookLog log;
    const MenuModel menu = checkedMoreMenu(*f.model, list, log.hooks());
    for (const MenuEntry& entry : menu)
        if (entry.kind == MenuEntry::Kind::action) entry.run();
    // The new list comes once its rows are sorted.
    ASSERT_TRUE(pumpUntil([&] { return log.calls.size() == 3; }));
    // New List is the first entry to run but the last to be recorded, because its hook is called
    // later, from the event loop.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"remove", "bin", "new list"}));
    EXPECT_EQ(log.rows, (std::vector<RowID>{RowID(id, 1), RowID(id, 3), RowID(id, 4)}));
}

TEST(CheckedSummary, UncheckAllEmptiesTheWholeSet) {
    WindowFixture f;
    f.make();
    ListViewModel& list = f.openList("Holiday", 5);
    const ListID id = list.listID();
    // A row out of view counts too.
    list.setChecked({RowID(id, 1), RowID(id, 999)});
    int changes = 0;
    // Connected after setChecked, so the count covers uncheckAll alone: one signal for the whole
    // set, not one for each row.
    QObject::connect(&list, &ListViewModel::checkedChanged, [&changes] { ++changes; });
    uncheckAll(list);
    EXPECT_TRUE(list.checked().empty());
    EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace kel

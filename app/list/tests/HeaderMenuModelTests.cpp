/*
 * Checks the header menu as data: nested items with titles, states and the command each one would
 * send. The menu is built from the layout store, the table mode and the column under the mouse; no
 * command is run here. The tests change the store and then build the menu again to see the effect.
 * Items are looked up by title or by position, so both the exact texts, curly quotes and ellipsis
 * included, and the order are part of what is checked.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/list/HeaderMenuModel.h"

namespace kel {
namespace {

using C = ColumnID;
using Mode = TableColumnsMode;
using Item = HeaderMenuItem;
using Kind = HeaderMenuCommand::Kind;
using Owner = ColumnLayoutOwner;

// Each call gives a separate store over its own in-memory preferences, so saved sets and owners
// don't pass from one test to the next.
std::unique_ptr<ColumnLayoutStore> newStore() {
    return std::make_unique<ColumnLayoutStore>(Preferences::inMemory());
}

ColumnLayout layoutOf(std::vector<ColumnID> ids) {
    return ColumnLayout::presetColumns(ids);
}

// The titles of a menu level, "-" for a separator.
std::vector<std::string> titles(const std::vector<Item>& items) {
    std::vector<std::string> out;
    for (const auto& item : items)
        out.push_back(item.kind == Item::Kind::separator ? "-" : item.title);
    return out;
}

// Searches one level only; for a submenu, pass its items. The first match wins, and a missing
// title fails the test but still returns an item. The result refers into the list that was passed
// in, so a temporary list may be used only within a single expression.
const Item& named(const std::vector<Item>& items, const std::string& title) {
    for (const auto& item : items)
        if (item.title == title) return item;
    ADD_FAILURE() << "no item " << title;
    // Static, because a reference to an ordinary local would dangle after the return.
    static const Item none;
    return none;
}

// The order counts, as expectedTop copies it into the list it compares with.
const std::vector<std::string> kGroups = {"General", "Document",  "Audio",    "Image",
                                          "Video",   "Structure", "Analysis", "Checksums",
                                          "EXIF",    "GPS",       "IPTC"};

// Puts together the expected top level. Rename, Hide and their separator appear only over a data
// column, and the title is not used otherwise. The owner section goes between Column Sets and
// Reset Columns and has to bring its own leading separator.
std::vector<std::string> expectedTop(bool overColumn, const std::string& title,
                                     std::vector<std::string> ownerSection = {}) {
    std::vector<std::string> out;
    if (overColumn) {
        out = {"Rename \u201C" + title + "\u201D\u2026", "Hide \u201C" + title + "\u201D", "-"};
    }
    out.insert(out.end(), kGroups.begin(), kGroups.end());
    out.push_back("-");
    out.push_back("Check Column");
    out.push_back("Column Sets");
    out.insert(out.end(), ownerSection.begin(), ownerSection.end());
    out.push_back("Reset Columns");
    return out;
}

// Compares the menu over a column with the one away from it. Without a column, Rename and Hide are
// left out altogether and not just disabled.
TEST(HeaderMenuModel, WhereTheMouseIs) {
    auto store = newStore();
    ColumnLayout layout = layoutOf({C::name, C::size, C::kind});
    // The override shows that the menu takes its titles from the layout: Rename, Hide and the item
    // in the General group all have to say "Bytes".
    layout.titles["size"] = "Bytes";
    store->setCurrentLayout(layout);
    struct Row {
        const char* label;
        std::optional<ColumnID> underMouse;
        std::vector<std::string> titles;
    };
    const Row rows[] = {
        {"over a data column", C::size, expectedTop(true, "Bytes")},
        {"over a fixed column or none", std::nullopt, expectedTop(false, "")},
    };
    for (const Row& row : rows) {
        const auto menu = buildHeaderMenu(*store, Mode::list, row.underMouse);
        EXPECT_EQ(titles(menu), row.titles) << row.label;
    }
    // Rename and Hide are at positions 0 and 1 only because a column is under the mouse.
    const auto menu = buildHeaderMenu(*store, Mode::list, C::size);
    EXPECT_EQ(menu[0].command, (HeaderMenuCommand{Kind::renameColumn, C::size, {}, false, ""}));
    EXPECT_EQ(menu[1].command, (HeaderMenuCommand{Kind::hideColumn, C::size, {}, false, ""}));
    EXPECT_TRUE(menu[1].enabled);
    EXPECT_FALSE(menu[0].checkable);

    // Group submenus: registry order, titled by the layout, on when shown,
    // anchored at the column under the mouse.
    const Item& general = named(menu, "General");
    ASSERT_EQ(general.kind, Item::Kind::submenu);
    EXPECT_EQ(general.items[0].title, "File Name");
    const Item& size = named(general.items, "Bytes");
    EXPECT_TRUE(size.checked);
    EXPECT_TRUE(size.checkable);
    // Column and anchor are both size here, but for different reasons: the first is the item's own
    // column, the second the one under the mouse.
    EXPECT_EQ(size.command, (HeaderMenuCommand{Kind::toggleColumn, C::size, C::size, false, ""}));
    const Item& path = named(general.items, "Path");
    EXPECT_FALSE(path.checked);
    EXPECT_TRUE(path.enabled);
    // Adds up the entries of the group submenus. Column Sets is a submenu too and is left out by
    // its title. The sum equals the number of registered columns, so a column that is in no group
    // shows up as a wrong total.
    size_t columns = 0;
    for (const auto& item : menu)
        if (item.kind == Item::Kind::submenu && item.title != "Column Sets")
            columns += item.items.size();
    EXPECT_EQ(columns, 71u);

    const auto away = buildHeaderMenu(*store, Mode::list, std::nullopt);
    // Without an anchor, a column that is toggled on goes to the end of the layout.
    EXPECT_EQ(named(named(away, "General").items, "Path").command->anchor, std::nullopt);

    const Item& check = named(menu, "Check Column");
    EXPECT_EQ(check.toolTip, "Mark files to export or copy later. Marks don't change your files.");
    EXPECT_FALSE(check.checked);
    // The command carries the state it will set, so an item without a mark sends true.
    EXPECT_TRUE(check.command->on);
}

// The only column shown can't be hidden, neither through Hide nor through its group item, which
// keeps its mark but loses its command. Columns that are not shown stay enabled, since adding one
// is still possible. In tree mode the name column can't be hidden either.
TEST(HeaderMenuModel, OneColumnAndTreeMode) {
    auto store = newStore();
    store->setCurrentLayout(layoutOf({C::size}));
    auto menu = buildHeaderMenu(*store, Mode::list, C::size);
    EXPECT_FALSE(menu[1].enabled) << "Hide of the only column";
    EXPECT_FALSE(menu[1].command) << "a disabled item has no handler";
    const auto& general = named(menu, "General").items;
    EXPECT_FALSE(named(general, "Size").enabled);
    EXPECT_TRUE(named(general, "Size").checked);
    EXPECT_FALSE(named(general, "Size").command);
    EXPECT_TRUE(named(general, "File Name").enabled);
    EXPECT_TRUE(named(general, "Kind").enabled);

    // A layout holding one column twice still has one column.
    ColumnLayout twice = layoutOf({C::size, C::size});
    // There are two entries but only one id. Removing it would take out both and leave nothing, so
    // the menu has to count distinct columns, not entries.
    store->setCurrentLayout(twice);
    menu = buildHeaderMenu(*store, Mode::list, C::size);
    EXPECT_FALSE(menu[1].enabled);

    store->setCurrentLayout(layoutOf({C::name, C::size}));
    struct Row {
        Mode mode;
        bool nameActs;
    };
    // Two columns are shown, so the rule about the last column plays no part. The name items are
    // disabled by tree mode alone, and size stays enabled in both modes.
    for (Row row : {Row{Mode::list, true}, Row{Mode::tree, false}}) {
        menu = buildHeaderMenu(*store, row.mode, C::name);
        EXPECT_EQ(menu[1].enabled, row.nameActs) << "Hide name";
        const auto& items = named(menu, "General").items;
        EXPECT_EQ(named(items, "File Name").enabled, row.nameActs);
        EXPECT_EQ(named(items, "Size").enabled, true);
        EXPECT_TRUE(menu[0].enabled) << "Rename always acts";
    }
    // Hide over a column the layout does not show.
    menu = buildHeaderMenu(*store, Mode::list, C::kind);
    // Two other columns are shown, so Hide is off because kind is not among them and not because
    // of the rule about the last column.
    EXPECT_FALSE(menu[1].enabled);
}

// Takes the section through no owner, an owner without a layout of its own, and one that has it,
// then back again. An active owner alone is not enough to make it appear.
TEST(HeaderMenuModel, OwnerSection) {
    auto store = newStore();
    const auto noOwner = titles(buildHeaderMenu(*store, Mode::list, std::nullopt));
    EXPECT_EQ(noOwner, expectedTop(false, ""));

    store->setActiveOwner(Owner::list(ListID(4)));
    EXPECT_EQ(titles(buildHeaderMenu(*store, Mode::list, std::nullopt)), noOwner)
        << "no own layout yet";
    // With true the set becomes the active owner's own layout, and that is what brings the section
    // in.
    store->useColumnSet("Music", true);
    auto menu = buildHeaderMenu(*store, Mode::list, std::nullopt);
    EXPECT_EQ(titles(menu),
              expectedTop(false, "",
                          {"-", "This List Has Its Own Columns", "Use App Columns for This List",
                           "Use These Columns for All Lists"}));
    // The first line only states a fact, so it is disabled and has no command. The two below it
    // act.
    EXPECT_FALSE(named(menu, "This List Has Its Own Columns").enabled);
    EXPECT_FALSE(named(menu, "This List Has Its Own Columns").command);
    EXPECT_EQ(named(menu, "Use App Columns for This List").command->kind, Kind::useAppColumns);
    EXPECT_EQ(named(menu, "Use These Columns for All Lists").command->kind, Kind::useColumnsForAll);

    store->setActiveOwner(Owner::folder(TrackedFolderID(2)));
    store->useColumnSet("Video", true);
    EXPECT_EQ(titles(buildHeaderMenu(*store, Mode::tree, std::nullopt)),
              expectedTop(false, "",
                          {"-", "This Folder\u2019s Scans Have Their Own Columns",
                           "Use App Columns for This Folder", "Use These Columns for All Lists"}));
    // Giving up the own layout removes the whole section, its separator included.
    store->useAppLayoutForActiveOwner();
    EXPECT_EQ(titles(buildHeaderMenu(*store, Mode::tree, std::nullopt)), noOwner);
}

// Follows the submenu from presets alone, through one preset in use, to saved sets as well.
// Presets keep their fixed order and come first; Save and Delete close the list.
TEST(HeaderMenuModel, ColumnSets) {
    auto store = newStore();
    auto sets = columnSetsMenuItem(*store);
    EXPECT_EQ(sets.title, "Column Sets");
    EXPECT_FALSE(sets.command);
    EXPECT_EQ(titles(sets.items),
              (std::vector<std::string>{"Basic", "Photographer", "Auditor", "Music", "Video", "-",
                                        "Save Column Set\u2026", "Delete Column Set"}));
    EXPECT_FALSE(sets.items.back().enabled) << "nothing to delete";
    EXPECT_TRUE(sets.items.back().items.empty());
    // In a new store no preset has a mark, Basic included.
    for (size_t i = 0; i < 5; ++i) EXPECT_FALSE(sets.items[i].checked);

    store->useColumnSet("Music", false);
    sets = columnSetsMenuItem(*store);
    EXPECT_TRUE(named(sets.items, "Music").checked);
    EXPECT_EQ(named(sets.items, "Music").command,
              (HeaderMenuCommand{Kind::chooseColumnSet, {}, {}, false, "Music"}));
    // A wider column keeps the mark; another order clears it.
    ColumnLayout layout = store->currentLayout();
    layout.columns[0].width += 40;
    store->setCurrentLayout(layout);
    EXPECT_TRUE(named(columnSetsMenuItem(*store).items, "Music").checked);
    // Swaps name and title. Columns and widths are still those of Music, but the order is not, and
    // that is enough to lose the mark.
    std::swap(layout.columns[0], layout.columns[1]);
    store->setCurrentLayout(layout);
    EXPECT_FALSE(named(columnSetsMenuItem(*store).items, "Music").checked);

    // Saved sets in the file browser's order, then in the delete submenu.
    for (const char* name : {"trip 10", "Trip 9", "alpha", "Zoo", "\u00C9t\u00E9"}) {
        store->saveColumnSet(name);
    }
    // Case is ignored, and the accented name sorts as if it had no accent, between alpha and Trip.
    // Digits compare as numbers: 9 comes before 10, where plain text order would put "10" first.
    const std::vector<std::string> order = {"alpha", "\u00C9t\u00E9", "Trip 9", "trip 10", "Zoo"};
    EXPECT_EQ(savedSetNamesInBrowserOrder(*store), order);
    sets = columnSetsMenuItem(*store);
    std::vector<std::string> expected = {"Basic", "Photographer", "Auditor", "Music", "Video", "-"};
    // Saved sets bring a second separator; with none saved there was just the one after the
    // presets.
    expected.insert(expected.end(), order.begin(), order.end());
    expected.insert(expected.end(), {"-", "Save Column Set\u2026", "Delete Column Set"});
    EXPECT_EQ(titles(sets.items), expected);
    // All five sets were saved from the same layout, so a comparison of columns would fit each of
    // them. The active name has to decide which one gets the mark.
    EXPECT_TRUE(named(sets.items, "\u00C9t\u00E9").checked) << "the set last saved is active";
    EXPECT_FALSE(named(sets.items, "Zoo").checked);
    EXPECT_FALSE(named(sets.items, "alpha").checked);
    const Item& deletion = sets.items.back();
    EXPECT_TRUE(deletion.enabled);
    EXPECT_FALSE(deletion.command);
    EXPECT_EQ(titles(deletion.items), order);
    // Each saved set appears here a second time, now to be deleted. These items have no mark, not
    // even the one for the active set.
    for (const auto& item : deletion.items) {
        EXPECT_FALSE(item.checked);
        EXPECT_EQ(item.command->kind, Kind::deleteColumnSet);
    }
}

// These names are equal once case is ignored, so the sort needs a further rule to separate them.
// All three must be kept as sets of their own, and two calls must agree on the order; which of
// them comes first is left open here.
TEST(HeaderMenuModel, NamesThatFoldAlikeStillHaveAStrictOrder) {
    auto store = newStore();
    for (const char* name : {"set", "Set", "SET"}) store->saveColumnSet(name);
    const auto once = savedSetNamesInBrowserOrder(*store);
    ASSERT_EQ(once.size(), 3u);
    EXPECT_EQ(savedSetNamesInBrowserOrder(*store), once);
}

}  // namespace
}  // namespace kel

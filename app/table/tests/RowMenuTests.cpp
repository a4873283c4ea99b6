// The row menu's decisions, the Trash candidates, the texts of the Trash and
// New List questions and the key table, each as a table of cases.
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include "app/table/RowKeys.h"
#include "app/table/RowMenu.h"
#include "app/table/RowTexts.h"
#include "usecases/BinCandidates.h"

namespace kel {
namespace {

// Fixes ICU's process-wide default locale to en_US while a test runs, because expected texts such
// as "1,234" depend on its grouping. It must be declared before the first text is built.
struct RowMenuLocale {
    RowMenuLocale() : saved(icu::Locale::getDefault()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
    // Restores the earlier locale at the end of the scope, however the test leaves it, so tests
    // that run later don't inherit en_US.
    ~RowMenuLocale() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved, status);
    }
    icu::Locale saved;
};

// The shown rows as "Title" (enabled), "(Title)" (disabled) or "-", with
// the key after a "@", joined by "|".
std::string shownMenu(const RowMenuFacts& facts) {
    std::string text;
    const std::vector<RowMenuItem> items = rowMenuItems(facts);
    // The full list is filtered here, so a row missing from the text was hidden and a bracketed
    // one is shown but disabled.
    for (const RowMenuItem* item : shownRowMenuItems(items)) {
        if (!text.empty()) text += "|";
        if (item->isSeparator()) {
            text += "-";
            continue;
        }
        // The key is joined on before the brackets, so a disabled row with a key reads "(Remove
        // from List@Backspace)".
        std::string title = item->title + (item->key.empty() ? "" : "@" + item->key);
        text += item->enabled ? title : "(" + title + ")";
    }
    return text;
}

// Facts a case doesn't name keep the defaults of RowMenuFacts, so each case lists just what sets
// it apart.
struct MenuCase {
    const char* name;
    RowMenuFacts facts;
    const char* menu;
};

// The whole menu is compared as one string, so order, separators and disabled rows are all
// checked. With nothing checked, Uncheck All is disabled and the rows that name a checked count
// are absent. Scanning disables removal, Trash and new lists but leaves checking and copying
// enabled; read-only differs in that the new lists stay enabled. Reveal in Tree shows for a sole
// target with a row, but not in the tree layout.
TEST(RowMenuTest, TheRowsFollowTheTargetsTheLayoutAndTheListsState) {
    RowMenuLocale locale;
    const std::vector<MenuCase> cases = {
        {"one file with a row",
         {.count = 1, .anyRow = true, .onlyTargetHasRow = true},
         "Open|Show in File Manager|Reveal in Tree|Preview@Space|-|Copy Name|Copy Path|Copy "
         "File|-|Check|Check All|(Uncheck All)|-|Remove from List@Backspace|Move to "
         "Trash\u2026@Ctrl+Backspace|-|New List with This Item\u2026"},
        {"a tree folder without a row",
         {.count = 1},
         "Open|Show in File Manager|Preview@Space|-|Copy Name|Copy Path|Copy File|-|(Check)|Check "
         "All|(Uncheck All)|-|(Remove from List@Backspace)|Move to "
         "Trash\u2026@Ctrl+Backspace|-|New "
         "List with This Item\u2026"},
        {"the tree layout",
         {.count = 1, .anyRow = true, .onlyTargetHasRow = true, .treeLayout = true},
         "Open|Show in File Manager|Preview@Space|-|Copy Name|Copy Path|Copy File|-|Check|Check "
         "All|(Uncheck All)|-|Remove from List@Backspace|Move to Trash\u2026@Ctrl+Backspace|-|New "
         "List with This Item\u2026"},
        {"two targets, one checked",
         {.count = 2, .anyRow = true, .checkedCount = 1},
         "Open|Show in File Manager|Preview@Space|-|Copy Names|Copy Paths|Copy "
         "Files|-|Check|Check All|Uncheck All|-|Remove from List@Backspace|Move to "
         "Trash\u2026@Ctrl+Backspace|-|New List from Selection\u2026|New List from 1 "
         "Checked\u2026|-|Remove 1 Checked from List|Move 1 Checked to Trash\u2026"},
        {"two targets, both checked, 1,234 checked, scanning",
         {.count = 2, .anyRow = true, .allChecked = true, .scanning = true, .checkedCount = 1234},
         "Open|Show in File Manager|Preview@Space|-|Copy Names|Copy Paths|Copy "
         "Files|-|Uncheck|Check All|Uncheck All|-|(Remove from List@Backspace)|(Move to "
         "Trash\u2026@Ctrl+Backspace)|-|(New List from Selection\u2026)|(New List from 1,234 "
         "Checked\u2026)|-|(Remove 1,234 Checked from List)|(Move 1,234 Checked to Trash\u2026)"},
        {"read-only keeps the new lists",
         {.count = 2, .anyRow = true, .readOnly = true, .checkedCount = 3},
         "Open|Show in File Manager|Preview@Space|-|Copy Names|Copy Paths|Copy "
         "Files|-|Check|Check All|Uncheck All|-|(Remove from List@Backspace)|(Move to "
         "Trash\u2026@Ctrl+Backspace)|-|New List from Selection\u2026|New List from 3 "
         "Checked\u2026|-|(Remove 3 Checked from List)|(Move 3 Checked to Trash\u2026)"},
    };
    // The case's name goes into the failure message, since two long menus are hard to tell apart.
    for (const MenuCase& c : cases) EXPECT_EQ(shownMenu(c.facts), c.menu) << c.name;
}

// The 21 are 16 rows and 5 separators, counted before shownRowMenuItems leaves any out. Three
// targets with nothing checked still give all of them, so hidden rows stay in the list that
// rowMenuItems returns.
TEST(RowMenuTest, NoTargetsGiveNoRowsAndEveryCaseHasTwentyOne) {
    EXPECT_TRUE(rowMenuItems({}).empty());
    EXPECT_EQ(rowMenuItems({.count = 3}).size(), 21u);
}

// The locale groups digits, so the plain "1234" in the failure message comes from the function
// itself. removalActionName, under the same locale, gives "1,234".
TEST(RowMenuTest, TheBinFailureCountIsNeverGrouped) {
    RowMenuLocale locale;
    EXPECT_EQ(row_texts::binFailureMessage(1), "An item couldn't be moved to the Trash.");
    EXPECT_EQ(row_texts::binFailureMessage(1234), "1234 items couldn't be moved to the Trash.");
    EXPECT_EQ(row_texts::removalActionName(1), "Remove from List");
    EXPECT_EQ(row_texts::removalActionName(1234), "Remove 1,234 Rows from List");
}

// A single item is asked about by name and the noun is unused; from two on, the grouped count and
// the noun replace the name.
TEST(RowMenuTest, BinQuestionTexts) {
    RowMenuLocale locale;
    struct Case {
        size_t count;
        std::string noun;
        // Both nullopt and 0 leave out the sentence on size; 1 gives "They take 1 byte."
        std::optional<int64_t> bytes;
        bool folder;
        std::string message, informative;
    };
    // This sentence closes the informative text in every case; the one on folders or on size goes
    // before it.
    const std::string back = "You can put items back from the Trash.";
    const std::vector<Case> cases = {
        {1, "items", std::nullopt, false, "Move \u201Ca.txt\u201D to the Trash?", back},
        {2, "items", std::nullopt, true, "Move 2 items to the Trash?",
         "Folders are moved with everything inside them. " + back},
        {1500, "checked items", 0, false, "Move 1,500 checked items to the Trash?", back},
        {3, "checked items", 1, false, "Move 3 checked items to the Trash?",
         "They take 1 byte. " + back},
    };
    // The same title is passed in each case, though it appears in the message just for a count of
    // 1.
    for (const Case& c : cases) {
        EXPECT_EQ(row_texts::binQuestion(c.count, "a.txt", c.noun), c.message);
        EXPECT_EQ(row_texts::binInformativeText(c.bytes, c.folder), c.informative) << c.message;
    }
}

// Without a source name the default begins with "List". A typed name is trimmed at both ends, and
// one of blanks alone falls back to the default, so the "d" in the Trip case goes unused.
TEST(RowMenuTest, NewListTexts) {
    RowMenuLocale locale;
    EXPECT_EQ(row_texts::newListDefaultName(std::string("Photos"), 3), "Photos, 3 items");
    EXPECT_EQ(row_texts::newListDefaultName(std::nullopt, 1), "List, 1 item");
    EXPECT_EQ(row_texts::newListDefaultName(std::string("P"), 1200), "P, 1,200 items");
    EXPECT_EQ(row_texts::newListName("   ", "Photos, 3 items"), "Photos, 3 items");
    EXPECT_EQ(row_texts::newListName(" \n Trip \t", "d"), "Trip");
    // With one item the text has no clause about folders even though the flag is true; the clause
    // needs both the flag and more than one item, as the 2,000 and the 2 show.
    EXPECT_EQ(row_texts::newListInformativeText(1, true),
              "Makes a saved list with this item. The files aren\u2019t copied or moved.");
    EXPECT_EQ(row_texts::newListInformativeText(2000, true),
              "Makes a saved list with these 2,000 items (and what their folders hold). The "
              "files aren\u2019t copied or moved.");
    EXPECT_EQ(row_texts::newListInformativeText(2, false),
              "Makes a saved list with these 2 items. The files aren\u2019t copied or moved.");
}

// Sets just the path and the folder flag, the two facts these cases vary; the other fields keep
// their defaults.
RowTarget binTarget(const std::string& path, bool folder = false) {
    RowTarget target;
    target.url = FilePath(path);
    target.isFolder = folder;
    return target;
}

// Joins the paths in the order given, so a comparison also checks that the kept targets stay in
// order and that a trailing slash survives.
std::string binPaths(const RowTargets& targets) {
    std::string text;
    for (const RowTarget& t : targets) text += (text.empty() ? "" : " ") + t.url.bytes();
    return text;
}

// A target goes when a selected folder holds it, whichever of the two comes first: "/r/d/x" is
// dropped though it precedes "/r/d". The folder may be written with a trailing slash, and the
// root, which is itself just a slash, holds "/a".
TEST(RowMenuTest, BinCandidatesDropWhatASelectedFolderHolds) {
    struct Case {
        RowTargets targets;
        std::string kept;
    };
    const std::vector<Case> cases = {
        {{binTarget("/r/a"), binTarget("/r/b")}, "/r/a /r/b"},
        {{binTarget("/r/d/x"), binTarget("/r/d", true)}, "/r/d"},
        {{binTarget("/r/d/", true), binTarget("/r/d/e/x")}, "/r/d/"},
        // A sibling whose name begins like the folder's stays.
        {{binTarget("/r/d", true), binTarget("/r/dx")}, "/r/d /r/dx"},
        // A file named like a folder isn't a folder.
        {{binTarget("/r/d"), binTarget("/r/d/x")}, "/r/d /r/d/x"},
        {{binTarget("/", true), binTarget("/a")}, "/"},
    };
    for (const Case& c : cases) EXPECT_EQ(binPaths(binCandidates(c.targets)), c.kept);
}

// Modifiers must match exactly, except that the keypad flag is ignored: Ctrl+Up works with it,
// while Ctrl+Shift+Down does nothing. Delete equals Backspace without modifiers, but Ctrl+Delete
// does nothing where Ctrl+Backspace moves to the Trash.
TEST(RowMenuTest, TheKeyTable) {
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        RowKeyAction action;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const std::vector<Case> cases = {
        {Qt::Key_Up, Qt::ControlModifier, RowKeyAction::enclosingFolder},
        {Qt::Key_Up, Qt::ControlModifier | Qt::KeypadModifier, RowKeyAction::enclosingFolder},
        {Qt::Key_Up, none, RowKeyAction::none},
        {Qt::Key_Down, Qt::ControlModifier, RowKeyAction::activate},
        {Qt::Key_Down, none, RowKeyAction::none},
        {Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier, RowKeyAction::none},
        {Qt::Key_Space, none, RowKeyAction::preview},
        {Qt::Key_Space, Qt::ShiftModifier, RowKeyAction::none},
        {Qt::Key_Backspace, none, RowKeyAction::remove},
        {Qt::Key_Delete, none, RowKeyAction::remove},
        {Qt::Key_Delete, Qt::KeypadModifier, RowKeyAction::remove},
        {Qt::Key_Backspace, Qt::ControlModifier, RowKeyAction::moveToBin},
        {Qt::Key_Delete, Qt::ControlModifier, RowKeyAction::none},
        {Qt::Key_Backspace, Qt::ControlModifier | Qt::AltModifier, RowKeyAction::none},
        {Qt::Key_Return, none, RowKeyAction::none},
        {Qt::Key_A, Qt::ControlModifier, RowKeyAction::none},
    };
    // Key and modifiers are printed as numbers on failure, because the cases have no names.
    for (const Case& c : cases)
        EXPECT_EQ(rowKeyAction(c.key, c.mods), c.action) << c.key << " " << int(c.mods);
}

}  // namespace
}  // namespace kel

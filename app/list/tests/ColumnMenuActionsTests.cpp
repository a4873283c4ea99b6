/*
 * Runs the column menu's commands against an in-memory layout store, with scripted prompts in
 * place of real dialogs. A command either changes the store at once or first puts an alert to the
 * prompts and acts on the answer. Tests queue the answer before the command that asks, then read
 * the result from the store and the texts from the list of alerts asked. Two tests hold the answer
 * back and deliver it by hand, to check what happens when the layout has changed or the actions
 * are gone by then.
 */
#include <gtest/gtest.h>

#include "app/list/ColumnMenuActions.h"
#include "app/list/tests/ScriptedColumnPrompts.h"

namespace kel {
namespace {

using C = ColumnID;
using Kind = HeaderMenuCommand::Kind;
using Owner = ColumnLayoutOwner;
using Answer = ColumnAlertAnswer;

// The starting point for most tests, with name, size and kind as current columns. The order of the
// members matters: actions is built from store, so store has to be declared before it and is
// destroyed after it.
struct Fixture {
    Fixture() {
        actions.setPrompts(prompts);
        store.setCurrentLayout(ColumnLayout::presetColumns({C::name, C::size, C::kind}));
    }
    ColumnLayoutStore store{Preferences::inMemory()};
    // The fixture and the actions use the same object, so a test can queue answers and read back
    // the questions here.
    std::shared_ptr<ScriptedColumnPrompts> prompts = std::make_shared<ScriptedColumnPrompts>();
    ColumnMenuActions actions{store};
};

// Leaves the on flag and the set name at their defaults. Commands that need a set name are written
// with braces instead, in the order kind, column, anchor, flag, name.
HeaderMenuCommand command(Kind kind, std::optional<ColumnID> column = std::nullopt,
                          std::optional<ColumnID> anchor = std::nullopt) {
    HeaderMenuCommand c;
    c.kind = kind;
    c.column = column;
    c.anchor = anchor;
    return c;
}

// The rows share one store, so each starts from the title the row before left behind. An accepted
// text follows the rules of setTitle: padding is cut off, and an empty text or the registry title
// removes the override.
TEST(ColumnMenuActions, RenameDialog) {
    Fixture f;
    ColumnLayout layout = f.store.currentLayout();
    layout.titles["size"] = "Bytes";
    f.store.setCurrentLayout(layout);

    struct Row {
        const char* label;
        Answer answer;
        std::optional<std::string> title;  // the override afterwards
    };
    // The cancel row expects "Weight" because the first row stored it; the second button throws
    // away the "Other" that was typed.
    const Row rows[] = {
        {"a word", {Answer::kFirstButton, "  Weight\n"}, "Weight"},
        {"cancel", {Answer::kSecondButton, "Other"}, "Weight"},
        {"the registry title", {Answer::kFirstButton, "Size"}, std::nullopt},
        {"a word again", {Answer::kFirstButton, "Heft"}, "Heft"},
        {"an empty text", {Answer::kFirstButton, " "}, std::nullopt},
    };
    for (const Row& row : rows) {
        f.prompts->answers.push_back(row.answer);
        f.actions.perform(command(Kind::renameColumn, C::size));
        const auto& titles = f.store.currentLayout().titles;
        auto it = titles.find("size");
        EXPECT_EQ(it == titles.end() ? std::nullopt : std::optional(it->second), row.title)
            << row.label;
    }
    // The last row removed the override, so the title comes from the registry again.
    EXPECT_EQ(f.store.currentLayout().columnTitle(C::size), "Size");

    // This question was asked while the override was still "Bytes". The field therefore starts
    // with that text, while the hint and the placeholder show the registry title.
    const ColumnAlert& first = f.prompts->asked.front();
    EXPECT_EQ(first.message, "Rename Column");
    EXPECT_EQ(first.informativeText, "Leave the name empty to use \u201CSize\u201D.");
    EXPECT_EQ(first.buttons, (std::vector<std::string>{"Rename", "Cancel"}));
    // An alert can come without a field, as the scope question does, so the test stops here before
    // reading through it.
    ASSERT_TRUE(first.field);
    EXPECT_EQ(first.field->text, "Bytes");
    EXPECT_EQ(first.field->placeholder, "Size");
}

// Chooses a set while a list is the active owner and presses another button in each row. The first
// gives this list a layout of its own, the second replaces the application-wide one, the third
// changes neither. Each row makes a new fixture, so nothing carries over.
TEST(ColumnMenuActions, ScopeQuestion) {
    struct Row {
        const char* label;
        int button;
        bool ownLayout;  // the list got its own layout
        bool appLayout;  // the application-wide layout became the set
    };
    const Row rows[] = {
        {"first button", Answer::kFirstButton, true, false},
        {"second button", Answer::kSecondButton, false, true},
        {"cancel", Answer::kThirdButton, false, false},
    };
    for (const Row& row : rows) {
        Fixture f;
        // Has to be a copy: after the second button the store's own layout is the new one, and
        // there would be nothing left to compare with.
        const ColumnLayout before = f.store.appLayout();
        const Owner owner = Owner::list(ListID(7));
        f.store.setActiveOwner(owner);
        f.prompts->answers.push_back({row.button, ""});
        f.actions.chooseColumnSet("Music");
        // Exactly one question may be asked. The check also guards the index on the next line.
        ASSERT_EQ(f.prompts->asked.size(), 1u) << row.label;
        const ColumnAlert& alert = f.prompts->asked[0];
        EXPECT_EQ(alert.message,
                  "Use the \u201CMusic\u201D columns for this list only, or for all lists?");
        EXPECT_EQ(alert.informativeText,
                  "This List gives it its own columns. Other lists keep theirs.");
        EXPECT_EQ(alert.buttons, (std::vector<std::string>{"This List", "All Lists", "Cancel"}));
        EXPECT_FALSE(alert.field);
        EXPECT_EQ(f.store.hasOwnLayout(owner), row.ownLayout) << row.label;
        EXPECT_EQ(f.store.appLayout() != before, row.appLayout) << row.label;
        // The chosen set becomes the active one with either scope, but not after Cancel.
        EXPECT_EQ(f.store.activeSetName() == "Music", row.ownLayout || row.appLayout);
    }
}

// Builds the alert without asking it, to compare the wording. Without an owner there is no scope
// to choose between, so no alert comes back.
TEST(ColumnMenuActions, ScopeQuestionTexts) {
    Fixture f;
    EXPECT_FALSE(ColumnMenuActions::scopeAlert(f.store, "Basic")) << "no owner, no question";
    f.store.setActiveOwner(Owner::folder(TrackedFolderID(3)));
    auto alert = ColumnMenuActions::scopeAlert(f.store, "Video");
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message,
              "Use the \u201CVideo\u201D columns for this folder\u2019s scans only, or for all "
              "lists?");
    EXPECT_EQ(alert->informativeText,
              "This Folder gives every scan of this folder these columns. Other lists keep "
              "theirs.");
    EXPECT_EQ(alert->buttons, (std::vector<std::string>{"This Folder", "All Lists", "Cancel"}));
    // Any own layout, of any owner, changes the warning.
    f.store.applyColumnSet("Music", Owner::list(ListID(99)));
    // The active owner is still folder 3, and the own layout belongs to list 99. The text changes
    // all the same, because All Lists would replace that layout too.
    alert = ColumnMenuActions::scopeAlert(f.store, "Video");
    EXPECT_EQ(alert->informativeText,
              "All Lists also replaces the columns of lists that have their own.");
}

// Without an active owner the set goes straight to the application-wide layout. List 5 gets its
// own layout first to show that this way of choosing also clears the layouts other owners had.
TEST(ColumnMenuActions, ChoosingWithoutAnOwnerAsksNothing) {
    Fixture f;
    f.store.applyColumnSet("Video", Owner::list(ListID(5)));
    f.actions.perform({Kind::chooseColumnSet, {}, {}, false, "Auditor"});
    EXPECT_TRUE(f.prompts->asked.empty());
    EXPECT_TRUE(f.store.ownLayouts().empty());
    EXPECT_EQ(f.store.matchingSetName(), "Auditor");
}

// The rows share one store and one beep counter, so both expected columns are running totals. A
// preset name is refused with a beep, whatever its case; an empty name is dropped without one.
TEST(ColumnMenuActions, SaveDialog) {
    Fixture f;
    struct Row {
        const char* label;
        std::string text;
        // The total so far, not the beeps of this row. Only "basic" adds one, so the number stays
        // at 1 in the rows after it.
        int beeps;
        std::vector<std::string> saved;
    };
    const Row rows[] = {
        {"a preset name in another case", "basic", 1, {}},
        {"padded", " Trip ", 1, {"Trip"}},
        {"an empty name", "  ", 1, {"Trip"}},
        {"an existing set", "Trip", 1, {"Trip"}},
    };
    for (const Row& row : rows) {
        f.prompts->answers.push_back({Answer::kFirstButton, row.text});
        f.actions.perform(command(Kind::saveColumnSet));
        EXPECT_EQ(f.prompts->beeps, row.beeps) << row.label;
        std::vector<std::string> names;
        for (const auto& entry : f.store.savedSets()) names.push_back(entry.first);
        EXPECT_EQ(names, row.saved) << row.label;
    }
    // Asked before anything was saved, when name, size and kind matched no set, so the field below
    // is empty.
    const ColumnAlert& alert = f.prompts->asked[0];
    EXPECT_EQ(alert.message, "Save Column Set");
    EXPECT_EQ(alert.informativeText,
              "Saves the visible columns and their order. A set with the same name is replaced.");
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Save", "Cancel"}));
    EXPECT_EQ(alert.field->text, "");
    EXPECT_EQ(alert.field->placeholder, "Name");
    // After saving "Trip" it is the matching set: the field starts with it.
    EXPECT_EQ(f.prompts->asked[2].field->text, "Trip");

    // Saving under an existing name replaces that set with the current columns.
    f.store.setCurrentLayout(ColumnLayout::presetColumns({C::path}));
    // The stored "Trip" still has name, size and kind at this point, while the current layout has
    // only path. After the save the set has to hold path alone.
    f.prompts->answers.push_back({Answer::kFirstButton, "Trip"});
    f.actions.promptSaveColumnSet();
    EXPECT_EQ(f.store.savedSets().at("Trip").columnIDs(), std::vector<ColumnID>{C::path});

    // A preset that matches leaves the field empty.
    f.store.useColumnSet("Music", false);
    // Offering "Music" here would lead to the refusal that "basic" met above.
    EXPECT_EQ(ColumnMenuActions::saveAlert(f.store).field->text, "");

    // The second button saves nothing, even with a name typed in.
    f.prompts->answers.push_back({Answer::kSecondButton, "Other"});
    f.actions.promptSaveColumnSet();
    EXPECT_FALSE(f.store.savedSets().count("Other"));
}

// Runs the commands that take effect without a dialog, one after another on the same store. Each
// expectation builds on the steps before it, so moving a step changes the later ones.
TEST(ColumnMenuActions, ColumnsCheckResetAndSets) {
    Fixture f;
    f.actions.perform(command(Kind::hideColumn, C::size));
    EXPECT_EQ(f.store.currentLayout().columnIDs(), (std::vector<ColumnID>{C::name, C::kind}));
    // A stale Hide of a column no longer shown does not show it again.
    f.actions.perform(command(Kind::hideColumn, C::size));
    EXPECT_EQ(f.store.currentLayout().columnIDs(), (std::vector<ColumnID>{C::name, C::kind}));
    // A hidden column that is toggled on goes right after its anchor, here between name and kind.
    f.actions.perform(command(Kind::toggleColumn, C::path, C::name));
    EXPECT_EQ(f.store.currentLayout().columnIDs(),
              (std::vector<ColumnID>{C::name, C::path, C::kind}));
    // Without an anchor it goes to the end.
    f.actions.perform(command(Kind::toggleColumn, C::size));
    EXPECT_EQ(f.store.currentLayout().columnIDs(),
              (std::vector<ColumnID>{C::name, C::path, C::kind, C::size}));

    // The flag carries the state to reach, so this command sets and doesn't flip. Turning it off
    // stores false rather than leaving the flag absent.
    HeaderMenuCommand check = command(Kind::setCheckColumn);
    check.on = true;
    f.actions.perform(check);
    EXPECT_EQ(f.store.currentLayout().checkColumn, true);
    check.on = false;
    f.actions.perform(check);
    EXPECT_EQ(f.store.currentLayout().checkColumn, false);
    // Turned on again so that the reset below has a check column to keep.
    check.on = true;
    f.actions.perform(check);

    ColumnLayout layout = f.store.currentLayout();
    layout.titles["name"] = "File";
    f.store.setCurrentLayout(layout);
    // Together with the title override, this gives the reset something to clear.
    f.store.setActiveSetName("Music");
    f.actions.perform(command(Kind::resetColumns));
    // Only the columns are compared, because the check flag that is kept makes the whole layout
    // differ from the default.
    EXPECT_EQ(f.store.currentLayout().columns, ColumnLayout::defaultLayout().columns);
    EXPECT_TRUE(f.store.currentLayout().titles.empty());
    EXPECT_EQ(f.store.currentLayout().checkColumn, true) << "Reset keeps the check column";
    EXPECT_FALSE(f.store.activeSetName());

    f.store.saveColumnSet("Mine");
    f.actions.perform({Kind::deleteColumnSet, {}, {}, false, "Mine"});
    EXPECT_TRUE(f.store.savedSets().empty());
    EXPECT_TRUE(f.prompts->asked.empty()) << "deleting asks nothing";

    const Owner owner = Owner::list(ListID(1));
    f.store.setActiveOwner(owner);
    // Gives the list its own Video layout, which useColumnsForAll then makes the application-wide
    // one. The list's own copy goes, and the application layout shows the columns of Video, the
    // preset at index 4.
    f.store.applyColumnSet("Video", owner);
    f.actions.perform(command(Kind::useColumnsForAll));
    EXPECT_FALSE(f.store.hasOwnLayout(owner));
    EXPECT_EQ(f.store.appLayout().columnIDs(), ColumnLayout::presets()[4].second.columnIDs());
    // The list needs its own layout again, as the command before took it away; useAppColumns has
    // to remove this one.
    f.store.applyColumnSet("Music", owner);
    f.actions.perform(command(Kind::useAppColumns));
    EXPECT_FALSE(f.store.hasOwnLayout(owner));
}

// An answer may arrive after the object that asked has been destroyed. The prompts keep the
// callback, the inner block ends the life of the actions, and the late call must then leave the
// layout alone. Store and prompts are declared outside the block so that they are still there when
// it comes.
TEST(ColumnMenuActions, AnAnswerAfterTheActionsAreGoneDoesNothing) {
    ColumnLayoutStore store{Preferences::inMemory()};
    auto prompts = std::make_shared<ScriptedColumnPrompts>();
    prompts->holdAnswers = true;
    const ColumnLayout before = store.currentLayout();
    {
        ColumnMenuActions actions(store);
        actions.setPrompts(prompts);
        actions.renameColumn(C::name);
    }
    // Makes sure that a question was really asked; otherwise the next line would index an empty
    // list.
    ASSERT_EQ(prompts->held.size(), 1u);
    prompts->held[0]({Answer::kFirstButton, "Gone"});
    EXPECT_EQ(store.currentLayout(), before);
}

// The layout changes from name, size, kind to kind, path while the rename question is open. The
// answer must go to the layout current at that moment. A layout copied when the question was asked
// would bring name and size back and lose path.
TEST(ColumnMenuActions, TheAnswerActsOnTheLayoutOfItsMoment) {
    Fixture f;
    f.prompts->holdAnswers = true;
    f.actions.renameColumn(C::kind);
    f.store.setCurrentLayout(ColumnLayout::presetColumns({C::kind, C::path}));
    f.prompts->held[0]({Answer::kFirstButton, "Type"});
    EXPECT_EQ(f.store.currentLayout().columnIDs(), (std::vector<ColumnID>{C::kind, C::path}));
    EXPECT_EQ(f.store.currentLayout().columnTitle(C::kind), "Type");
}

}  // namespace
}  // namespace kel

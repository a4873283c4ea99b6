// The rule builder as a user meets it over an open list: its rows keep
// their widgets (and the focus) while the user types, the editors follow
// the field and operator, groups nest four deep, a fixed condition shows
// read-only, problems show after a refused Apply; closing it any other way
// than its buttons is Cancel. Grabbed at the first and the minimum window
// size into the build folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QTest>

#include "app/filters/RuleTreeEdits.h"
#include "app/filters/widgets/RuleBuilderDialog.h"
#include "app/filters/widgets/RuleEditors.h"
#include "app/filters/widgets/RuleRows.h"
#include "app/window/tests/support/FakePrompts.h"
#include "app/window/tests/support/WindowHarness.h"

namespace kel {
namespace {

using namespace kel::testing;

// The filter that a "File Name contains" rule is expected to turn into. It serves both as an
// expected result and as a starting filter.
QueryFilter nameContains(const std::string& text) {
    return QueryFilter::predicate(ColumnID::name, QueryOperator::contains, QueryValue::text(text));
}

// Ties the rule builder to the fixture's model, so setting a target on the model opens the dialog.
// `dialog` is a QPointer and turns null when the dialog is deleted, which is why tests check for
// null before asking whether it is visible. `window` is declared after `fixture` and `prompts`, so
// it is destroyed before them.
struct RuleBuilderDialogTest : ::testing::Test {
    WindowFixture fixture;
    FakePrompts prompts;
    ListViewModel* list = nullptr;
    std::unique_ptr<QWidget> window;
    QPointer<RuleBuilderDialog> dialog;

    void SetUp() override {
        fixture.make();
        list = &fixture.openList("Holiday", 5);
        window = std::make_unique<QWidget>();
        window->resize(1240, 780);
        window->show();
        installRuleBuilder(*fixture.model, prompts, window.get());
    }
    // Opens the dialog by way of the model, then looks for it among the window's children. Only a
    // visible one counts, as a dialog closed earlier in the test may still be a child. The search
    // comes before the event loop runs, so the dialog must show as soon as the target is set; the
    // result is null if it doesn't.
    RuleBuilderDialog* open(RuleBuilderTarget target = RuleBuilderTarget::openList()) {
        fixture.model->setRuleBuilder(target);
        dialog = nullptr;
        for (auto* d : window->findChildren<RuleBuilderDialog*>())
            if (d->isVisible()) dialog = d;
        pumpFor(std::chrono::milliseconds(20));
        return dialog;
    }
    // Needs an open dialog: the pointer isn't checked.
    RuleBuilderController& controller() { return dialog->controller(); }
    // The cast is unchecked, so the first item must be a plain rule, not a group or a fixed
    // condition. With no rows at all, at() throws.
    RuleRow* firstRow() { return static_cast<RuleRow*>(dialog->rootItems()->rows().at(0)); }
    void grab(const std::string& name) {
        QDir().mkpath(KEL_GRAB_DIR);
        for (QSize size : {QSize(1240, 780), QSize(900, 560)}) {
            window->resize(size);
            // Three fifths of the width is 744 at 1240 and 540 at 900, but never less than
            // kIdealWidth. The height is 560 in the larger window and 560 - 80 = 480 in the
            // smaller.
            dialog->resize(std::max(RuleBuilderDialog::kIdealWidth, size.width() * 3 / 5),
                           std::min(560, size.height() - 80));
            pumpFor(std::chrono::milliseconds(30));
            const QString file = QString("%1/%2-%3x%4.png")
                                     .arg(KEL_GRAB_DIR)
                                     .arg(QString::fromStdString(name))
                                     .arg(size.width())
                                     .arg(size.height());
            EXPECT_TRUE(dialog->grab().save(file)) << file.toStdString();
        }
    }
    // Sets the first rule's field and operator through the controller.
    void setRule(RuleField field, RuleOperator op, std::function<void(RuleValue&)> value = {}) {
        // Works on a copy that keeps the item's UUID, by which replaceRule() finds the rule to
        // replace. The operator is set after changeField() and the value last, so what the test
        // asked for is what stands. The first item must be a rule, or asRule() has nothing to
        // give.
        FilterRule rule = *controller().root().items.at(0).asRule();
        rule.changeField(field);
        rule.op = op;
        if (value) value(rule.value);
        controller().replaceRule(rule);
    }
};

TEST_F(RuleBuilderDialogTest, OpensWithOneRuleAndClosesToNoTarget) {
    ASSERT_TRUE(open());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_GE(dialog->minimumWidth(), 720);
    EXPECT_EQ(dialog->titleLabel()->text(), "Filter Rules");
    EXPECT_EQ(dialog->applyButton()->text(), "Apply");
    EXPECT_EQ(dialog->clearButton()->toolTip(), "Remove every rule");
    // The new rule has no value yet and so narrows nothing: all five files of the list count.
    EXPECT_EQ(dialog->countLabel()->text(), "5 items match");
    // The count is in the dialog's own font, not a typewriter one.
    EXPECT_EQ(dialog->countLabel()->font().family(), dialog->font().family());
    ASSERT_EQ(dialog->rootItems()->rows().size(), 1u);
    RuleRow* row = firstRow();
    EXPECT_EQ(row->editors()->fieldChooser()->currentText(), "File Name");
    EXPECT_EQ(row->editors()->operatorChooser()->currentText(), "contains");
    EXPECT_EQ(row->buttons()->removeButton()->toolTip(), "Remove this rule");
    EXPECT_EQ(row->buttons()->addGroupButton()->accessibleName(), "Add group");
    dialog->cancelButton()->click();
    pumpFor(std::chrono::milliseconds(20));
    EXPECT_FALSE(fixture.model->ruleBuilder());
    // Closing may delete the dialog or just hide it; both are accepted.
    EXPECT_TRUE(!dialog || !dialog->isVisible());
}

TEST_F(RuleBuilderDialogTest, TypingKeepsTheRowAndItsFocusThenTheListNarrows) {
    open();
    RuleRow* row = firstRow();
    auto* field = qobject_cast<QLineEdit*>(row->editors()->valueControls().at(0));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->placeholderText(), "Text");
    field->setFocus();
    // The keys arrive one by one, so the rows could be rebuilt between "f" and "1". The pointer
    // comparisons below show that the row and its field are still the same widgets.
    QTest::keyClicks(field, "f1");
    EXPECT_EQ(firstRow(), row);
    EXPECT_EQ(row->editors()->valueControls().at(0), field);
    EXPECT_EQ(field->text(), "f1");
    EXPECT_EQ(field->cursorPosition(), 2);
    // The list's filter and the count are waited for, as they may follow the typing with a delay.
    ASSERT_TRUE(pumpUntil([&] { return list->extraFilter() == nameContains("f1"); }));
    ASSERT_TRUE(pumpUntil([&] { return dialog->countLabel()->text() == "1 item matches"; }));
    list->setSearchText("f");
    EXPECT_EQ(dialog->searchNoteLabel()->text(), "The search field also applies.");
    grab("rulebuilder-typed");
}

TEST_F(RuleBuilderDialogTest, ARefusedApplyShowsTheProblemAndStays) {
    open();
    // isVisibleTo() asks about the marker itself, relative to the dialog. A rule without a value
    // isn't marked until Apply has been tried.
    EXPECT_FALSE(firstRow()->problemMarker()->isVisibleTo(dialog));
    // The only rule has an empty value, so Apply must refuse: one beep, the dialog stays open and
    // the marker says why.
    dialog->applyButton()->click();
    EXPECT_EQ(prompts.beeps, 1);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(firstRow()->problemMarker()->isVisibleTo(dialog));
    EXPECT_EQ(firstRow()->problemMarker()->toolTip(), "Enter a value.");
    grab("rulebuilder-problem");
}

TEST_F(RuleBuilderDialogTest, EscapeAndClosingAreCancel) {
    // Edits reach the list while the dialog is still open, so Cancel has to bring back this
    // earlier state, not merely drop the dialog.
    const ListViewModel::FilterState before = list->filterState();
    open();
    setRule(RuleField::column(ColumnID::name), RuleOperator::contains,
            [](RuleValue& v) { v.text = "f2"; });
    // Without this wait the test could pass for the wrong reason: if the rule had never reached
    // the list, there would be nothing to restore.
    ASSERT_TRUE(pumpUntil([&] { return list->extraFilter().has_value(); }));
    QTest::keyClick(dialog, Qt::Key_Escape);
    pumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(list->filterState(), before);
    EXPECT_FALSE(fixture.model->ruleBuilder());

    open();
    setRule(RuleField::column(ColumnID::name), RuleOperator::contains,
            [](RuleValue& v) { v.text = "f3"; });
    ASSERT_TRUE(pumpUntil([&] { return list->extraFilter().has_value(); }));
    // The same check for closing the window, with a second dialog and a different text.
    dialog->close();
    pumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(list->filterState(), before);
}

TEST_F(RuleBuilderDialogTest, EditorsFollowTheFieldAndOperator) {
    open();
    // One case of the table. A null placeholder means there is no text field to check, and the
    // width of 0 beside it is then never read.
    struct Row {
        RuleField field;
        RuleOperator op;
        QStringList kinds;  // class names of the value controls
        const char* placeholder;
        int width;
    };
    const Row rows[] = {
        {RuleField::column(ColumnID::name),
         RuleOperator::matchesPattern,
         {"QLineEdit", "QToolButton"},
         "Regular expression",
         200},
        {RuleField::column(ColumnID::size),
         RuleOperator::greaterThan,
         {"QLineEdit"},
         "250 MB",
         110},
        {RuleField::column(ColumnID::size),
         RuleOperator::between,
         {"QLineEdit", "QLabel", "QLineEdit"},
         "250 MB",
         110},
        {RuleField::column(ColumnID::duration),
         RuleOperator::lessThan,
         {"QLineEdit"},
         "Seconds",
         110},
        {RuleField::fileExtension(), RuleOperator::isAnyOf, {"QLineEdit"}, "jpg, png", 200},
        {RuleField::column(ColumnID::date), RuleOperator::before, {"QDateEdit"}, nullptr, 0},
        {RuleField::column(ColumnID::date),
         RuleOperator::betweenDates,
         {"QDateEdit", "QLabel", "QDateEdit"},
         nullptr,
         0},
        {RuleField::column(ColumnID::date),
         RuleOperator::inTheLast,
         {"QLineEdit", "QComboBox"},
         nullptr,
         0},
        {RuleField::fileType(), RuleOperator::isAnyOf, {"QToolButton"}, nullptr, 0},
        {RuleField::duplicates(), RuleOperator::hasDuplicates, {}, nullptr, 0},
    };
    int i = 0;
    for (const Row& row : rows) {
        // Each case changes the same rule in place, so the editors must replace their controls,
        // not pile them up beside the old ones.
        setRule(row.field, row.op);
        pumpFor(std::chrono::milliseconds(20));  // a new editor takes its place
        QStringList kinds;
        // className() gives the most derived class that has a Q_OBJECT macro, so a subclass with
        // its own macro would show here under its own name.
        for (QWidget* w : firstRow()->editors()->valueControls())
            kinds << w->metaObject()->className();
        EXPECT_EQ(kinds, row.kinds) << i;
        if (row.placeholder) {
            auto* field = qobject_cast<QLineEdit*>(firstRow()->editors()->valueControls().at(0));
            EXPECT_EQ(field->placeholderText(), row.placeholder) << i;
            EXPECT_EQ(field->width(), row.width) << i;
        }
        // The index rises only here, after the checks, so a failure message and the case's grab
        // carry the same number, 0 to 9.
        grab("rulebuilder-editor-" + std::to_string(i++));
    }
    // The kinds menu names the checked kinds in menu order.
    setRule(RuleField::fileType(), RuleOperator::isAnyOf, [](RuleValue& v) {
        v.fileTypes = {FileKind::other, FileKind::video};
    });
    auto* kinds = qobject_cast<QToolButton*>(firstRow()->editors()->valueControls().at(0));
    EXPECT_EQ(kinds->text(), "Video, Other");
    EXPECT_EQ(kinds->toolTip(), "Matches any of the checked types");
    // Only the value changes this time, so the button fetched above is expected to stay and show
    // the new text.
    setRule(RuleField::fileType(), RuleOperator::isAnyOf, [](RuleValue& v) { v.fileTypes = {}; });
    EXPECT_EQ(kinds->text(), "Choose\u2026");
    // The unit's words follow the amount.
    setRule(RuleField::column(ColumnID::date), RuleOperator::inTheLast,
            [](RuleValue& v) { v.amount = 2; });
    // Control 0 is the amount and control 1 the unit, which reads "months" for an amount of 2.
    auto* unit = qobject_cast<QComboBox*>(firstRow()->editors()->valueControls().at(1));
    EXPECT_EQ(unit->currentText(), "months");
}

TEST_F(RuleBuilderDialogTest, GroupsNestFourDeepAndAFixedRowIsReadOnly) {
    // A regular expression on a number column has no rule form.
    list->setExtraFilter(QueryFilter::andOf(
        {nameContains("f"), QueryFilter::predicate(ColumnID::numberOfPages, QueryOperator::regex,
                                                   QueryValue::text("1"))}));
    // The dialog builds its tree from the list's filter: the name condition becomes a rule and the
    // regular expression a fixed condition beside it.
    open();
    // Each new group goes after the rule of the group made before it.
    auto nthGroup = [this](int depth) {
        // Goes down one level per round into the first group found there, so depth 0 gives the
        // group directly under the root. The break leaves only the inner loop. The pointer leads
        // into the controller's tree, so it is looked up anew after each edit and not kept.
        const RuleGroup* g = &controller().root();
        for (int d = 0; d <= depth; ++d)
            for (const RuleItem& item : g->items)
                if (item.asGroup()) {
                    g = item.asGroup();
                    break;
                }
        return g;
    };
    Uuid at = controller().root().items.at(0).id();
    GroupItems* items = dialog->rootItems();
    for (int depth = 0; depth < 4; ++depth) {
        // The first round adds a group after the root's name rule. Each later round adds one after
        // the first rule of the group just made, which gives four groups, each inside the one
        // before.
        controller().addGroupAfter(at);
        NestedGroup* group = nullptr;
        for (QWidget* w : items->rows())
            if (auto* g = qobject_cast<NestedGroup*>(w)) group = g;
        ASSERT_TRUE(group) << depth;
        EXPECT_EQ(group->accessibleName(), "Group of rules");
        EXPECT_EQ(group->matchPicker()->currentText(), "any");
        items = group->items();
        at = nthGroup(depth)->items.at(0).id();
    }
    // Each level has its rows' full height at once, and the deepest rows
    // fit the area's width: their text fields give way.
    pumpFor(std::chrono::milliseconds(5));
    for (auto* group : dialog->findChildren<NestedGroup*>())
        EXPECT_GE(group->items()->height(), group->items()->minimumSizeHint().height());
    auto* area = dialog->findChild<QScrollArea*>();
    ASSERT_TRUE(area);
    // The content's least width must not exceed the viewport's, or the deepest rows would need
    // scrolling sideways.
    EXPECT_LE(area->widget()->minimumSizeHint().width(), area->viewport()->width());
    // After the loop `items` stands for the fourth group's rows, where no further group may be
    // added and the button is therefore hidden.
    auto* deepest = static_cast<RuleRow*>(items->rows().at(0));
    EXPECT_FALSE(deepest->buttons()->addGroupButton()->isVisibleTo(dialog));
    FixedRow* fixed = nullptr;
    for (QWidget* w : dialog->rootItems()->rows())
        if (auto* f = qobject_cast<FixedRow*>(w)) fixed = f;
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->toolTip(), FixedRow::kHelp);
    grab("rulebuilder-nested");
}

TEST_F(RuleBuilderDialogTest, SaveAsSmartFilterAsksForANameThenCloses) {
    open();
    setRule(RuleField::column(ColumnID::name), RuleOperator::contains,
            [](RuleValue& v) { v.text = "f1"; });
    // A blank name and a cancelled sheet keep the dialog and its rules.
    prompts.alertAnswers.push_back({AlertAnswer::kFirstButton, " \t "});
    // The answers are used in order, one per sheet. This one has a good name but presses Cancel,
    // so the name alone must not save anything.
    prompts.alertAnswers.push_back({AlertAnswer::kSecondButton, "Beach"});
    for (int i = 0; i < 2; ++i) {
        dialog->saveButton()->click();
        pumpFor(std::chrono::milliseconds(20));
        ASSERT_TRUE(dialog && dialog->isVisible()) << i;
        EXPECT_EQ(controller().root().items.at(0).asRule()->value.text, "f1");
    }
    // Neither the blank name nor the cancelled sheet may have made a smart filter.
    EXPECT_FALSE(list->smartFilterID());
    prompts.alertAnswers.push_back({AlertAnswer::kFirstButton, "Beach"});
    dialog->saveButton()->click();
    // Two refused tries and the one that saves make three sheets. The checks below read the first,
    // whose field offers a name made from the rule's field, operator and value.
    ASSERT_EQ(prompts.alerts.size(), 3u);
    EXPECT_EQ(prompts.alerts[0].message, "Save Smart Filter");
    EXPECT_EQ(prompts.alerts[0].buttons, (std::vector<std::string>{"Save", "Cancel"}));
    EXPECT_EQ(prompts.alerts[0].field->text, "File Name contains \u201Cf1\u201D");
    EXPECT_EQ(prompts.alerts[0].field->placeholder, "Name");
    pumpFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    EXPECT_EQ(list->smartFilterName(), "Beach");
    EXPECT_FALSE(fixture.model->ruleBuilder());
}

}  // namespace
}  // namespace kel

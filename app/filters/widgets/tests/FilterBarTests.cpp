// The filter bar as a user meets it above an open list: its menus and their
// ticks, the tokens and their remove buttons, Clear All, the custom forms;
// grabbed in the main window's content at the first and the minimum window
// size into the build folder.
#include <gtest/gtest.h>

#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "app/filters/widgets/CustomFilterForms.h"
#include "app/filters/widgets/FilterBar.h"
#include "app/window/tests/support/FakePrompts.h"
#include "app/window/tests/support/WindowHarness.h"
#include "app/window/widgets/ContentView.h"
#include "app/window/widgets/tests/support/DarkPalette.h"
#include "testing/qt/WindowGrabs.h"

namespace kel {
namespace {

using namespace kel::testing;

// Builds a ContentView with a real filter bar in a shown window over an open list of six files.
// The members' order matters: `main` is declared after `fixture`, `prompts` and `desktop`, so its
// widgets are destroyed first, while the things they refer to still exist.
struct FilterBarWindow : ::testing::Test {
    WindowFixture fixture;
    FakePrompts prompts;
    FakeDesktop desktop;
    std::unique_ptr<QWidget> main;
    ListViewModel* list = nullptr;

    void SetUp() override {
        fixture.make();
        WindowViews views;
        // The view is handed a factory, not a finished bar, because the bar needs the list model
        // it belongs to. The new FilterBar is owned by its Qt parent, so the raw pointer needs no
        // delete.
        views.filterBar = [](AppModel& app, ListViewModel& l, QWidget* parent) -> QWidget* {
            return new FilterBar(app, l, parent);
        };
        main = std::make_unique<QWidget>();
        auto* fill = new QVBoxLayout(main.get());
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(
            new ContentView(*fixture.model, prompts, desktop, std::move(views), main.get()));
        main->resize(1240, 780);
        main->show();
        // The fixture owns the list; this pointer only borrows it. The short pump afterwards lets
        // the event loop run before a test looks for the bar.
        list = &fixture.openList("Holiday", 6);
        pumpFor(std::chrono::milliseconds(30));
    }
    // Searches the window on each call instead of keeping a pointer, and gives null when there is
    // no bar, which is why the first test asserts it before using it.
    FilterBar* bar() const { return main->findChild<FilterBar*>(); }
    void settle() { pumpFor(std::chrono::milliseconds(20)); }

    void grab(const std::string& name) { grabAtBothSizes(*main, name); }
};

// Flattens a menu into strings that can be compared in one go: a header becomes "[Larger Than]", a
// bare separator "-", and a checked action gets a tick, as in "10 MB ✓".
QStringList actionTexts(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) {
        if (qobject_cast<QWidgetAction*>(a))  // a section header
            out << "[" + a->text() + "]";
        else
            out << (a->isSeparator() ? (a->text().isEmpty() ? "-" : "[" + a->text() + "]")
                                     : a->text() + (a->isChecked() ? " ✓" : ""));
    }
    return out;
}

TEST_F(FilterBarWindow, WithoutFiltersOnlyTheMenusAndRulesShow) {
    ASSERT_TRUE(bar());
    EXPECT_EQ(bar()->accessibleName(), "Filters");
    EXPECT_EQ(bar()->kindButton()->text(), "Kind");
    EXPECT_EQ(bar()->kindButton()->toolTip(), "Show only one kind of file");
    EXPECT_EQ(bar()->rulesButton()->toolTip(),
              "Filter on any column with your own rules (Ctrl+Shift+F)");
    EXPECT_FALSE(bar()->clearAllButton()->isVisible());
    EXPECT_TRUE(bar()->tokenWidgets().isEmpty());
    grab("filterbar-empty");
}

TEST_F(FilterBarWindow, MenusOfferTheirChoicesWithTicks) {
    QMenu* kinds = bar()->kindButton()->menu();
    // Emitting the signal by hand runs whatever is connected to the menu's opening without a popup
    // on screen. It is emitted again below whenever the texts are to be read after a change.
    emit kinds->aboutToShow();
    EXPECT_EQ(actionTexts(kinds), (QStringList{"Any ✓", "-", "Images", "Videos", "Audio", "Text",
                                               "Applications", "PDF", "Folders"}));
    // Index 2 is "Images": "Any" is 0 and the separator after it counts as 1.
    kinds->actions()[2]->trigger();
    settle();
    EXPECT_EQ(list->quickFilter().kind, FileKind::image);
    EXPECT_EQ(bar()->kindButton()->text(), "Images");

    QMenu* sizes = bar()->sizeButton()->menu();
    emit sizes->aboutToShow();
    // No limit is set yet, so "Any Size" is missing here; it joins the end of the menu once a size
    // has been chosen, as the second comparison shows.
    EXPECT_EQ(actionTexts(sizes), (QStringList{"[Larger Than]", "1 MB", "10 MB", "100 MB", "1 GB",
                                               "-", "Custom Size…"}));
    // The presets exclude each other: drawn as radio items, not check boxes.
    for (int i = 1; i <= 4; ++i) {
        ASSERT_TRUE(sizes->actions()[i]->actionGroup()) << i;
        EXPECT_TRUE(sizes->actions()[i]->actionGroup()->isExclusive()) << i;
    }
    sizes->actions()[2]->trigger();
    settle();
    emit sizes->aboutToShow();
    EXPECT_EQ(actionTexts(sizes), (QStringList{"[Larger Than]", "1 MB", "10 MB ✓", "100 MB", "1 GB",
                                               "-", "Custom Size…", "Any Size"}));
    sizes->actions()[2]->trigger();  // the ticked one again: off
    // Read without running the event loop in between, so the trigger itself has to change the
    // list's filter.
    EXPECT_FALSE(list->quickFilter().largerThan);

    QMenu* dates = bar()->modifiedButton()->menu();
    emit dates->aboutToShow();
    EXPECT_EQ(actionTexts(dates),
              (QStringList{"[Modified Before]", "1 month ago", "6 months ago", "1 year ago",
                           "2 years ago", "5 years ago", "-", "Custom Date…"}));
    ASSERT_TRUE(dates->actions()[1]->actionGroup());
    EXPECT_TRUE(dates->actions()[1]->actionGroup()->isExclusive());
    // Another preset replaces the one ticked.
    sizes->actions()[2]->trigger();
    settle();
    emit sizes->aboutToShow();
    // The header takes index 0, so a preset's action index is one more than its place in
    // kSizePresets: action 3 is "100 MB", kSizePresets[2].
    sizes->actions()[3]->trigger();
    settle();
    EXPECT_EQ(list->quickFilter().largerThan, FilterBarModel::kSizePresets[2]);
}

// Four quick filter parts, the rules and the search text give six tokens. The rules come first,
// the kind and the size follow, and the search text is last.
TEST_F(FilterBarWindow, EveryKindOfTokenAndClearAll) {
    QuickFilter quick;
    quick.kind = FileKind::image;
    quick.largerThan = 10000000;
    quick.modifiedBefore = QuickFilter::Modified::relative({-6, RelativeDate::Unit::month, false});
    quick.duplicatesOnly = true;
    list->setQuickFilter(quick);
    list->setExtraFilter(
        QueryFilter::predicate(ColumnID::name, QueryOperator::contains, QueryValue::text("f")));
    list->setSearchText("beach");
    settle();
    // This list serves only until the first removal. After that the bar is asked for its tokens
    // again, since the old pointers could name widgets that are gone.
    const QList<FilterToken*> tokens = bar()->tokenWidgets();
    ASSERT_EQ(tokens.size(), 6);
    EXPECT_EQ(tokens[0]->labelWidget()->toolTip(),
              "File Name contains \u201Cf\u201D. Click to edit the rules.");
    EXPECT_EQ(tokens[1]->removeButton()->accessibleName(), "Remove Kind: Images");
    EXPECT_EQ(tokens[1]->removeButton()->toolTip(), "Remove this filter");
    EXPECT_EQ(static_cast<QLabel*>(tokens[5]->labelWidget())->text(), "Name: beach");
    EXPECT_TRUE(bar()->clearAllButton()->isVisible());
    grab("filterbar-tokens");

    // The rules token edits; the size token's remove button removes it.
    QTest::mouseClick(tokens[0]->labelWidget(), Qt::LeftButton);
    // The fixture installs no rule builder dialog, so the click shows in the model's target.
    EXPECT_EQ(fixture.model->ruleBuilder(), RuleBuilderTarget::openList());
    QTest::mouseClick(tokens[2]->removeButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(list->quickFilter().largerThan);
    EXPECT_EQ(bar()->tokenWidgets().size(), 5);

    QTest::mouseClick(bar()->clearAllButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(bar()->tokenWidgets().isEmpty());
    // Clear All goes beyond the quick filter: the rules set through setExtraFilter and the search
    // text must go as well.
    EXPECT_FALSE(list->filter());
    EXPECT_EQ(list->searchText(), "");
}

TEST_F(FilterBarWindow, CustomSizeAppliesOnlyWhatParses) {
    bar()->openCustomSize();
    CustomSizeForm* form = bar()->customSizeForm();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->field()->placeholderText(), "For example 250 MB");
    EXPECT_FALSE(form->applyButton()->isEnabled());
    form->field()->setText("abc");
    EXPECT_FALSE(form->applyButton()->isEnabled());
    // Return is a second way to apply, so it has to refuse text that doesn't parse just as the
    // disabled button does.
    QTest::keyClick(form->field(), Qt::Key_Return);
    EXPECT_FALSE(list->quickFilter().largerThan);
    form->field()->setText("1.5GB");
    EXPECT_TRUE(form->applyButton()->isEnabled());
    QDir().mkpath(KEL_GRAB_DIR);
    form->grab().save(QString("%1/filterbar-custom-size.png").arg(KEL_GRAB_DIR));
    QTest::keyClick(form->field(), Qt::Key_Return);
    settle();
    // GB counts in powers of ten, so 1.5 × 1,000,000,000 gives 1500000000, and the space before
    // the unit may be left out.
    EXPECT_EQ(list->quickFilter().largerThan, 1500000000);
    // The form may be destroyed or just hidden after applying; the test accepts either.
    EXPECT_TRUE(!bar()->customSizeForm() || !bar()->customSizeForm()->isVisible());
    ASSERT_FALSE(bar()->tokenWidgets().isEmpty());
    EXPECT_EQ(bar()->tokenWidgets()[0]->removeButton()->accessibleName(),
              "Remove Larger than 1.5 GB");

    bar()->openCustomSize();
    // The form reopens with the current limit written out anew: "1.5GB" was typed, "1.5 GB" comes
    // back.
    EXPECT_EQ(bar()->customSizeForm()->field()->text(), "1.5 GB");
    bar()->customSizeForm()->field()->setText("10 kib");
    bar()->customSizeForm()->applyButton()->click();
    // KiB is a binary unit, so this is 10 × 1024 = 10240, and the unit's case doesn't matter.
    EXPECT_EQ(list->quickFilter().largerThan, 10240);
}

TEST_F(FilterBarWindow, CustomDateStartsAYearBackAndApplies) {
    bar()->openCustomDate();
    CustomDateForm* form = bar()->customDateForm();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->field()->date(), QDate::currentDate().addYears(-1));
    QDir().mkpath(KEL_GRAB_DIR);
    form->grab().save(QString("%1/filterbar-custom-date.png").arg(KEL_GRAB_DIR));
    // Applied without touching the field, so the starting date must already count as a choice. The
    // result is a fixed date, not a relative one like the six months in the token test.
    form->applyButton()->click();
    settle();
    ASSERT_TRUE(list->quickFilter().modifiedBefore);
    EXPECT_TRUE(list->quickFilter().modifiedBefore->fixedDate());
    grab("filterbar-custom-date-token");
}

// The Size menu opened under its button, in both palettes, with the
// desktop's font and with a 12-pt one: its "Larger Than" header stands
// wholly inside the menu, below its frame, with room above and below its
// text. The menu is drawn over the window's grab where it opens.
TEST_F(FilterBarWindow, TheSizeMenusHeaderHasItsFullHeightInsideTheMenu) {
    QMenu* sizes = bar()->sizeButton()->menu();
    // Font and palette belong to the whole application, so the originals are kept here and set
    // again after the loops.
    const QFont desktopFont = QApplication::font();
    const QPalette light = QApplication::palette();
    QFont larger = desktopFont;
    larger.setPointSize(12);
    // Two fonts, two palettes and two window sizes make eight rounds. The font's name is also the
    // file name's suffix, empty for the desktop's own font.
    for (const auto& [fontName, font] : {std::pair{"", desktopFont}, std::pair{"-12pt", larger}})
        for (const auto& [tone, palette] :
             {std::pair{"light", light}, std::pair{"dark", darkTestPalette()}}) {
            QApplication::setFont(font);
            QApplication::setPalette(palette);
            for (QSize size : {QSize(1240, 780), QSize(900, 560)}) {
                main->resize(size);
                pumpFor(std::chrono::milliseconds(30));
                QToolButton* button = bar()->sizeButton();
                // popup() returns at once, unlike exec(), so the test can go on measuring while
                // the menu is open. The point is the button's lower left corner in screen
                // coordinates.
                sizes->popup(button->mapToGlobal(QPoint(0, button->height())));
                ASSERT_TRUE(pumpUntil([&] { return sizes->isVisible(); }));
                pumpFor(std::chrono::milliseconds(30));
                const std::string where =
                    std::string(tone) + fontName + " at " + std::to_string(size.width());
                QAction* first = sizes->actions().value(0);
                ASSERT_TRUE(first) << where;
                EXPECT_EQ(first->text(), "Larger Than") << where;
                // The geometry is in the menu's own coordinates, so it can be compared directly
                // with the frame width, the menu's rect and the label's geometry.
                const QRect header = sizes->actionGeometry(first);
                const int frame =
                    sizes->style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, sizes);
                QFont bold = sizes->font();
                bold.setBold(true);
                EXPECT_GE(header.top(), frame) << where;
                // Measured with the bold form of the menu's font: the header must hold one such
                // line and at least 4 pixels more.
                EXPECT_GE(header.height(), QFontMetrics(bold).height() + 4) << where;
                EXPECT_TRUE(sizes->rect().contains(header)) << where;
                auto* label = sizes->findChild<QLabel*>("menuHeader");
                ASSERT_TRUE(label) << where;
                EXPECT_EQ(label->text(), "Larger Than") << where;
                EXPECT_GE(label->height(), label->sizeHint().height()) << where;
                EXPECT_GE(label->contentsRect().height(), label->fontMetrics().height()) << where;
                EXPECT_EQ(label->geometry(), header) << where;
                // The window with the menu where it opened.
                QDir().mkpath(KEL_GRAB_DIR);
                // The menu is a window of its own and so isn't part of this grab; it has to be
                // painted in below.
                QPixmap picture = main->grab();
                {
                    // The inner block ends the painter before the picture is saved. The menu's
                    // position is in screen coordinates and is mapped into the window's first.
                    QPainter painter(&picture);
                    painter.drawPixmap(main->mapFromGlobal(sizes->pos()), sizes->grab());
                }
                const QString file = QString("%1/filterbar-size-menu-%2%3-%4x%5.png")
                                         .arg(KEL_GRAB_DIR)
                                         .arg(tone)
                                         .arg(fontName)
                                         .arg(size.width())
                                         .arg(size.height());
                EXPECT_TRUE(picture.save(file)) << file.toStdString();
                // Hidden before the next round, so that the wait for visibility really waits for
                // the menu to open again at its new place.
                sizes->hide();
                pumpFor(std::chrono::milliseconds(20));
            }
        }
    QApplication::setFont(desktopFont);
    QApplication::setPalette(light);
    main->resize(1240, 780);
}

}  // namespace
}  // namespace kel

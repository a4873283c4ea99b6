/*
 * Checks the export button and the progress row first through their static helpers with plain
 * values, then as live widgets beside a model whose list holds 12 files. In the widget test one
 * controller drives both: setting a job on it disables the button and reveals the row, and
 * clearing the job enables the button again. That test also saves one picture per window size,
 * composed from two separate grabs.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include "app/export/ExportController.h"
#include "app/export/widgets/ExportMenu.h"
#include "app/export/widgets/ExportProgressView.h"
#include "app/model/tests/support/AppHarness.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

using namespace kel::testing;

// A total of 0 gives an empty text and a fraction of 0 instead of a division by zero. A count past
// the total is held at 1, so 10 of 5 is 1 and not 2.
TEST(ExportProgressView, CountsAndFractions) {
    EXPECT_EQ(ExportProgressView::countText(1234, 5678), QStringLiteral("1,234 of 5,678"));
    EXPECT_TRUE(ExportProgressView::countText(5, 0).isEmpty());
    EXPECT_EQ(ExportProgressView::fraction(5, 0), 0);
    EXPECT_EQ(ExportProgressView::fraction(10, 5), 1);
    EXPECT_DOUBLE_EQ(ExportProgressView::fraction(1, 4), 0.25);
}

TEST(ExportMenu, EnabledOnlyWithRowsAndNoJob) {
    EXPECT_FALSE(ExportMenu::isEnabledFor(false, std::nullopt));
    // Totals that are known but hold no rows disable the button just as missing totals do.
    EXPECT_FALSE(ExportMenu::isEnabledFor(false, ViewTotals{}));
    ViewTotals some;
    some.count = 3;
    EXPECT_TRUE(ExportMenu::isEnabledFor(false, some));
    EXPECT_FALSE(ExportMenu::isEnabledFor(true, some));
}

// The toolbar's export button with its menu open and the progress row of a
// running job, at the window's default and smallest sizes.
TEST(ExportWidgets, GrabsOfTheOpenMenuAndTheProgressRow) {
    TemporaryFolder folder("kel-export-grab");
    FakeServices services{.makeExports = &ExportController::forModel};
    auto model = readyModel(services.make(folder.file("Library.sqlite")));
    ListSpec spec;
    spec.roots = {{"/photos", true}};
    spec.files = 12;
    const ListID list = writeList(model->store(), spec);
    model->reloadLists();
    model->selectList(list);
    // The open list is dereferenced below and the button needs its row count, so both must have
    // arrived before any widget is built.
    ASSERT_TRUE(pumpUntil([&] { return model->openList() && model->openList()->totals(); }));

    for (const QSize size : {QSize(1240, 780), QSize(900, 560)}) {
        QWidget window;
        window.resize(size);
        auto* column = new QVBoxLayout(&window);
        auto* toolbar = new QHBoxLayout;
        toolbar->addStretch(1);
        auto* menu = new ExportMenu(*model, *model->openList(), &window);
        toolbar->addWidget(menu);
        column->addLayout(toolbar);
        column->addStretch(1);
        auto* status = new QHBoxLayout;
        status->addWidget(new QLabel(QStringLiteral("12 items"), &window));
        status->addStretch(1);
        auto* progress = new ExportProgressView(model->exports(), &window);
        status->addWidget(progress);
        column->addLayout(status);
        window.show();
        ASSERT_TRUE(menu->isEnabled());
        EXPECT_TRUE(progress->isHidden());

        model->exports().setJob(ExportController::Job{"Exporting Excel…", 1234, 200000});
        EXPECT_FALSE(menu->isEnabled());
        EXPECT_FALSE(progress->isHidden());
        EXPECT_EQ(progress->countLabelText(), QStringLiteral("1,234 of 200,000"));
        EXPECT_EQ(progress->titleText(), QStringLiteral("Exporting Excel…"));
        // Showing the row changes the layout. The event turns and the explicit activation settle
        // the geometry, so the width checked next is the final one.
        for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
        window.layout()->activate();
        EXPECT_GE(progress->width(), progress->minimumSizeHint().width());
        // Grabbed while the job is still set, because the menu can only be opened once the job is
        // cleared. Painting the menu in later puts both into one picture.
        QImage picture = window.grab().toImage();

        // The menu as it opens under the button, painted into the picture.
        model->exports().setJob(std::nullopt);
        ASSERT_TRUE(menu->isEnabled());
        QMenu* items = menu->exportMenu();
        ASSERT_EQ(items->actions().size(), 10);
        EXPECT_EQ(items->actions()[0]->text(), QStringLiteral("Excel Workbook…"));
        EXPECT_EQ(items->actions()[8]->text(), QStringLiteral("Copy List"));
        EXPECT_EQ(items->actions()[9]->text(), QStringLiteral("Export Files to Folder…"));
        EXPECT_FALSE(items->actions()[9]->isEnabled());
        items->popup(menu->mapToGlobal(QPoint(0, menu->height())));
        QApplication::processEvents();
        const QPixmap open = items->grab();
        {
            QPainter painter(&picture);
            // Lines up the right edges of menu and button: a 90 wide button with a 220 wide menu
            // gives x = -130 from the button's left edge.
            const QPoint at =
                menu->mapTo(&window, QPoint(menu->width() - open.width(), menu->height()));
            painter.drawPixmap(at, open);
        }
        items->hide();
        // Saving an image does not create folders, so the target folder has to exist first.
        QDir().mkpath(KEL_GRAB_DIR);
        picture.save(QStringLiteral(KEL_GRAB_DIR "/export-menu-and-progress-%1x%2.png")
                         .arg(size.width())
                         .arg(size.height()));
    }
}

}  // namespace
}  // namespace kel

// The change cells as the changes table and the verify window draw them:
// the capsule's geometry, the hues of a light and a dark palette, and one
// table of every kind of change with a selected row and a removed row,
// grabbed light and dark into the build folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QTest>

#include "app/history/ChangeCellRoles.h"
#include "app/history/widgets/ChangeBadgeCell.h"
#include "app/history/widgets/ChangeCell.h"
#include "app/window/widgets/tests/support/DarkPalette.h"

namespace kel {
namespace {

TEST(ChangeBadgeCell, CapsuleFollowsTheTextAndStaysInTheCell) {
    struct Case {
        QRectF cell;
        qreal textWidth;
        qreal textHeight;
        QRectF capsule;
    };
    const Case cases[] = {
        // Text + 14 wide, text height + 4 high, centred, 2 px in.
        {QRectF(10, 0, 96, 22), 40.2, 13.6, QRectF(12, 2, 55, 18)},
        // Wider than the cell: cut to the cell's width − 4.
        {QRectF(0, 22, 60, 22), 80, 14, QRectF(2, 22 + 2, 56, 18)},
        // A cell narrower than 4 leaves nothing.
        {QRectF(0, 0, 3, 22), 10, 14, QRectF(2, 2, 0, 18)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChangeBadgeCell::capsule(c.cell, c.textWidth, c.textHeight), c.capsule)
            << c.cell.width();
}

TEST(ChangeBadgeCell, HuesAreLighterInADarkPalette) {
    const QPalette light = QApplication::style()->standardPalette();
    const QPalette dark = testing::darkTestPalette();
    EXPECT_FALSE(ChangeBadgeCell::isDark(light));
    EXPECT_TRUE(ChangeBadgeCell::isDark(dark));
    for (ChangeHue hue : {ChangeHue::green, ChangeHue::red, ChangeHue::gray, ChangeHue::orange,
                          ChangeHue::blue, ChangeHue::purple})
        EXPECT_GT(ChangeBadgeCell::hueColor(hue, dark).lightness(),
                  ChangeBadgeCell::hueColor(hue, light).lightness())
            << int(hue);
    EXPECT_EQ(ChangeBadgeCell::hueColor(ChangeHue::secondary, dark),
              dark.color(QPalette::PlaceholderText));
}

TEST(ChangeCell, AccessibleTextSaysRemoved) {
    EXPECT_EQ(changeAccessibleText("a.txt", true), "a.txt, removed");
    EXPECT_EQ(changeAccessibleText("a.txt", false), "a.txt");
}

// One row a kind: badge, name, previous path.
struct Sample {
    const char* badge;
    ChangeHue hue;
    const char* name;
    const char* previous;
    bool struck;
};

QStandardItemModel* sampleModel(QObject* parent) {
    const Sample samples[] = {
        {"Added", ChangeHue::green, "new.txt", "", false},
        {"Removed", ChangeHue::red, "gone.txt", "", true},
        {"Modified", ChangeHue::orange, "edited.txt", "", false},
        {"Touched", ChangeHue::gray, "touched.txt", "", false},
        {"Moved", ChangeHue::blue, "moved.txt", "old/folder/moved.txt", false},
        {"Renamed", ChangeHue::purple, "renamed.txt", "before.txt", false},
        {"Unknown", ChangeHue::gray, "unread.txt", "", false},
        {"A badge far too long for its column", ChangeHue::orange, "long.txt", "", false},
    };
    auto* model = new QStandardItemModel(0, 3, parent);
    model->setHorizontalHeaderLabels({"Change", "Name", "Previous Path"});
    for (const Sample& s : samples) {
        auto* badge = new QStandardItem(s.badge);
        badge->setData(int(s.hue), ChangeHueRole);
        auto* name = new QStandardItem(s.name);
        name->setData(s.struck, ChangeStruckRole);
        auto* previous = new QStandardItem(s.previous);
        previous->setData(true, ChangeSecondaryRole);
        previous->setData(int(Qt::ElideLeft), ChangeElideRole);
        model->appendRow({badge, name, previous});
    }
    return model;
}

void grabSamples(const QString& name, const QPalette& palette) {
    QTableView table;
    table.setPalette(palette);
    table.setModel(sampleModel(&table));
    table.setItemDelegateForColumn(0, new ChangeBadgeCell(&table));
    table.setItemDelegate(new ChangeCell(&table));
    table.verticalHeader()->hide();
    table.verticalHeader()->setDefaultSectionSize(22);
    table.setShowGrid(false);
    table.setAlternatingRowColors(true);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setColumnWidth(0, 96);
    table.setColumnWidth(1, 140);
    table.setColumnWidth(2, 120);
    table.selectRow(2);
    table.resize(380, 220);
    table.show();
    QTest::qWait(20);
    QDir().mkpath(KEL_GRAB_DIR);
    EXPECT_TRUE(table.grab().save(QString("%1/change-cells-%2.png").arg(KEL_GRAB_DIR, name)));
}

TEST(ChangeCells, GrabLightAndDark) {
    grabSamples("light", QApplication::style()->standardPalette());
    grabSamples("dark", testing::darkTestPalette());
}

}  // namespace
}  // namespace kel

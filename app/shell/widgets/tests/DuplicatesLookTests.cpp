// The duplicates screen in the whole window, sidebar and inspector shown,
// as a user looks at it: a search held at its progress, then the sets and
// copies of a folder with long names in long folders. At the first and the
// minimum window size, light and dark, with the standard and a 12-point
// default font, checked for cut and covered texts and grabbed into the
// build folder for people to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QPalette>
#include <QScrollArea>
#include <QSplitter>

#include <unicode/locid.h>

#include <atomic>
#include <thread>

#include "app/duplicates/DuplicatesCache.h"
#include "app/duplicates/DuplicatesModel.h"
#include "app/duplicates/widgets/CopyRow.h"
#include "app/duplicates/widgets/DuplicatesScreen.h"
#include "app/export/ExportController.h"
#include "app/model/tests/support/AppHarness.h"
#include "app/shell/widgets/AppShell.h"
#include "app/window/ChooseFoldersToScan.h"
#include "app/window/widgets/ContentView.h"
#include "app/window/widgets/tests/support/DarkPalette.h"
#include "testing/Files.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

// Whether `a` and `b`, children somewhere in `top`, overlap on the screen.
bool duplicatesLookOverlap(const QWidget* a, const QWidget* b, const QWidget* top) {
    const QRect first(a->mapTo(top, QPoint(0, 0)), a->size());
    const QRect second(b->mapTo(top, QPoint(0, 0)), b->size());
    return first.intersects(second);
}

QString duplicatesLookFile(const std::string& name, QSize size) {
    QDir().mkpath(KEL_GRAB_DIR);
    return QString("%1/look-%2-%3x%4.png")
        .arg(KEL_GRAB_DIR)
        .arg(QString::fromStdString(name))
        .arg(size.width())
        .arg(size.height());
}

// The window at its two sizes, light and dark, screen by screen checked by
// `check` and grabbed as NAME-TONE.
void duplicatesLookEachWay(QWidget& window, const std::string& name,
                           const std::function<void(QSize)>& check) {
    const QPalette light = QApplication::palette();
    for (const auto& [tone, palette] :
         {std::pair{"light", light}, std::pair{"dark", testing::darkTestPalette()}}) {
        QApplication::setPalette(palette);
        for (QSize size : {QSize(1240, 780), QSize(900, 560)}) {
            window.resize(size);
            testing::pumpFor(std::chrono::milliseconds(200));
            SCOPED_TRACE(name + " " + tone + " " + std::to_string(size.width()));
            check(size);
            const QString file = duplicatesLookFile(name + "-" + tone, size);
            EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
        }
    }
    QApplication::setPalette(light);
    window.resize(1240, 780);
    testing::pumpFor(std::chrono::milliseconds(100));
}

void duplicatesLookAt(const std::string& fontName, std::optional<double> points) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    const QFont standard = QApplication::font();
    if (points) {
        QFont larger = standard;
        larger.setPointSizeF(*points);
        QApplication::setFont(larger);
    }
    testing::TemporaryFolder temp{"kel-dups-look"};
    const FilePath folder = temp.file("Photos");
    const std::string deep = "libraries_and_archives_from_the_old_build_machine";
    QDir().mkpath(QString::fromStdString(folder.appending(deep).text()));
    const std::string archive(4096, 'x');
    const std::string library = "libstdc++_compiled_archive_version_12.a";
    testing::writeFile(folder.appending(library).text(), archive);
    testing::writeFile(folder.appending(deep).appending(library).text(), archive);
    testing::writeFile(folder.appending("notes.txt").text(), "milk\n");
    testing::writeFile(folder.appending(deep).appending("notes copy.txt").text(), "milk\n");

    testing::FakeServices services{.makeExports = &ExportController::forModel};
    services.preferences->set("ShowInspector", PreferenceValue(true));
    auto model = testing::readyModel(services.make(temp.file("Library.sqlite")));
    {
        AppShell shell(*model, {});
        shell.reopenMainWindow();
        QWidget& window = shell.mainWindow();
        startScanOfChosen(*model, {folder});
        ASSERT_TRUE(testing::pumpUntil(
            [&] {
                ListViewModel* list = model->openList();
                return list && !list->isScanning() && !list->isRefreshing() &&
                       list->orderedIDs().size() >= 5;
            },
            std::chrono::seconds(60)));
        ListViewModel& list = *model->openList();

        // A search held at its progress until the grabs are taken.
        std::atomic<bool> release{false};
        DuplicatesWork work = DuplicatesWork::standard();
        auto find = work.find;
        work.find = [&release, find](FileStore& store, const ViewSpec& view,
                                     const DuplicateFinder::ProgressCallback& progress,
                                     const CancellationToken& token) {
            progress({DuplicateProgress::Phase::fullHash, 123456, 234567, 888800000});
            while (!release.load() && !token.isCancelled())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return find(store, view, progress, token);
        };
        DuplicatesCache::of(*model).setWork(work);
        model->setSidebarSelection(SidebarItem::duplicates(list.listID()));
        testing::pumpFor(std::chrono::milliseconds(300));
        auto* screen = window.findChild<DuplicatesScreen*>();
        ASSERT_NE(screen, nullptr);
        DuplicatesModel& duplicates = *screen->model();
        DuplicatesContent& content = *screen->content();
        duplicates.find();
        ASSERT_TRUE(testing::pumpUntil([&] { return duplicates.phase().progress.has_value(); }));

        duplicatesLookEachWay(window, "dups-progress-" + fontName, [&](QSize) {
            // The whole progress text, on as many lines as it takes, and
            // Cancel beside it.
            const DuplicatesToolbarRow& row = *content.toolbarRow();
            QLabel* text = row.progressLabel();
            ASSERT_TRUE(text->isVisible());
            EXPECT_EQ(text->text(), "Checking 123,456 of 234,567 files, 888.8 MB read");
            EXPECT_GE(text->height(), text->heightForWidth(text->width()));
            EXPECT_FALSE(duplicatesLookOverlap(text, row.cancelButton(), &window));
            const QRect cancel(row.cancelButton()->mapTo(&window, QPoint(0, 0)),
                               row.cancelButton()->size());
            EXPECT_TRUE(content.rect().contains(
                QRect(content.mapFrom(&window, cancel.topLeft()), cancel.size())));
        });
        release = true;
        ASSERT_TRUE(testing::pumpUntil([&] { return duplicates.phase().isIdleOrReady(); }));
        testing::pumpFor(std::chrono::milliseconds(500));
        ASSERT_TRUE(duplicates.report());
        ASSERT_EQ(duplicates.report()->groups.size(), 2u);

        // The long-named set.
        for (const DuplicateGroup& group : duplicates.report()->groups)
            if (group.members.front().path.name() == library)
                duplicates.setFocusedGroup(group.number);
        testing::pumpFor(std::chrono::milliseconds(300));

        auto* split = window.findChild<QSplitter*>("split");
        ASSERT_NE(split, nullptr);
        const int inspectorIndex = split->count() - 1;
        duplicatesLookEachWay(window, "dups-sets-" + fontName, [&](QSize size) {
            DuplicateSetDetail& detail = *content.detail();
            // Every column at least as wide as its content needs: the
            // toolbar's buttons whole inside the screen ("Show in List" on a
            // line of its own where they don't fit on one), nothing of the
            // inspector past the window's edge.
            for (int i = 0; i < split->count(); ++i)
                EXPECT_GE(split->widget(i)->width(), split->widget(i)->minimumSizeHint().width())
                    << i;
            const DuplicatesToolbarRow& row = *content.toolbarRow();
            for (QAbstractButton* button :
                 {static_cast<QAbstractButton*>(row.scopeButton(DuplicatesModel::Scope::wholeList)),
                  static_cast<QAbstractButton*>(
                      row.scopeButton(DuplicatesModel::Scope::currentView)),
                  static_cast<QAbstractButton*>(row.findButton()),
                  static_cast<QAbstractButton*>(row.showInListButton())}) {
                SCOPED_TRACE(button->text().toStdString());
                ASSERT_TRUE(button->isVisible());
                EXPECT_GE(button->width(), button->sizeHint().width());
                EXPECT_TRUE(content.rect().contains(
                    QRect(button->mapTo(&content, QPoint(0, 0)), button->size())));
            }
            for (QScrollArea* area : split->widget(inspectorIndex)->findChildren<QScrollArea*>())
                if (area->isVisible() && area->widget())
                    EXPECT_LE(area->widget()->width(), area->viewport()->width());
            // "Keep One" beside the sentences, never over them.
            for (QLabel* label : detail.findChildren<QLabel*>())
                if (label->isVisible() && !label->text().isEmpty() &&
                    detail.keepOneButton()->isVisible() &&
                    label->parentWidget() == detail.keepOneButton()->parentWidget())
                    EXPECT_FALSE(duplicatesLookOverlap(label, detail.keepOneButton(), &window))
                        << label->text().toStdString();
            // The set list and the detail share the width about a third to
            // two thirds, or the list goes above the detail where that
            // leaves too little.
            const int sets = content.setList()->width();
            const int area = content.setsArea()->width();
            const int least = DuplicatesContent::setListMinimumWidth(content.setList()->font());
            EXPECT_GE(sets, least);
            if (area >= 3 * least) {
                EXPECT_EQ(content.setsArea()->orientation(), Qt::Horizontal);
                EXPECT_NEAR(sets, area / 3, 4);
            } else {
                EXPECT_EQ(content.setsArea()->orientation(), Qt::Vertical);
                EXPECT_EQ(sets, area);
            }
            // With the standard font the screen leaves the inspector the
            // room it has beside the other screens.
            if (!points)
                EXPECT_GE(split->sizes()[inspectorIndex], ContentView::kInspectorIdeal - 2);
            // Every row keeps its name and its folder, the dates taking
            // what is left.
            for (int i = 0; i < detail.copiesList()->count(); ++i) {
                CopyRow* row = detail.rowAt(i);
                if (!row) continue;
                SCOPED_TRACE(row->nameLabel()->fullText().toStdString());
                if (size.width() == 1240 && !points)
                    EXPECT_EQ(row->nameLabel()->text(), row->nameLabel()->fullText());
                if (row->modifiedLabel()->isVisible() &&
                    row->nameLabel()->text() != row->nameLabel()->fullText())
                    EXPECT_LE(row->modifiedLabel()->width(), row->width() / 4 + 1);
                EXPECT_GE(row->nameLabel()->width(),
                          std::min(row->namesWidth(), row->width() / 2) - 12);
            }
        });
    }
    QApplication::setFont(standard);
}

TEST(DuplicatesLook, TheStandardFont) {
    duplicatesLookAt("standard", std::nullopt);
}

TEST(DuplicatesLook, ATwelvePointFont) {
    duplicatesLookAt("12pt", 12);
}

}  // namespace
}  // namespace kel

// The whole window as a user looks at it, over a real scan of a folder that
// holds what went wrong before: text files (their thumbnails), names with
// CJK beside underscores, drop-down buttons, duplicates with long names and
// folders; every row selected in the table and the tree. Grabbed at the
// first and the minimum window size, light and dark, with the desktop's
// font and a 12-pt one, into the build folder for people to look at.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QScrollArea>
#include <QSplitter>
#include <QToolButton>

#include <unicode/locid.h>

#include "app/duplicates/DuplicatesModel.h"
#include "app/duplicates/widgets/DuplicatesScreen.h"
#include "app/export/ExportController.h"
#include "app/inspector/widgets/ClampedLabel.h"
#include "app/model/tests/support/AppHarness.h"
#include "app/settings/widgets/SettingsView.h"
#include "app/shell/AuxiliaryWindowSettings.h"
#include "app/shell/widgets/AppShell.h"
#include "app/window/ChooseFoldersToScan.h"
#include "app/window/widgets/tests/support/DarkPalette.h"
#include "testing/Files.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

void writePicture(const FilePath& path, QColor colour) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path.text()), "JPG"));
}

// The width of a button's label: its widest line, without its mnemonic.
int lookLabelWidth(const QAbstractButton& button) {
    int widest = 0;
    for (const QString& line : button.text().remove('&').split('\n'))
        widest = std::max(widest, button.fontMetrics().horizontalAdvance(line));
    return widest;
}

// Whether the window shows its panes and buttons whole: the sidebar and
// the inspector at least as wide as their content needs (squeezed below
// it they cut what they show), nothing of a pane that scrolls only up and
// down (the inspector's) past its edge, and every button at least as wide
// as its label beside its icon.
void expectLookPanesWhole(QWidget& window, const std::string& where) {
    auto* split = window.findChild<QSplitter*>("split");
    ASSERT_NE(split, nullptr) << where;
    for (int i : {0, split->count() - 1}) {
        QWidget* column = split->widget(i);
        if (!column->isVisible()) continue;
        EXPECT_GE(column->width(), column->minimumSizeHint().width()) << where << ": column " << i;
    }
    for (QScrollArea* area : window.findChildren<QScrollArea*>())
        if (area->isVisible() && area->widget() &&
            area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff && area->widgetResizable())
            EXPECT_LE(area->widget()->width(), area->viewport()->width())
                << where << ": " << area->objectName().toStdString();
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || button->text().isEmpty()) continue;
        if (auto* tool = qobject_cast<QToolButton*>(button);
            tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            continue;
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        EXPECT_GE(button->width(), lookLabelWidth(*button) + icon)
            << where << ": " << button->text().toStdString();
    }
}

void grabAt(QWidget& window, const std::string& name) {
    QDir().mkpath(KEL_GRAB_DIR);
    for (QSize size : {QSize(1240, 780), QSize(900, 560)}) {
        window.resize(size);
        testing::pumpFor(std::chrono::milliseconds(150));
        expectLookPanesWhole(window, name + " at " + std::to_string(size.width()));
        const QString file = QString("%1/look-%2-%3x%4.png")
                                 .arg(KEL_GRAB_DIR)
                                 .arg(QString::fromStdString(name))
                                 .arg(size.width())
                                 .arg(size.height());
        EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
    }
}

// The window over the folder in the table (with one row selected, then
// all of them), the tree (all selected), the gallery and the duplicates,
// light and dark; `font` names the default font in the pictures' names.
void lookAtTheScannedFolder(const std::string& font) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    testing::TemporaryFolder temp{"kel-look"};
    const FilePath folder = temp.file("Photos");
    QDir().mkpath(QString::fromStdString(folder.appending("libraries_and_archives").text()));
    testing::writeFile(folder.appending("notes.txt").text(), "Shopping list\nmilk\nbread\n");
    testing::writeFile(folder.appending("README_first.md").text(), "# Read me\nSome text.\n");
    writePicture(folder.appending("IMG_0001 (2) \u5199\u771f.jpg"), QColor(200, 120, 60));
    writePicture(folder.appending("IMG_0002_\u6771\u4eac.jpg"), QColor(60, 120, 200));
    const std::string archive(4096, 'x');
    const std::string library = "libstdc++_compiled_archive_version_12.a";
    testing::writeFile(folder.appending(library).text(), archive);
    testing::writeFile(folder.appending("libraries_and_archives").appending(library).text(),
                       archive);

    testing::FakeServices services{.makeExports = &ExportController::forModel};
    services.preferences->set("ShowInspector", PreferenceValue(true));
    services.preferences->set("ShowThumbnails", PreferenceValue(true));
    auto model = testing::readyModel(services.make(temp.file("Library.sqlite")));
    AppShell shell(*model, {});
    shell.reopenMainWindow();
    startScanOfChosen(*model, {folder});
    ASSERT_TRUE(testing::pumpUntil(
        [&] {
            ListViewModel* list = model->openList();
            return list && !list->isScanning() && !list->isRefreshing() &&
                   list->orderedIDs().size() >= 7;
        },
        std::chrono::seconds(60)));
    ListViewModel& list = *model->openList();
    // The CJK-named picture selected, so the inspector shows its name.
    const std::vector<RowID> ids = list.orderedIDs();
    for (RowID id : ids) {
        list.setSelection({id});
        testing::pumpFor(std::chrono::milliseconds(200));
        auto* name = shell.mainWindow().findChild<ClampedLabel*>("name");
        if (name && name->isVisibleTo(&shell.mainWindow()) &&
            name->fullText().contains(QStringLiteral("\u5199\u771f")))
            break;
    }
    testing::pumpFor(std::chrono::milliseconds(300));

    const QPalette light = QApplication::palette();
    for (const auto& [tone, palette] :
         {std::pair{"light", light}, std::pair{"dark", testing::darkTestPalette()}}) {
        QApplication::setPalette(palette);
        testing::pumpFor(std::chrono::milliseconds(300));
        grabAt(shell.mainWindow(), std::string("table-") + tone + font);
        // Every row selected: the icons on the selection's accent.
        const ListViewModel::RowSet before = list.selection();
        const std::vector<RowID> rows = list.orderedIDs();
        list.setSelection(ListViewModel::RowSet(rows.begin(), rows.end()));
        list.scheduleRefresh();
        testing::pumpFor(std::chrono::milliseconds(500));
        grabAt(shell.mainWindow(), std::string("table-selected-") + tone + font);
        list.setLayout(ListViewModel::Layout::tree);
        testing::pumpFor(std::chrono::milliseconds(500));
        grabAt(shell.mainWindow(), std::string("tree-selected-") + tone + font);
        list.setSelection(before);
        list.setLayout(ListViewModel::Layout::gallery);
        testing::pumpFor(std::chrono::milliseconds(500));
        grabAt(shell.mainWindow(), std::string("gallery-") + tone + font);
        list.setLayout(ListViewModel::Layout::list);
        model->setSidebarSelection(SidebarItem::duplicates(list.listID()));
        testing::pumpFor(std::chrono::milliseconds(300));
        if (auto* screen = shell.mainWindow().findChild<DuplicatesScreen*>())
            if (DuplicatesModel* duplicates = screen->model()) duplicates->find();
        testing::pumpFor(std::chrono::milliseconds(2000));
        grabAt(shell.mainWindow(), std::string("duplicates-") + tone + font);
        model->setSidebarSelection(SidebarItem::list(list.listID()));
        testing::pumpFor(std::chrono::milliseconds(300));
    }
    QApplication::setPalette(light);
}

// An auxiliary window as it opened and at its smallest, checked as the
// main window is (its buttons whole, no pane cut) and grabbed as
// look-NAME-WIDTHxHEIGHT.png.
void grabLookWindow(QWidget& window, const std::string& name) {
    QDir().mkpath(KEL_GRAB_DIR);
    const QSize opened = window.size();
    for (QSize size : {opened, window.minimumSize().expandedTo(QSize(1, 1))}) {
        window.resize(size);
        testing::pumpFor(std::chrono::milliseconds(150));
        const std::string where = name + " at " + std::to_string(window.width());
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
            if (!button->isVisible() || button->text().isEmpty()) continue;
            if (auto* tool = qobject_cast<QToolButton*>(button);
                tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
                continue;
            const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
            EXPECT_GE(button->width(), lookLabelWidth(*button) + icon)
                << where << ": " << button->text().toStdString();
        }
        const QString file = QString("%1/look-%2-%3x%4.png")
                                 .arg(KEL_GRAB_DIR)
                                 .arg(QString::fromStdString(name))
                                 .arg(window.width())
                                 .arg(window.height());
        EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
    }
    window.resize(opened);
}

// The screens the first tests don't reach, with a 12-point default font,
// light and dark: the grouped and insights layouts, the changes between two
// scans, and the Verify Files and Settings windows (the Schedules window
// needs the program's schedule runner, which a test has not).
TEST(LookGrabs, TheOtherScreensWithA12PointDefaultFont) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    const QFont desktop = QApplication::font();
    QFont larger = desktop;
    larger.setPointSize(12);
    QApplication::setFont(larger);
    {
        testing::TemporaryFolder temp{"kel-look-others"};
        const FilePath folder = temp.file("Photos");
        QDir().mkpath(QString::fromStdString(folder.appending("libraries_and_archives").text()));
        testing::writeFile(folder.appending("notes.txt").text(), "Shopping list\nmilk\n");
        testing::writeFile(folder.appending("README_first.md").text(), "# Read me\n");
        writePicture(folder.appending("IMG_0002_\u6771\u4eac.jpg"), QColor(60, 120, 200));
        testing::writeFile(
            folder.appending("libraries_and_archives").appending("libstdc++_archive_12.a").text(),
            std::string(4096, 'x'));

        testing::FakeServices services{.makeExports = &ExportController::forModel};
        services.preferences->set("ShowInspector", PreferenceValue(true));
        auto model = testing::readyModel(services.make(temp.file("Library.sqlite")));
        AppShell* shellHandle = nullptr;
        std::vector<SettingsTab> tabs;
        for (SettingsPage& page : settingsPages(*model, [&shellHandle] {
                 if (shellHandle) shellHandle->showSettings();
             }))
            tabs.push_back({page.info.id, QString::fromStdString(page.info.title),
                            std::move(page.make), page.icon, page.info.height});
        AppShell shell(*model, std::move(tabs));
        shellHandle = &shell;
        shell.reopenMainWindow();
        auto scanned = [&](size_t lists) {
            return testing::pumpUntil(
                [&] {
                    ListViewModel* list = model->openList();
                    return list && !list->isScanning() && !list->isRefreshing() &&
                           model->lists().size() >= lists && list->orderedIDs().size() >= 5;
                },
                std::chrono::seconds(60));
        };
        startScanOfChosen(*model, {folder});
        ASSERT_TRUE(scanned(1));
        const ListID first = model->openList()->listID();
        // A second scan after changes, for the changes screen.
        testing::writeFile(folder.appending("notes.txt").text(), "Shopping list\nmilk\nbread\n");
        testing::writeFile(folder.appending("added_later.txt").text(), "new\n");
        startScanOfChosen(*model, {folder});
        ASSERT_TRUE(testing::pumpUntil(
            [&] {
                ListViewModel* list = model->openList();
                return list && list->listID() != first && !list->isScanning() &&
                       !list->isRefreshing();
            },
            std::chrono::seconds(60)));
        ListViewModel& list = *model->openList();
        const ListID second = list.listID();

        const QPalette light = QApplication::palette();
        for (const auto& [tone, palette] :
             {std::pair{"light", light}, std::pair{"dark", testing::darkTestPalette()}}) {
            QApplication::setPalette(palette);
            testing::pumpFor(std::chrono::milliseconds(300));
            for (const auto& [layout, name] :
                 {std::pair{ListViewModel::Layout::grouped, "grouped"},
                  std::pair{ListViewModel::Layout::insights, "insights"}}) {
                model->openList()->setLayout(layout);
                testing::pumpFor(std::chrono::milliseconds(800));
                grabAt(shell.mainWindow(), std::string(name) + "-" + tone + "-12pt");
            }
            model->openList()->setLayout(ListViewModel::Layout::list);
            model->openComparison(first, second);
            testing::pumpFor(std::chrono::milliseconds(1500));
            grabAt(shell.mainWindow(), std::string("changes-") + tone + "-12pt");
            model->setComparison(nullptr);
            model->setSidebarSelection(SidebarItem::list(second));
            testing::pumpFor(std::chrono::milliseconds(300));

            shell.auxiliaryWindows().openVerifyWindow(*model, second);
            testing::pumpFor(std::chrono::milliseconds(500));
            if (QWidget* verify = shell.auxiliaryWindows().window(auxiliary::kVerify)) {
                grabLookWindow(*verify, std::string("verify-") + tone + "-12pt");
                shell.auxiliaryWindows().closeAuxiliaryWindow(auxiliary::kVerify);
            } else {
                ADD_FAILURE() << "no Verify Files window";
            }
            shell.showSettings();
            testing::pumpFor(std::chrono::milliseconds(300));
            SettingsWindow* settings = shell.settingsWindow();
            ASSERT_NE(settings, nullptr);
            for (int tab = 0; tab < settings->tabs().count(); ++tab) {
                settings->tabs().setCurrentIndex(tab);
                testing::pumpFor(std::chrono::milliseconds(200));
                grabLookWindow(*settings, "settings-" + std::to_string(tab) + "-" + tone + "-12pt");
            }
            settings->close();
            testing::pumpFor(std::chrono::milliseconds(100));
        }
        QApplication::setPalette(light);
    }
    QApplication::setFont(desktop);
}

TEST(LookGrabs, AScannedFolderInTheTableTheInspectorAndTheDuplicates) {
    lookAtTheScannedFolder("");
}

TEST(LookGrabs, TheSameWithA12PointDefaultFont) {
    const QFont desktop = QApplication::font();
    QFont larger = desktop;
    larger.setPointSize(12);
    QApplication::setFont(larger);
    lookAtTheScannedFolder("-12pt");
    QApplication::setFont(desktop);
}

}  // namespace
}  // namespace kel

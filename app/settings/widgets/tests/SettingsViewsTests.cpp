// The settings window's tabs on a real model over a temporary library: the
// General tab's choices and their preferences, the Storage tab's delete and
// compaction, the Profiles tab's list, bar and editor, and grabs of every
// tab in light and dark at the window's two sizes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include "app/model/tests/support/AppHarness.h"
#include "app/settings/ProfileEditorModel.h"
#include "app/settings/StorageModel.h"
#include "app/settings/widgets/GeneralSettingsView.h"
#include "app/settings/widgets/ProfileEditor.h"
#include "app/settings/widgets/ProfilesSettingsView.h"
#include "app/settings/widgets/SettingsView.h"
#include "app/settings/widgets/StorageItemModel.h"
#include "app/settings/widgets/StorageSettingsView.h"
#include "app/window/tests/support/FakePrompts.h"
#include "testing/TemporaryFolder.h"
#include "testing/qt/FontSizes.h"
#include "usecases/ProfileStore.h"

namespace kel {
namespace {

using namespace kel::testing;

// Two tracked folders and four lists, one of them in no folder. Members are destroyed in reverse
// order, so the model goes before the fake services, and the temporary folder with the library
// file goes last.
struct SettingsFixture {
    TemporaryFolder library{"kelsettingsviews"};
    FakeServices fakes;
    std::unique_ptr<AppModel> model;
    TrackedFolderID photos, music;
    ListID photosOld, photosNew, plain;

    SettingsFixture() {
        model = readyModel(fakes.make(library.file("Library.sqlite")));
        const std::shared_ptr<FileStore>& store = model->store();
        photos = insertFolder(store, "/srv/photos", "Photos");
        music = insertFolder(store, "/srv/music", "Music");
        // Writes one list straight into the store. Without a folder it becomes a plain list;
        // larger `created` values are later scans.
        auto write = [&](double created, std::optional<TrackedFolderID> folder, int64_t files,
                         const std::string& root, bool saved = false) {
            ListSpec spec;
            spec.roots = {{root, true}};
            spec.created = created;
            spec.folder = folder;
            spec.files = files;
            spec.saved = saved;
            return writeList(store, spec);
        };
        // Two scans of the same folder, created at 10 and 20, give Photos two rows under it in the
        // outline.
        photosOld = write(10, photos, 3000, "/srv/photos");
        photosNew = write(20, photos, 2000, "/srv/photos", true);
        write(30, music, 1500, "/srv/music");
        plain = write(40, std::nullopt, 500, "/srv/plain", true);
        // The lists were written past the model, so it has to reload; the counts waited for are
        // the four lists and two folders written above.
        model->reloadLists();
        pumpUntil([&] { return model->lists().size() == 4 && model->folders().size() == 2; });
    }
};

QPalette darkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::PlaceholderText, QColor(0xa0, 0xa0, 0xa0));
    dark.setColor(QPalette::Mid, QColor(0x44, 0x44, 0x44));
    // Comes after the colours above, because setColor() without a group sets the role for all
    // groups and would overwrite these disabled greys.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
    return dark;
}

TEST(GeneralSettingsView, DefaultsChoicesAndManage) {
    SettingsFixture f;
    Preferences& preferences = f.model->preferences();
    int shown = 0;
    // The callback counts how often the view asks to show another tab; the last lines expect
    // exactly one call.
    GeneralSettingsView view(*f.model, [&shown] { ++shown; });
    view.show();
    EXPECT_EQ(view.sizeUnit().currentText(), "Automatic");
    EXPECT_EQ(view.recentScans().currentText(), "3");
    EXPECT_EQ(view.folderRetention().currentText(), "10");
    EXPECT_TRUE(view.keepFilters().isChecked());
    // The size is read in the background: the label holds an ellipsis until events have been
    // pumped and the result is in.
    EXPECT_EQ(view.libraryBytes().text(), QStringLiteral("\u2026"));
    ASSERT_TRUE(pumpUntil([&] { return view.libraryBytes().text() != QStringLiteral("\u2026"); }));

    // "MB" with the keyboard: three steps down from Automatic.
    int redraws = 0;
    QObject::connect(f.model.get(), &AppModel::displaySettingsChanged, [&redraws] { ++redraws; });
    view.sizeUnit().setFocus();
    for (int i = 0; i < 3; ++i) QTest::keyClick(&view.sizeUnit(), Qt::Key_Down);
    EXPECT_EQ(view.sizeUnit().currentText(), "MB");
    EXPECT_EQ(preferences.integer("SizeFormat"), 3);
    // At least one, not exactly one, since each of the three key presses may announce a change.
    EXPECT_GE(redraws, 1);

    // Setting the index from code does not emit activated(), which Qt sends for a user's choice,
    // so the test emits it itself.
    view.recentScans().setCurrentIndex(0);
    emit view.recentScans().activated(0);
    EXPECT_EQ(preferences.integer("RecentScansToKeep"), 0);
    EXPECT_TRUE(view.footer().text().startsWith(
        "Scans of several folders or of single files are removed when you quit, unless you save "
        "them. A folder you scan keeps its last 10 scans"));
    view.keepFilters().click();
    EXPECT_FALSE(preferences.boolean("KeepFilters"));

    // Manage has two effects, both checked: the tab to open is stored as a preference, and the
    // callback runs.
    view.manage().click();
    EXPECT_EQ(preferences.string("SettingsTab"), "storage");
    EXPECT_EQ(shown, 1);
}

TEST(GeneralSettingsView, AValueAmongNoEntriesShowsNoneAndStays) {
    SettingsFixture f;
    // Set before the view is built, so the view meets a value that none of its entries offers.
    f.model->preferences().set("FolderScansToKeep", PreferenceValue(int64_t(7)));
    GeneralSettingsView view(*f.model, {});
    view.show();
    EXPECT_EQ(view.folderRetention().currentIndex(), -1);
    // Showing the view must not write a preference. Snapping to a nearby entry would change how
    // many scans are kept without anyone choosing it.
    EXPECT_EQ(f.model->preferences().integer("FolderScansToKeep"), 7);
    EXPECT_TRUE(view.footer().text().contains("keeps its last 7 scans"));
}

// Selects a folder together with one of its own scans, deletes both with one confirmation, and
// then checks that a running export blocks compaction.
TEST(StorageSettingsView, DeletesAFolderWithItsScanAndReportsTheSpaceFreed) {
    SettingsFixture f;
    FakePrompts prompts;
    // The answer is queued before the click, as the question is asked during it.
    prompts.confirmAnswers.push_back(true);
    StorageSettingsView view(*f.model, &prompts);
    view.resize(640, 520);
    view.show();
    // The info is loaded when the view is shown and arrives later; the title is only meaningful
    // after that.
    ASSERT_TRUE(pumpUntil([&] { return view.model().info().has_value(); }));
    EXPECT_TRUE(view.title().text().startsWith("Library uses "));
    EXPECT_FALSE(view.deleteButton().isEnabled());
    // Music, Photos and the plain list. The other three of the four lists are rows under their
    // folders and do not count here.
    EXPECT_EQ(view.items().rowCount(), 3);

    const QModelIndex folder = view.items().indexOf("folder." + std::to_string(f.photos.rawValue));
    // This row is on the second level, so the lookup by id has to search the folders' children
    // too.
    const QModelIndex scan = view.items().indexOf("list." + std::to_string(f.photosNew.rawValue));
    ASSERT_TRUE(folder.isValid() && scan.isValid());
    EXPECT_EQ(view.items().rowCount(folder), 2);
    view.tree().expandAll();
    QItemSelectionModel* selection = view.tree().selectionModel();
    // The Rows flag selects every column. The view reads selectedRows(), which leaves out a row
    // that is selected only in part.
    selection->select(folder, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(scan, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_TRUE(view.deleteButton().isEnabled());
    view.deleteButton().click();
    ASSERT_EQ(prompts.confirmations.size(), 1u);
    // The scan is selected too, but the question names the folder alone, since its scans go with
    // it. Only the start is compared, because the estimated size after it can vary; rfind() from
    // position 0 tests for a prefix.
    EXPECT_TRUE(
        prompts.confirmations[0].message.rfind("Delete \u201CPhotos\u201D and free about ", 0) == 0)
        << prompts.confirmations[0].message;
    EXPECT_TRUE(prompts.confirmations[0].destructive);
    // Deleting goes on after the click; the model's message marks its end, and the status line
    // shows that text.
    ASSERT_TRUE(pumpUntil([&] { return view.model().message().has_value(); }));
    EXPECT_TRUE(view.status().text().startsWith("Freed ")) << view.status().text().toStdString();
    // Three top rows less Photos leaves Music and the plain list.
    EXPECT_EQ(view.items().rowCount(), 2);
    EXPECT_FALSE(view.items().indexOf("folder." + std::to_string(f.photos.rawValue)).isValid());
    EXPECT_TRUE(view.compactButton().isEnabled());

    // The signal is emitted by hand so that its listeners ask again whether compaction is allowed,
    // now with an export marked as running.
    f.model->setExportRunning(true);
    emit f.model->isCompactingChanged();
    EXPECT_FALSE(view.compactButton().isEnabled());
    f.model->setExportRunning(false);
}

// The Storage tab's columns are as wide as their titles, also with a
// larger font ("Size in Library" was cut at 12 points).
TEST(StorageSettingsView, TheColumnsTitlesFitWithALargerFont) {
    // Each size gets a new view, because the column widths are measured once, in the view's
    // constructor. The font size has to be set before that.
    for (double points : testing::fontSizesToCheck()) {
        SCOPED_TRACE(points);
        testing::ApplicationFontSize fontSize(points);
        SettingsFixture f;
        FakePrompts prompts;
        StorageSettingsView view(*f.model, &prompts);
        view.resize(640, 520);
        view.show();
        const QHeaderView* columns = view.tree().header();
        const QFontMetrics metrics(columns->font());
        // The style keeps a margin on both sides of a title: one 100 px wide with margins of 4 px
        // needs a section of at least 108.
        const int margins =
            2 * columns->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, columns);
        // Name is left out, as it stretches with the window instead of being sized to its title.
        for (int column : {int(StorageItemModel::items), int(StorageItemModel::size)}) {
            const QString title =
                view.items().headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
            SCOPED_TRACE(title.toStdString());
            EXPECT_GE(columns->sectionSize(column), metrics.horizontalAdvance(title) + margins);
        }
    }
}

// The steps build on one another in a single store, so the positions in presets() below depend on
// the copies made before.
TEST(ProfilesSettingsView, DuplicateDeleteRestoreAndNextScan) {
    SettingsFixture f;
    FakePrompts prompts;
    ProfileStore& store = f.model->profiles();
    ProfilesSettingsView view(*f.model, &prompts);
    view.resize(640, 440);
    view.show();
    // Opens on the preset the next scan uses.
    ASSERT_TRUE(view.editingID());
    EXPECT_EQ(*view.editingID(), store.selectedID());
    ASSERT_TRUE(view.editor());

    // Kept as an id, since positions shift with each copy while the id stays.
    const Uuid photos = store.presets()[1].id;
    view.setEditingID(photos);
    view.duplicateSelected();
    // A copy goes right after its source, from position 1 to position 2, and becomes the profile
    // being edited.
    EXPECT_EQ(store.presets()[2].name, "Photos copy");
    EXPECT_EQ(*view.editingID(), store.presets()[2].id);
    view.setEditingID(photos);
    view.duplicateSelected();
    // The second copy also lands at 2 and pushes the first one to 3. Its name gets a number
    // because "Photos copy" is taken.
    EXPECT_EQ(store.presets()[2].name, "Photos copy 2");

    // Deleting the first copy, confirmed.
    const Uuid copy = store.presets()[3].id;
    view.setEditingID(copy);
    prompts.confirmAnswers.push_back(true);
    view.askToDelete();
    ASSERT_EQ(prompts.confirmations.size(), 1u);
    EXPECT_EQ(prompts.confirmations[0].message, "Delete the profile \u201CPhotos copy\u201D?");
    EXPECT_EQ(prompts.confirmations[0].informativeText, "Lists already scanned with it are kept.");
    EXPECT_FALSE(store.preset(copy));
    // With its profile gone, the editor falls back to the one the next scan uses.
    EXPECT_EQ(*view.editingID(), store.selectedID());

    // A changed built-in gets its values back when the built-ins return.
    view.setEditingID(photos);
    ProfileEditor* editor = view.editor();
    ASSERT_TRUE(editor);
    editor->name().setText("Pictures");
    // setText() does not emit textEdited(), which stands for typing, so the test sends it to have
    // the name stored.
    emit editor->name().textEdited("Pictures");
    editor->option(3).click();  // "Include hidden files"
    EXPECT_EQ(store.preset(photos)->name, "Pictures");
    EXPECT_TRUE(store.preset(photos)->scan.includeHidden);
    view.restoreBuiltIns();
    ASSERT_TRUE(view.editor());
    // Restoring builds a new editor. The old pointer is only compared here, and the later steps
    // ask the view for its editor again.
    EXPECT_NE(view.editor(), editor);
    EXPECT_EQ(view.editor()->name().text(), "Photos");
    EXPECT_FALSE(view.editor()->option(3).isChecked());

    // "Use for Next Scan" moves the mark and turns into the text.
    EXPECT_FALSE(view.editor()->useForNextScan().isHidden());
    view.editor()->useForNextScan().click();
    EXPECT_EQ(store.selectedID(), photos);
    EXPECT_TRUE(view.editor()->useForNextScan().isHidden());
    EXPECT_EQ(view.editor()->nextScanText().text(), "Uses this profile, then Default again");

    // An id of no preset shows the empty state.
    view.setEditingID(Uuid::random());
    EXPECT_EQ(view.editor(), nullptr);
    // With nothing selected the bar keeps only "More".
    view.setEditingID(std::nullopt);
    EXPECT_FALSE(view.duplicateButton().isEnabled());
    EXPECT_FALSE(view.deleteButton().isEnabled());
    EXPECT_TRUE(view.moreButton().isEnabled());
}

// Each tab inside a window of its own size, centred in the main window's
// two sizes, light and dark.
TEST(SettingsGrabs, EveryTab) {
    // One library serves all pictures, while the widgets are built anew for each. Every page gives
    // four: light and dark at two sizes.
    SettingsFixture f;
    for (bool dark : {false, true}) {
        // The palette belongs to the whole application, so it is put back after each round to keep
        // dark colours out of other tests.
        const QPalette saved = QApplication::palette();
        if (dark) QApplication::setPalette(darkPalette());
        for (const SettingsPage& page : settingsPages(*f.model, {})) {
            for (QSize size : {QSize(1240, 780), QSize(900, 560)}) {
                QWidget backdrop;
                backdrop.resize(size);
                backdrop.setAutoFillBackground(true);
                QPalette back = backdrop.palette();
                // A darker backdrop makes the tabs stand out as a window: at 130 a brightness of
                // 43 becomes about 33.
                back.setColor(QPalette::Window,
                              back.color(QPalette::Window).darker(dark ? 130 : 115));
                backdrop.setPalette(back);
                auto* tabs = new QTabWidget(&backdrop);
                tabs->setAutoFillBackground(true);
                // As a child of the backdrop, the tab widget would otherwise inherit its darkened
                // window colour.
                tabs->setPalette(QApplication::palette());
                for (const SettingsPage& other : settingsPages(*f.model, {})) {
                    // Only the page being pictured is built; the others are empty widgets that
                    // keep the tab bar complete.
                    QWidget* content = other.info.id == page.info.id ? page.make() : new QWidget;
                    tabs->addTab(content, other.icon, QString::fromStdString(other.info.title));
                }
                // The position is looked up in settingsTabs() but used on tabs added from
                // settingsPages(), so both must have the same order. An id that is not found
                // leaves the first tab.
                int index = 0;
                for (size_t i = 0; i < settingsTabs().size(); ++i)
                    if (settingsTabs()[i].id == page.info.id) index = static_cast<int>(i);
                tabs->setCurrentIndex(index);
                const int height = page.info.height + tabs->tabBar()->sizeHint().height() + 4;
                // Centred at a width of 640: the left edge is at 300 in a window 1240 wide and at
                // 130 in one 900 wide.
                tabs->setGeometry((size.width() - 640) / 2, (size.height() - height) / 2, 640,
                                  height);
                backdrop.show();
                // Gives layout, painting and background reads time to finish before the grab.
                pumpFor(std::chrono::milliseconds(300));
                QDir().mkpath(KEL_GRAB_DIR);
                const std::string name =
                    "settings-" + page.info.id + (dark ? "-dark-" : "-light-") +
                    std::to_string(size.width()) + "x" + std::to_string(size.height());
                // Checks only that the picture was written; nothing is compared with a reference
                // image.
                EXPECT_TRUE(backdrop.grab().save(
                    QString::fromStdString(std::string(KEL_GRAB_DIR) + "/" + name + ".png")));
            }
        }
        QApplication::setPalette(saved);
    }
}

}  // namespace
}  // namespace kel

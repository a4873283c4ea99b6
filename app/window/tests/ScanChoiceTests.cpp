// Choosing what to scan: the panel and what its answer starts, the scan
// profile menu, the layouts' help texts, and the mapping of the dialog's
// text back to the exact bytes of names that aren't UTF-8.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "app/window/ChooseFoldersToScan.h"
#include "app/window/ChosenPaths.h"
#include "app/window/ErrorAlertPresenter.h"
#include "app/window/tests/support/FakePrompts.h"
#include "app/window/tests/support/WindowHarness.h"
#include "platform/LibraryLock.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

using namespace kel::testing;

// One test covers a cancelled panel and a scan with a preset, using the same app and prompts, so
// the second panel is panels[1].
TEST(ChooseFoldersToScan, PanelMessagesAndStartedScans) {
    TempTree tree;
    tree.dir("a");
    tree.file("a/one.txt", "1");
    tree.file("b.txt", "2");
    WindowFixture fixture;
    AppModel& app = fixture.make();
    FakePrompts prompts;

    // Cancelled: nothing.
    prompts.panelAnswers.push_back(std::nullopt);
    // Counted before the panel, to show that cancelling creates no list.
    const size_t before = app.store()->lists().all().size();
    chooseFoldersToScan(app, prompts);
    ASSERT_EQ(prompts.panels.size(), 1u);
    EXPECT_EQ(prompts.panels[0].message, "Choose folders or files to list.");
    EXPECT_EQ(prompts.panels[0].prompt, "Scan");
    EXPECT_TRUE(prompts.panels[0].chooseFiles && prompts.panels[0].chooseFolders &&
                prompts.panels[0].multiple);
    EXPECT_EQ(app.store()->lists().all().size(), before);

    // With a preset: its message, its profile; the usual preset stays.
    const Uuid usual = app.profiles().selectedID();
    const ScanPreset photos = *app.profiles().preset(ScanPreset::builtInID(2));
    // The file is given before the folder on purpose: the list's roots have to keep the order of
    // the answer, not a sorted one.
    prompts.panelAnswers.push_back(std::vector<FilePath>{tree.path("b.txt"), tree.path("a")});
    chooseFoldersToScan(app, prompts, photos);
    EXPECT_EQ(prompts.panels[1].message,
              "Choose folders or files to list with the \u201cPhotos\u201d profile. A folder "
              "already in your library that was scanned with other settings gets a second entry, "
              "named after the profile.");
    // Waits for both, since the scan has to be over and its list open before the list's info is
    // read.
    ASSERT_TRUE(pumpUntil([&] { return app.activeScan() == nullptr && app.openList(); }));
    const std::optional<KelvaneInfo> info = app.openList()->info();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->roots, (std::vector<FilePath>{tree.path("b.txt"), tree.path("a")}));
    ASSERT_TRUE(info->profile);
    // The list keeps the settings it was scanned with, here those of the preset and not of the
    // usual profile.
    EXPECT_EQ(info->profile->includeFolders, photos.scan.includeFolders);
    EXPECT_EQ(app.profiles().selectedID(), usual);
}

TEST(ChooseFoldersToScan, FailuresShowTheModelsAlertAndLeaveNoList) {
    TempTree tree;
    tree.dir("gone");
    WindowFixture fixture;
    AppModel& app = fixture.makeWithScanner();
    FakePrompts prompts;
    ErrorAlertPresenter errors(app, prompts);

    // A folder deleted between the panel and its scan.
    ASSERT_EQ(::rmdir(tree.path("gone").c_str()), 0);
    prompts.panelAnswers.push_back(std::vector<FilePath>{tree.path("gone")});
    chooseFoldersToScan(app, prompts);
    // Expected without pumping: a missing folder is found while the scan is being started.
    ASSERT_EQ(prompts.alerts.size(), 1u);
    EXPECT_EQ(prompts.alerts[0].message, "The scan couldn't start.");
    EXPECT_EQ(prompts.alerts[0].informativeText,
              "\u201c" + tree.path("gone").text() + "\u201d no longer exists.");
    // Gives a scan that had been started by mistake time to show itself before the checks that
    // there is none.
    pumpFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(app.activeScan());
    EXPECT_TRUE(app.store()->lists().all().empty());
    prompts.dismissAlert();

    // Another writer holds the library: the model's sentence, nothing made.
    tree.dir("here");
    // Keeps the library's lock until the end of the test, so the scan below can't get it.
    auto held = LibraryLock::tryAcquire(fixture.library());
    ASSERT_TRUE(held);
    const size_t before = app.store()->lists().all().size();
    prompts.panelAnswers.push_back(std::vector<FilePath>{tree.path("here")});
    chooseFoldersToScan(app, prompts);
    // Unlike the first alert, this one may come through the event loop, so the test waits for it.
    ASSERT_TRUE(pumpUntil([&] { return prompts.alerts.size() == 2; }));
    EXPECT_EQ(prompts.alerts[1].message, "The scan couldn't start.");
    EXPECT_EQ(prompts.alerts[1].informativeText,
              "Kelvane is already scanning. Try again when that scan ends.");
    EXPECT_EQ(app.store()->lists().all().size(), before);
}

// The menu is a header, one item for each preset in the store's order, a separator and Edit
// Profiles, hence the preset count plus 3.
TEST(ScanProfileMenu, ItemsFollowTheStore) {
    WindowFixture fixture;
    AppModel& app = fixture.make();
    std::vector<ScanProfileMenuItem> items = scanProfileMenuItems(app.profiles(), "A click");
    ASSERT_EQ(items.size(), app.profiles().presets().size() + 3);
    EXPECT_EQ(items[0].kind, ScanProfileMenuItem::Kind::header);
    EXPECT_FALSE(items[0].enabled);
    EXPECT_EQ(items[0].title,
              "Scan with (A click uses \u201c" + app.profiles().selectedPreset().name + "\u201d)");
    int usual = 0;
    // Runs over the preset items, leaving out the header and the last two entries. The header
    // shifts the positions by one, so item i belongs to preset i - 1.
    for (size_t i = 1; i + 2 < items.size(); ++i) {
        const ScanPreset& preset = app.profiles().presets()[i - 1];
        EXPECT_EQ(items[i].presetID, preset.id);
        EXPECT_EQ(items[i].symbol, preset.symbol);
        if (preset.id == app.profiles().selectedID()) {
            EXPECT_EQ(items[i].title, preset.name + " (usual)");
            ++usual;
        } else {
            EXPECT_EQ(items[i].title, preset.name);
        }
    }
    // Exactly one preset is marked; neither none nor two would do.
    EXPECT_EQ(usual, 1);
    EXPECT_EQ(items[items.size() - 2].kind, ScanProfileMenuItem::Kind::separator);
    EXPECT_EQ(items.back().title, "Edit Profiles\u2026");

    // A selection that names no preset: the header names the first, no
    // item is marked.
    app.profiles().setSelectedID(Uuid::random());
    items = scanProfileMenuItems(app.profiles(), "Choose Folder\u2026");
    EXPECT_EQ(items[0].title, "Scan with (Choose Folder\u2026 uses \u201c" +
                                  app.profiles().presets().front().name + "\u201d)");
    for (const ScanProfileMenuItem& item : items)
        EXPECT_EQ(item.title.find(" (usual)"), std::string::npos);

    // Edit Profiles… writes the tab, then opens the settings.
    FakePrompts prompts;
    int opened = 0;
    // The tab is checked inside the callback, which proves the order: written later, the settings
    // window would open without knowing which tab to show.
    runScanProfileMenuItem(items.back(), app, prompts, [&] {
        EXPECT_EQ(app.preferences().string("SettingsTab"), "profiles");
        ++opened;
    });
    EXPECT_EQ(opened, 1);
    // A preset item opens the panel with it.
    runScanProfileMenuItem(items[2], app, prompts, nullptr);
    ASSERT_EQ(prompts.panels.size(), 1u);
    EXPECT_NE(prompts.panels[0].message.find(app.profiles().presets()[1].name), std::string::npos);
}

TEST(Layouts, HelpTexts) {
    using L = ListViewModel::Layout;
    EXPECT_EQ(layoutHelpText(L::list), "every file in one table");
    EXPECT_EQ(layoutHelpText(L::tree), "files inside their folders, with folder totals");
    EXPECT_EQ(layoutHelpText(L::grouped),
              "files grouped by folder, kind, year, extension or duplicate set");
    EXPECT_EQ(layoutHelpText(L::gallery), "thumbnails of photos and videos");
    EXPECT_EQ(layoutHelpText(L::insights), "totals, charts and suggestions for the files shown");
}

// A name with the single byte E9 isn't UTF-8, so the dialog's text shows U+FFFD in its place and
// the byte is lost. The real name has to be found again by looking at the disk, component by
// component: here both the folder and the file inside it need it. A valid UTF-8 name and a path
// that doesn't exist come back as they were given, in the order of the input.
TEST(ChosenPaths, MapsDialogTextBackToBytes) {
    TempTree tree;
    tree.dir("caf\xe9");
    tree.dir("plain");
    tree.file("caf\xe9/r\xe9sum\xe9.txt", "x");
    tree.file("plain/\xc3\xa9t\xc3\xa9.txt", "y");
    const QString root = QString::fromStdString(tree.root().bytes());
    const QString latin = root + QString::fromUtf8("/caf\xef\xbf\xbd");
    ChosenPaths chosen = exactPathsForChosen(
        {latin, latin + QString::fromUtf8("/r\xef\xbf\xbdsum\xef\xbf\xbd.txt"),
         root + QString::fromUtf8("/plain/\xc3\xa9t\xc3\xa9.txt"), root + "/missing"});
    EXPECT_FALSE(chosen.ambiguous);
    // An ASSERT, because the four paths are read by index below.
    ASSERT_EQ(chosen.paths.size(), 4u);
    EXPECT_EQ(chosen.paths[0], tree.path("caf\xe9"));
    EXPECT_EQ(chosen.paths[1], tree.path("caf\xe9/r\xe9sum\xe9.txt"));
    EXPECT_EQ(chosen.paths[2], tree.path("plain/\xc3\xa9t\xc3\xa9.txt"));
    EXPECT_EQ(chosen.paths[3], tree.path("missing"));
    struct stat info;
    // lstat gets the raw bytes, so its success shows that the path names the entry really on disk
    // and doesn't just look right.
    EXPECT_EQ(::lstat(chosen.paths[1].c_str(), &info), 0);
}

// E9 and E8 both turn into U+FFFD, so the text fits two files equally well. No path is returned
// then, and the text is reported instead of one of the two being picked.
TEST(ChosenPaths, RefusesTwoNamesThatReadAlike) {
    TempTree tree;
    tree.file("caf\xe9", "1");
    tree.file("caf\xe8", "2");
    const QString text =
        QString::fromStdString(tree.root().bytes()) + QString::fromUtf8("/caf\xef\xbf\xbd");
    ChosenPaths chosen = exactPathsForChosen({text});
    EXPECT_TRUE(chosen.paths.empty());
    // An ASSERT, because the optional is dereferenced next.
    ASSERT_TRUE(chosen.ambiguous);
    EXPECT_EQ(*chosen.ambiguous, text.toStdString());
    EXPECT_NE(chosen.ambiguousDetail().find(text.toStdString()), std::string::npos);
}

}  // namespace
}  // namespace kel

// The welcome screen's decisions: where a recent folder is shown to live,
// which drops it takes, and the starter templates with what each opens.
#include <gtest/gtest.h>

#include <unistd.h>

#include "app/window/RecentFolderLocation.h"
#include "app/window/RowDrag.h"
#include "app/window/StarterTemplate.h"
#include "app/window/WindowDrop.h"
#include "app/window/tests/support/FakePrompts.h"
#include "app/window/tests/support/WindowHarness.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

using namespace kel::testing;
using Layout = ListViewModel::Layout;
using Next = StarterTemplate::Next;

TEST(RecentFolderLocation, VolumesHomeAndOtherFolders) {
    TempTree devices;
    devices.dir("dev");
    const FilePath root = devices.file("dev/root"), stick = devices.file("dev/stick"),
                   camera = devices.file("dev/camera"), disk = devices.file("dev/disk");
    devices.dir("by-label");
    devices.symlink(root.bytes(), "by-label/System\\x20Disk");
    devices.symlink(camera.bytes(), "by-label/Camera");
    const std::string table = "1 0 8:1 / / rw - ext4 " + root.bytes() + " rw\n" +
                              "2 1 8:2 / /media/u/STICK rw - vfat " + stick.bytes() + " rw\n" +
                              "3 1 8:3 / /run/media/u/CAM rw - exfat " + camera.bytes() + " rw\n" +
                              "4 1 8:4 / /srv/nas rw - nfs4 server:/export rw\n" +
                              "5 1 8:5 / /mnt/disk rw - ext4 " + disk.bytes() + " rw\n";
    VolumePlaces places;
    places.mounts = MountTable::parse(table);
    places.home = FilePath("/home/u");
    places.byLabelFolder = devices.path("by-label");

    struct Row {
        const char* folder;
        const char* location;
    };
    const Row rows[] = {
        {"/Projects", "System Disk"},               // the root volume's label
        {"/media/u/STICK/Photos", "STICK"},         // no label: the mount's name
        {"/run/media/u/CAM/DCIM", "Camera"},        // a removable volume's label
        {"/mnt/disk/Backups", "disk"},              // no label link for its device
        {"/srv/nas/share", "/srv/nas"},             // a mount, but not removable
        {"/media/u/STICK", "/media/u"},             // the volume itself: its parent
        {"/home/u/Documents/Work", "~/Documents"},  // home abbreviated
        {"/home/u/Music", "~"},                     // directly in home
        {"/home/user2/x", "/home/user2"},           // a sibling of home is not home
        {"/srv/data/x", "/srv/data"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(recentFolderLocation(FilePath(row.folder), places), row.location) << row.folder;

    // The root volume's label unreadable: the parent's path.
    places.byLabelFolder = devices.path("missing");
    EXPECT_EQ(recentFolderLocation(FilePath("/Projects"), places), "/");
    // No mount contains "/" (a chroot): still the parent's path.
    places.mounts = MountTable::parse("");
    EXPECT_EQ(recentFolderLocation(FilePath("/Projects"), places), "/");
    // Names that aren't UTF-8 are shown lossy.
    EXPECT_EQ(recentFolderLocation(FilePath("/srv/b\xff/x"), places), "/srv/b\uFFFD");
}

TEST(WelcomeDrop, OnlyLocalFilesAndNeverOwnRows) {
    struct Row {
        const char* uriList;
        std::vector<std::string> paths;
    };
    const Row rows[] = {
        {"file:///a\r\nhttps://example.com/b.png\r\nfile:///c%20d\r\n", {"/a", "/c d"}},
        {"https://example.com/b.png\r\n", {}},
        {"file:///n%FF\r\n", {"/n\xff"}},  // raw bytes kept
    };
    for (const Row& row : rows) {
        std::vector<std::string> got;
        for (const FilePath& p : localPathsFromUriList(row.uriList)) got.push_back(p.bytes());
        EXPECT_EQ(got, row.paths) << row.uriList;
        EXPECT_EQ(windowAcceptsDrop(localPathsFromUriList(row.uriList)), !row.paths.empty());
    }
    beginRowDrag({ListID(1), {RowID(1)}});
    EXPECT_FALSE(windowAcceptsDrop({FilePath("/a")}));
    endRowDrag();
}

TEST(StarterTemplates, TheFourTemplatesAndTheirPanels) {
    struct Row {
        const char* id;
        const char* title;
        const char* subtitle;
        const char* symbol;
        int preset;
        Next next;
        const char* panelMessage;
    };
    const Row rows[] = {
        {"photos", "Photo inventory", "Every photo with camera, lens and location",
         "photo.on.rectangle", 2, Next::layout, "Choose a folder for photo inventory."},
        {"videos", "Video library", "Durations, resolutions and codecs", "film.stack", 3,
         Next::list, "Choose a folder for video library."},
        {"duplicates", "Find duplicates", "Copies that waste space", "square.on.square", 1,
         Next::duplicates, "Choose a folder for find duplicates."},
        {"space", "What's using space", "Folder sizes, largest first", "chart.pie", 6,
         Next::largestFolders, "Choose a folder for what's using space."},
    };
    const std::vector<StarterTemplate>& templates = starterTemplates();
    ASSERT_EQ(templates.size(), std::size(rows));
    for (size_t i = 0; i < templates.size(); ++i) {
        const StarterTemplate& t = templates[i];
        EXPECT_EQ(t.id, rows[i].id);
        EXPECT_EQ(t.title, rows[i].title);
        EXPECT_EQ(t.subtitle, rows[i].subtitle);
        EXPECT_EQ(t.symbol, rows[i].symbol);
        EXPECT_EQ(t.profileID, ScanPreset::builtInID(rows[i].preset));
        EXPECT_EQ(t.next, rows[i].next);
        const OpenPanel panel = starterTemplatePanel(t);
        EXPECT_EQ(panel.message, rows[i].panelMessage);
        EXPECT_EQ(panel.prompt, "Scan");
        EXPECT_TRUE(panel.chooseFolders && panel.multiple);
        EXPECT_FALSE(panel.chooseFiles);
    }
    EXPECT_EQ(templates[0].layout, Layout::gallery);

    // Only the largest folders change the profile, and only in the copy.
    ScanPreset preset;
    preset.scan.includeFolders = false;
    preset.scan.calculateFolderSizes = false;
    const ScanProfile space = starterTemplateProfile(templates[3], preset);
    EXPECT_TRUE(space.includeFolders && space.calculateFolderSizes);
    EXPECT_FALSE(preset.scan.includeFolders || preset.scan.calculateFolderSizes);
    EXPECT_EQ(starterTemplateProfile(templates[1], preset), preset.scan);
}

struct TemplateRun {
    TempTree tree;
    WindowFixture fixture;
    FakePrompts prompts;
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();

    AppModel& make() {
        ScriptedScan scan;
        scan.gate = gate;
        return fixture.make(scan);
    }
    const StarterTemplate& starter(const std::string& id) {
        for (const StarterTemplate& t : starterTemplates())
            if (t.id == id) return t;
        throw std::runtime_error(id);
    }
    // Runs the template on a new folder; the scan stays open until
    // finish().
    ListID run(const std::string& id, const std::string& folder) {
        AppModel& app = *fixture.model;
        runStarterTemplate(starter(id), {tree.dir(folder)}, app, prompts);
        EXPECT_TRUE(app.activeScan());
        return app.activeScan() ? scanningList(app) : ListID(0);
    }
    bool finish() {
        gate->release();
        return pumpUntil([this] { return !fixture.model->activeScan(); });
    }
    // Holds the next scans again.
    void hold() {
        std::lock_guard g(gate->lock);
        gate->open = false;
    }
};

TEST(StarterTemplates, LayoutsSortsAndProfiles) {
    TemplateRun r;
    AppModel& app = r.make();

    // What's using space: folders listed and sized, the tree by size.
    const ListID space = r.run("space", "space");
    ASSERT_TRUE(app.openList());
    EXPECT_EQ(app.openList()->listID(), space);
    EXPECT_EQ(app.openList()->layout(), Layout::tree);
    EXPECT_EQ(app.openList()->sort(), (std::vector<QuerySort>{{ColumnID::size, false}}));
    EXPECT_EQ(app.preferences().string("LastLayout"), "tree");
    ASSERT_TRUE(r.finish());
    const std::optional<KelvaneInfo> info = app.listInfo(space);
    ASSERT_TRUE(info && info->profile);
    EXPECT_TRUE(info->profile->includeFolders);
    EXPECT_TRUE(info->profile->calculateFolderSizes);

    // Photo inventory opens the gallery; Video library leaves the layout.
    r.hold();
    r.run("photos", "photos");
    EXPECT_EQ(app.openList()->layout(), Layout::gallery);
    r.finish();
    r.run("videos", "videos");
    EXPECT_EQ(app.openList()->layout(), Layout::gallery);  // as the last list was left
    r.finish();
}

TEST(StarterTemplates, DeletedPresetFallsBackToTheUsualOne) {
    TemplateRun r;
    AppModel& app = r.make();
    std::vector<ScanPreset> presets;
    for (const ScanPreset& p : app.profiles().presets())
        if (p.id != ScanPreset::builtInID(2)) presets.push_back(p);
    app.profiles().setPresets(presets);
    ASSERT_FALSE(app.profiles().preset(ScanPreset::builtInID(2)));
    const ListID list = r.run("photos", "pics");
    EXPECT_EQ(app.openList()->layout(), Layout::gallery);
    ASSERT_TRUE(r.finish());
    ASSERT_TRUE(app.listInfo(list) && app.listInfo(list)->profile);
    EXPECT_EQ(app.listInfo(list)->profile->name, app.profiles().selectedPreset().scan.name);
}

TEST(StarterTemplates, PanelCancelScansNothing) {
    TemplateRun r;
    AppModel& app = r.make();
    r.prompts.panelAnswers.push_back(std::nullopt);
    runStarterTemplate(r.starter("photos"), {}, app, r.prompts);
    ASSERT_EQ(r.prompts.panels.size(), 1u);
    EXPECT_EQ(r.prompts.panels[0].message, "Choose a folder for photo inventory.");
    EXPECT_FALSE(app.activeScan());
    // Confirmed: the panel's folders are scanned.
    r.prompts.panelAnswers.push_back(std::vector<FilePath>{r.tree.dir("chosen")});
    runStarterTemplate(r.starter("photos"), {}, app, r.prompts);
    EXPECT_TRUE(app.activeScan());
    r.finish();
}

TEST(StarterTemplates, DuplicatesFollowUpMovesTheSelectionOnlyWhenStillSelected) {
    TemplateRun r;
    AppModel& app = r.make();
    const ListID first = r.run("duplicates", "one");
    // One folder: it shows as its tracked folder, whose newest scan it is.
    EXPECT_EQ(app.selectedListID(), first);
    ASSERT_TRUE(r.finish());
    ASSERT_TRUE(
        pumpUntil([&] { return app.sidebarSelection() == SidebarItem::duplicates(first); }));

    // Another list selected during the scan: the selection is left alone.
    r.hold();
    const ListID second = r.run("duplicates", "two");
    ASSERT_NE(second, first);
    app.setSidebarSelection(SidebarItem::list(first));
    ASSERT_TRUE(r.finish());
    pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(app.sidebarSelection(), SidebarItem::list(first));
}

TEST(StarterTemplates, AStartThatDidNotHappenChangesNoOtherScan) {
    TemplateRun r;
    AppModel& app = r.make();
    // A plain scan runs; its list is open in the list layout.
    app.startScan({r.tree.dir("running")});
    ASSERT_TRUE(app.activeScan());
    const ListID running = scanningList(app);
    ASSERT_EQ(app.openList()->layout(), Layout::list);
    const size_t lists = app.store()->lists().all().size();

    // The templates' starts are ignored, and none of them touches it.
    for (const char* id : {"space", "photos", "duplicates"})
        runStarterTemplate(r.starter(id), {r.tree.dir(std::string("t-") + id)}, app, r.prompts);
    EXPECT_EQ(scanningList(app), running);
    EXPECT_EQ(app.openList()->layout(), Layout::list);
    EXPECT_TRUE(app.openList()->sort() != (std::vector<QuerySort>{{ColumnID::size, false}}));
    EXPECT_EQ(app.store()->lists().all().size(), lists);
    ASSERT_TRUE(r.finish());
    pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(app.selectedListID(), running);
    EXPECT_NE(app.sidebarSelection()->kind, SidebarItem::Kind::duplicates);
}

}  // namespace
}  // namespace kel

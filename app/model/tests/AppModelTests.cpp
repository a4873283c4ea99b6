/*
 * Tests how AppModel starts, launches and handles tracked folders, against real library files in
 * temporary folders with FakeServices in place of the system. The usual path is to fill a
 * FileStore, release it, hand the same path to readyModel, and then read the outcome from the
 * model. Two records show what ran and in which order: the model's launchSteps() and the calls
 * list the fakes share. Effects that come on a later turn of the event loop are waited for with
 * pumpFor or pumpUntil, so a check placed before such a wait covers the immediate state and one
 * after it the settled state.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/model/tests/support/AppHarness.h"
#include "platform/LibraryLock.h"
#include "store/lists/TrashJournal.h"

namespace kel {
namespace {

using namespace kel::testing;
using State = KelvaneInfo::State;

// Starts from a default ListSpec and lets the callback change it, so a test spells out only the
// fields it depends on. The callback has run by the time this returns, so it may capture locals by
// reference.
ListSpec specWith(const std::function<void(ListSpec&)>& set) {
    ListSpec made;
    set(made);
    return made;
}

// Reads in binary, so the comparison is byte for byte. A file that can't be opened gives an empty
// string, the same as an empty file.
std::string fileBytes(const FilePath& path) {
    std::ifstream in(path.bytes(), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The export engine brings Qt Gui for its images (QImage needs no display);
// no widget library may come in, and the model runs with no display set.
TEST(AppModelHarness, RunsWithoutAnyDisplayOrWidgetLibrary) {
    // getenv gives null only for a variable that is not set; one set to an empty string would fail
    // here.
    EXPECT_EQ(std::getenv("DISPLAY"), nullptr);
    EXPECT_EQ(std::getenv("WAYLAND_DISPLAY"), nullptr);
    // On Linux this lists the files mapped into the process, so a library pulled in indirectly by
    // another one shows up too.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        EXPECT_EQ(line.find("libQt6Widgets"), std::string::npos) << line;
        EXPECT_EQ(line.find("libQt6OpenGL"), std::string::npos) << line;
    }
}

TEST(AppModelStartUp, ANormalLibraryUnderXdgDataHome) {
    TemporaryFolder folder;
    const char* saved = std::getenv("XDG_DATA_HOME");
    // The text is copied because setenv may invalidate the pointer getenv gave. After that, saved
    // serves only to tell whether the variable was set.
    std::string keep = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
    FakeServices fakes;
    AppServices services = fakes.make(FilePath());
    // With no path given, the model has to work out the library's place itself, from the
    // XDG_DATA_HOME set above.
    services.libraryPath.reset();
    auto model = readyModel(services);
    // The environment belongs to the whole process, so it is put back before the checks; a later
    // test would otherwise inherit this temporary folder. Unset and empty differ, hence the two
    // branches.
    if (saved)
        ::setenv("XDG_DATA_HOME", keep.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    const FilePath library = folder.file("Kelvane/Library.sqlite");
    EXPECT_TRUE(std::filesystem::exists(library.bytes()));
    // The mask drops the set-ID and sticky bits, leaving the nine access bits, which must be
    // exactly 0700: no access for group or others.
    EXPECT_EQ(std::filesystem::status(folder.file("Kelvane").bytes()).permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    EXPECT_TRUE(model->isLibraryReady());
    EXPECT_FALSE(model->isTemporaryLibrary());
    EXPECT_FALSE(model->presentedError());
    EXPECT_EQ(AppModel::shared(), model.get());
    EXPECT_GT(AppModel::libraryBytes(library), 0);
    EXPECT_EQ(model->store()->options(), FileStore::Options{});
    // shared() follows the model's lifetime: it gives the live model above and must be null as
    // soon as that model is destroyed.
    model.reset();
    EXPECT_EQ(AppModel::shared(), nullptr);
}

// Each row puts something unusable at the library's path. The model must still become ready on a
// temporary library, explain itself through presentedError, skip the launch work and leave the
// user's file as it was.
TEST(AppModelStartUp, ALibraryThatCantBeOpenedGivesATemporaryOne) {
    struct Row {
        const char* name;
        std::function<FilePath(TemporaryFolder&)> prepare;
    };
    const std::vector<Row> rows = {
        {"a folder",
         [](TemporaryFolder& f) {
             // A directory sits where the database file should be, so there is nothing to read as
             // a file.
             std::filesystem::create_directories(f.file("Library.sqlite").bytes());
             return f.file("Library.sqlite");
         }},
        {"not SQLite",
         [](TemporaryFolder& f) {
             std::ofstream(f.file("Library.sqlite").bytes()) << "just some text, not a database";
             return f.file("Library.sqlite");
         }},
        {"a newer schema",
         [](TemporaryFolder& f) {
             FilePath path = f.file("Library.sqlite");
             // Makes a valid library first and then raises only its recorded schema version, so
             // that the version is the one reason for refusing it.
             auto store = FileStore::open(path, testOptions());
             writeList(store, ListSpec{});
             store->performWrite([](db::Connection& c) {
                 c.execute("UPDATE meta SET value = 99 WHERE key = 'schema_version'");
             });
             // A truncating checkpoint moves what SQLite's write-ahead log holds into the main
             // file, so version 99 is part of the bytes compared before and after.
             store->checkpoint(db::CheckpointMode::truncate);
             return path;
         }},
    };
    for (const Row& row : rows) {
        TemporaryFolder folder;
        FilePath path = row.prepare(folder);
        // Stays empty for the directory row, which has no bytes to compare; the check near the
        // loop's end is skipped for it.
        std::string before = std::filesystem::is_regular_file(path.bytes()) ? fileBytes(path) : "";
        FakeServices fakes;
        auto model = AppModel::create(fakes.make(path));
        EXPECT_TRUE(model->isLibraryReady()) << row.name;
        EXPECT_TRUE(model->isTemporaryLibrary()) << row.name;
        // An assertion, not an expectation, because the lines below dereference the error.
        ASSERT_TRUE(model->presentedError()) << row.name;
        EXPECT_EQ(model->presentedError()->message,
                  "Your library couldn\u2019t be opened, so lists won\u2019t be kept after you "
                  "quit.");
        EXPECT_FALSE(model->presentedError()->detail.empty()) << row.name;
        // Launch work would arrive through the event loop, so its absence means something only
        // after the loop has had time to run.
        pumpFor(std::chrono::milliseconds(120));
        EXPECT_TRUE(model->launchSteps().empty()) << row.name;
        // Only the migration check and the mount watch ran.
        EXPECT_EQ(*fakes.calls, (std::vector<std::string>{"migrate", "mount watch"})) << row.name;
        if (!before.empty()) {
            EXPECT_EQ(fileBytes(path), before) << row.name;
        }
        EXPECT_EQ(AppModel::shared(), model.get());
    }
}

// The migration runs when the stored version is missing or below 1: missing and 0 give one run, 1
// and 2 give none.
TEST(AppModelStartUp, TheMigrationRunsBeforeTheLibraryOpensWhileBelowOne) {
    struct Row {
        std::optional<int64_t> version;
        bool runs;
    };
    const Row rows[] = {{std::nullopt, true}, {0, true}, {1, false}, {2, false}};
    for (const Row& row : rows) {
        TemporaryFolder folder;
        FilePath library = folder.file("Library.sqlite");
        FakeServices fakes;
        if (row.version) fakes.preferences->set("Migrated3xVersion", PreferenceValue(*row.version));
        AppServices services = fakes.make(library);
        int runs = 0;
        // Starts as true so that the check below passes only if the migration really ran and found
        // no library file yet.
        bool libraryExisted = true;
        services.migrate = [&](Preferences&) {
            ++runs;
            libraryExisted = std::filesystem::exists(library.bytes());
        };
        auto model = readyModel(services);
        EXPECT_EQ(runs, row.runs ? 1 : 0);
        if (row.runs) {
            EXPECT_FALSE(libraryExisted);
        }
        // The one write counted is the test's own set above. The replaced migration writes
        // nothing, so a higher count would mean that the model itself records the version.
        EXPECT_EQ(fakes.preferences->writeCount("Migrated3xVersion"), row.version ? 1 : 0);
    }
}

TEST(AppModelStartUp, ThePlaceholderProfileListsFolders) {
    TemporaryFolder folder;
    FakeServices fakes;
    auto store = FileStore::open(folder.file("Library.sqlite"), testOptions());
    // The designated initialiser alone: no launch work.
    AppModel model(store, std::make_unique<FolderAccess>(fakes.preferences), true,
                   fakes.make(folder.file("Library.sqlite")));
    EXPECT_EQ(model.scanProfile().name, "Default");
    EXPECT_TRUE(model.scanProfile().includeFolders);
    EXPECT_TRUE(model.scanProfile().includeSubfolders);
    pumpFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(model.launchSteps().empty());
    // Constructing a model starts the mount watch but not the migration, which appears in the
    // calls only when the model is made through the full start-up.
    EXPECT_EQ(*fakes.calls, std::vector<std::string>{"mount watch"});
}

// Gives each test an empty library with an open store to fill. Tests reset the store before a
// model opens the same path, so what they write must be written before that.
class AppModelLaunch : public ::testing::Test {
  protected:
    void SetUp() override {
        library = folder.file("Library.sqlite");
        store = FileStore::open(library, testOptions());
    }
    // A set, so comparisons say which lists exist and not in which order the model holds them.
    std::set<int64_t> listIDs(AppModel& model) {
        std::set<int64_t> ids;
        for (const KelvaneInfo& info : model.lists()) ids.insert(info.id.rawValue);
        return ids;
    }

    // Members are destroyed in reverse order, so the store goes before the folder that holds its
    // file.
    TemporaryFolder folder;
    FilePath library;
    std::shared_ptr<FileStore> store;
    FakeServices fakes;
};

// The five plain lists are dated 100 to 104, and the launch keeps 102, 103 and 104. The saved list
// (10) and the folder's scan (5) are older than all of them yet stay, since neither counts towards
// the three.
TEST_F(AppModelLaunch, KeepsTheThreeNewestUnsavedPlainLists) {
    std::vector<ListID> plain;
    for (int i = 0; i < 5; ++i)
        plain.push_back(writeList(store, specWith([&](ListSpec& s) { s.created = 100.0 + i; })));
    ListID saved = writeList(store, specWith([&](ListSpec& s) {
                                 s.created = 10;
                                 s.saved = true;
                             }));
    TrackedFolderID tracked = insertFolder(store, "/r");
    ListID scan = writeList(store, specWith([&](ListSpec& s) {
                                s.created = 5;
                                s.folder = tracked;
                            }));
    store.reset();
    // A column layout for list 999, which does not exist, so that the prune step has something to
    // remove.
    fakes.preferences->set(
        "ColumnLayoutsByOwner",
        PreferenceValue::data(R"({"l999":{"columns":[{"id":"name","width":1}],"titles":{}}})"));

    auto model = readyModel(fakes.make(library));
    EXPECT_EQ(listIDs(*model),
              (std::set<int64_t>{plain[2].rawValue, plain[3].rawValue, plain[4].rawValue,
                                 saved.rawValue, scan.rawValue}));
    // The order matters: clean-up deletes surplus lists before the reload, and prune then compares
    // the layouts with the lists that were read.
    EXPECT_EQ(model->launchSteps(),
              (std::vector<std::string>{"clean-up", "reload", "prune", "ready", "restore",
                                        "compaction scheduled", "schedule runner"}));
    EXPECT_TRUE(model->columns().ownLayouts().empty());  // the vanished list's layout
    EXPECT_EQ(*fakes.calls, (std::vector<std::string>{"migrate", "mount watch", "notifications",
                                                      "restore", "schedule runner"}));
    // The compaction is only scheduled during the launch, so its call is missing from the list
    // above and comes on a later turn.
    pumpUntil([&] { return fakes.calls->back() == "compaction"; });
    EXPECT_EQ(fakes.calls->back(), "compaction");
    EXPECT_FALSE(model->presentedError());
}

// A move to the Trash the last run didn't live to finish: the launch takes
// out of the list the copies no longer at their place, and only those.
TEST_F(AppModelLaunch, AMoveToTheTrashTheLastRunDidntFinishIsSettled) {
    const ListID list = writeList(store, specWith([&](ListSpec& s) {
                                      s.saved = true;
                                      s.files = 3;
                                  }));
    const FilePath present = folder.file("present.txt");
    std::ofstream(present.bytes()) << "still here";
    TrashJournal journal;
    journal.list = list;
    // The journal names two of the three rows. Nothing is expected at /r/f1, so row 1 counts as
    // moved and leaves the list; present.txt was just written, so row 2 stays. That takes the row
    // count from 3 to 2.
    journal.copies = {{RowID(list, 1), 0, FilePath("/r/f1")}, {RowID(list, 2), 0, present}};
    journal.write(library);
    store.reset();

    auto model = readyModel(fakes.make(library));
    EXPECT_FALSE(model->store()->views().record(RowID(list, 1)).has_value());
    EXPECT_TRUE(model->store()->views().record(RowID(list, 2)).has_value());
    EXPECT_EQ(model->listInfo(list)->rowCount, 2);
    struct stat st;
    // lstat looks at the path itself without following a link, so failure means the journal file
    // is gone and the next launch won't settle it again.
    EXPECT_NE(::lstat(TrashJournal::pathFor(library, list).c_str(), &st), 0);
}

TEST_F(AppModelLaunch, AFailingListReadDeletesNothingAndPrunesNothing) {
    for (int i = 0; i < 5; ++i)
        writeList(store, specWith([&](ListSpec& s) { s.created = 100.0 + i; }));
    store.reset();
    fakes.preferences->set(
        "ColumnLayoutsByOwner",
        PreferenceValue::data(R"({"l999":{"columns":[{"id":"name","width":1}],"titles":{}}})"));
    AppServices services = fakes.make(library);
    // Replaces the read of the lists with one that fails; the exception's text must come back as
    // the detail of the presented error.
    services.readLists = [](FileStore&) -> std::vector<KelvaneInfo> {
        throw std::runtime_error("disk I/O error");
    };
    auto model = readyModel(services);
    EXPECT_EQ(model->launchSteps()[0], "clean-up skipped");
    EXPECT_EQ(model->launchSteps()[2], "prune skipped");
    // The layout of the absent list 999 survives here: without a successful read, the model can't
    // tell which lists have vanished.
    EXPECT_EQ(model->columns().ownLayouts().size(), 1u);
    ASSERT_TRUE(model->presentedError());
    EXPECT_EQ(model->presentedError()->message, "Your lists couldn\u2019t be read.");
    EXPECT_EQ(model->presentedError()->detail, "disk I/O error");
    // Counted through a separate store, since the model's own list read is the one that fails. A
    // clean-up would have left three of these five.
    EXPECT_EQ(FileStore::open(library, testOptions())->lists().all().size(), 5u);
}

TEST_F(AppModelLaunch, AListLeftScanningSurvivesWhileAnotherProcessHoldsTheLock) {
    // Unsaved and the oldest of all, so a clean-up by age would take this list first.
    ListID live = writeList(store, specWith([&](ListSpec& s) {
                                s.created = 1;
                                s.state = State::scanning;
                            }));
    for (int i = 0; i < 4; ++i)
        writeList(store, specWith([&](ListSpec& s) { s.created = 100.0 + i; }));
    store.reset();
    // Plays the other process, and stays in scope so that the lock is held throughout the launch.
    auto lock = LibraryLock::tryAcquire(library);
    ASSERT_TRUE(lock);
    auto model = readyModel(fakes.make(library));
    EXPECT_EQ(model->launchSteps()[0], "clean-up skipped");
    EXPECT_EQ(model->lists().size(), 5u);
    EXPECT_TRUE(model->listInfo(live));
    // The held lock stops only the clean-up, which deletes lists. Pruning column layouts still
    // runs, because the lists themselves were read.
    EXPECT_EQ(model->launchSteps()[2], "prune");
}

TEST_F(AppModelLaunch, ADestroyedModelDropsItsLaunchResult) {
    store.reset();
    // How far the background job has got at the reset is a matter of timing, hence several rounds.
    // The wait after each one lets a late result arrive when its model no longer exists.
    for (int i = 0; i < 5; ++i) {
        auto model = AppModel::create(fakes.make(library));
        QCoreApplication::processEvents();  // the launch job starts
        model.reset();
        EXPECT_EQ(AppModel::shared(), nullptr);
        pumpFor(std::chrono::milliseconds(20));
    }
}

TEST_F(AppModelLaunch, TheScanProfileFollowsTheSelectedPreset) {
    store.reset();
    // The preference holds the preset's ID as text and is set before the model is made, so the
    // launch has to pick it up.
    fakes.preferences->set("LastScanProfile", PreferenceValue(ScanPreset::builtInID(2).text()));
    auto model = readyModel(fakes.make(library));
    EXPECT_THROW(model->exports(), std::logic_error);  // made without one
    EXPECT_EQ(model->scanProfile().name, "Photos");
    EXPECT_EQ(model->scanProfile().kindFilter, KindFilter::image);
    // Changing the selection must show in scanProfile() at once, with no reload or event loop turn
    // between.
    model->profiles().setSelectedID(ScanPreset::builtInID(7));
    EXPECT_EQ(model->scanProfile().name, "Full audit");
    EXPECT_TRUE(model->scanProfile().calculateChecksums);
}

class AppModelFolders : public AppModelLaunch {
  protected:
    // Releases the fixture's store before the model opens the library. After this call store is
    // null, so further writes go through model->store().
    std::unique_ptr<AppModel> open() {
        store.reset();
        return readyModel(fakes.make(library));
    }
};

TEST_F(AppModelFolders, ScansLookups) {
    TrackedFolderID f = insertFolder(store, "/r");
    auto scan = [&](double created, State state, int64_t files) {
        return writeList(store, specWith([&](ListSpec& s) {
                             s.created = created;
                             s.state = state;
                             s.folder = f;
                             s.files = files;
                         }));
    };
    ListID oldest = scan(10, State::finished, 4);
    ListID sameA = scan(20, State::finished, 3);
    // Shares its date with sameA but is written later and was cancelled; this one list tests both
    // the tie in the order and the choice of a previous scan.
    ListID sameB = scan(20, State::cancelled, 1);
    ListID newest = scan(30, State::finished, 2);
    ListID plain = writeList(store, specWith([&](ListSpec& s) {
                                 s.created = 40;
                                 s.saved = true;
                             }));
    ListID fromQuery = writeList(store, specWith([&](ListSpec& s) {
                                     s.query = Json::object();
                                     s.created = 41;
                                     s.saved = true;
                                 }));
    auto model = open();

    // Scans come newest first, and on equal dates the one written later leads: 30, then sameB and
    // sameA at 20, then 10.
    std::vector<int64_t> order;
    for (const KelvaneInfo& s : model->folderScans(f)) order.push_back(s.id.rawValue);
    EXPECT_EQ(order, (std::vector<int64_t>{newest.rawValue, sameB.rawValue, sameA.rawValue,
                                           oldest.rawValue}));
    EXPECT_EQ(model->previousScan(newest)->id, sameA);  // the cancelled one is passed over
    EXPECT_EQ(model->previousScan(sameA)->id, oldest);
    EXPECT_FALSE(model->previousScan(oldest));
    EXPECT_FALSE(model->previousScan(plain));

    // Sizes here come to 10 bytes a file: newest has 2 files and sameB 1, so the change is 20 -
    // 10. Unlike previousScan, sizeChange does not pass over the cancelled scan.
    EXPECT_EQ(model->sizeChange(*model->listInfo(newest)), 20 - 10);  // against the cancelled
    EXPECT_EQ(model->sizeChange(*model->listInfo(sameA)), 30 - 40);
    EXPECT_FALSE(model->sizeChange(*model->listInfo(oldest)));
    EXPECT_FALSE(model->sizeChange(*model->listInfo(plain)));
    // The total is taken from the info passed in, not looked up again by ID, so an altered copy
    // gives 1000 - 10.
    KelvaneInfo changed = *model->listInfo(newest);
    changed.totalBytes = 1000;
    EXPECT_EQ(model->sizeChange(changed), 1000 - 10);

    EXPECT_FALSE(model->isOlderScan(newest));
    EXPECT_TRUE(model->isOlderScan(oldest));
    EXPECT_FALSE(model->isOlderScan(plain));
    // A folder's newest scan and a plain list can be scanned again. An older scan, a list made
    // from a query and an unknown ID can't.
    EXPECT_TRUE(model->canRescan(newest));
    EXPECT_FALSE(model->canRescan(oldest));
    EXPECT_TRUE(model->canRescan(plain));
    EXPECT_FALSE(model->canRescan(fromQuery));
    EXPECT_FALSE(model->canRescan(ListID(9999)));
    // The running scan is of another list, yet it blocks a rescan of this one.
    model->setRunningScanForTesting(plain);
    EXPECT_FALSE(model->canRescan(newest));

    // Selecting a folder selects its newest scan. That scan uses the folder's column layout, while
    // a plain list owns its own.
    model->setSidebarSelection(SidebarItem::folder(f));
    EXPECT_EQ(model->selectedListID(), newest);
    EXPECT_EQ(model->layoutOwner(newest), ColumnLayoutOwner::folder(f));
    EXPECT_EQ(model->layoutOwner(plain), ColumnLayoutOwner::list(plain));
    EXPECT_EQ(model->folderSummary(f)->folder.path, FilePath("/r"));
    EXPECT_FALSE(model->folderSummary(TrackedFolderID(777)));
}

TEST_F(AppModelFolders, AFolderWithoutScansSelectsNothing) {
    TrackedFolderID f = insertFolder(store, "/r");
    auto model = open();
    model->setSidebarSelection(SidebarItem::folder(f));
    EXPECT_FALSE(model->selectedListID());
    // No list 5 exists in this library; the selection is taken as given, without a check against
    // the lists.
    model->selectList(ListID(5));
    EXPECT_EQ(model->selectedListID(), ListID(5));
}

// Namesakes on one drive are told apart by profile, and those on different drives by a drive
// number. Drives are numbered by their earliest folder date, and the first gets no suffix. A
// folder named Pictures on U0, dated 0, takes number 1, which makes U1 drive 2 and U2 drive 3 for
// the Photos folders.
TEST_F(AppModelFolders, DisplayNames) {
    ScanProfile images = profileNamed("Default");
    images.kindFilter = KindFilter::image;
    // Built on the images profile, so the two share the image filter. That shared part is left out
    // of the names, leaving "standard" for one and "hidden files" for the other.
    ScanProfile hidden = images;
    hidden.includeHidden = true;
    ScanProfile work = profileNamed("Work");
    // Equals "Work" once trimmed, so neither of the two names can tell the folders apart and both
    // fall back to the description of their options.
    ScanProfile workBlank = profileNamed(" Work\t");
    ScanProfile other = profileNamed("Other");
    ScanProfile fullAudit = profileNamed("Full audit");
    fullAudit.includeHidden = fullAudit.scanPackages = fullAudit.calculateChecksums = true;
    struct Folder {
        std::string name;
        std::optional<std::string> uuid;
        ScanProfile profile;
        double created;
        std::string expected;
    };
    struct Case {
        const char* name;
        std::vector<Folder> folders;
    };
    const std::vector<Case> cases = {
        {"one drive, profiles differ",
         {{"Photos", "U1", profileNamed("Default"), 1, "Photos (standard)"},
          {"Photos", "U1", images, 2, "Photos (images only)"}}},
        {"two drives",
         {{"Photos", "U1", profileNamed("Default"), 1, "Photos"},
          {"Photos", "U2", profileNamed("Default"), 2, "Photos (drive 2)"}}},
        {"another name takes part in the numbering only",
         {{"Pictures", "U0", profileNamed("Default"), 0, "Pictures"},
          {"Photos", "U1", profileNamed("Default"), 1, "Photos (drive 2)"},
          {"Photos", "U2", profileNamed("Default"), 2, "Photos (drive 3)"}}},
        {"equal trimmed custom names",
         {{"Photos", "U1", work, 1, "Photos (standard)"},
          {"Photos", "U1", workBlank, 2, "Photos (standard)"}}},
        {"a unique custom name",
         {{"Photos", std::nullopt, work, 1, "Photos (Work)"},
          {"Photos", std::nullopt, other, 2, "Photos (Other)"}}},
        {"a named profile's entry is named after it, not its options",
         {{"tree", "U1", profileNamed("Default"), 1, "tree (standard)"},
          {"tree", "U1", fullAudit, 2, "tree (Full audit)"}}},
        {"words common to all are left out",
         {{"Photos", std::nullopt, images, 1, "Photos (standard)"},
          {"Photos", std::nullopt, hidden, 2, "Photos (hidden files)"}}},
        {"equal first dates go by UUID text",
         {{"Photos", "B", profileNamed("Default"), 5, "Photos (drive 2)"},
          {"Photos", "A", profileNamed("Default"), 5, "Photos"}}},
        {"namesakes on two drives and the same drive",
         {{"Photos", "U1", profileNamed("Default"), 1, "Photos (standard)"},
          {"Photos", "U1", images, 2, "Photos (images only)"},
          {"Photos", "U2", profileNamed("Default"), 3, "Photos (drive 2)"}}},
    };
    for (const Case& c : cases) {
        TemporaryFolder caseFolder;
        FilePath path = caseFolder.file("Library.sqlite");
        {
            // The inner block closes this store before the model opens the same file.
            auto s = FileStore::open(path, testOptions());
            for (const Folder& f : c.folders)
                insertFolder(s, "/Volumes/Photos", f.name, f.uuid, f.profile, f.created);
        }
        FakeServices caseFakes;
        auto model = readyModel(caseFakes.make(path));
        ASSERT_EQ(model->folders().size(), c.folders.size());
        for (size_t i = 0; i < c.folders.size(); ++i) {
            const TrackedFolder& folder = model->folders()[i].folder;
            const Folder* wanted = nullptr;
            // Rows are matched by name, drive and date because the model may order its folders
            // differently. Within each case these three together are unique.
            for (const Folder& f : c.folders)
                if (f.name == folder.name && f.uuid == folder.volumeUUID &&
                    f.created == folder.created.referenceSeconds())
                    wanted = &f;
            ASSERT_TRUE(wanted);
            EXPECT_EQ(model->folderDisplayName(folder), wanted->expected) << c.name;
        }
    }
}

TEST_F(AppModelFolders, RenameFolder) {
    TrackedFolderID f = insertFolder(store, "/r");
    auto model = open();
    model->renameFolder(f, "  New name ");
    // The name is stored as typed, with its surrounding spaces.
    EXPECT_EQ(model->folderSummary(f)->folder.name, "  New name ");
    EXPECT_FALSE(model->presentedError());
    model->renameFolder(TrackedFolderID(999), "x");
    ASSERT_TRUE(model->presentedError());
    EXPECT_EQ(model->presentedError()->message, "The folder couldn\u2019t be renamed.");
}

// Covers both choices for the scans, combined with the folder or one of its older scans being
// selected. The model's data changes at once, but the sidebar selection moves only on a later
// turn.
TEST_F(AppModelFolders, RemoveFolder) {
    struct Row {
        const char* name;
        bool selectFolder;
        bool showOlderScan;
        bool deleteScans;
        // Without a value, nothing may be selected any more.
        std::optional<SidebarItem::Kind> selectionKind;  // after the next turn
        bool selectionIsNewest;
        bool selectionUnchanged;
    };
    const Row rows[] = {
        {"selected folder, scans kept", true, false, false, SidebarItem::Kind::list, true, false},
        {"selected folder, scans deleted", true, false, true, std::nullopt, false, false},
        {"a shown scan deleted", false, true, true, std::nullopt, false, false},
        {"a shown scan kept", false, true, false, SidebarItem::Kind::list, false, true},
    };
    for (const Row& row : rows) {
        TemporaryFolder caseFolder;
        FilePath path = caseFolder.file("Library.sqlite");
        TrackedFolderID f;
        ListID older, newest;
        {
            auto s = FileStore::open(path, testOptions());
            f = insertFolder(s, "/r");
            older = writeList(s, specWith([&](ListSpec& s) {
                                  s.created = 1;
                                  s.folder = f;
                              }));
            newest = writeList(s, specWith([&](ListSpec& s) {
                                   s.created = 2;
                                   s.folder = f;
                               }));
        }
        FakeServices caseFakes;
        auto model = readyModel(caseFakes.make(path));
        // Gives the folder a layout of its own, so the test can follow it: when the scans are kept
        // it passes to the newest one, and otherwise it goes with them.
        model->columns().applyColumnSet("Music", ColumnLayoutOwner::folder(f));
        if (row.selectFolder)
            model->setSidebarSelection(SidebarItem::folder(f));
        else
            model->selectList(older);
        const auto before = model->sidebarSelection();
        model->removeFolder(f, row.deleteScans);
        EXPECT_FALSE(model->folderSummary(f)) << row.name;
        EXPECT_FALSE(model->columns().hasOwnLayout(ColumnLayoutOwner::folder(f))) << row.name;
        EXPECT_EQ(model->columns().hasOwnLayout(ColumnLayoutOwner::list(newest)), !row.deleteScans)
            << row.name;
        EXPECT_EQ(model->lists().size(), row.deleteScans ? 0u : 2u) << row.name;
        EXPECT_EQ(model->sidebarSelection(), before) << row.name;  // not before the next turn
        pumpFor(std::chrono::milliseconds(20));
        // Checked first because the row with a kept scan also has a selectionKind, but its
        // selection must stay on the older scan and not move to the newest.
        if (row.selectionUnchanged) {
            EXPECT_EQ(model->sidebarSelection(), before) << row.name;
        } else if (!row.selectionKind) {
            EXPECT_FALSE(model->sidebarSelection()) << row.name;
        } else {
            EXPECT_EQ(model->sidebarSelection(), SidebarItem::list(newest)) << row.name;
            // The kept scan has lost its folder, and being saved keeps it out of the launch
            // clean-up of plain lists.
            EXPECT_TRUE(model->listInfo(newest)->isSaved) << row.name;
        }
    }
}

TEST_F(AppModelFolders, RemoveFolderFailures) {
    TrackedFolderID f = insertFolder(store, "/r");
    ListID scan = writeList(store, specWith([&](ListSpec& s) {
                                s.created = 1;
                                s.folder = f;
                            }));
    auto model = open();
    // Already gone: silent.
    model->removeFolder(TrackedFolderID(999), false);
    EXPECT_FALSE(model->presentedError());
    // The folder of the running scan is left alone.
    model->setRunningScanForTesting(scan);
    model->removeFolder(f, true);
    // The whole request is refused, including the deletion of scans that was asked for with it.
    EXPECT_TRUE(model->folderSummary(f));
    // Cleared so that the next removal gets past the running-scan check and reaches the store.
    model->setRunningScanForTesting(std::nullopt);
    // A store failure gives the sentence.
    model->store()->performWrite([](db::Connection& c) {
        // The trigger aborts each delete from tracked_folder, which makes the store fail for real.
        // It is part of this temporary library's schema, so other tests don't see it.
        c.execute(
            "CREATE TRIGGER refuse BEFORE DELETE ON tracked_folder BEGIN "
            "SELECT RAISE(ABORT, 'refused'); END");
    });
    model->removeFolder(f, false);
    ASSERT_TRUE(model->presentedError());
    EXPECT_EQ(model->presentedError()->message,
              "The folder\u2019s history couldn\u2019t be deleted.");
}

}  // namespace
}  // namespace kel

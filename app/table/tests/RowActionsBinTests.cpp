// The row actions' move to the Trash over real files: the items are taken as
// the list's records describe them and moved through the one confined,
// re-checked mover; a folder replaced by a link, or a file changed since
// the scan, stays where it is and the result alert names it with its
// reason, while the others move.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include <unicode/locid.h>

#include "app/list/ListViewModel.h"
#include "app/model/tests/support/AppHarness.h"
#include "app/table/RowActions.h"
#include "app/window/tests/support/FakePrompts.h"
#include "testing/StoreTestSupport.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

using namespace kel::testing;

std::string binTestRead(const FilePath& path) {
    std::ifstream in(path.bytes(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool binTestExists(const FilePath& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

void binTestWrite(const FilePath& path, const std::string& contents) {
    std::ofstream(path.bytes(), std::ios::binary) << contents;
}

class RowActionsBinTest : public ::testing::Test {
  protected:
    void SetUp() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
        app = readyModel(services.make(folder.file("Library.sqlite")));
        ASSERT_TRUE(app);
        root = folder.file("gbin");
        bin = folder.file("bin");
        for (const FilePath& made : {root, root.appending("d"), root.appending("sub"), bin})
            ASSERT_EQ(::mkdir(made.c_str(), 0700), 0);
        // Record 0 is the folder d with f1-f3, 4-6 files at the top, 7 the
        // folder sub and 8 sub/target.txt (13 bytes).
        std::vector<FileRecord> records;
        records.push_back(recorded(folderRecord(0, at("d").bytes(), root.bytes())));
        for (int i = 1; i <= 3; ++i)
            records.push_back(
                recordedFile(i, "d/f" + std::to_string(i), "file " + std::to_string(i)));
        for (int i = 4; i <= 6; ++i)
            records.push_back(recordedFile(i, "g" + std::to_string(i), "g" + std::to_string(i)));
        records.push_back(recorded(folderRecord(7, at("sub").bytes(), root.bytes())));
        records.push_back(recordedFile(8, "sub/target.txt", "13 bytes here"));
        // Record 9 is the package app.pkg, holding a file no row names.
        ASSERT_EQ(::mkdir(at("app.pkg").c_str(), 0700), 0);
        binTestWrite(at("app.pkg/inside"), "inside");
        FileRecord package = recorded(folderRecord(9, at("app.pkg").bytes(), root.bytes()));
        package.isPackage = true;
        records.push_back(package);
        auto writer = app->store()->lists().makeListWriter("gbin", profileNamed("Default"), {root},
                                                           std::nullopt, "test",
                                                           TimePoint::fromReferenceSeconds(100));
        ScanStructure structure;
        structure.roots.push_back({root, true});
        writer->addStructure(structure);
        writer->appendBatch(records);
        listID = writer->listID();
        writer->finish();
        app->reloadLists();
        list = std::make_unique<ListViewModel>(app->store(), listID, app->listInfo(listID),
                                               services.preferences);
        pumpUntil([this] { return !list->isRefreshing() && !list->refreshPending(); });
        RowActionServices s;
        s.desktop = &desktop;
        s.prompts = &prompts;
        // Renames the item from its open folder into `bin`, as the real
        // Trash does from the folder the mover reached.
        s.trasher = [this](int folderFd, const std::string& name,
                           const FilePath& path) -> std::optional<FilePath> {
            if (refuseBin.count(path.bytes())) throw std::runtime_error("No room in the Trash.");
            const FilePath into = bin.appending(std::to_string(binned.size()) + "-" + name);
            if (::renameat(folderFd, name.c_str(), AT_FDCWD, into.c_str()) != 0)
                throw std::runtime_error(std::strerror(errno));
            binned.push_back(path.bytes());
            return into;
        };
        actions = std::make_unique<RowActions>(*app, *list, s);
    }
    void TearDown() override {
        actions.reset();
        ListViewModel::backgroundPool().waitForDone();
        QCoreApplication::processEvents();
        list.reset();
        app.reset();
    }

    FilePath at(const std::string& relative) const { return root.appending(relative); }
    // The record with the identity and size of the item on disk now.
    FileRecord recorded(FileRecord record) const {
        struct stat st;
        if (::lstat(record.url.c_str(), &st) == 0) {
            record.identity = FileIdentity{uint64_t(st.st_ino), std::nullopt, true};
            if (!record.isDirectory)
                record.setValue(ColumnID::size, CellValue::integer(int64_t(st.st_size)));
        }
        return record;
    }
    FileRecord recordedFile(int id, const std::string& relative, const std::string& contents) {
        binTestWrite(at(relative), contents);
        return recorded(fileRecord(id, at(relative).bytes(), root.bytes()));
    }
    void settleJobs() {
        pumpUntil([this] { return actions->pendingJobs() == 0; });
        pumpUntil([this] { return !list->isRefreshing() && !list->refreshPending(); });
    }
    int64_t rowsInStore() {
        ViewSpec spec;
        spec.list = listID;
        spec.includeFolderRows = true;
        return int64_t(app->store()->views().viewIDs(spec).size());
    }
    RowTarget target(int record, const std::string& relative, bool isFolder = false) const {
        RowTarget t;
        t.url = at(relative);
        t.rowID = RowID(listID, uint32_t(record));
        t.isFolder = isFolder;
        t.scanRoot = root;
        return t;
    }
    void answerMove() {
        prompts.alertAnswers.push_back(AlertAnswer{AlertAnswer::kFirstButton, {}});
    }

    TemporaryFolder folder;
    FakeServices services;
    std::unique_ptr<AppModel> app;
    FilePath root;
    FilePath bin;
    ListID listID;
    std::unique_ptr<ListViewModel> list;
    FakePrompts prompts;
    FakeDesktop desktop;
    std::vector<std::string> binned;
    std::set<std::string> refuseBin;
    std::unique_ptr<RowActions> actions;
};

TEST_F(RowActionsBinTest, TheBinMovesOnlyTheFolderAndTakesOutEveryRowBelowIt) {
    const int64_t before = rowsInStore();
    answerMove();
    actions->moveToBin({target(0, "d", true), target(2, "d/f2")});
    settleJobs();
    ASSERT_EQ(prompts.alerts.size(), 1u);
    EXPECT_EQ(prompts.alerts[0].message, "Move 2 items to the Trash?");
    EXPECT_EQ(prompts.alerts[0].informativeText,
              "Folders are moved with everything inside them. You can put items back from the "
              "Trash.");
    EXPECT_EQ(prompts.alerts[0].buttons, (std::vector<std::string>{"Move to Trash", "Cancel"}));
    EXPECT_TRUE(prompts.alerts[0].warning);
    EXPECT_EQ(binned, std::vector<std::string>{at("d").bytes()});
    EXPECT_FALSE(binTestExists(at("d")));
    EXPECT_EQ(rowsInStore(), before - 4);
    EXPECT_FALSE(app->presentedError());
}

// A scan of a tracked folder records what the folder held: the files move
// to the Trash, their rows stay (for the comparison with the next scan and
// the list's counts); the rows leave the view's selection all the same.
TEST_F(RowActionsBinTest, AScanOfATrackedFolderKeepsTheRowsOfWhatMoved) {
    const TrackedFolderID folder = app->store()->performWrite([&](db::Connection& c) {
        c.run(
            "INSERT INTO tracked_folder (name, path, profile, retention, created) "
            "VALUES ('gbin', ?, ?, 10, 0)",
            root, sortedJsonText(profileNamed("Default").toJson()));
        return TrackedFolderID(c.lastInsertRowID());
    });
    app->store()->history().linkList(listID, folder);
    app->reloadLists();
    list->setInfo(app->listInfo(listID));
    const int64_t before = rowsInStore();
    const int64_t counted = app->listInfo(listID)->rowCount;
    list->setSelection({RowID(listID, 2)});
    answerMove();
    actions->moveToBin({target(0, "d", true), target(4, "g4")});
    settleJobs();
    EXPECT_EQ(binned, (std::vector<std::string>{at("d").bytes(), at("g4").bytes()}));
    EXPECT_FALSE(binTestExists(at("d")));
    EXPECT_EQ(rowsInStore(), before);
    EXPECT_EQ(app->listInfo(listID)->rowCount, counted);
    EXPECT_TRUE(list->selection().empty());
    EXPECT_FALSE(app->presentedError());
}

TEST_F(RowActionsBinTest, BinFailuresAreCountedInPlainDigitsAndNamed) {
    refuseBin = {at("g4").bytes(), at("g5").bytes()};
    answerMove();
    const int64_t before = rowsInStore();
    actions->moveToBin({target(4, "g4"), target(5, "g5"), target(6, "g6")});
    settleJobs();
    EXPECT_EQ(binned, std::vector<std::string>{at("g6").bytes()});
    EXPECT_EQ(rowsInStore(), before - 1);
    ASSERT_TRUE(app->presentedError());
    EXPECT_EQ(app->presentedError()->message, "2 items couldn't be moved to the Trash.");
    EXPECT_EQ(app->presentedError()->detail,
              "g4: No room in the Trash.\ng5: No room in the Trash.");
}

TEST_F(RowActionsBinTest, CancellingTheBinMovesNothing) {
    prompts.alertAnswers.push_back(AlertAnswer{AlertAnswer::kSecondButton, {}});
    actions->moveToBin({target(4, "g4")});
    settleJobs();
    EXPECT_EQ(prompts.alerts[0].message, "Move \u201Cg4\u201D to the Trash?");
    EXPECT_TRUE(binned.empty());
    EXPECT_TRUE(binTestExists(at("g4")));
}

// The scanned folder "sub" became a link to another folder holding its own
// target.txt, and g5 became another file of the same name and size: both
// stay, named with their reasons, and g4 still moves.
TEST_F(RowActionsBinTest, AFolderReplacedByALinkNeverLeadsTheBinOutOfTheScannedFolder) {
    const FilePath elsewhere = folder.file("elsewhere");
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    const FilePath victim = elsewhere.appending("target.txt");
    binTestWrite(victim, "thirty-four bytes of someone else!");
    ASSERT_EQ(::unlink(at("sub/target.txt").c_str()), 0);
    ASSERT_EQ(::rmdir(at("sub").c_str()), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), at("sub").c_str()), 0);
    binTestWrite(at("g5.new"), "g5");
    ASSERT_EQ(::rename(at("g5.new").c_str(), at("g5").c_str()), 0);
    const int64_t before = rowsInStore();

    answerMove();
    actions->moveToBin({target(8, "sub/target.txt"), target(4, "g4"), target(5, "g5")});
    settleJobs();
    EXPECT_EQ(binTestRead(victim), "thirty-four bytes of someone else!");
    EXPECT_EQ(binned, std::vector<std::string>{at("g4").bytes()});
    EXPECT_TRUE(binTestExists(at("g5")));
    EXPECT_EQ(rowsInStore(), before - 1);
    ASSERT_TRUE(app->presentedError());
    EXPECT_EQ(app->presentedError()->message, "2 items couldn't be moved to the Trash.");
    EXPECT_EQ(app->presentedError()->detail,
              "target.txt: Changed since the scan: a folder on its path is a symbolic link or no "
              "folder now.\n"
              "g5: Changed since the scan: it is another file now.");
}

// Move Checked to Trash holds the checked rows' ids and reads their targets
// a page at a time: a checked folder still takes the checked file inside it
// along (moved once, with the folder), and every row below it leaves.
TEST_F(RowActionsBinTest, MoveCheckedToBinMovesTheCheckedFolderWithWhatIsInside) {
    list->changeChecked({RowID(listID, 4), RowID(listID, 2), RowID(listID, 0)}, true);
    const int64_t before = rowsInStore();
    answerMove();
    actions->moveCheckedToBin();
    settleJobs();
    ASSERT_EQ(prompts.alerts.size(), 1u);
    EXPECT_EQ(prompts.alerts[0].message, "Move 3 checked items to the Trash?");
    // The files' bytes: d/f2 and g4, not the folder.
    EXPECT_EQ(prompts.alerts[0].informativeText.rfind("They take 8 bytes. Folders are moved", 0),
              0u);
    EXPECT_EQ(binned, (std::vector<std::string>{at("d").bytes(), at("g4").bytes()}));
    EXPECT_EQ(rowsInStore(), before - 5);
    EXPECT_FALSE(app->presentedError());
}

// The selection's Move to Trash holds the selected rows' ids in the order
// shown and reads their targets a page at a time: the folder selected
// after a file inside it still takes that file along (moved once, with
// the folder) and every row below it leaves; the package moves whole, as
// one item; a row gone since it was selected is not counted.
TEST_F(RowActionsBinTest, TheSelectionMovesToTheBinFromItsRowIDs) {
    const std::vector<RowID> shown = {RowID(listID, 2), RowID(listID, 9), RowID(listID, 0),
                                      RowID(listID, 555)};
    const int64_t before = rowsInStore();
    answerMove();
    EXPECT_TRUE(actions->handleKey(
        Qt::Key_Backspace, Qt::ControlModifier,
        [&](RowActions::RowsDone done) { done(RowTargetPages(listID, shown)); }));
    settleJobs();
    ASSERT_EQ(prompts.alerts.size(), 1u);
    EXPECT_EQ(prompts.alerts[0].message, "Move 3 items to the Trash?");
    EXPECT_EQ(prompts.alerts[0].informativeText,
              "Folders are moved with everything inside them. You can put items back from the "
              "Trash.");
    EXPECT_EQ(binned, (std::vector<std::string>{at("app.pkg").bytes(), at("d").bytes()}));
    EXPECT_FALSE(binTestExists(at("app.pkg")));
    EXPECT_FALSE(binTestExists(at("d")));
    EXPECT_TRUE(binTestExists(at("g4")));
    EXPECT_EQ(rowsInStore(), before - 5);
    EXPECT_FALSE(app->presentedError());
}

// One selected package is named in the question, as a file is.
TEST_F(RowActionsBinTest, OneSelectedPackageIsNamedInTheQuestion) {
    prompts.alertAnswers.push_back(AlertAnswer{AlertAnswer::kSecondButton, {}});
    actions->moveRowsToBin(RowTargetPages(listID, {RowID(listID, 9)}));
    settleJobs();
    ASSERT_EQ(prompts.alerts.size(), 1u);
    EXPECT_EQ(prompts.alerts[0].message, "Move \u201Capp.pkg\u201D to the Trash?");
    EXPECT_EQ(prompts.alerts[0].informativeText, "You can put items back from the Trash.");
    EXPECT_TRUE(binned.empty());
}

// Many targets are read a chunk at a time: an item past the first chunk is
// still checked against its own record and moves.
TEST_F(RowActionsBinTest, AnItemPastTheFirstThousandTargetsMovesAsItsRecordSays) {
    RowTargets targets;
    for (int i = 0; i < 1200; ++i) targets.push_back(target(100 + i, "gone" + std::to_string(i)));
    targets.push_back(target(4, "g4"));
    targets.push_back(target(6, "g6"));
    binTestWrite(at("g6"), "g6 is longer now");
    const int64_t before = rowsInStore();

    answerMove();
    actions->moveToBin(std::move(targets));
    settleJobs();
    EXPECT_EQ(binned, std::vector<std::string>{at("g4").bytes()});
    EXPECT_TRUE(binTestExists(at("g6")));
    EXPECT_EQ(rowsInStore(), before - 1);
    ASSERT_TRUE(app->presentedError());
    EXPECT_EQ(app->presentedError()->detail, "g6: Changed since the scan: its size changed.");
}

}  // namespace
}  // namespace kel

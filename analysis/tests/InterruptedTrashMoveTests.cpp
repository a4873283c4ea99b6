// A move of duplicate copies to the Trash killed midway, as the duplicates
// screen runs it (journal, then the mover, then the list's update): the
// next start settles the journal, and the list and the Trash agree, for a
// plain list (the moved copies' rows go) and for a scan of a tracked
// folder (the rows stay, the moved copies leave their sets). The move runs
// in a child process, this test program started again for this test alone
// (it moves instead when it finds the child's variables), killed with
// SIGKILL once it has moved a thousand copies.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/bin/BinMover.h"
#include "analysis/views/DuplicatesOfView.h"
#include "store/FileStore.h"
#include "store/lists/TrashJournal.h"
#include "testing/HistoryTestSupport.h"
#include "testing/TempTree.h"
#include "testing/ViewTestSupport.h"

extern char** environ;

namespace kel {
namespace {

using testing::TempTree;

constexpr int kSets = 5000;
constexpr int kMovedBeforeTheKill = 1000;
constexpr const char* kChildFolder = "KELVANE_TEST_TRASH_MOVE_FOLDER";
constexpr const char* kChildPipe = "KELVANE_TEST_TRASH_MOVE_PIPE";

std::string copyPath(const FilePath& root, char side, int set) {
    return root.bytes() + "/" + side + "/" + std::to_string(set) + ".txt";
}

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> namesIn(const FilePath& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

std::string readWholeFile(const FilePath& path) {
    std::ifstream in(path.bytes(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

FileStore::Options options() {
    return testing::testOptions();
}

// The child: the move of the duplicates screen over the list the parent
// made, reporting each moved copy with a byte on the pipe.
void moveAsTheScreenDoes(const char* folder, const char* pipe) {
    const FilePath base(folder);
    const FilePath library = base.appending("Library.sqlite");
    const int signal = std::atoi(pipe);
    std::shared_ptr<FileStore> store = FileStore::open(library, options());
    const KelvaneInfo info = store->lists().all().front();
    ViewSpec view;
    view.list = info.id;
    view.includeFolderRows = false;
    const DuplicateReport report = findDuplicates(DuplicateFinder(), *store, view);
    const KeepPlan plan = report.keepPlan(KeepRule::newest);

    TrashJournal journal;
    journal.list = info.id;
    journal.keepsRows = keepsRowsOfTrashedFiles(info);
    for (const KeepPlan::Group& group : plan.groups)
        for (const DuplicateGroup::Member& m : group.remove)
            journal.copies.push_back(
                {RowID(info.id, uint32_t(m.recordID)), m.file ? m.file->inode : 0, m.path});
    journal.write(library);

    BinMover::FolderTrasher trash = BinMover::defaultTrasher();
    BinMover mover([&](int at, const std::string& name, const FilePath& path) {
        std::optional<FilePath> where = trash(at, name, path);
        (void)!::write(signal, "m", 1);
        return where;
    });
    mover.confinedTo(info.roots);
    mover.execute(plan);
}

class InterruptedTrashMoveTest : public ::testing::TestWithParam<bool> {};

TEST_P(InterruptedTrashMoveTest, ListAndTrashAgree) {
    if (const char* folder = std::getenv(kChildFolder)) {
        moveAsTheScreenDoes(folder, std::getenv(kChildPipe));
        std::_Exit(0);  // the parent kills it first
    }
    const bool tracked = GetParam();
    TempTree tree;
    const FilePath root = tree.dir("photos");
    tree.dir("photos/a");
    tree.dir("photos/b");
    const FilePath library = tree.path("Library.sqlite");
    {
        std::shared_ptr<FileStore> store = FileStore::open(library, options());
        std::vector<FileRecord> records;
        int64_t id = 0;
        for (int set = 0; set < kSets; ++set) {
            const std::string contents = "copy " + std::to_string(set) + "\n";
            for (char side : {'a', 'b'}) {
                const std::string path = copyPath(root, side, set);
                std::ofstream(path, std::ios::binary) << contents;
                // The copy in b is the newer one: Keep the Newest keeps it.
                const timespec times[2] = {{0, UTIME_OMIT},
                                           {side == 'a' ? 1600000000 : 1700000000, 0}};
                ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
                FileRecord r = testing::fileRecord(id++, path, root.bytes(),
                                                   int64_t(contents.size()), FileKind::text);
                r.setValue(ColumnID::date, CellValue::date(TimePoint::fromUnixSeconds(
                                               side == 'a' ? 1600000000 : 1700000000)));
                records.push_back(std::move(r));
            }
        }
        const ListID list = testing::writeList(store, records, root.bytes());
        if (tracked) {
            const TrackedFolderID folder = store->performWrite([&](db::Connection& c) {
                c.run(
                    "INSERT INTO tracked_folder (name, path, profile, retention, created) "
                    "VALUES ('photos', ?, ?, 10, 0)",
                    root, sortedJsonText(testing::profileNamed("Default").toJson()));
                return TrackedFolderID(c.lastInsertRowID());
            });
            store->history().linkList(list, folder);
        }
        // The search stored its sets, as the screen's search does.
        ViewSpec view;
        view.list = list;
        view.includeFolderRows = false;
        annotate(findDuplicates(DuplicateFinder(), *store, view), *store, view);
    }

    int signals[2];
    ASSERT_EQ(::pipe(signals), 0);
    std::vector<std::string> env;
    // The child runs this one test whole: a shard's settings would leave it
    // out of the child's shard.
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind("GTEST_", 0) != 0) env.emplace_back(*e);
    env.push_back(std::string(kChildFolder) + "=" + tree.root().bytes());
    env.push_back(std::string(kChildPipe) + "=" + std::to_string(signals[1]));
    env.push_back("XDG_DATA_HOME=" + tree.path("data").bytes());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args{
        "/proc/self/exe",
        "--gtest_filter=" +
            std::string(
                ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) +
            "." + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv.data(), envp.data()),
              0);
    ::close(signals[1]);
    int moved = 0;
    char buffer[256];
    while (moved < kMovedBeforeTheKill) {
        const ssize_t n = ::read(signals[0], buffer, sizeof buffer);
        if (n <= 0) break;
        moved += int(n);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(signals[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own";
    ASSERT_GE(moved, kMovedBeforeTheKill);

    // The next start.
    std::shared_ptr<FileStore> store = FileStore::open(library, options());
    const ListID list = store->lists().all().front().id;
    EXPECT_TRUE(exists(TrashJournal::pathFor(library, list).bytes()));
    EXPECT_EQ(TrashJournal::settleAll(store->lists(), store->views(), library),
              std::vector<ListID>{list});
    EXPECT_FALSE(exists(TrashJournal::pathFor(library, list).bytes()));

    // What the Trash holds.
    std::set<int> inTrash;
    for (int set = 0; set < kSets; ++set) {
        ASSERT_TRUE(exists(copyPath(root, 'b', set)));
        if (!exists(copyPath(root, 'a', set))) inTrash.insert(set);
    }
    ASSERT_GE(int(inTrash.size()), kMovedBeforeTheKill);
    ASSERT_LT(int(inTrash.size()), kSets);
    const FilePath trash = tree.path("data/Trash");
    const std::vector<std::string> files = namesIn(trash.appending("files"));
    std::vector<std::string> infos;
    for (const std::string& name : namesIn(trash.appending("info"))) {
        if (!name.ends_with(".trashinfo")) continue;  // a text the kill left unfinished
        infos.push_back(name);
        EXPECT_EQ(readWholeFile(trash.appending("info/" + name)).rfind("[Trash Info]\nPath=", 0),
                  0u)
            << name;
    }
    EXPECT_EQ(files.size(), inTrash.size());
    EXPECT_GE(infos.size(), files.size());  // the kill may fall between the info and the move
    EXPECT_LE(infos.size(), files.size() + 1);

    // What the list shows: each copy in the Trash has left it, as a
    // finished move takes it out, and nothing else has.
    ViewSpec view;
    view.list = list;
    view.includeFolderRows = false;
    std::set<std::string> listed, inSets;
    store->views().forEachRecord(view, {ColumnID::duplicateGroup}, [&](FileRecord&& record) {
        listed.insert(record.url.bytes());
        if (record.value(ColumnID::duplicateGroup)) inSets.insert(record.url.bytes());
        return true;
    });
    for (int set = 0; set < kSets; ++set) {
        const bool moved = inTrash.count(set) > 0;
        const std::string a = copyPath(root, 'a', set), b = copyPath(root, 'b', set);
        ASSERT_EQ(listed.count(a), tracked || !moved ? 1u : 0u) << a;
        ASSERT_EQ(listed.count(b), 1u) << b;
        // A moved copy leaves its set, and a set of one copy is none.
        ASSERT_EQ(inSets.count(a), moved ? 0u : 1u) << a;
        ASSERT_EQ(inSets.count(b), moved ? 0u : 1u) << b;
    }
    EXPECT_EQ(store->lists().all().front().rowCount,
              tracked ? 2 * kSets : 2 * kSets - int64_t(inTrash.size()));
}

INSTANTIATE_TEST_SUITE_P(PlainListAndTrackedScan, InterruptedTrashMoveTest, ::testing::Bool());

}  // namespace
}  // namespace kel

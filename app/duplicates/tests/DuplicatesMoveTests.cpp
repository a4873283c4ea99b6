// Marking copies of a searched folder and moving them to the Trash through
// the model: refused marks, the marked bytes, copies moved, skipped by
// reason and failed, a run stopped part-way, the list and the stored set
// numbers afterwards, and the moves that never start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "app/duplicates/CopyDetails.h"
#include "app/duplicates/DuplicatesCache.h"
#include "app/duplicates/DuplicatesTexts.h"
#include "app/duplicates/tests/support/DuplicatesFixture.h"
#include "store/lists/TrashJournal.h"

namespace kel {
namespace {

using namespace kel::testing;
using Member = DuplicateGroup::Member;

// Removes what it is given (as the Trash would take it away) and remembers
// the paths; the calls listed in `failing` (counted from 1) throw.
struct FakeBin {
    // Held by the trasher while it counts the call and records the path. The tests read the paths
    // without it, once the move has ended.
    std::mutex lock;
    std::vector<std::string> paths;
    std::vector<int> failing;
    // Raised before the failure check, so a call that throws is counted too and later call numbers
    // in the failing list still line up.
    int calls = 0;

    // The returned function points back at this object, so the bin must stay where it is for as
    // long as a move can call it.
    BinMover::FolderTrasher trasher() {
        return [this](int folder, const std::string& name,
                      const FilePath& path) -> std::optional<FilePath> {
            std::lock_guard g(lock);
            if (std::find(failing.begin(), failing.end(), ++calls) != failing.end())
                throw std::runtime_error("The Trash is full.");
            // The file is removed by its name inside the already open folder, not by its full
            // path. The path is only written down for the checks.
            if (::unlinkat(folder, name.c_str(), 0) != 0) throw std::runtime_error("unlink");
            paths.push_back(path.bytes());
            return std::nullopt;
        };
    }
};

// A scanned folder with its search finished, ready for marking. The fixture `f` is declared first
// because the list and the model are reached through it; both pointers are borrowed.
struct MoveFixture {
    DuplicatesFixture f;
    ListViewModel* list = nullptr;
    DuplicatesModel* model = nullptr;
    FakeBin bin;

    // The order matters: the scan must give an open list before a model can be asked for, and the
    // fake bin is in place before a test can start a move.
    MoveFixture() {
        list = &f.scan();
        model = &DuplicatesModel::cached(f.app(), *list);
        // Lets the read-back of stored sets end before the search begins, so the second wait below
        // covers the search alone.
        settled(*model);
        model->setTrasher(bin.trasher());
        model->find();
        settled(*model);
    }
    // The member of the report at `relative` below the scanned folder, and
    // its set.
    std::pair<Member, const DuplicateGroup*> copyAt(const std::string& relative) {
        // The member is returned as a copy, but the set is a pointer into the current report. Use
        // it at once: a finished move may put another report in place. A path in no set fails the
        // test and gives a null set, so callers must name a copy the search found.
        const FilePath path = f.tree.path(relative);
        for (const DuplicateGroup& g : model->report()->groups)
            for (const Member& m : g.members)
                if (m.path == path) return {m, &g};
        ADD_FAILURE() << relative << " is in no set";
        return {};
    }
    // Hands the model the whole set along with the copy, since whether a mark is allowed depends
    // on the other members. Returns false when the model refuses.
    bool mark(const std::string& relative, bool marked = true) {
        auto [copy, group] = copyAt(relative);
        return model->setMarked(copy, group->members, marked);
    }
    // Waits only for the ready phase, so it also returns true when the move never started. Tests
    // have to check the bin or the notice to tell the two apart.
    bool moveAndWait() {
        model->moveMarkedToBin();
        return pumpUntil([&] { return model->phase() == DuplicatesPhase::ready(); });
    }
    // The path of the i-th file taken, below the scanned folder. An index past the end throws
    // instead of reading outside the list.
    std::string binned(size_t i) {
        return std::string(FilePath(bin.paths.at(i)).relativeTo(f.tree.root()));
    }
};

TEST(DuplicatesMarks, TheLastUnmarkedCopyOfASetCantBeMarked) {
    MoveFixture m;
    ASSERT_TRUE(m.model->report());
    EXPECT_TRUE(m.mark("a/one.txt"));
    EXPECT_TRUE(m.mark("b/one copy.txt"));
    // Taken after two of the three text copies are marked, to show that a refusal doesn't count as
    // a change.
    const int64_t revision = m.model->revision();
    // This is the last of the three copies without a mark, so the mark is refused: the notice is
    // set, but the two marks and the revision stay as they were.
    EXPECT_FALSE(m.mark("c/caf\xe9.txt"));
    EXPECT_EQ(m.model->notice(), "Each set keeps at least one copy.");
    EXPECT_EQ(m.model->marked().size(), 2u);
    EXPECT_EQ(m.model->revision(), revision);
    EXPECT_TRUE(m.mark("c/caf\xe9.txt", false)) << "unmarking an unmarked copy";
    EXPECT_TRUE(m.mark("a/one.txt", false));
    EXPECT_EQ(m.model->marked().size(), 1u);
    EXPECT_EQ(m.model->notice(), "Each set keeps at least one copy.") << "kept until replaced";
}

TEST(DuplicatesMarks, AutoSelectReplacesHandMarksAndMarkedBytesFollowTheRevision) {
    MoveFixture m;
    // The rule below marks this copy as well, so the four marks expected afterwards are the rule's
    // own: two text copies, a/big.bin and its hard link.
    m.mark("a/one.txt");
    m.model->autoSelect(AutoSelectRule::keepCopiesIn(m.f.tree.path("b")));
    EXPECT_FALSE(m.model->notice());
    // Kept: b/big.bin and b/one copy.txt; the hard link to a/big.bin is
    // marked with it and frees it once.
    EXPECT_EQ(m.model->marked().size(), 4u);
    EXPECT_EQ(m.model->markedBytes(), 70000 + 2 * 14);
    // No set has a copy in this folder, so the rule can't choose what to keep in either one. The
    // earlier marks are still cleared: the rule's result replaces them even when it is empty.
    m.model->autoSelect(AutoSelectRule::keepCopiesIn(m.f.tree.path("nowhere")));
    EXPECT_EQ(m.model->notice(), "2 sets were left unchanged.");
    EXPECT_TRUE(m.model->marked().empty());
    EXPECT_EQ(m.model->markedBytes(), 0);
    // The label starts with the scanned folder's own name and leaves out the path above it.
    EXPECT_EQ(m.model->folderLabel(m.f.tree.path("a/one.txt")),
              FilePath(std::string(m.f.tree.root().lastComponent()) + "/a"));
    EXPECT_EQ(m.model->copyFolders(1).size(), 1u);
}

TEST(DuplicatesMarks, ALargeReportIsAutoSelectedOnThePoolUnlessTheMarksChangeMeanwhile) {
    MoveFixture m;
    // Lowers the size from which the pool is used, so that this small report takes the path meant
    // for large ones.
    m.model->setAutoSelectOnPoolFrom(1);
    m.mark("a/one.txt");
    m.model->autoSelect(AutoSelectRule::keepCopiesIn(m.f.tree.path("b")));
    EXPECT_EQ(m.model->marked().size(), 1u) << "not before the pool's marks arrive";
    // The marks arrive through the event loop, so it has to run before the hand mark gives way to
    // the rule's four.
    ASSERT_TRUE(pumpUntil([&] { return m.model->marked().size() == 4u; }));
    EXPECT_FALSE(m.model->notice());
    EXPECT_EQ(m.model->markedBytes(), 70000 + 2 * 14);

    // A hand mark before they arrive wins; so does a later rule.
    m.model->autoSelect(AutoSelectRule::keepCopiesIn(m.f.tree.path("nowhere")));
    // Changes the marks while the first rule is still being worked out, which makes its result out
    // of date. Four marks less this one leave three; had the result been applied, there would be
    // none.
    m.mark("a/one.txt", false);
    EXPECT_EQ(m.model->marked().size(), 3u);
    m.model->autoSelect(AutoSelectRule::keepCopiesIn(m.f.tree.path("a")));
    // This copy was kept by the rule for b and is unmarked until now, so its mark can only come
    // from the rule for a.
    const int64_t outsideA = m.copyAt("b/one copy.txt").first.recordID;
    ASSERT_TRUE(pumpUntil([&] { return m.model->marked().count(outsideA) > 0; }));
    // Every job has ended and handed its result back.
    DuplicatesCache::of(m.f.app()).pool().waitForDone();
    // Waiting for the pool ends the jobs, but their results are still queued for this thread.
    // Without this call a late result of the first rule would go unnoticed by the checks below.
    QCoreApplication::processEvents();
    EXPECT_EQ(m.model->marked().size(), 4u);
    EXPECT_FALSE(m.model->notice()) << "the first rule's notice never came";
}

TEST(DuplicatesMove, MovedCopiesLeaveTheReportTheMarksAndTheList) {
    MoveFixture m;
    m.mark("b/big.bin");
    m.mark("c/big link.bin");  // the same file as the kept a/big.bin
    m.mark("b/one copy.txt");
    // The hard link adds nothing, because a/big.bin is the same file and is kept: 70000 for
    // b/big.bin and 14 for the text.
    EXPECT_EQ(m.model->markedBytes(), 70000 + 14);
    const int64_t generation = m.list->dataGeneration();
    m.model->moveMarkedToBin();
    // The phase changes within the call, before the event loop runs. The last test relies on this
    // to see that a move never started.
    EXPECT_EQ(m.model->phase(), DuplicatesPhase::moving());
    m.model->find();  // refused while moving
    // This asks for the move a second time while the first is running. Two files in the bin show
    // that the second request did nothing.
    ASSERT_TRUE(m.moveAndWait());

    EXPECT_EQ(m.bin.paths.size(), 2u);
    EXPECT_EQ(m.binned(0), "b/big.bin");
    EXPECT_EQ(m.binned(1), "b/one copy.txt");
    EXPECT_EQ(m.model->notice(),
              "2 copies moved to the Trash, " + ValueFormatter::shared().byteCountText(70014) +
                  " freed. 1 skipped because they are the same file as the copy kept.");
    const DuplicateReport& report = *m.model->report();
    // The large set keeps a/big.bin and its hard link, the text set a/one.txt and the copy in c,
    // so neither falls below two members.
    ASSERT_EQ(report.groups.size(), 2u) << "each set keeps two copies";
    EXPECT_EQ(report.groups[0].members.size(), 2u);
    EXPECT_EQ(report.groups[1].members.size(), 2u);
    // The skipped hard link was not moved, so its mark stays while the marks of the moved copies
    // go.
    EXPECT_EQ(m.model->marked(), (MarkedRecords{m.copyAt("c/big link.bin").first.recordID}));
    // A higher generation shows that the open list took up the change and not just the report.
    EXPECT_GT(m.list->dataGeneration(), generation);

    const std::map<std::string, int64_t> stored = m.f.storedNumbers(m.list->listID());
    EXPECT_FALSE(stored.count("b/big.bin"));
    EXPECT_FALSE(stored.count("b/one copy.txt"));
    EXPECT_TRUE(stored.count("a/big.bin"));
    EXPECT_TRUE(stored.count("c/caf\xe9.txt"));
}

// A scan of a tracked folder records what the folder held: a moved copy
// keeps its row and leaves its set; a plain list loses the row. Either way
// the move's journal is gone once the list shows what moved.
TEST(DuplicatesMove, AScanOfATrackedFolderKeepsTheRowsOfMovedCopies) {
    for (bool tracked : {true, false}) {
        MoveFixture m;
        AppModel& app = m.f.app();
        const ListID list = m.list->listID();
        // The untracked case is made from a tracked list, so the scan must have linked the folder
        // first.
        ASSERT_TRUE(m.list->info() && m.list->info()->trackedFolderID) << "one folder scanned";
        if (!tracked) {
            // Unlinking changes the store only. The reload and the new info bring the open list up
            // to date, so that the move sees a list without a tracked folder.
            app.store()->history().unlinkList(list);
            app.reloadLists();
            m.list->setInfo(app.listInfo(list));
        }
        const int64_t rows = app.listInfo(list)->rowCount;
        // Looked up before the move, because afterwards the copy is in no set and can't be found
        // through the report.
        const int64_t record = m.copyAt("b/one copy.txt").first.recordID;
        m.mark("b/one copy.txt");
        ASSERT_TRUE(m.moveAndWait());
        ASSERT_EQ(m.bin.paths.size(), 1u) << tracked;
        // The record itself is kept for a tracked folder and removed otherwise. The row count
        // below has to agree: unchanged when tracked, one less when not.
        EXPECT_EQ(app.store()->views().record(RowID(list, uint32_t(record))).has_value(), tracked);
        EXPECT_EQ(app.listInfo(list)->rowCount, tracked ? rows : rows - 1) << tracked;
        EXPECT_FALSE(m.f.storedNumbers(list).count("b/one copy.txt")) << tracked;
        EXPECT_FALSE(
            std::filesystem::exists(TrashJournal::pathFor(app.libraryPath(), list).bytes()))
            << tracked;
    }
}

TEST(DuplicatesMove, MovingTheOnlyOtherCopyEndsTheSetAndMovesTheFocus) {
    MoveFixture m;
    m.mark("b/one copy.txt");
    m.mark("c/caf\xe9.txt");
    // The number is read out now because the set it comes from is gone after the move.
    const int64_t textSet = m.copyAt("a/one.txt").second->number;
    m.model->setFocusedGroup(textSet);
    ASSERT_TRUE(m.moveAndWait());
    ASSERT_EQ(m.model->report()->groups.size(), 1u);
    EXPECT_NE(m.model->report()->groups[0].number, textSet);
    // Focus was on the set that ended, so it passes to the one that is left.
    EXPECT_EQ(m.model->focusedGroup(), m.model->report()->groups[0].number);
    EXPECT_TRUE(m.model->marked().empty());
    EXPECT_FALSE(m.f.storedNumbers(m.list->listID()).count("a/one.txt"))
        << "a copy without a twin has no set number";
}

TEST(DuplicatesMove, ACopyChangedSinceTheSearchStaysAndNothingElseChanges) {
    MoveFixture m;
    m.mark("b/one copy.txt");
    {
        // Rewrites the file in place with 14 bytes, the length it had before. The size is
        // unchanged, so comparing sizes would not reveal the new contents.
        const int fd = ::open(m.f.tree.path("b/one copy.txt").c_str(), O_WRONLY | O_TRUNC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "other  words!!", 14), 14);
        ::close(fd);
    }
    const auto report = m.model->report();
    // A known notice makes it visible that the move left the notice alone.
    m.model->setNotice("before");
    ASSERT_TRUE(m.moveAndWait());
    EXPECT_TRUE(m.bin.paths.empty());
    EXPECT_EQ(m.model->notice(), "before");
    // The report is the one held before the move: with nothing moved there is no reason to build
    // another.
    EXPECT_EQ(m.model->report(), report);
    EXPECT_EQ(m.model->marked().size(), 1u);
}

TEST(DuplicatesMove, AFailureAfterTheFirstMoveStopsTheRunAndKeepsItsRecord) {
    MoveFixture m;
    m.mark("b/big.bin");
    m.mark("b/one copy.txt");
    m.mark("c/caf\xe9.txt");
    // The first call takes b/big.bin and the second throws. A third would succeed, so finding both
    // text copies still in place shows that the run ended at the failure.
    m.bin.failing = {2};
    ASSERT_TRUE(m.moveAndWait());
    ASSERT_EQ(m.bin.paths.size(), 1u);
    EXPECT_EQ(m.binned(0), "b/big.bin");
    EXPECT_EQ(m.model->notice(),
              "1 copy moved to the Trash, " + ValueFormatter::shared().byteCountText(70000) +
                  " freed. 1 couldn't be moved. The move was stopped before the end.");
    // The move made before the failure is still written to the store: b/big.bin has lost its
    // number, while the copy not moved keeps its own.
    const std::map<std::string, int64_t> stored = m.f.storedNumbers(m.list->listID());
    EXPECT_FALSE(stored.count("b/big.bin"));
    EXPECT_TRUE(stored.count("b/one copy.txt"));
    EXPECT_TRUE(std::filesystem::exists(m.f.tree.path("c/caf\xe9.txt").bytes()));
    EXPECT_EQ(m.model->marked().size(), 2u) << "the copies not reached stay marked";
}

TEST(DuplicatesMove, AFolderReplacedByALinkAfterTheScanMovesNothingOutsideTheList) {
    MoveFixture m;
    m.mark("b/big.bin");
    TempTree outside;
    // The same name and bytes as the marked copy, so that after the swap the old path still leads
    // to a file that looks right by name, size and contents.
    outside.file("big.bin", m.f.big);
    std::filesystem::rename(m.f.tree.path("b").bytes(), m.f.tree.path("b-old").bytes());
    // From here b/big.bin leads through the link to a file outside the scanned folder, which must
    // survive the move.
    std::filesystem::create_directory_symlink(outside.root().bytes(), m.f.tree.path("b").bytes());
    m.model->setNotice("before");
    ASSERT_TRUE(m.moveAndWait());
    EXPECT_TRUE(m.bin.paths.empty());
    EXPECT_TRUE(std::filesystem::exists(outside.path("big.bin").bytes()));
    EXPECT_EQ(m.model->notice(), "before") << "nothing moved, nothing changes";
    EXPECT_TRUE(m.f.storedNumbers(m.list->listID()).count("b/big.bin"));
}

TEST(CopyDetails, TheShownSetsRecordsArriveAndAnEarlierSetsAreDropped) {
    MoveFixture m;
    // A pool of its own lets the test wait for exactly these loads. It is declared before the
    // details so that it outlives them.
    QThreadPool pool;
    CopyDetails details(pool);
    const DuplicateReport& report = *m.model->report();
    int changes = 0;
    QObject::connect(&details, &CopyDetails::recordsChanged, [&] { ++changes; });
    details.load(m.list->store(), m.list->listID(), report.groups[0]);
    // Asked for straight after the first, without running the event loop, so the first set's
    // records can't have been delivered yet.
    details.load(m.list->store(), m.list->listID(), report.groups[1]);
    EXPECT_EQ(details.setNumber(), report.groups[1].number);
    ASSERT_TRUE(pumpUntil([&] { return !details.isLoading(); }));
    pool.waitForDone();
    // Gives a late signal from the first load time to arrive; without this the count of one could
    // be right only because it was taken too early.
    pumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(changes, 1) << "the first set's records were dropped";
    ASSERT_EQ(details.records().size(), 3u);
    for (const Member& copy : report.groups[1].members) {
        auto found = details.records().find(copy.recordID);
        ASSERT_NE(found, details.records().end());
        EXPECT_TRUE(found->second.value(ColumnID::date)) << copy.path.text();
        EXPECT_FALSE(found->second.value(ColumnID::size)) << "only the cells asked for";
    }
}

TEST(DuplicatesMove, MovesThatNeverStart) {
    {
        MoveFixture m;  // no marks
        // Without marks there is no plan, which is a different outcome from the exception for an
        // unsafe one below.
        EXPECT_FALSE(m.model->binPlan());
        m.model->moveMarkedToBin();
        // Checked without running the event loop: a move that had started would show the moving
        // phase here.
        EXPECT_EQ(m.model->phase(), DuplicatesPhase::ready());
    }
    {
        MoveFixture m;
        m.mark("b/big.bin");
        // The mark is valid, so being read-only is the only thing that holds this move back.
        m.list->setIsReadOnly(true);
        m.model->moveMarkedToBin();
        EXPECT_EQ(m.model->phase(), DuplicatesPhase::ready());
    }
    {
        MoveFixture m;  // every copy of a set marked: an unsafe plan
        m.mark("a/one.txt");
        m.mark("b/one copy.txt");
        DuplicatesModel::RecordSet all = m.model->marked();
        all.insert(m.copyAt("c/caf\xe9.txt").first.recordID);
        // Marking copies one at a time would refuse the third. Setting the whole set of marks
        // skips that check, which leaves it to the plan to catch a set with no copy kept.
        m.model->setMarked(all);
        EXPECT_THROW(m.model->binPlan(), BinError);
        // The plan's exception must not come out of this call, or the test would end here.
        m.model->moveMarkedToBin();
        EXPECT_EQ(m.model->phase(), DuplicatesPhase::ready());
    }
    pumpUntil([] { return true; });
}

}  // namespace
}  // namespace kel

// The analyses over a stored list's view: statistics, the image-metadata
// probe and tallies, the duplicate search from shared-size candidates, and
// writing group numbers back.
#include <gtest/gtest.h>

#include "analysis/stats/FolderStatsBuilder.h"
#include "analysis/tests/FolderStatsTestSupport.h"
#include "analysis/views/DuplicatesOfView.h"
#include "analysis/views/FolderStatsOfView.h"
#include "analysis/views/InsightsOfView.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using testing::fileRecord;
using testing::folderRecord;
using testing::viewOf;

// The date and the calendar are fixed, so figures that depend on them don't change with the day or
// the time zone of the machine. Calls that are compared with each other get the same options.
FolderStats::Options statsOptions() {
    return FolderStats::Options(12, testing::utcDate(2024, 6, 15), Calendar::utc(), "/r", 200);
}

class StoreAnalysesTest : public testing::ViewStoreTest {
  protected:
    // Reads the number back through the store, so a test sees what was written and not what the
    // report holds. An absent record, an absent cell and a cell without an integer all give
    // nullopt, so nullopt alone doesn't prove that the row exists.
    std::optional<int64_t> groupOf(ListID list, uint32_t record) {
        std::optional<FileRecord> r = store->views().record(RowID(list, record));
        if (!r) return std::nullopt;
        std::optional<CellValue> cell = r->value(ColumnID::duplicateGroup);
        return cell ? cell->intValue() : std::nullopt;
    }
};

TEST_F(StoreAnalysesTest, StatisticsOfAViewEqualThoseOfItsRecords) {
    // One folder and three files, the last without a size: hence 3 files, 1 folder and 1 file
    // without size below.
    std::vector<FileRecord> records = {
        folderRecord(1, "/r/d", "/r"), fileRecord(2, "/r/d/a.jpg", "/r", 300, FileKind::image),
        fileRecord(3, "/r/b.txt", "/r", 20, FileKind::text),
        fileRecord(4, "/r/d/c.mov", "/r", std::nullopt, FileKind::video)};
    // Indices run one behind the record numbers: records[1] is record 2, the photo, and records[3]
    // is record 4, the video. The values are set before the list is written, so both ways of
    // building the statistics see them.
    records[1].setValue(ColumnID::date, CellValue::date(testing::utcDate(2020, 1, 1)));
    records[1].setValue(ColumnID::cameraMake, CellValue::text("Vela"));
    records[3].setValue(ColumnID::codecs, CellValue::text("hvc1, aac"));
    ListID list = testing::writeList(store, records);
    ViewSpec view = viewOf(list);

    // The same builder result is reached on two ways, by reading the view's rows and by taking the
    // records at once. Comparing the whole structs catches a difference in figures that the checks
    // below don't name.
    FolderStats fromStore = folderStatsOf(*store, view, statsOptions());
    FolderStats fromRecords = folderStatsOf(store->views().allRecords(list), statsOptions());
    EXPECT_EQ(fromStore, fromRecords);
    EXPECT_EQ(fromStore.totals.files, 3);
    EXPECT_EQ(fromStore.totals.folders, 1);
    EXPECT_EQ(fromStore.totals.filesWithoutSize, 1);
    // Only a.jpg names a camera, so the bucket holds one file and its 300 bytes.
    EXPECT_EQ(fromStore.cameras, (std::vector<FolderStats::Bucket>{{"Vela", 1, 300}}));
    // The one text "hvc1, aac" must be split at the comma into two codecs.
    EXPECT_EQ(fromStore.videoCodecs.size(), 2u);
    // a.jpg with 300 bytes comes before b.txt with 20; the video has no size to rank by.
    EXPECT_EQ(fromStore.largestFiles.front().id, 2);

    // Folder rows reach the builder only when the view lists them.
    view.includeFolderRows = false;
    EXPECT_EQ(folderStatsOf(*store, view, statsOptions()).totals.folders, 0);
}

TEST_F(StoreAnalysesTest, AnEmptyView) {
    ListID list = testing::writeList(store, {});
    ViewSpec view = viewOf(list);
    FolderStats stats = folderStatsOf(*store, view, statsOptions());
    // With no rows each analysis must give its empty value and not throw: zero totals, no
    // metadata, a tally of 0 without groups, no cards and a report without groups.
    EXPECT_EQ(stats.totals, FolderStats::Totals{});
    EXPECT_FALSE(Insights::viewHasImageMetadata(*store, view, view.now));
    Insights::Tally t = Insights::tally(QueryFilter::duplicatesOnly(), *store, view, view.now);
    EXPECT_EQ(t.count, 0);
    EXPECT_EQ(t.bytes, 0);
    EXPECT_TRUE(t.groups.empty());
    EXPECT_TRUE(Insights::derive(*store, view, view.now).empty());
    DuplicateReport report = findDuplicates(DuplicateFinder(), *store, view);
    EXPECT_TRUE(report.groups.empty());
    EXPECT_EQ(report.stats.filesConsidered, 0);
}

TEST_F(StoreAnalysesTest, ProbeAndTalliesFollowTheView) {
    FileRecord plain = fileRecord(1, "/r/a.jpg", "/r", 10, FileKind::image);
    FileRecord located = fileRecord(2, "/r/b.jpg", "/r", 20, FileKind::image);
    // A pixel width is enough for the metadata probe to answer yes. It is no latitude, so this
    // image still counts as one without a location.
    located.setValue(ColumnID::pixelWidth, CellValue::integer(640));
    // Two files of size 0 share a size but must not bring up a duplicates card: only two cards are
    // expected below, and they are counted by the card for empty files.
    FileRecord empty = fileRecord(3, "/r/e.txt", "/r", 0, FileKind::text);
    FileRecord empty2 = fileRecord(4, "/r/sub/f.txt", "/r", 0, FileKind::text);
    ListID list =
        testing::writeList(store, {plain, located, empty, empty2, folderRecord(5, "/r/sub", "/r")});
    ViewSpec view = viewOf(list);
    EXPECT_TRUE(Insights::viewHasImageMetadata(*store, view, view.now));

    std::vector<Insight> cards = Insights::derive(*store, view, view.now);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].id, Insight::ID::photosWithoutLocation);
    EXPECT_EQ(cards[0].count, 2);  // no image has a latitude
    // 10 bytes of a.jpg and 20 of b.jpg.
    EXPECT_EQ(cards[0].bytes, 30);
    EXPECT_EQ(cards[1].id, Insight::ID::emptyFiles);
    EXPECT_EQ(cards[1].count, 2);

    // The view's own filter narrows the probe and every tally.
    view.filter = QueryFilter::kind({FileKind::text});
    EXPECT_FALSE(Insights::viewHasImageMetadata(*store, view, view.now));
    // The tally's filter and the view's are combined: this one admits text and images, the view
    // only text, so 2 of the 4 files count.
    Insights::Tally texts = Insights::tally(QueryFilter::kind({FileKind::text, FileKind::image}),
                                            *store, view, view.now);
    EXPECT_EQ(texts.count, 2);
    cards = Insights::derive(*store, view, view.now);
    // With no image left in the view the card for photos is absent, not shown with a count of 0.
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].id, Insight::ID::emptyFiles);
}

TEST_F(StoreAnalysesTest, SearchAndAnnotateOverFilesOnDisk) {
    // The search compares contents, so the records have to name real files. The returned path goes
    // straight into the record.
    auto write = [&](const std::string& name, const std::string& bytes) {
        FilePath path = folder.file(name);
        testing::writeFile(path, bytes);
        return path.bytes();
    };
    const std::string root = folder.path().bytes();
    // The sizes given must be the true ones, as candidates are found by size. Three files share 10
    // bytes but only a and b share contents; d is alone with its 15 bytes and e is empty.
    std::vector<FileRecord> records = {
        fileRecord(1, write("a", "same bytes"), root, 10),
        fileRecord(2, write("b", "same bytes"), root, 10),
        fileRecord(3, write("c", "diff bytes"), root, 10),
        fileRecord(4, write("d", "longer contents"), root, 15),
        fileRecord(5, write("e", ""), root, 0),
    };
    ListID list = testing::writeList(store, records, root);
    ViewSpec view = viewOf(list);
    view.sort = {QuerySort{ColumnID::name, false}};

    DuplicateReport report = findDuplicates(DuplicateFinder(), *store, view);
    ASSERT_EQ(report.groups.size(), 1u);
    ASSERT_EQ(report.groups[0].members.size(), 2u);
    EXPECT_EQ(report.groups[0].members[0].recordID, 1);
    EXPECT_EQ(report.groups[0].members[1].recordID, 2);
    // Five files are listed and the four that hold bytes are counted, d among them although no
    // other file has its size.
    EXPECT_EQ(report.stats.filesConsidered, 4);

    annotate(report, *store, view);
    EXPECT_EQ(groupOf(list, 1), 1);
    EXPECT_EQ(groupOf(list, 2), 1);
    EXPECT_EQ(groupOf(list, 3), std::nullopt);
    // The cards get only the store and the view, so they can know the groups only from the stored
    // numbers: annotate has to run first. Two files of 10 bytes form the group, and keeping one
    // frees 10.
    std::vector<Insight> cards = Insights::derive(*store, view, view.now);
    ASSERT_FALSE(cards.empty());
    EXPECT_EQ(cards[0].id, Insight::ID::duplicates);
    EXPECT_EQ(cards[0].count, 2);
    EXPECT_EQ(cards[0].reclaimableBytes, 10);
}

TEST_F(StoreAnalysesTest, AnnotatingReplacesTheNumbersOfTheViewOnly) {
    ListID list = testing::writeList(
        store, {fileRecord(1, "/r/a.jpg", "/r", 5), fileRecord(2, "/r/b.jpg", "/r", 5),
                fileRecord(3, "/r/c.jpg", "/r", 5), fileRecord(4, "/r/d.png", "/r", 5)});
    // Starting state: records 1 and 2 in group 3, record 4 in group 8, record 3 in none.
    store->views().storeDuplicateGroups(
        {{RowID(list, 1), 3}, {RowID(list, 2), 3}, {RowID(list, 4), 8}});
    ViewSpec view = viewOf(list);
    // Leaves d.png, record 4, outside the view, so its number 8 must outlive both calls of
    // annotate.
    view.filter = QueryFilter::extensions({"jpg"});
    view.foldersFirst = true;

    // The report is made by hand and no search runs, so its paths need not exist on disk.
    DuplicateReport report;
    DuplicateGroup group;
    group.number = 5;
    group.members = {{1, FilePath("/r/a.jpg"), std::nullopt},
                     {3, FilePath("/r/c.jpg"), std::nullopt}};
    report.groups = {group};
    annotate(report, *store, view);
    EXPECT_EQ(groupOf(list, 1), 5);             // was 3, now in group 5
    EXPECT_EQ(groupOf(list, 2), std::nullopt);  // marked, in no group
    EXPECT_EQ(groupOf(list, 3), 5);
    EXPECT_EQ(groupOf(list, 4), 8);  // outside the view

    // A report without groups still clears the view: records 1 and 3 lose their 5, and record 2
    // stays without a number.
    annotate(DuplicateReport{}, *store, view);
    for (uint32_t r : {1u, 2u, 3u}) EXPECT_EQ(groupOf(list, r), std::nullopt) << r;
    EXPECT_EQ(groupOf(list, 4), 8);

    // A record number that can't be a row refuses the write.
    report.groups[0].members.push_back({-1, FilePath("/r/x"), std::nullopt});
    // Records 1 and 3 come before the bad member in the same group, yet record 1 must stay
    // unnumbered: the write is refused whole, not broken off halfway.
    EXPECT_THROW(annotate(report, *store, view), FileStoreError);
    EXPECT_EQ(groupOf(list, 1), std::nullopt);
}

// A superseded computation of the statistics or the cards stops at its next
// row instead of reading the view (the cards four or five times) to its end.
TEST_F(StoreAnalysesTest, ReadsStopWhenTheirTokenIsCancelled) {
    std::vector<FileRecord> records;
    for (int64_t i = 0; i < 50; ++i)
        records.push_back(fileRecord(i, "/r/f" + std::to_string(i) + ".txt", "/r", 0));
    ListID list = testing::writeList(store, records);
    ViewSpec view = viewOf(list);
    CancellationSource source;
    // Cancelled before any call, so the exceptions don't depend on timing.
    source.cancel();
    EXPECT_THROW(folderStatsOf(*store, view, statsOptions(), source.token()), CancellationError);
    EXPECT_THROW(Insights::derive(*store, view, view.now, source.token()), CancellationError);
    EXPECT_THROW(Insights::tally(QueryFilter::andOf({}), *store, view, view.now, source.token()),
                 CancellationError);
    // Not cancelled: the cards as before, the empty files among them.
    std::vector<Insight> cards =
        Insights::derive(*store, view, view.now, CancellationSource().token());
    // A token that is never cancelled must leave the result equal to that of a call without one.
    EXPECT_EQ(cards, Insights::derive(*store, view, view.now));
    ASSERT_FALSE(cards.empty());
    EXPECT_EQ(cards.back().id, Insight::ID::emptyFiles);
}

}  // namespace
}  // namespace kel

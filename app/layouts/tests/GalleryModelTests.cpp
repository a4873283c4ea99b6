/*
 * Drives the gallery model against a fake list and library, with queries and record reads running
 * on a private thread pool. A test schedules a state, lets the event loop apply it, waits for the
 * pool, and then checks rows, signals and counters. The fake can hold a query open, which makes
 * the overlap of reloads repeatable. Further tests cover the static helpers that choose captions,
 * pictures and thumbnail sizes, where no event loop is needed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <condition_variable>
#include <mutex>

#include "app/layouts/GalleryModel.h"

namespace kel {
namespace {

const ListID kGalleryList(9);

// Rows from `first` up to but not including `last`, with the record number equal to the loop
// index, so in an unfiltered list a row's number is also its item index.
std::vector<RowID> galleryRows(int64_t first, int64_t last) {
    std::vector<RowID> rows;
    for (int64_t i = first; i < last; ++i) rows.emplace_back(kGalleryList, uint32_t(i));
    return rows;
}

// The list and the library the model reads: the view, the ordered rows
// and a media query that can be held until released. Records 1000 and up
// are missing from the library.
struct FakeGallerySource {
    ViewSpec spec;
    std::vector<RowID> ordered = galleryRows(0, 50);
    std::vector<RowID> media = galleryRows(0, 20);
    std::mutex mutex;
    std::condition_variable released;
    // Guarded by `mutex`, since the query reads it on a pool thread while the test changes it.
    bool holding = false;
    // Counted on the pool thread, under the lock; the tests read it and `lastQuery` once the query
    // is over.
    int queries = 0;
    std::optional<ViewSpec> lastQuery;

    // The callbacks keep a pointer to this fake, so it has to outlive the model that is given
    // them.
    GallerySource source() {
        GallerySource s;
        s.viewSpec = [this] {
            ViewSpec copy = spec;
            // Each request gets a new reference time. Two specs of the same view therefore differ
            // in `now`, and a model that compared it would take every refresh for a new view.
            copy.now = TimePoint::now();
            return copy;
        };
        s.orderedIDs = [this] { return ordered; };
        s.query = [this](const ViewSpec& asked) {
            std::unique_lock lock(mutex);
            ++queries;
            lastQuery = asked;
            // The wait comes before `media` is read, so rows set while the query is held are the
            // ones it returns.
            released.wait(lock, [&] { return !holding; });
            return media;
        };
        return s;
    }
    GalleryPager::Reads reads() {
        GalleryPager::Reads r;
        r.store = [](std::span<const RowID> rows) {
            std::vector<FileRecord> records;
            for (RowID row : rows) {
                // A missing record is simply left out, so the answer can be shorter than the rows
                // asked for.
                if (row.record() >= 1000) continue;
                FileRecord record;
                record.id = row.record();
                record.url = FilePath("/pictures/" + std::to_string(row.record()) + ".jpg");
                record.setValue(ColumnID::size, CellValue::integer(1500));
                records.push_back(record);
            }
            return records;
        };
        return r;
    }
    void hold() {
        std::lock_guard lock(mutex);
        holding = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            holding = false;
        }
        released.notify_all();
    }
};

GalleryState stateOf(int64_t version, bool mediaOnly = false) {
    GalleryState state;
    state.version = version;
    state.mediaOnly = mediaOnly;
    return state;
}

std::shared_ptr<const GalleryRowSet> selectionOf(std::initializer_list<uint32_t> records) {
    auto set = std::make_shared<GalleryRowSet>();
    for (uint32_t r : records) set->insert(RowID(kGalleryList, r));
    return set;
}

class GalleryModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        model_ = std::make_unique<GalleryModel>(
            new GalleryPager(fake_.reads(), kGalleryList, &pool_), fake_.source(), &pool_);
        // A model that is not attached drops the states scheduled on it, so each test starts
        // attached and the one about detaching undoes it.
        model_->setAttached(true);
    }
    // The order matters. A held query has to be released first or waitForDone() would not return,
    // and the results it posted are then delivered while the model still exists.
    void TearDown() override {
        fake_.release();
        pool_.waitForDone();
        QCoreApplication::processEvents();
        model_.reset();
    }
    // Applies the pending state and waits for a running query's rows.
    void turn() {
        // A scheduled state is applied when events are processed, so this first pass is what
        // starts a query; the last one delivers anything still posted.
        QCoreApplication::processEvents();
        // A failed assertion here leaves the helper, not the calling test, which goes on to its
        // own checks.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model_->isQuerying(); }, 5000));
        QCoreApplication::processEvents();
    }

    // Declared before the model so that the fake and the pool are destroyed after it.
    FakeGallerySource fake_;
    QThreadPool pool_;
    std::unique_ptr<GalleryModel> model_;
};

TEST(GalleryCaptionTest, RawValuesLabelsAndHeights) {
    struct Case {
        GalleryCaption caption;
        const char* raw;
        const char* label;
        double height;
    };
    for (const Case& c : {Case{GalleryCaption::none, "none", "No Captions", 4},
                          Case{GalleryCaption::name, "name", "Names", 22},
                          Case{GalleryCaption::details, "details", "Names and Details", 36}}) {
        EXPECT_EQ(galleryCaptionRawValue(c.caption), c.raw);
        EXPECT_EQ(galleryCaptionLabel(c.caption), c.label);
        EXPECT_EQ(galleryCaptionHeight(c.caption), c.height);
        EXPECT_EQ(galleryCaptionFromRawValue(c.raw), c.caption);
        EXPECT_EQ(galleryCaptionSetting(std::string(c.raw)), c.caption);
    }
    // Stored values have to match exactly, including case and spaces. Anything else is no caption
    // when parsed, and details when read as a setting.
    for (const char* stored : {"", "Name", "details ", "abc"}) {
        EXPECT_FALSE(galleryCaptionFromRawValue(stored)) << stored;
        EXPECT_EQ(galleryCaptionSetting(std::string(stored)), GalleryCaption::details) << stored;
    }
    EXPECT_EQ(galleryCaptionSetting(std::nullopt), GalleryCaption::details);
}

// Dimensions take the place of the size once they are known. Units are decimal: 2,500,000 bytes
// are 2.5 MB or 2,500 KB.
TEST(GalleryCaptionTest, DetailLineIsTheContactSheetsOne) {
    FileRecord photo;
    photo.url = FilePath("/p/a.jpg");
    photo.kind = FileKind::image;
    photo.setValue(ColumnID::size, CellValue::integer(2500000));
    EXPECT_EQ(CaptionFormatter(SizeUnit::mb).caption(photo), "2.5 MB");
    EXPECT_EQ(CaptionFormatter(SizeUnit::kb).caption(photo), "2,500 KB");
    photo.setValue(ColumnID::dimensions, CellValue::text("4000 \u00d7 3000"));
    EXPECT_EQ(CaptionFormatter(SizeUnit::mb).caption(photo), "4000 \u00d7 3000");
}

TEST_F(GalleryModelTest, TheFirstStateLoadsAndDoesNotScroll) {
    QSignalSpy layout(model_.get(), &GalleryModel::layoutValuesChanged);
    QSignalSpy scroll(model_.get(), &GalleryModel::scrollWanted);
    QSignalSpy count(model_.get(), &GalleryModel::countChanged);
    GalleryState state = stateOf(1);
    state.side = 240;
    state.caption = GalleryCaption::name;
    model_->schedule(state);
    // Scheduling alone changes nothing; the rows come with the next pass of the event loop.
    EXPECT_EQ(model_->rowCount(), 0);
    turn();
    EXPECT_EQ(model_->rowCount(), 50);
    EXPECT_EQ(model_->side(), 240);
    EXPECT_EQ(model_->captionHeight(), 22);
    EXPECT_EQ(layout.count(), 1);
    EXPECT_EQ(scroll.count(), 0);
    ASSERT_EQ(count.count(), 1);
    EXPECT_EQ(count.at(0).at(0).toLongLong(), 50);
    EXPECT_EQ(model_->reloadCount(), 1);
}

// The cases build on each other, since each starts from the state the one before left applied. The
// numbers are the expected reloads, layout changes, refreshes of visible items and selection
// requests. A reload asks for the selection again, as items may have moved, and sends no separate
// refresh of the visible items.
TEST_F(GalleryModelTest, EachChangeDoesOnlyItsOwnWork) {
    model_->schedule(stateOf(1));
    turn();
    struct Case {
        const char* what;
        std::function<void(GalleryState&)> change;
        int reloads, layouts, reconfigures, selections;
    };
    const std::vector<Case> cases{
        {"side only", [](GalleryState& s) { s.side = 300; }, 0, 1, 1, 0},
        {"caption only", [](GalleryState& s) { s.caption = GalleryCaption::none; }, 0, 1, 1, 0},
        {"size unit only", [](GalleryState& s) { s.sizeUnit = SizeUnit::kb; }, 0, 0, 1, 0},
        {"selection only",
         [](GalleryState& s) {
             s.selection = selectionOf({3, 4, 9});
         },
         0, 0, 0, 1},
        {"version", [](GalleryState& s) { ++s.version; }, 1, 0, 0, 1},
        {"version and side", [](GalleryState& s) { ++s.version, s.side = 90; }, 1, 1, 0, 1},
        {"nothing", [](GalleryState&) {}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        GalleryState state = *model_->applied();
        c.change(state);
        QSignalSpy layout(model_.get(), &GalleryModel::layoutValuesChanged);
        QSignalSpy reconfigure(model_.get(), &GalleryModel::visibleItemsChanged);
        QSignalSpy selection(model_.get(), &GalleryModel::selectionWanted);
        // reloadCount() runs for the model's whole life, so the case is judged by the difference.
        const int reloads = model_->reloadCount();
        model_->schedule(state);
        turn();
        EXPECT_EQ(model_->reloadCount() - reloads, c.reloads) << c.what;
        EXPECT_EQ(layout.count(), c.layouts) << c.what;
        EXPECT_EQ(reconfigure.count(), c.reconfigures) << c.what;
        EXPECT_EQ(selection.count(), c.selections) << c.what;
    }
    // What the whole run leaves behind: the unit, caption and selection of the earlier cases
    // survive the later reloads, and the side is the 90 set last. Rows 3, 4 and 9 become two
    // ranges with inclusive ends.
    EXPECT_EQ(model_->formatter().sizeUnit(), SizeUnit::kb);
    EXPECT_EQ(model_->captionHeight(), 4);
    EXPECT_EQ(model_->side(), 90);
    EXPECT_EQ(model_->wantedSelection(), (GalleryRanges{{3, 4}, {9, 9}}));
}

// No events run between the three calls, so each starts from the same applied state and replaces
// the pending one before it.
TEST_F(GalleryModelTest, ThreeStatesInOneTurnApplyOnceWithTheThird) {
    model_->schedule(stateOf(1));
    turn();
    const int applies = model_->applyCount();
    for (double side : {100.0, 200.0, 333.0}) {
        GalleryState state = *model_->applied();
        state.side = side;
        model_->schedule(state);
    }
    turn();
    EXPECT_EQ(model_->applyCount() - applies, 1);
    EXPECT_EQ(model_->side(), 333);
}

// The state is neither applied nor kept for later: attaching afterwards would find nothing
// pending.
TEST_F(GalleryModelTest, WithoutAViewAStateIsDropped) {
    model_->setAttached(false);
    model_->schedule(stateOf(1));
    turn();
    EXPECT_FALSE(model_->applied());
    EXPECT_FALSE(model_->hasPending());
    EXPECT_EQ(model_->rowCount(), 0);
}

// The 20 rows show that the query's answer is used and not the 50 ordered rows. The list's own
// filter is kept and joined with the media kinds, so both have to match.
TEST_F(GalleryModelTest, MediaOnlyQueriesImagesAndVideosWithoutFolderRows) {
    fake_.spec.filter = QueryFilter::extensions({"jpg"});
    model_->schedule(stateOf(1, true));
    turn();
    EXPECT_EQ(model_->rowCount(), 20);
    ASSERT_TRUE(fake_.lastQuery);
    EXPECT_FALSE(fake_.lastQuery->includeFolderRows);
    EXPECT_EQ(fake_.lastQuery->filter,
              QueryFilter::allOf({QueryFilter::extensions({"jpg"}),
                                  QueryFilter::kind({FileKind::image, FileKind::video})}));
}

// Versions 2 and 3 arrive while the query for version 1 is held. They are merged into one repeat,
// which gives two queries in total and not three.
TEST_F(GalleryModelTest, ReloadsDuringAQueryGiveExactlyOneMore) {
    fake_.hold();
    model_->schedule(stateOf(1, true));
    QCoreApplication::processEvents();
    ASSERT_TRUE(model_->isQuerying());
    for (int64_t version : {2, 3}) {
        model_->schedule(stateOf(version, true));
        QCoreApplication::processEvents();
    }
    // Set before release(), whose lock makes the new rows visible to the waiting query.
    fake_.media = galleryRows(0, 7);
    fake_.release();
    turn();
    // The first turn may end with the held query; the second covers the repeat that follows it.
    turn();
    EXPECT_EQ(fake_.queries, 2);
    EXPECT_EQ(model_->queryCount(), 2);
    EXPECT_EQ(model_->rowCount(), 7);
}

// Whether to scroll depends on the view's query and not on the version: new rows under the same
// spec keep the position, a changed filter moves it. The target is the lowest selected item still
// present, or -1 when nothing is selected.
TEST_F(GalleryModelTest, ASameKeyRefreshKeepsTheScrollANewFilterScrollsToTheLowestSelected) {
    QSignalSpy scroll(model_.get(), &GalleryModel::scrollWanted);
    GalleryState state = stateOf(1);
    state.selection = selectionOf({30, 12, 40});
    model_->schedule(state);
    turn();
    state.version = 2;  // new rows of the same view
    fake_.ordered = galleryRows(0, 60);
    model_->schedule(state);
    turn();
    EXPECT_EQ(scroll.count(), 0);
    EXPECT_EQ(model_->rowCount(), 60);

    fake_.spec.filter = QueryFilter::extensions({"png"});
    // Items now start at row 20, so row 30 is item 30 - 20 = 10.
    fake_.ordered = galleryRows(20, 45);  // row 12 is gone; 30 is item 10
    state.version = 3;
    model_->schedule(state);
    turn();
    ASSERT_EQ(scroll.count(), 1);
    EXPECT_EQ(scroll.at(0).at(0).toLongLong(), 10);

    fake_.spec.filter = QueryFilter::extensions({"gif"});
    state.version = 4;
    state.selection.reset();
    model_->schedule(state);
    turn();
    ASSERT_EQ(scroll.count(), 2);
    EXPECT_EQ(scroll.at(1).at(0).toLongLong(), -1);  // the top
}

TEST_F(GalleryModelTest, ALargeSelectionIsMappedOnThePoolAndScrollsWhenMapped) {
    // The 5000 extra keep both the rows and the selection, which leaves out the first 100, above
    // the threshold for mapping on the pool.
    const int64_t count = int64_t(GalleryModel::kSelectionOnPoolAbove) + 5000;
    fake_.ordered = galleryRows(0, count);
    GalleryState state = stateOf(1);
    model_->schedule(state);
    turn();
    QSignalSpy scroll(model_.get(), &GalleryModel::scrollWanted);
    auto selected = std::make_shared<GalleryRowSet>();
    for (RowID row : galleryRows(100, count)) selected->insert(row);
    state.selection = selected;
    model_->schedule(state);
    QCoreApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model_->isMappingSelection(); }, 5000));
    // All rows from 0 are listed, so row numbers and item numbers agree and the selection is one
    // inclusive range.
    EXPECT_EQ(model_->wantedSelection(), (GalleryRanges{{100, count - 1}}));

    // New rows of another view: the scroll waits for the mapping.
    fake_.spec.filter = QueryFilter::extensions({"png"});
    fake_.ordered = galleryRows(50, count);
    state.version = 2;
    model_->schedule(state);
    QCoreApplication::processEvents();
    EXPECT_TRUE(model_->isMappingSelection());
    // The lowest selected item is not known until the mapping ends, so no scroll may be sent yet.
    EXPECT_EQ(scroll.count(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scroll.count() == 1; }, 5000));
    // The list now starts at row 50: row 100 is item 50, and the last row, count - 1, is item
    // count - 51.
    EXPECT_EQ(scroll.at(0).at(0).toLongLong(), 50);
    EXPECT_EQ(model_->wantedSelection(), (GalleryRanges{{50, count - 51}}));
}

// Equality of these keys has to leave out `now`, which changes with each request, yet notice the
// media switch and the search text.
TEST_F(GalleryModelTest, QueryKeysIgnoreTheReferenceTime) {
    GalleryQueryKey a{ViewSpec{}, true};
    GalleryQueryKey b = a;
    b.spec.now = TimePoint::fromReferenceSeconds(5);
    EXPECT_TRUE(a == b);
    b.mediaOnly = false;
    EXPECT_FALSE(a == b);
    GalleryQueryKey c = a;
    c.spec.nameSearch = "\"x\"*";
    EXPECT_FALSE(a == c);
}

// Row 500 is not among the ids and is dropped. On the way back the range 49 to 80 is cut to the 50
// loaded rows, so 3 + 1 + 1 = 5 rows come out.
TEST_F(GalleryModelTest, SelectionMapsBothWaysByRanges) {
    const std::vector<RowID> ids = galleryRows(0, 10);
    GalleryRowSet rows{ids[1], ids[2], ids[3], ids[7], RowID(kGalleryList, 500)};
    EXPECT_EQ(GalleryModel::itemsOfRows(ids, rows), (GalleryRanges{{1, 3}, {7, 7}}));
    model_->schedule(stateOf(1));
    turn();
    const GalleryRowSet back = model_->rowsOfItems({{1, 3}, {7, 7}, {49, 80}});
    EXPECT_EQ(back.size(), 5u);
    EXPECT_TRUE(back.count(RowID(kGalleryList, 49)));
}

// The last field of the expected picture is the bucket still to be requested. A cached picture of
// another size is shown meanwhile and the wanted 256 is requested all the same; an exact hit or a
// folder requests nothing.
TEST(GalleryPictureTest, PicturesFollowTheCacheAndTheRecord) {
    using Kind = GalleryPicture::Kind;
    FileRecord file;
    file.url = FilePath("/p/a.jpg");
    FileRecord folder = file;
    folder.isDirectory = true;
    // Copied from the folder, so it is a directory as well; being a package has to win, and it is
    // given a thumbnail and not the folder icon.
    FileRecord package = folder;
    package.isPackage = true;
    struct Case {
        const char* what;
        const FileRecord* record;
        std::optional<int> cached;
        GalleryPicture expected;
    };
    const int kMax = GalleryPicture::kFolder;
    for (const Case& c : {
             Case{"no record", nullptr, 256, {Kind::nothing, 0, std::nullopt}},
             Case{"folder", &folder, 256, {Kind::folderIcon, kMax, std::nullopt}},
             Case{"package", &package, std::nullopt, {Kind::placeholder, 0, 256}},
             Case{"exact", &file, 256, {Kind::image, 256, std::nullopt}},
             Case{"other bucket", &file, 768, {Kind::image, 1, 256}},
             Case{"miss", &file, std::nullopt, {Kind::placeholder, 0, 256}},
         })
        EXPECT_EQ(GalleryModel::choosePicture(c.record, 256, c.cached), c.expected) << c.what;

    // The arriving bucket comes first, the shown one second. A smaller picture does not replace a
    // larger one, anything replaces the low markers 0 and 1, and a folder icon's marker is too
    // high for a thumbnail to replace.
    EXPECT_FALSE(GalleryModel::replacesShown(192, 384));
    EXPECT_TRUE(GalleryModel::replacesShown(384, 1));
    EXPECT_TRUE(GalleryModel::replacesShown(192, 0));
    EXPECT_FALSE(GalleryModel::replacesShown(768, kMax));
}

// A cell 172 wide gets 192 at ratio 1.0, and twice that when no ratio is known. At ratio 2.0 a
// cell of 412 covers 824 pixels and still gets 768, so a bucket can be smaller than the cell.
TEST(GalleryPictureTest, BucketsFollowTheCellWidthAndPixelRatio) {
    EXPECT_EQ(GalleryModel::thumbnailBucket(172, 1.0), 192);
    EXPECT_EQ(GalleryModel::thumbnailBucket(172, std::nullopt), 384);
    EXPECT_EQ(GalleryModel::thumbnailBucket(92, 1.0), 128);
    EXPECT_EQ(GalleryModel::thumbnailBucket(412, 2.0), 768);
}

// An accepted delivery also becomes the shown bucket, while a refused one leaves it as it was. A
// row with no shown bucket refuses every size tried here.
TEST_F(GalleryModelTest, DeliveriesNeverShrinkWhatShows) {
    const RowID row(kGalleryList, 3);
    EXPECT_FALSE(model_->acceptDelivery(row, 256));  // not on screen
    model_->setShownBucket(row, 384);
    EXPECT_FALSE(model_->acceptDelivery(row, 192));
    EXPECT_EQ(model_->shownBucket(row), 384);
    model_->setShownBucket(row, GalleryPicture::kOtherBucket);
    EXPECT_TRUE(model_->acceptDelivery(row, 192));
    EXPECT_EQ(model_->shownBucket(row), 192);
}

TEST_F(GalleryModelTest, AnUnreadableRecordGivesAnEmptyItemThatNeitherOpensNorDrags) {
    fake_.ordered = {RowID(kGalleryList, 1), RowID(kGalleryList, 1001)};
    GalleryState state = stateOf(1);
    model_->schedule(state);
    turn();
    // Called for its side effect, as its result is still empty. Both rows come with the same read,
    // so once item 0 is ready item 1 is known to be absent.
    model_->data(model_->index(0), GalleryModel::NameRole);  // asks for the page
    ASSERT_TRUE(QTest::qWaitFor([&] { return model_->readyRecord(0).has_value(); }, 5000));
    EXPECT_EQ(model_->data(model_->index(0), GalleryModel::NameRole).toString(), "1.jpg");
    // The fake's 1500 bytes are 1.5 KB, shown rounded as 2.
    EXPECT_EQ(model_->data(model_->index(0), GalleryModel::DetailRole).toString(), "2 KB");
    EXPECT_EQ(model_->data(model_->index(1), GalleryModel::ItemStateRole).toInt(),
              int(GalleryPager::ItemState::absent));
    EXPECT_EQ(model_->data(model_->index(1), GalleryModel::NameRole).toString(), "");
    EXPECT_FALSE(model_->readyRecord(1));
    // The range covers both items, but the absent one is left out, so a caller can get fewer
    // records than items.
    EXPECT_EQ(model_->readyRecords({{0, 1}}).size(), 1u);
}

}  // namespace
}  // namespace kel

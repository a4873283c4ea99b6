// The table model over a real list: its cells, the folder rule, the path's
// two parts, the check boxes, the drag data, and the consistency of every
// insert, remove and dataChanged through refreshes, sorts, a filter to no
// rows and removals (QAbstractItemModelTester).
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QSignalSpy>

#include "app/list/TableColumnPlan.h"
#include "app/list/tests/ListViewTestSupport.h"
#include "app/table/FileCells.h"
#include "app/table/FileTableModel.h"
#include "store/FileStore.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using namespace kel::testing;

// Fails the test on any complaint of the model tester.
class ModelTesterComplaints {
  public:
    // Qt has one message handler per process, so the one found here is kept and put back by the
    // destructor. Instances must therefore end in the reverse order of their making.
    ModelTesterComplaints() { previous_ = qInstallMessageHandler(&ModelTesterComplaints::handle); }
    ~ModelTesterComplaints() { qInstallMessageHandler(previous_); }
    static int count() { return complaints_; }

  private:
    // Static because Qt takes a plain function pointer, and so the count is shared by all
    // instances and isn't set back to 0 by a new one. Debug and info messages are dropped; a
    // warning or anything graver fails the running test.
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtDebugMsg && type != QtInfoMsg) {
            ++complaints_;
            ADD_FAILURE() << message.toStdString();
        }
    }
    static inline int complaints_ = 0;
    QtMessageHandler previous_ = nullptr;
};

// A store with one list of 300 files spread over the folders d0 to d6. Sizes rise with the file's
// number from 1000 to 1299, no two alike, so a sort by size has exactly one right order.
class FileTableModelTest : public ViewStoreTest {
  protected:
    void SetUp() override {
        ViewStoreTest::SetUp();
        std::vector<FileRecord> records;
        for (int i = 0; i < 300; ++i)
            records.push_back(
                fileRecord(i, "/r/d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".txt",
                           "/r", 1000 + i, FileKind::text));
        list = writeList(store, records);
        info = store->lists().info(list);
    }
    // The pool is emptied first and the posted events run second: a read that ends puts its result
    // in the main thread's queue, and the other order could leave that result for the next test.
    void TearDown() override {
        ListViewModel::backgroundPool().waitForDone();
        QCoreApplication::processEvents();
    }
    std::unique_ptr<ListViewModel> makeList() {
        auto model = std::make_unique<ListViewModel>(store, list, info, preferences);
        EXPECT_TRUE(settle(*model));
        return model;
    }
    // Waits for the reads the model started, and their results.
    static void finishReads(FileTableModel& model) {
        // Waiting for the pool isn't enough, since pages on screen are read on the source's own
        // thread and results still have to be delivered on this one. Both in-flight sets must be
        // empty while events are being pumped.
        EXPECT_TRUE(pumpListUntil([&] {
            ListViewModel::backgroundPool().waitForDone();
            return model.source().inFlight().empty() && model.source().visibleInFlight().empty();
        }));
        QCoreApplication::processEvents();
    }
    static std::shared_ptr<const std::vector<RowID>> idsOf(const ListViewModel& list) {
        return std::make_shared<const std::vector<RowID>>(list.orderedIDs());
    }
    static int section(std::string_view identifier) { return *sectionOfIdentifier(identifier); }

    ListID list{0};
    std::optional<KelvaneInfo> info;
    std::shared_ptr<Preferences> preferences = Preferences::inMemory();
};

TEST_F(FileTableModelTest, RowsStartAsPlaceholdersAndFillInPlaceWhenTheirPageArrives) {
    auto listModel = makeList();
    FileTableModel model(*listModel, nullptr);
    model.setVisibleRows([] { return std::pair{0, 30}; });
    // The source hands back for refilling just those placeholder rows that are on screen by this
    // test. Row 3 passes it, so the arrival of its page can show up as dataChanged.
    model.source().isRowShown = [](int row) { return row < 30; };
    model.applyIDs(idsOf(*listModel), listModel->dataGeneration());
    ASSERT_EQ(model.rowCount(), 300);
    const QModelIndex name = model.index(3, section("name"));
    EXPECT_TRUE(name.data(PlaceholderRole).toBool());
    EXPECT_EQ(name.data().toString(), "");
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    finishReads(model);
    ASSERT_GE(changed.count(), 1);
    // Row 3 is the one row whose data was asked for, hence the one placeholder to refill, although
    // the page that was read holds rows 0 to 49.
    EXPECT_EQ(changed.front().at(0).toModelIndex().row(), 3);
    EXPECT_FALSE(name.data(PlaceholderRole).toBool());
    // The order of the view isn't assumed: the file's number comes from the id at row 3, and the
    // folder follows from it, so number 10 would have to show "d3/".
    const uint32_t number = listModel->orderedIDs()[3].record();
    const QString file = QString("f%1.txt").arg(number);
    EXPECT_EQ(name.data().toString(), file);
    EXPECT_EQ(model.index(3, section("size")).data(Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(name.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    const PathParts parts = model.index(3, section("path")).data(PathPartsRole).value<PathParts>();
    EXPECT_EQ(parts.parent, QString("d%1/").arg(number % 7));
    EXPECT_EQ(parts.name, file);
}

TEST_F(FileTableModelTest, ANewViewChangesTheCountAtTheEndAndAnnouncesOnlyTheVisibleRows) {
    auto listModel = makeList();
    FileTableModel model(*listModel, nullptr);
    model.setVisibleRows([] { return std::pair{10, 20}; });
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
    std::vector<RowID> ids = listModel->orderedIDs();
    model.applyIDs(std::make_shared<const std::vector<RowID>>(ids), 0);
    ASSERT_EQ(inserted.count(), 1);
    // Argument 0 is the parent index; 1 and 2 are the first and last row, both included, so 300
    // new rows read 0 to 299.
    EXPECT_EQ(inserted[0].at(1).toInt(), 0);
    EXPECT_EQ(inserted[0].at(2).toInt(), 299);
    // The visible range {10, 20} is half open while dataChanged names its last row, hence 19. The
    // other 290 rows aren't announced.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0].at(0).toModelIndex().row(), 10);
    EXPECT_EQ(changed[0].at(1).toModelIndex().row(), 19);
    ids.resize(120);
    model.applyIDs(std::make_shared<const std::vector<RowID>>(ids), 0);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0].at(1).toInt(), 120);
    EXPECT_EQ(removed[0].at(2).toInt(), 299);
    // A reset would make an attached view drop its selection and current item, so a new view of
    // the list has to get by with inserts, removals and dataChanged.
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(layout.count(), 0);
}

TEST_F(FileTableModelTest, StaysConsistentThroughRefreshesSortsAFilterToNothingAndRemovals) {
    // Declared before the tester and so destroyed after it: complaints made up to the tester's end
    // are still caught.
    ModelTesterComplaints complaints;
    auto listModel = makeList();
    FileTableModel model(*listModel, nullptr);
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    std::pair<int, int> visible{0, 25};
    // Captured by reference, so assigning `visible` further down moves the window without another
    // call.
    model.setVisibleRows([&] { return visible; });
    // A scan: the rows grow in steps.
    const std::vector<RowID> all = listModel->orderedIDs();
    // The first step applies an empty view to an empty model; the later ones add 40, 80 and 180
    // rows at the end.
    for (size_t count : {0u, 40u, 120u, 300u}) {
        model.applyIDs(
            std::make_shared<const std::vector<RowID>>(all.begin(), all.begin() + long(count)), 0);
        for (int row = 0; row < model.rowCount() && row < 30; ++row)
            model.index(row, section("name")).data();
        finishReads(model);
    }
    // Sorts, then a search that matches nothing, then back.
    listModel->setSort({QuerySort{ColumnID::size, false}});
    ASSERT_TRUE(settle(*listModel));
    model.applyIDs(idsOf(*listModel), listModel->dataGeneration());
    // The cache outlives the sort, but the row now on top is f299 with the largest size, 1000 +
    // 299, and its record wasn't read for the earlier views. The name is empty until the page this
    // call asks for has arrived.
    EXPECT_EQ(model.index(0, section("name")).data().toString(), "");
    finishReads(model);
    EXPECT_EQ(model.index(0, section("name")).data().toString(), "f299.txt");
    listModel->setSearchText("nothing-matches-this");
    ASSERT_TRUE(settle(*listModel));
    model.applyIDs(idsOf(*listModel), listModel->dataGeneration());
    EXPECT_EQ(model.rowCount(), 0);
    listModel->setSearchText("");
    ASSERT_TRUE(settle(*listModel));
    model.applyIDs(idsOf(*listModel), listModel->dataGeneration());
    EXPECT_EQ(model.rowCount(), 300);
    // Removals: rows leave the store, the data generation moves on.
    visible = {280, 300};
    // The ids are gathered before the store is changed, because the list's order is replaced by
    // the refresh that follows.
    std::vector<RowID> removed;
    for (RowID id : listModel->orderedIDs())
        if (id.record() % 2 == 0) removed.push_back(id);
    store->lists().removeRecords(removed);
    listModel->setDataGeneration(listModel->dataGeneration() + 1);
    listModel->scheduleRefresh();
    ASSERT_TRUE(settle(*listModel));
    // The visible range still says {280, 300} although 150 rows are left, so this covers a range
    // that lies wholly past the end of the model.
    model.applyIDs(idsOf(*listModel), listModel->dataGeneration());
    finishReads(model);
    // Of the numbers 0 to 299 the 150 even ones were removed.
    EXPECT_EQ(model.rowCount(), 150);
    EXPECT_EQ(ModelTesterComplaints::count(), 0);
}

TEST_F(FileTableModelTest, ACheckBoxOfASelectedRowChecksTheWholeSelectionWithOneNotice) {
    auto listModel = makeList();
    FileTableModel model(*listModel, nullptr);
    model.setVisibleRows([] { return std::pair{0, 30}; });
    model.applyIDs(idsOf(*listModel), 0);
    // One cell is enough: a miss on row 0 reads its whole page, rows 0 to 49, and with it the
    // other rows this test touches.
    model.index(0, 0).data();
    finishReads(model);
    const std::vector<RowID>& ids = listModel->orderedIDs();
    std::vector<int> selected = {0, 1, 2};
    // Plays the part of the table's selection: a row within it stands for all three ids, any other
    // row for itself alone. `ids` refers to the list model's own array, so the list must not be
    // refreshed while this is in use.
    model.checkTargets = [&](int row) {
        if (std::find(selected.begin(), selected.end(), row) == selected.end())
            return std::vector<RowID>{ids[size_t(row)]};
        return std::vector<RowID>{ids[0], ids[1], ids[2]};
    };
    QSignalSpy notices(listModel.get(), &ListViewModel::checkedChanged);
    const QModelIndex box = model.index(1, section("checked"));
    EXPECT_EQ(box.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(box.data(Qt::AccessibleTextRole).toString(), "Checked");
    EXPECT_TRUE(model.flags(box) & Qt::ItemIsUserCheckable);
    ASSERT_TRUE(model.setData(box, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(notices.count(), 1);
    EXPECT_EQ(listModel->checked().size(), 3u);
    EXPECT_EQ(model.index(2, section("checked")).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // An unselected row changes alone.
    ASSERT_TRUE(model.setData(model.index(5, section("checked")), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(listModel->checked().size(), 4u);
    // Unchecking row 1 takes the three selected ids out of the four checked, which leaves row 5.
    // The notices come to three because each setData gives one, however many ids it changes.
    ASSERT_TRUE(model.setData(box, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(listModel->checked().size(), 1u);
    EXPECT_EQ(notices.count(), 3);
}

TEST_F(FileTableModelTest, DragDataCarriesTheExactBytesOfEachPathPercentEncoded) {
    // As a scan stores them: the exact bytes in the URL, the path cell
    // filled in from it.
    std::vector<FileRecord> records = {fileRecord(0, "/r/caf\xE9 menu.txt", "/r", 5),
                                       fileRecord(1, "/r/line\nbreak", "/r", 6)};
    // The lone byte E9 isn't valid UTF-8, so a path held as text could not carry it. With the cell
    // cleared, the exact bytes can come just from the URL.
    for (FileRecord& record : records) record.setValue(ColumnID::path, std::nullopt);
    const ListID other = writeList(store, records);
    ListViewModel listModel(store, other, store->lists().info(other), preferences);
    ASSERT_TRUE(settle(listModel));
    FileTableModel model(listModel, nullptr);
    model.setVisibleRows([] { return std::pair{0, 2}; });
    model.applyIDs(idsOf(listModel), 0);
    model.index(0, 0).data();
    finishReads(model);
    EXPECT_TRUE(model.supportedDragActions() == Qt::CopyAction);
    // The two indexes lie in different columns, 2 and 5, because a drag is about rows: the path is
    // the row's, whichever cell stands for it. The caller owns the object returned.
    std::unique_ptr<QMimeData> mime(model.mimeData({model.index(0, 2), model.index(1, 5)}));
    ASSERT_TRUE(mime);
    const QByteArray uris = mime->data("text/uri-list");
    // E9 becomes %E9 and the space %20. The line break in the second name has to become %0A, since
    // text/uri-list ends each entry with a line break and a raw one would cut the path in two.
    EXPECT_TRUE(uris.contains("file:///r/caf%E9%20menu.txt\r\n")) << uris.toStdString();
    EXPECT_TRUE(uris.contains("file:///r/line%0Abreak\r\n")) << uris.toStdString();
    // On screen the invalid byte turns into U+FFFD, which is EF BF BD in UTF-8. That loss is
    // confined to the display; the URI above kept the byte.
    EXPECT_EQ(model.index(0, section("name")).data().toString(),
              QString::fromUtf8("caf\xEF\xBF\xBD menu.txt"));
}

TEST_F(FileTableModelTest, AThumbnailRepaintsOnlyTheVisibleRowThatShowsItsPath) {
    auto listModel = makeList();
    FileTableModel model(*listModel, nullptr);
    model.setVisibleRows([] { return std::pair{0, 30}; });
    model.applyIDs(idsOf(*listModel), 0);
    model.index(0, 0).data();
    finishReads(model);
    // The pointer holds only until the cache next changes, so the path is copied out of it before
    // the model is used again.
    const FileRecord* shown = model.source().record(4);
    ASSERT_NE(shown, nullptr);
    const std::string path = shown->url.bytes();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.thumbnailArrived(path);
    EXPECT_EQ(changed.count(), 0);  // thumbnails are off
    model.cells().setShowsThumbnails(true);
    model.thumbnailArrived(path);
    ASSERT_EQ(changed.count(), 1);
    const QModelIndex cell = changed[0].at(0).toModelIndex();
    EXPECT_EQ(cell.row(), 4);
    EXPECT_EQ(cell.column(), section("artwork"));
    // Both corners of the change are the same index: a single cell is repainted, not the whole
    // row.
    EXPECT_EQ(changed[0].at(1).toModelIndex(), cell);
    model.thumbnailArrived("/r/not/shown.jpg");
    EXPECT_EQ(changed.count(), 1);
}

FileRecord cellsRecord(const std::string& path, const std::string& root) {
    return fileRecord(1, path, root, 10);
}

TEST(FileCellsTest, ThePathShowsItsParentRelativeToTheScanRoot) {
    // The parent is made relative only when the root matches whole path components: "/rx/a.txt"
    // begins with "/r" but isn't inside it, so "/rx/" stays in full. Slashes at the end of the
    // root make no difference, so "/r//" acts as "/r". With the root "/" a file directly in it has
    // an empty parent, while "/x/a.txt" keeps its leading slash. Bytes that aren't UTF-8 become
    // U+FFFD in both parts.
    struct Case {
        std::string path, root, parent, name;
    } cases[] = {
        {"/r/a.txt", "/r", "", "a.txt"},
        {"/r/x/y/a.txt", "/r", "x/y/", "a.txt"},
        {"/other/a.txt", "/r", "/other/", "a.txt"},
        {"/a.txt", "/", "", "a.txt"},
        {"/x/a.txt", "/", "/x/", "a.txt"},
        {"/r/x/a.txt", "/r/", "x/", "a.txt"},
        {"/r/a.txt", "/r//", "", "a.txt"},
        {"/rx/a.txt", "/r", "/rx/", "a.txt"},
        {"/r/\xFF/a\xFE", "/r", "\xEF\xBF\xBD/", "a\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        const PathParts parts = FileCells::pathParts(cellsRecord(c.path, c.root));
        EXPECT_EQ(parts.parent.toStdString(), c.parent) << c.path << " in " << c.root;
        EXPECT_EQ(parts.name.toStdString(), c.name) << c.path << " in " << c.root;
    }
}

TEST_F(FileTableModelTest, FolderSizesShowOnlyWhenTheScanComputedThem) {
    auto listModel = makeList();
    FileCells cells(*listModel, nullptr);
    FileRecord folder = folderRecord(1, "/r/d", "/r");
    folder.setValue(ColumnID::size, CellValue::integer(4096));
    FileRecord package = folder;
    package.isPackage = true;
    // The folder holds a size of 4096 throughout, so an empty cell comes from the rule and not
    // from a missing value. The rule looks at the profile in the list's info; this is a copy of
    // it, so each change must be passed on with setInfo before the cells are asked.
    KelvaneInfo record = *info;
    record.profile = ScanProfile();
    record.profile->calculateFolderSizes = false;
    listModel->setInfo(record);
    EXPECT_EQ(cells.cellText(folder, ColumnID::size), "");
    // A package shows its size even when folder sizes weren't computed.
    EXPECT_NE(cells.cellText(package, ColumnID::size), "");
    record.profile->calculateFolderSizes = true;
    listModel->setInfo(record);
    EXPECT_NE(cells.cellText(folder, ColumnID::size), "");
}

TEST_F(FileTableModelTest, TheIssueExplanationShowsOnlyInTheNameColumn) {
    auto listModel = makeList();
    FileCells cells(*listModel, nullptr);
    FileRecord record = fileRecord(1, "/r/a.mov", "/r", 10);
    record.issues = RecordIssues::mediaTimedOut();
    EXPECT_FALSE(cells.data(&record, "name", IssueRole).toString().isEmpty());
    EXPECT_TRUE(cells.data(&record, "size", IssueRole).toString().isEmpty());
    // A row whose record hasn't been read has no record to give, so the cell must answer a null
    // one with an empty explanation.
    EXPECT_TRUE(cells.data(nullptr, "name", IssueRole).toString().isEmpty());
}

// A name holding a right-to-left override would read "evilexe.txt": every
// cell shows the override as a visible mark instead, names and paths alike.
TEST_F(FileTableModelTest, FormattingCharactersInNamesShowAsVisibleMarks) {
    auto listModel = makeList();
    FileCells cells(*listModel, nullptr);
    // U+2067 and U+202E have no glyph of their own and would only reorder the text around them.
    // The mark put in their place is six plain characters, a backslash, "u" and four hex digits,
    // which is why the expected strings double the backslash.
    const FileRecord record = fileRecord(1, "/r/d\u2067x/evil\u202Etxt.exe", "/r", 10);
    EXPECT_EQ(cells.data(&record, "name", Qt::DisplayRole).toString().toStdString(),
              "evil\\u202Etxt.exe");
    EXPECT_EQ(cells.data(&record, "path", Qt::DisplayRole).toString().toStdString(),
              "/r/d\\u2067x/evil\\u202Etxt.exe");
    // The plain path text above keeps the scan root, while the parts leave it out: "/r/" is gone
    // and the parent starts at "d". Both must show the marks.
    const PathParts parts = cells.data(&record, "path", PathPartsRole).value<PathParts>();
    EXPECT_EQ(parts.name.toStdString(), "evil\\u202Etxt.exe");
    EXPECT_EQ(parts.parent.toStdString(), "d\\u2067x/");
}

TEST_F(FileTableModelTest, ThumbnailsTakeTheRootsOnceAndWidenTheArtworkColumn) {
    auto listModel = makeList();
    FolderAccess access(preferences);
    // The cells get a bare pointer to the access, which is declared first and therefore outlives
    // them.
    FileCells cells(*listModel, &access);
    EXPECT_EQ(cells.artworkColumnWidth(), 20);
    // The result tells whether the setting changed, so the same call repeated gives false and a
    // caller can skip laying out the column again.
    EXPECT_TRUE(cells.setShowsThumbnails(true));
    EXPECT_FALSE(cells.setShowsThumbnails(true));
    EXPECT_NE(cells.thumbnailAccess(), nullptr);
    EXPECT_EQ(cells.artworkColumnWidth(), 34);
    EXPECT_TRUE(cells.setShowsThumbnails(false));
    // Turning thumbnails off lets go of the access that turning them on took, and the column
    // returns from 34 to 20.
    EXPECT_EQ(cells.thumbnailAccess(), nullptr);
    EXPECT_EQ(cells.artworkColumnWidth(), 20);
}

}  // namespace
}  // namespace kel

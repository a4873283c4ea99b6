// The clicks of the Insights screen on a real open list: showFiles folds
// the list's filter in force with the clicked one, clears the quick and
// smart filters, takes a given sort and shows the table, and the rows the
// table then shows are those `kelvane export` gives for the same filter: a
// three-word camera label, a tag, a genre in another case, a column's
// "(none)" (files only) and a year of creation dates in Tokyo around New
// Year. "Show" selects and reveals one file in the outline, and the
// duplicates links open the list's duplicates screen, again when it is
// open already.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/insights/InsightFilters.h"
#include "app/insights/InsightsActions.h"
#include "app/list/ListViewModel.h"
#include "app/list/tests/ListViewTestSupport.h"
#include "app/window/tests/support/WindowHarness.h"
#include "model/DateCoding.h"
#include "store/write/ListWriter.h"
#include "testing/Files.h"
#include "testing/StoreTestSupport.h"

namespace kel {
namespace {

using namespace kel::testing;
using Bucket = FolderStats::Bucket;
using Paths = std::set<std::string>;

class InsightsActionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        f.make();
        list = writeFixtureList();
        f.model->reloadLists();
        f.model->setSidebarSelection(SidebarItem::list(list));
        open = f.model->openList();
        ASSERT_NE(open, nullptr);
        ASSERT_TRUE(settle(*open));
        open->setLayout(ListViewModel::Layout::insights);
    }
    void TearDown() override {
        ListViewModel::backgroundPool().waitForDone();
        QCoreApplication::processEvents();
    }

    static TimePoint at(const char* iso) { return *KelDateCoding::parseISODate(iso); }

    // /R with a folder Sub, photos by one camera written four ways (and a
    // fifth without a model), a video and a Nikon photo, two songs, a file
    // without an extension and a PDF.
    ListID writeFixtureList() {
        auto writer = f.model->store()->lists().makeListWriter(
            "Fixture", std::nullopt, {FilePath("/R")}, std::nullopt, "test",
            TimePoint::fromReferenceSeconds(800000000));
        ScanStructure structure;
        structure.roots.push_back({FilePath("/R"), true});
        structure.folders.push_back({FilePath("/R/Sub"), 0, false});
        writer->addStructure(structure);
        std::vector<FileRecord> records;
        records.push_back(folderRecord(0, "/R/Sub", "/R"));
        auto add = [&](const std::string& name, FileKind kind, int64_t size,
                       std::vector<std::pair<ColumnID, std::string>> texts,
                       std::optional<TimePoint> created = std::nullopt) {
            FileRecord r = fileRecord(int64_t(records.size()), "/R/" + name, "/R", size, kind);
            for (auto& [column, value] : texts) r.setValue(column, CellValue::text(value));
            if (created) r.setValue(ColumnID::dateCreated, CellValue::date(*created));
            records.push_back(std::move(r));
        };
        using C = ColumnID;
        // Created 01:00 on 1 January 2021 in Tokyo.
        add("a.jpg", FileKind::image, 100,
            {{C::cameraMake, "Canon"}, {C::cameraModelName, "EOS R5"}}, at("2020-12-31T16:00:00Z"));
        // 23:00 on 31 December 2020 in Tokyo.
        add("b.jpg", FileKind::image, 200,
            {{C::cameraMake, "Canon EOS"}, {C::cameraModelName, "R5"}}, at("2020-12-31T14:00:00Z"));
        // The last second of 2021 in Tokyo.
        add("c.jpg", FileKind::image, 3, {{C::cameraModelName, "Canon EOS R5"}},
            at("2021-12-31T14:59:59Z"));
        // Midnight, 1 January 2022 in Tokyo.
        add("d.jpg", FileKind::image, 4, {{C::cameraMake, "Canon EOS R5"}},
            at("2021-12-31T15:00:00Z"));
        add("e.mp4", FileKind::video, 500,
            {{C::cameraMake, "Canon"}, {C::cameraModelName, "EOS R5"}});
        add("f.jpg", FileKind::image, 6,
            {{C::cameraMake, "Canon"}, {C::cameraModelName, "EOS R6"}});
        add("song.mp3", FileKind::audio, 50, {{C::genre, "Jazz"}, {C::tags, "work, 2024"}});
        add("other.mp3", FileKind::audio, 2, {{C::genre, "Jazz Fusion"}, {C::tags, "home"}});
        add("noext", FileKind::other, 10, {{C::tags, "work"}});
        add("doc.pdf", FileKind::pdf, 20, {});
        writer->appendBatch(records);
        const ListID id = writer->listID();
        writer->finish();
        return id;
    }

    InsightsActions actions(InsightsYearDate yearDate = InsightsYearDate::modified) {
        return InsightsActions(*f.model, *open, InsightsMeasure::bytes, yearDate,
                               *Calendar::gregorian("Asia/Tokyo"));
    }

    // The paths the open list shows now.
    Paths shown() {
        EXPECT_TRUE(settle(*open));
        Paths paths;
        FileStore& store = *f.model->store();
        for (const FileRecord& r : store.views().records(store.views().viewIDs(open->viewSpec())))
            paths.insert(r.path());
        return paths;
    }

    // The paths `kelvane export` gives for the list under `filter`.
    Paths exported(const std::optional<QueryFilter>& filter) {
        const std::string home = f.folder.path().text();
        std::string command = "HOME='" + home + "' XDG_CONFIG_HOME='" + home + "/config' '" +
                              KEL_KELVANE + "' export " + std::to_string(list.rawValue) +
                              " --format csv --columns path --library '" + f.library().text() + "'";
        if (filter) command += " --filter '" + filter->toJson().dump() + "'";
        const std::string text = commandOutput(command + " 2>/dev/null");
        Paths paths;
        size_t start = text.find('\n');  // past the header
        while (start != std::string::npos && start + 1 < text.size()) {
            const size_t end = text.find('\n', start + 1);
            std::string line = text.substr(start + 1, end - start - 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) paths.insert(line);
            start = end;
        }
        return paths;
    }

    // Runs `click` on a list without filters and checks the table against
    // the tool and against `expected`.
    void expectClickShows(const std::function<void()>& click, const Paths& expected) {
        open->setExtraFilter(std::nullopt);
        open->setQuickFilter(QuickFilter{});
        open->setLayout(ListViewModel::Layout::insights);
        ASSERT_TRUE(settle(*open));
        click();
        EXPECT_EQ(open->layout(), ListViewModel::Layout::list);
        const Paths table = shown();
        EXPECT_EQ(table, expected);
        EXPECT_EQ(table, exported(open->extraFilter()));
    }

    BreakdownRow rowNamed(const std::vector<BreakdownRow>& rows, const std::string& id) {
        for (const BreakdownRow& r : rows)
            if (r.id == id) return r;
        ADD_FAILURE() << "no row " << id;
        return {};
    }

    WindowFixture f;
    ListID list{0};
    ListViewModel* open = nullptr;
};

TEST_F(InsightsActionsTest, EveryKindOfRowShowsWhatTheCommandLineExports) {
    const InsightsActions clicks = actions(InsightsYearDate::created);

    // The camera label of three words, in every way the make and model
    // can spell it; the video and the other model stay out.
    const std::vector<BreakdownRow> cameras = clicks.statRows(
        {{"Canon EOS R5", 5, 807}}, [](const std::string& l) { return cameraFilter(l); });
    expectClickShows(cameras[0].action, {"/R/a.jpg", "/R/b.jpg", "/R/c.jpg", "/R/d.jpg"});

    // A tag.
    const std::vector<BreakdownRow> tags =
        clicks.columnRows(ColumnID::tags, {{"work", 2, 60}, {"(none)", 8, 0}});
    const Paths tagged = exported(columnValueFilter(ColumnID::tags, "work"));
    EXPECT_TRUE(tagged.contains("/R/song.mp3") && tagged.contains("/R/noext")) << tagged.size();
    expectClickShows(rowNamed(tags, "work").action, tagged);

    // A genre written in another case matches it, and only it.
    const std::vector<BreakdownRow> genres =
        clicks.columnRows(ColumnID::genre, {{"JAZZ", 1, 50}, {"(none)", 9, 0}});
    expectClickShows(rowNamed(genres, "JAZZ").action, {"/R/song.mp3"});

    // "(none)": the files without a genre, not the folder.
    expectClickShows(rowNamed(genres, "(none)").action,
                     {"/R/a.jpg", "/R/b.jpg", "/R/c.jpg", "/R/d.jpg", "/R/e.mp4", "/R/f.jpg",
                      "/R/noext", "/R/doc.pdf"});

    // An extension's "(none)": files only as well.
    expectClickShows(clicks.extensionRow({"(none)", 1, 10}).action, {"/R/noext"});

    // 2021 by creation date in Tokyo, a key with a sign.
    expectClickShows([&] { clicks.showYear("+2021"); }, {"/R/a.jpg", "/R/c.jpg"});
    expectClickShows([&] { clicks.showYear("2020"); }, {"/R/b.jpg"});
}

TEST_F(InsightsActionsTest, ShowFilesFoldsTheFiltersInForceAndKeepsSearchAndScope) {
    QuickFilter quick;
    quick.largerThan = 5;
    open->setQuickFilter(quick);
    open->setSmartFilterID(Uuid::random());
    open->setSmartFilterName("Big ones");
    open->setSearchText("s");
    ASSERT_TRUE(settle(*open));
    const std::optional<QueryFilter> before = open->filter();
    ASSERT_TRUE(before);
    // Larger than 5 bytes and named with a word beginning with "s".
    EXPECT_EQ(shown(), (Paths{"/R/song.mp3"}));

    const InsightsActions clicks = actions();
    const std::vector<BreakdownRow> tags =
        clicks.columnRows(ColumnID::tags, {{"work", 2, 60}, {"home", 1, 2}});
    rowNamed(tags, "work").action();
    EXPECT_TRUE(open->quickFilter().isEmpty());
    EXPECT_FALSE(open->smartFilterID());
    EXPECT_FALSE(open->smartFilterName());
    EXPECT_EQ(open->searchText(), "s");
    EXPECT_EQ(open->extraFilter(),
              QueryFilter::andOf({*before, columnValueFilter(ColumnID::tags, "work")}));
    EXPECT_EQ(open->layout(), ListViewModel::Layout::list);
    EXPECT_EQ(shown(), (Paths{"/R/song.mp3"}));
    open->setSearchText("");
    // Without the search: larger than 5 bytes and tagged work.
    EXPECT_EQ(shown(), (Paths{"/R/song.mp3", "/R/noext"}));
    EXPECT_EQ(shown(), exported(open->extraFilter()));

    // Without a filter in force the row's filter stands alone; a sort is
    // taken, an empty one leaves the sort alone.
    open->setExtraFilter(std::nullopt);
    const std::vector<QuerySort> bySize = {{ColumnID::size, false}};
    clicks.showFiles(kindFilter(FileKind::audio), bySize);
    EXPECT_EQ(open->extraFilter(), kindFilter(FileKind::audio));
    EXPECT_EQ(open->sort(), bySize);
    open->setExtraFilter(std::nullopt);
    clicks.showFiles(std::nullopt, {});
    EXPECT_EQ(open->extraFilter(), std::nullopt);
    EXPECT_EQ(open->sort(), bySize);
    clicks.showKind(FileKind::pdf);
    EXPECT_EQ(shown(), (Paths{"/R/doc.pdf"}));
}

TEST_F(InsightsActionsTest, AKeyThatIsNoYearDoesNothing) {
    const InsightsActions clicks = actions();
    for (const char* key : {"unknown", "99999999999999999999", "", "20 21"}) {
        clicks.showYear(key);
        EXPECT_EQ(open->extraFilter(), std::nullopt) << key;
        EXPECT_EQ(open->layout(), ListViewModel::Layout::insights) << key;
    }
    // Modified dates test the modification date column.
    EXPECT_EQ(clicks.yearFilter(2021).as<ColumnPredicate>()->column, ColumnID::date);
    EXPECT_EQ(actions(InsightsYearDate::created).yearFilter(2021).as<ColumnPredicate>()->column,
              ColumnID::dateCreated);
}

TEST_F(InsightsActionsTest, RowsOfABreakdown) {
    const InsightsActions clicks = actions();
    // Equal sizes by key as bytes; "(other)" and "(none)" last even when larger.
    const std::vector<Bucket> buckets = {{"(none)", 9, 900}, {"banana", 1, 5}, {"(other)", 8, 800},
                                         {"apple", 1, 5},    {"Zebra", 1, 5},  {"big", 1, 50}};
    std::vector<std::string> keys;
    for (const Bucket& b : clicks.orderedBuckets(buckets)) keys.push_back(b.key);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"big", "Zebra", "apple", "banana", "(other)", "(none)"}));
    const InsightsActions byCount(*f.model, *open, InsightsMeasure::count,
                                  InsightsYearDate::modified);
    keys.clear();
    for (const Bucket& b : byCount.orderedBuckets({{"b", 1, 50}, {"a", 2, 5}, {"c", 1, 50}}))
        keys.push_back(b.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "c"}));

    EXPECT_TRUE(clicks.columnRows(ColumnID::genre, {}).empty());
    EXPECT_TRUE(clicks.columnRows(ColumnID::genre, {{"(none)", 3, 30}}).empty());
    const std::vector<BreakdownRow> rows =
        clicks.columnRows(ColumnID::genre, {{"(none)", 3, 30}, {"(other)", 1, 1}});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].label, "Other");
    EXPECT_FALSE(rows[0].action);
    EXPECT_EQ(rows[1].id, "(none)");
    EXPECT_EQ(rows[1].label, "No value");
    EXPECT_TRUE(rows[1].action);
    EXPECT_EQ(rows[1].count, 3);
    EXPECT_EQ(rows[1].bytes, 30);
    EXPECT_FALSE(rows[1].color);

    const BreakdownRow other = clicks.extensionRow({"(other)", 1, 1});
    EXPECT_EQ(other.label, "Other");
    EXPECT_FALSE(other.action);
    EXPECT_EQ(clicks.extensionRow({"(none)", 1, 1}).label, "No extension");
    EXPECT_EQ(clicks.extensionRow({"jpg", 1, 1}).label, "jpg");
    const std::vector<BreakdownRow> plain = clicks.statRows({{"x", 1, 1}}, nullptr);
    EXPECT_FALSE(plain[0].action);
}

TEST_F(InsightsActionsTest, ShowAFileAndReviewDuplicates) {
    const InsightsActions clicks = actions();
    open->setLayout(ListViewModel::Layout::list);
    clicks.showFile({7, "/R/song.mp3", 50, std::nullopt});
    const RowID row(list, 7);
    EXPECT_EQ(open->selection(), ListViewModel::RowSet{row});
    EXPECT_EQ(open->revealRequest(), row);
    EXPECT_EQ(open->layout(), ListViewModel::Layout::tree);

    EXPECT_FALSE(clicks.duplicatesSearched());
    int selections = 0;
    QObject::connect(f.model.get(), &AppModel::sidebarSelectionChanged, [&] { ++selections; });
    clicks.reviewDuplicates();
    EXPECT_EQ(f.model->sidebarSelection(), SidebarItem::duplicates(list));
    clicks.reviewDuplicates();
    EXPECT_EQ(selections, 2);
}

}  // namespace
}  // namespace kel

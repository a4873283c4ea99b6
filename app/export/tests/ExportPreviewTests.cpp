/*
 * Checks how an export preview is built from a sample of rows and how builds are scheduled when
 * settings change. The build tests make rows in memory, pass counting read callbacks to
 * buildExportPreview, then check both the resulting content and how many rows were fetched to get
 * it. The scheduling tests set keys on a scheduler and run the Qt event loop until a pool job's
 * content appears. Checks that need a rendered page depend on the media module and are left out
 * when it cannot be loaded.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <future>
#include <map>

#include "app/export/ExportPreview.h"
#include "app/export/ExportPreviewScheduler.h"
#include "app/values/ValueFormatter.h"
#include "metadata/MediaModule.h"

namespace kel {
namespace {

// The size is 2,500,000 plus n, so row 0 formats as "2.5 MB" in the workbook test. An empty name
// gets a default built from n, which keeps rows distinct.
FileRecord previewRecord(int64_t n, FileKind kind, std::string name = {}) {
    FileRecord r;
    r.id = n;
    if (name.empty())
        name = "file" + std::to_string(n) + (kind == FileKind::image ? ".jpg" : ".txt");
    r.url = FilePath("/data/" + name);
    r.kind = kind;
    r.values.set(ColumnID::name, CellValue::text(name));
    r.values.set(ColumnID::path, CellValue::text(r.url.text()));
    r.values.set(ColumnID::size, CellValue::integer(2'500'000 + n));
    return r;
}

// A list in memory whose reads are counted.
struct FakeList {
    // A record's id must equal its index here, because lookups use the id as a position. listOf
    // keeps to this by numbering from 0.
    std::vector<FileRecord> records;
    int kindReads = 0;
    std::vector<size_t> kindReadSizes;
    int recordReads = 0;
    size_t recordsRead = 0;
    // Only the row ID read throws when this is set, so a failure shows up at the first step of
    // reading.
    bool failing = false;

    // The callbacks capture this and update the counters in place, so the list must outlive them
    // and must not be moved while they are in use.
    ExportPreviewReads reads() {
        ExportPreviewReads r;
        r.rowIDs = [this] {
            if (failing) throw std::runtime_error("disk I/O error");
            std::vector<RowID> ids;
            for (const FileRecord& record : records) ids.emplace_back(record.id);
            return std::make_shared<const std::vector<RowID>>(std::move(ids));
        };
        auto byID = [this](std::span<const RowID> ids, bool whole) {
            std::vector<FileRecord> out;
            for (RowID id : ids) {
                FileRecord record = records.at(size_t(id.rawValue));
                // A kind read returns records without cell values, so code that took them for full
                // records would have no name or size to show.
                if (!whole) {
                    FileRecord bare;
                    bare.id = record.id;
                    bare.url = record.url;
                    bare.kind = record.kind;
                    record = bare;
                }
                out.push_back(record);
            }
            return out;
        };
        r.kinds = [this, byID](std::span<const RowID> ids) {
            ++kindReads;
            kindReadSizes.push_back(ids.size());
            return byID(ids, false);
        };
        r.records = [this, byID](std::span<const RowID> ids) {
            ++recordReads;
            recordsRead += ids.size();
            return byID(ids, true);
        };
        return r;
    }
};

// With no kindOf each row is a text file, and with no nameOf, or an empty result from it,
// previewRecord picks the name.
FakeList listOf(size_t count, std::function<FileKind(size_t)> kindOf = {},
                std::function<std::string(size_t)> nameOf = {}) {
    FakeList list;
    for (size_t i = 0; i < count; ++i)
        list.records.push_back(previewRecord(int64_t(i), kindOf ? kindOf(i) : FileKind::text,
                                             nameOf ? nameOf(i) : std::string()));
    return list;
}

ExportPreviewRequest request(ExportKind kind, ExportRowScope scope = ExportRowScope::view) {
    ExportPreviewRequest r;
    r.kind = kind;
    r.scope = scope;
    r.options = ExportOptions({ColumnID::name, ColumnID::size}, SizeUnit::automatic, {}, "Trip");
    // A fixed locale and time zone keep the expected texts from depending on the machine that runs
    // the tests.
    r.options.locale = "en_US";
    r.options.timeZone = "UTC";
    r.contact = {"Trip", 4, SizeUnit::automatic};
    // The callback ignores its path and returns default-constructed bytes, so the made-up /data
    // files need not exist.
    r.provider = ThumbnailProvider::make(64, [](const FilePath&, double, double, double,
                                                ThumbnailFormat) { return ThumbnailBytes(); });
    return r;
}

// A last line without a newline still counts: "a\nb" and "a\nb\n" both give 2, and empty text
// gives 0.
size_t lineCount(const std::string& text) {
    return size_t(std::count(text.begin(), text.end(), '\n')) +
           (text.empty() || text.back() == '\n' ? 0 : 1);
}

// Loading is tried for real, and only MediaModuleError means the module is absent; another
// exception would still fail the test.
bool haveMediaModule() {
    try {
        mediaModule();
        return true;
    } catch (const MediaModuleError&) {
        return false;
    }
}

TEST(ExportPreviewBuild, TextSamplesSayHowManyRowsAreLeftOut) {
    FakeList five = listOf(5);
    ExportPreviewContent small = buildExportPreview(request(ExportKind::csv), five.reads());
    ASSERT_EQ(small.kind, ExportPreviewContent::Kind::text);
    EXPECT_EQ(lineCount(small.text), 6u) << small.text;  // header and 5 rows
    EXPECT_EQ(small.text.find("more rows"), std::string::npos);

    FakeList many = listOf(1234);
    ExportPreviewContent large = buildExportPreview(request(ExportKind::csv), many.reads());
    ASSERT_EQ(large.kind, ExportPreviewContent::Kind::text);
    EXPECT_TRUE(large.text.ends_with("\n(1,222 more rows)")) << large.text;
    // The header, 12 sampled rows and the closing note make 14 lines; 1,234 - 12 gives the 1,222
    // in the note.
    EXPECT_EQ(lineCount(large.text), 14u);
    EXPECT_EQ(many.recordReads, 1);
    EXPECT_EQ(many.recordsRead, 12u);
}

TEST(ExportPreviewBuild, LongTextIsCutAtSixThousandCharacters) {
    // Names of "é" (two bytes each) make the cut fall among multi-byte characters.
    FakeList list = listOf(30, {}, [](size_t i) {
        // Twelve sampled names of over 600 characters come to more than 7,200, enough to pass the
        // 6,000 limit.
        std::string name;
        for (int k = 0; k < 600; ++k) name += "\u00e9";
        return name + std::to_string(i);
    });
    ExportPreviewContent content = buildExportPreview(request(ExportKind::json), list.reads());
    ASSERT_EQ(content.kind, ExportPreviewContent::Kind::text);
    // The ellipsis marks the cut and stands before the row note, so the note survives the cut. 30
    // rows less the 12 sampled leaves 18.
    const std::string tail = "\n\u2026\n(18 more rows)";
    ASSERT_TRUE(content.text.ends_with(tail)) << content.text.substr(content.text.size() - 40);
    const std::string kept = content.text.substr(0, content.text.size() - tail.size());
    size_t characters = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx, so skipping them counts characters, not
    // bytes.
    for (unsigned char c : kept)
        if ((c & 0xC0) != 0x80) ++characters;
    EXPECT_EQ(characters, 6000u);
    EXPECT_EQ(cutPreviewText("ab\u00e9", 2), "ab\n\u2026");
    // The text is 3 characters but 4 bytes long, so a limit counted in bytes would wrongly cut it
    // here.
    EXPECT_EQ(cutPreviewText("ab\u00e9", 3), "ab\u00e9");
}

TEST(ExportPreviewBuild, TablesShowTwelveRowsOfTheTotal) {
    FakeList fifty = listOf(50);
    ExportPreviewContent html = buildExportPreview(request(ExportKind::html), fifty.reads());
    ASSERT_EQ(html.kind, ExportPreviewContent::Kind::table);
    EXPECT_EQ(html.rows.size(), 12u);
    EXPECT_EQ(html.total, 50);
    EXPECT_EQ(html.headers.size(), 2u);
    EXPECT_FALSE(html.icons);

    FakeList twelve = listOf(12);
    EXPECT_EQ(buildExportPreview(request(ExportKind::html), twelve.reads()).total, 12);
}

TEST(ExportPreviewBuild, WorkbookCellsUseTheExportUnitAndIcons) {
    FakeList list = listOf(3, [](size_t i) { return i == 1 ? FileKind::text : FileKind::image; });
    const SizeUnit before = ValueFormatter::shared().unit();
    ExportPreviewRequest r = request(ExportKind::xlsx);
    r.options.sizeUnit = SizeUnit::mb;
    r.options.includeThumbnails = true;
    ExportPreviewContent content = buildExportPreview(r, list.reads());
    ASSERT_EQ(content.kind, ExportPreviewContent::Kind::table);
    EXPECT_EQ(content.rows.at(0).at(1), "2.5 MB");
    ASSERT_TRUE(content.icons);
    EXPECT_TRUE(content.icons->at(0));
    EXPECT_FALSE(content.icons->at(1));  // a text file has no icon
    // The build must apply the export's own unit without changing the one in the shared formatter.
    EXPECT_EQ(ValueFormatter::shared().unit(), before);
    r.options.includeThumbnails = false;
    EXPECT_FALSE(buildExportPreview(r, list.reads()).icons);
}

TEST(ExportPreviewBuild, PdfSampleCountsTheWholeScope) {
    // The source holds 40 records but reports the total it was given, 100, while its batches
    // deliver just the 40.
    PreviewSource source(listOf(40).records, 100);
    EXPECT_EQ(source.count({}), 100);
    size_t delivered = 0;
    auto stream = source.batches();
    while (auto batch = stream->next({})) delivered += batch->size();
    EXPECT_EQ(delivered, 40u);

    if (!haveMediaModule()) GTEST_SKIP() << "the media module is not built";
    FakeList hundred = listOf(100);
    ExportPreviewContent content = buildExportPreview(request(ExportKind::pdf), hundred.reads());
    ASSERT_EQ(content.kind, ExportPreviewContent::Kind::page) << content.text;
    EXPECT_EQ(content.text, "First page");
    EXPECT_LE(std::max(content.page.width(), content.page.height()), 900);
    EXPECT_EQ(hundred.recordsRead, 40u);
}

TEST(ExportPreviewBuild, ContactSheetLooksForPicturesByKind) {
    FakeList documents = listOf(1000);
    EXPECT_EQ(buildExportPreview(request(ExportKind::contactSheet), documents.reads()).text,
              "No images or videos in these rows.");
    // Kinds are read in blocks of 400, with the remainder last. With no picture found, no full
    // record is read.
    EXPECT_EQ(documents.kindReadSizes, (std::vector<size_t>{400, 400, 200}));
    EXPECT_EQ(documents.recordReads, 0);

    // 30 pictures spread over 2,000 rows: every row is looked at.
    FakeList sparse = listOf(
        2000, [](size_t i) { return i % 66 == 5 && i < 1980 ? FileKind::image : FileKind::text; });
    ExportPreviewContent content =
        buildExportPreview(request(ExportKind::contactSheet), sparse.reads());
    // Pictures sit at 5, 71 and so on up to 1919, which is 30 in all. The first four blocks hold
    // 25 of them, too few to end the search, so the fifth is read too.
    EXPECT_EQ(sparse.kindReadSizes, (std::vector<size_t>{400, 400, 400, 400, 400}));
    EXPECT_EQ(sparse.recordReads, 1);
    EXPECT_EQ(sparse.recordsRead, 30u);
    if (haveMediaModule()) {
        EXPECT_EQ(content.kind, ExportPreviewContent::Kind::page) << content.text;
        EXPECT_EQ(content.text, "First page");
    }

    // 50 pictures among the first 400 rows: one look is enough.
    FakeList dense =
        listOf(2000, [](size_t i) { return i < 50 ? FileKind::image : FileKind::text; });
    buildExportPreview(request(ExportKind::contactSheet), dense.reads());
    // The first block already yields 50 pictures, which ends the search after one of five possible
    // reads.
    EXPECT_EQ(dense.kindReads, 1);
    EXPECT_EQ(dense.recordsRead, 50u);
}

TEST(ExportPreviewBuild, MessagesForNoRowsAndFailures) {
    FakeList empty;
    EXPECT_EQ(
        buildExportPreview(request(ExportKind::csv, ExportRowScope::checked), empty.reads()).text,
        "No rows are checked.");
    EXPECT_EQ(buildExportPreview(request(ExportKind::csv), empty.reads()).text,
              "No rows to export.");
    FakeList failing = listOf(3);
    // The list has rows, so the message must come from the exception thrown by the ID read, whose
    // text is put after "No preview: ".
    failing.failing = true;
    ExportPreviewContent failed = buildExportPreview(request(ExportKind::csv), failing.reads());
    EXPECT_EQ(failed.kind, ExportPreviewContent::Kind::message);
    EXPECT_EQ(failed.text, "No preview: disk I/O error");
}

// Keys made here differ in title alone, so equal titles give the same key.
ExportPreviewKey keyWithTitle(std::string title) {
    ExportPreviewKey key;
    key.settings.title = std::move(title);
    return key;
}

TEST(ExportPreviewScheduling, ABurstOfChangesBuildsOnce) {
    QThreadPool pool;
    // The outer function is called to make a job, and the job it returns produces the content.
    ExportPreviewScheduler scheduler(
        &pool, [] { return [] { return ExportPreviewContent::message("built"); }; });
    EXPECT_EQ(scheduler.content().kind, ExportPreviewContent::Kind::loading);
    scheduler.setKey(keyWithTitle("T"));
    scheduler.setKey(keyWithTitle("Tr"));
    scheduler.setKey(keyWithTitle("Tri"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheduler.content().text == "built"; }, 5000));
    // Waiting twice the delay gives a surplus build time to start, so that the count would reveal
    // it.
    QTest::qWait(2 * ExportPreviewScheduler::kDelayMs);
    EXPECT_EQ(scheduler.buildsStarted(), 1);
    scheduler.setKey(keyWithTitle("Tri"));  // the same key builds nothing
    QTest::qWait(2 * ExportPreviewScheduler::kDelayMs);
    EXPECT_EQ(scheduler.buildsStarted(), 1);
    pool.waitForDone();
}

TEST(ExportPreviewScheduling, ASlowOldBuildNeverReplacesANewerPreview) {
    QThreadPool pool;
    // Declared after the pool, the promise is destroyed before it. If an assertion returns early,
    // that makes the future ready, so the old job can finish before the pool's destructor waits
    // for it.
    std::promise<void> releaseOld;
    std::shared_future<void> oldReleased = releaseOld.get_future().share();
    std::string title;
    ExportPreviewScheduler scheduler(&pool, [&]() -> ExportPreviewScheduler::Job {
        if (title == "old")
            return [oldReleased] {
                oldReleased.wait();
                return ExportPreviewContent::message("old");
            };
        return [] { return ExportPreviewContent::message("new"); };
    });
    title = "old";
    scheduler.setKey(keyWithTitle(title));
    // The title is captured by reference and read when a job is made, so it may change only once
    // the old build has started.
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheduler.buildsStarted() == 1; }, 5000));
    title = "new";
    scheduler.setKey(keyWithTitle(title));
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheduler.content().text == "new"; }, 5000));
    // The old job is let go only after the new content is showing, which forces the late finish
    // this test is about.
    releaseOld.set_value();
    pool.waitForDone();
    // The event loop runs once more so that a late result posted to this thread would arrive
    // before the final check.
    QTest::qWait(50);
    QCoreApplication::processEvents();
    EXPECT_EQ(scheduler.content().text, "new");
}

}  // namespace
}  // namespace kel

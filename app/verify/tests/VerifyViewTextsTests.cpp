// What the running and done views of the Verify Files window say, as
// tables: the ring, the progress lines and the rate, durations, outcomes
// and titles (skipped checksum lines never pass), the detail line, the
// tiles' texts, the notes, and the results table's rows, target rows and
// copy titles.
#include <gtest/gtest.h>

#include <memory>

#include "app/history/ChangeCellRoles.h"
#include "app/model/tests/support/AppHarness.h"
#include "app/values/ValueFormatter.h"
#include "app/verify/VerifyModel.h"
#include "app/verify/VerifyRowsModel.h"
#include "app/verify/VerifyViewTexts.h"
#include "app/verify/tests/support/EnglishLocale.h"
#include "app/verify/tests/support/VerifyModelFixture.h"
#include "app/window/tests/support/FakePrompts.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

using Status = VerifyResult::Status;
using Progress = Verifier::Progress;

// The expected texts are built with the same formatter that is passed to the code under test, so
// these tests pin the sentence around a size but not how the size itself is written. The formatter
// is given its locale by name and doesn't depend on english_, which is constructed after it.
class VerifyViewTextsTest : public ::testing::Test {
  protected:
    ValueFormatter bytes{SizeUnit::automatic, "en_US"};

  private:
    testing::EnglishLocale english_;
};

// Fills in the fields that go with each status. A new file has no expected checksum; a missing or
// unreadable one has no actual checksum. The actual checksum of an ok item is copied from the
// expected one, so that has to be set first. The 64 characters are the length of a SHA-256
// checksum in hex.
VerifyItem item(std::string path, Status status, std::optional<int64_t> size = 10) {
    VerifyItem i;
    i.path = std::move(path);
    i.status = status;
    i.size = size;
    if (status != Status::newFile) i.expected = std::string(64, 'a');
    if (status == Status::ok) i.actual = i.expected;
    if (status == Status::changed) i.actual = std::string(64, 'b');
    if (status == Status::unreadable) i.problem = "Permission denied";
    return i;
}

// A result over `items`; `skipped` checksum lines, stopped when asked.
std::shared_ptr<const VerifyResult> resultOf(std::vector<VerifyItem> items, bool stopped = false,
                                             int64_t skipped = 0, double seconds = 125) {
    Manifest manifest;
    manifest.name = "Photos.sha256";
    // Line numbers start at 1, and the tests of the skipped lines' details rely on that.
    for (int64_t line = 1; line <= skipped; ++line) manifest.noteSkipped(line, "not a checksum");
    // Every item counts as a file read here, missing and new ones included.
    const auto filesRead = int64_t(items.size());
    // The folder is only a name and is never created. The end time is the start plus `seconds`, so
    // the default of 125 shows up as "2 minutes, 5 seconds" in the detail line.
    return std::make_shared<const VerifyResult>(
        std::move(manifest), FilePath("/home/u/Photos"), VerifyItems(items), filesRead,
        int64_t(1'200'000'000), TimePoint::fromUnixSeconds(1000),
        TimePoint::fromUnixSeconds(1000 + seconds), stopped);
}

// The values of a Progress are files done, files in total, bytes read, bytes in total, and whether
// the folder is still being listed. Without a byte total, or while listing, the ring shows a fixed
// arc of 0.08 with an ellipsis. Otherwise the percentage is cut, not rounded: 999 of 1000 bytes is
// 99.9% and shows "99%", so "100%" appears only when everything is read.
TEST_F(VerifyViewTextsTest, RingHeadlineAndCountLine) {
    struct Row {
        Progress progress;
        double fraction;
        std::string centre;
        std::string headline;
        // The count line depends on the file total, not on the bytes: {1, 2, 0, 0} has one while
        // {0, 0, 0, 0} has none. Listing hides it even when totals are known.
        bool hasCount;
    };
    const Row rows[] = {
        // Just started: nothing counted yet.
        {{0, 0, 0, 0, false}, 0.08, "\u2026", "Reading files\u2026", false},
        // Listing, even with totals known.
        {{0, 12, 0, 500, true}, 0.08, "\u2026", "Listing the folder\u2019s files\u2026", false},
        {{0, 1, 0, 1000, false}, 0.0, "0%", "Reading files\u2026", true},
        {{1, 3, 999, 1000, false}, 0.999, "99%", "Reading files\u2026", true},
        {{3, 3, 1000, 1000, false}, 1.0, "100%", "Reading files\u2026", true},
        // Files but no bytes to read: the activity arc.
        {{1, 2, 0, 0, false}, 0.08, "\u2026", "Reading files\u2026", true},
    };
    for (const Row& row : rows) {
        const RingState ring = progressRing(row.progress);
        EXPECT_DOUBLE_EQ(ring.fraction, row.fraction) << row.centre;
        EXPECT_EQ(ring.centre, row.centre);
        EXPECT_EQ(progressHeadline(row.progress), row.headline);
        EXPECT_EQ(progressCountLine(row.progress, bytes).has_value(), row.hasCount) << row.centre;
    }
    // The total decides between "file" and "files", so 0 of 1 takes the singular.
    EXPECT_EQ(*progressCountLine({0, 1, 0, 1000, false}, bytes),
              "0 of 1 file, " + bytes.byteCountText(0) + " of " + bytes.byteCountText(1000));
    EXPECT_EQ(
        *progressCountLine({1234, 5678, 10, 20, false}, bytes),
        "1,234 of 5,678 files, " + bytes.byteCountText(10) + " of " + bytes.byteCountText(20));
}

// The rate is the bytes read divided by the time since the start, and the time left is the
// remaining bytes divided by that rate.
TEST_F(VerifyViewTextsTest, RateLine) {
    const TimePoint start = TimePoint::fromUnixSeconds(100);
    const Progress half{5, 10, 100'000'000, 200'000'000, false};
    // No start, within 2 seconds, or no bytes yet: no line.
    EXPECT_FALSE(rateText(half, std::nullopt, TimePoint::fromUnixSeconds(110), bytes));
    // Exactly 2 seconds is still too early; the line needs more than that.
    EXPECT_FALSE(rateText(half, start, TimePoint::fromUnixSeconds(102), bytes));
    EXPECT_FALSE(rateText({0, 10, 0, 200, false}, start, TimePoint::fromUnixSeconds(110), bytes));
    // 100 MB in 2.5 s: 40 MB/s, 100 MB left is 2.5 s, shown as 2 seconds.
    EXPECT_EQ(*rateText(half, start, TimePoint::fromUnixSeconds(102.5), bytes),
              bytes.byteCountText(40'000'000) + "/s, about 2 seconds left");
    // Nearly done: at least 1 second.
    EXPECT_EQ(*rateText({9, 10, 199'999'999, 200'000'000, false}, start,
                        TimePoint::fromUnixSeconds(104), bytes),
              bytes.byteCountText(49'999'999) + "/s, about 1 second left");
    // 1 MB in 10 s, 180 MB left: 30 minutes.
    EXPECT_EQ(*rateText({1, 10, 1'000'000, 181'000'000, false}, start,
                        TimePoint::fromUnixSeconds(110), bytes),
              bytes.byteCountText(100'000) + "/s, about 30 minutes left");
}

// `units` limits how many units are written, starting from the largest that isn't zero. Zero units
// are left out: 3605 seconds gives "1 hour, 5 seconds" with no minutes between. What doesn't fit
// is dropped: 7325 seconds is 2 hours, 2 minutes and 5 seconds, and two units leave out the 5
// seconds. Zero itself still needs a text, "0 seconds".
TEST_F(VerifyViewTextsTest, Durations) {
    struct Row {
        int64_t seconds;
        int units;
        std::string text;
    };
    const Row rows[] = {
        {1, 1, "1 second"},
        {59, 2, "59 seconds"},
        {60, 2, "1 minute"},
        {125, 1, "2 minutes"},
        {125, 2, "2 minutes, 5 seconds"},
        {3600, 2, "1 hour"},
        {3605, 2, "1 hour, 5 seconds"},
        {7325, 2, "2 hours, 2 minutes"},
        {0, 2, "0 seconds"},
    };
    for (const Row& row : rows) EXPECT_EQ(durationText(row.seconds, row.units), row.text);
}

TEST_F(VerifyViewTextsTest, OutcomeAndTitle) {
    // 999 ok files and a single changed one: even at 99.9% the outcome is problems, not passed.
    std::vector<VerifyItem> thousand;
    for (int i = 0; i < 999; ++i) thousand.push_back(item("f" + std::to_string(i), Status::ok));
    thousand.push_back(item("bad", Status::changed));
    // `empty` is what the results table says when it has no rows to show. It claims that every
    // file matches only for a passed outcome; a stopped run or one with problems points to the
    // counts instead.
    struct Row {
        std::shared_ptr<const VerifyResult> result;
        VerifyOutcome outcome;
        std::string title;
        std::string empty;
    };
    const std::string pass = "Every file matches its checksum.";
    const std::string click = "Click a count above to show those files.";
    const Row rows[] = {
        {resultOf({item("a", Status::ok)}), VerifyOutcome::passed, "The file is intact", pass},
        {resultOf({}), VerifyOutcome::passed, "All 0 files are intact", pass},
        {resultOf({item("a", Status::ok), item("b", Status::ok)}), VerifyOutcome::passed,
         "All 2 files are intact", pass},
        // Stopped, even when all read so far were ok.
        {resultOf({item("a", Status::ok)}, true), VerifyOutcome::stopped, "Stopped after 1 file",
         click},
        {resultOf({item("a", Status::ok), item("b", Status::ok)}, true), VerifyOutcome::stopped,
         "Stopped after 2 files", click},
        {resultOf(thousand), VerifyOutcome::problems, "1 file needs a look", click},
        {resultOf({item("a", Status::newFile), item("b", Status::missing),
                   item("c", Status::changed), item("d", Status::unreadable),
                   item("e", Status::ok)}),
         VerifyOutcome::problems, "4 files need a look", click},
        // Skipped checksum lines: never intact, never green.
        {resultOf({item("a", Status::ok)}, false, 1), VerifyOutcome::problems,
         "1 checksum line couldn\u2019t be read", click},
        {resultOf({item("a", Status::ok)}, false, 3), VerifyOutcome::problems,
         "3 checksum lines couldn\u2019t be read", click},
        {resultOf({item("a", Status::missing)}, false, 3), VerifyOutcome::problems,
         "1 file needs a look", click},
    };
    // Files with problems come before skipped lines in the title: one missing file with three
    // skipped lines reads "1 file needs a look". New files count as needing a look too, which
    // makes it 4 of the 5 in the mixed row.
    for (const Row& row : rows) {
        EXPECT_EQ(verifyOutcome(*row.result), row.outcome) << row.title;
        EXPECT_EQ(summaryTitle(*row.result), row.title);
        EXPECT_EQ(resultsEmptyText(*row.result), row.empty) << row.title;
    }
}

TEST_F(VerifyViewTextsTest, DetailLineAndNotes) {
    const auto result = resultOf({item("a", Status::ok)}, false, 2);
    EXPECT_EQ(summaryDetail(*result, std::string("Photos, Today at 10:42"), bytes),
              "\u201CPhotos\u201D against \u201CPhotos, Today at 10:42\u201D, " +
                  bytes.byteCountText(1'200'000'000) + " read in 2 minutes, 5 seconds.");
    // A run of 0.2 seconds is written as 1 second, and without a name for the source the text says
    // "the checksums".
    EXPECT_EQ(summaryDetail(*resultOf({}, false, 0, 0.2), std::nullopt, bytes),
              "\u201CPhotos\u201D against the checksums, " + bytes.byteCountText(1'200'000'000) +
                  " read in 1 second.");
    EXPECT_EQ(*skippedLinesNote(result->manifest),
              "2 lines of \u201CPhotos.sha256\u201D couldn\u2019t be read, so the files they "
              "name weren\u2019t checked.");
    EXPECT_EQ(skippedLinesDetail(result->manifest),
              "Line 1: not a checksum\nLine 2: not a checksum");
    EXPECT_FALSE(skippedLinesNote(resultOf({})->manifest));
    // More skipped than kept: how many more.
    Manifest many;
    for (int64_t line = 1; line <= 130; ++line) many.noteSkipped(line, "x");
    EXPECT_TRUE(skippedLinesDetail(many).ends_with("\nLine 100: x\nand 30 more lines"));

    // A fresh manifest gives no reason against looking for new files, so there is no note. Once a
    // reason is set, it opens the note as it stands and a fixed sentence follows.
    Manifest noDiscovery;
    EXPECT_FALSE(noNewFilesNote(noDiscovery));
    noDiscovery.discovery.noNewFilesBecause = "The list holds files of several folders.";
    EXPECT_EQ(*noNewFilesNote(noDiscovery),
              "The list holds files of several folders. New files weren\u2019t looked for.");
}

TEST_F(VerifyViewTextsTest, Tiles) {
    // The flag says whether the tile's files are shown now, so the tooltip offers the opposite.
    // The status name is put in lower case inside the sentence, and the status description follows
    // with a full stop.
    EXPECT_EQ(statusTileToolTip(Status::ok, false), "Show the ok files. Same checksum as saved.");
    EXPECT_EQ(statusTileToolTip(Status::newFile, true),
              "Hide the new files. In the folder, with no checksum saved.");
    // The spoken count has no thousands separator, unlike the counts in the summaries.
    EXPECT_EQ(statusTileAccessibleName(Status::missing, 12345), "Missing, 12345");
    // The ok and new tiles stay at a count of zero, while the unreadable tile appears only once
    // there is such a file.
    EXPECT_TRUE(showsStatusTile(Status::ok, 0));
    EXPECT_TRUE(showsStatusTile(Status::newFile, 0));
    EXPECT_FALSE(showsStatusTile(Status::unreadable, 0));
    EXPECT_TRUE(showsStatusTile(Status::unreadable, 1));
}

// The table's rows over a real model showing a synthetic result.
class VerifyRowsTest : public VerifyViewTextsTest, protected testing::VerifyModelFixture {
  protected:
    // A failed assertion here makes gtest skip the test body, so the tests can use `model` without
    // checking it. TearDown still runs.
    void SetUp() override { ASSERT_TRUE(open()); }
    // The rows model is built on *model, which belongs to the fixture, so it is destroyed before
    // close() is called.
    void TearDown() override {
        rows.reset();
        close();
    }
    // Each test creates this itself, because it needs the model that is there only after open().
    std::unique_ptr<VerifyRowsModel> rows;
};

TEST_F(VerifyRowsTest, CellsTargetsRevealAndCopy) {
    rows = std::make_unique<VerifyRowsModel>(*model, bytes);
    // All five statuses are switched on, so that every item of the result gets a row, in the order
    // of the result.
    model->setShownStatuses(
        {Status::ok, Status::changed, Status::missing, Status::newFile, Status::unreadable});
    model->showResultForTesting(resultOf(
        {item("a/ok.txt", Status::ok), item("b/changed.txt", Status::changed),
         item("c/missing.txt", Status::missing, std::nullopt),
         item("/elsewhere/new.txt", Status::newFile), item("e/locked.txt", Status::unreadable)}));
    // The rows may arrive only once events are processed, so the test pumps until they are there.
    // It has to stop on failure, since everything below reads cells by row number.
    ASSERT_TRUE(testing::pumpUntil([&] { return rows->rowCount() == 5; }));
    // The columns are status, path, size, expected checksum and actual checksum, numbered 0 to 4.
    auto cell = [&](int row, int column, int role = Qt::DisplayRole) {
        return rows->data(rows->index(row, column), role);
    };
    EXPECT_EQ(rows->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Status");
    EXPECT_EQ(rows->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), "Actual");
    EXPECT_EQ(cell(0, 0).toString(), "OK");
    EXPECT_EQ(cell(0, 0, Qt::ToolTipRole).toString(), "Same checksum as saved");
    EXPECT_EQ(cell(2, 1).toString(), "c/missing.txt");
    // Only the path of the missing file is struck through, not that of a changed one.
    EXPECT_TRUE(cell(2, 1, ChangeStruckRole).toBool());
    EXPECT_FALSE(cell(1, 1, ChangeStruckRole).toBool());
    // A path is shortened on the left, which keeps the file name visible, and a checksum on the
    // right.
    EXPECT_EQ(cell(1, 1, ChangeElideRole).toInt(), int(Qt::ElideLeft));
    EXPECT_EQ(cell(1, 3, ChangeElideRole).toInt(), int(Qt::ElideRight));
    EXPECT_EQ(cell(2, 2).toString(), "");
    EXPECT_EQ(cell(0, 2).toString().toStdString(), bytes.byteCountText(10));
    // The actual checksum of an ok file only repeats the expected one and is toned down; that of a
    // changed file is not.
    EXPECT_TRUE(cell(0, 4, ChangeSecondaryRole).toBool());
    EXPECT_FALSE(cell(1, 4, ChangeSecondaryRole).toBool());
    // An unreadable file has no actual checksum, so this column tells why.
    EXPECT_EQ(cell(4, 4).toString(), "Permission denied");
    EXPECT_EQ(cell(3, 3).toString(), "");
    // Without an expected checksum the tooltip is an invalid QVariant, not an empty string, so no
    // empty tooltip can pop up.
    EXPECT_FALSE(cell(3, 3, Qt::ToolTipRole).isValid());
    EXPECT_EQ(cell(1, 3, Qt::ToolTipRole).toString(), QString(64, 'a'));

    // A clicked row outside the selection counts alone; inside, the whole
    // selection; rows past the end drop out.
    EXPECT_EQ(rows->targetRows({0, 1}, 3), (std::vector<int>{3}));
    // The rows come back in ascending order, whatever order they were selected in.
    EXPECT_EQ(rows->targetRows({3, 1}, 1), (std::vector<int>{1, 3}));
    // A clicked row of -1 stands for no click, which leaves the selection to decide.
    EXPECT_EQ(rows->targetRows({}, -1), (std::vector<int>{}));
    EXPECT_EQ(rows->targetRows({2, 9}, -1), (std::vector<int>{2}));
    // One row whose file is there is enough. Row 2 is missing, so it can't be revealed alone but
    // can together with row 3.
    EXPECT_FALSE(rows->canReveal({2}));
    EXPECT_TRUE(rows->canReveal({2, 3}));
    // The missing row is left out. A relative path is joined to the verified folder, and an
    // absolute one is used as it is.
    const std::vector<FilePath> reveal = rows->revealPaths({0, 2, 3});
    ASSERT_EQ(reveal.size(), 2u);
    EXPECT_EQ(reveal[0].bytes(), "/home/u/Photos/a/ok.txt");
    EXPECT_EQ(reveal[1].bytes(), "/elsewhere/new.txt");
    // Copying keeps the missing file and gives the paths as the result holds them, not joined to
    // the folder, with no line break after the last.
    EXPECT_EQ(rows->copyText({0, 2, 3}), "a/ok.txt\nc/missing.txt\n/elsewhere/new.txt");
    // The fake desktop records the request, so the test can check the text without touching the
    // real clipboard.
    testing::FakeDesktop desktop;
    rows->copyPaths({2}, desktop, nullptr);
    EXPECT_EQ(desktop.calls, (std::vector<std::string>{"copy text c/missing.txt"}));
    EXPECT_EQ(VerifyRowsModel::copyTitle(1), "Copy Path");
    EXPECT_EQ(VerifyRowsModel::copyTitle(1234), "Copy 1234 Paths");

    // Back in setup nothing is revealed.
    model->startOver();
    // Checked directly after startOver() without pumping events, so the empty answer must not
    // depend on a later update.
    EXPECT_TRUE(rows->revealPaths({0}).empty());
}

// A name's bidirectional override shows written out, as in the file table;
// copying gives the path's own characters.
TEST_F(VerifyRowsTest, PathsShowTheirFormattingCharacters) {
    rows = std::make_unique<VerifyRowsModel>(*model, bytes);
    model->setShownStatuses({Status::ok});
    // U+202E makes the text after it run from right to left, so this name would look as if it
    // ended in "exe.jpg" although it is an .exe file.
    model->showResultForTesting(resultOf({item("a/bidi\u202Egpj.exe", Status::ok)}));
    ASSERT_TRUE(testing::pumpUntil([&] { return rows->rowCount() == 1; }));
    EXPECT_EQ(rows->data(rows->index(0, 1), Qt::DisplayRole).toString(),
              QString::fromUtf8("a/bidi\\u202Egpj.exe"));
    EXPECT_EQ(rows->copyText({0}), "a/bidi\u202Egpj.exe");
}

TEST_F(VerifyRowsTest, ToggleKeepsRowsAndNewRunResets) {
    rows = std::make_unique<VerifyRowsModel>(*model, bytes);
    model->setShownStatuses({Status::changed});
    const auto result = resultOf({item("a", Status::ok), item("b", Status::changed),
                                  item("c", Status::ok), item("d", Status::changed)});
    model->showResultForTesting(result);
    ASSERT_TRUE(testing::pumpUntil([&] { return rows->rowCount() == 2; }));
    // A persistent index moves along when rows are inserted or removed around it, but a model
    // reset makes it invalid. Following "d" therefore shows that toggling leaves the existing rows
    // in place.
    QPersistentModelIndex d(rows->index(1, 1));
    int resets = 0;
    // Connected only after the first load, so resets from that load aren't counted.
    QObject::connect(rows.get(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    model->toggleStatus(Status::ok);
    ASSERT_TRUE(testing::pumpUntil([&] { return rows->rowCount() == 4; }));
    EXPECT_EQ(resets, 0);
    ASSERT_TRUE(d.isValid());
    // With ok shown the rows are a, b, c, d, which moves "d" from row 1 to row 3; hiding ok again
    // brings it back to 1.
    EXPECT_EQ(d.row(), 3);
    EXPECT_EQ(d.data().toString(), "d");
    model->toggleStatus(Status::ok);
    ASSERT_TRUE(testing::pumpUntil([&] { return rows->rowCount() == 2; }));
    EXPECT_EQ(d.row(), 1);
    // A new result loads anew.
    model->showResultForTesting(resultOf({item("x", Status::changed)}));
    ASSERT_TRUE(testing::pumpUntil([&] { return rows->rowCount() == 1; }));
    // This is the only reset since the connection was made: the two toggles caused none and the
    // new result exactly one.
    EXPECT_EQ(resets, 1);
}

}  // namespace
}  // namespace kel

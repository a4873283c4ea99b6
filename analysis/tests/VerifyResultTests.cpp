// Verification results: counts, the pass test, the CSV report and the
// summary sentence.
#include <gtest/gtest.h>

#include "analysis/tests/ManifestTestSupport.h"
#include "analysis/verify/VerifyResult.h"

namespace kel {
namespace {

using testing::hexOf;
using Status = VerifyResult::Status;
using ResultItem = VerifyResult::Item;

// The fields set follow the status, so a row looks like one from a real run. A new file has no
// expected hash, only a file that was read has an actual one, a missing file has no size, and only
// an unreadable one has a problem. An ok item gets 64 times 'e' on both sides, while a changed one
// gets 'e' expected and 'a' actual.
ResultItem item(std::string path, Status status) {
    ResultItem i;
    i.path = std::move(path);
    i.status = status;
    i.algorithm = ChecksumAlgorithm::sha256;
    if (status != Status::newFile) i.expected = hexOf(64, 'e');
    if (status == Status::ok || status == Status::newFile) i.actual = hexOf(64, 'e');
    if (status == Status::changed) i.actual = hexOf(64, 'a');
    if (status != Status::missing) i.size = 12;
    if (status == Status::unreadable) i.problem = "Permission denied";
    return i;
}

// The manifest is empty, and the two zeros and the times are the same in each result, so tests
// built on this differ only in their items and in `stopped`.
VerifyResult resultOf(std::vector<ResultItem> items, bool stopped = false) {
    return VerifyResult(Manifest(), FilePath("/root/Photos"), std::move(items), 0, 0, TimePoint(),
                        TimePoint(), stopped);
}

// Items come grouped by status in parameter order. Each path is the list's size at the moment of
// adding, so paths run "0", "1", "2" across the groups and none repeats.
std::vector<ResultItem> manyItems(int changed, int missing, int added, int unreadable, int ok) {
    std::vector<ResultItem> items;
    auto add = [&](int n, Status s) {
        for (int i = 0; i < n; ++i) items.push_back(item(std::to_string(items.size()), s));
    };
    add(changed, Status::changed);
    add(missing, Status::missing);
    add(added, Status::newFile);
    add(unreadable, Status::unreadable);
    add(ok, Status::ok);
    return items;
}

TEST(VerifyResult, CountsAndPassing) {
    VerifyResult r =
        resultOf({item("a", Status::ok), item("b", Status::ok), item("c", Status::newFile)});
    EXPECT_EQ(r.count(Status::ok), 2);
    EXPECT_EQ(r.count(Status::missing), 0);
    // A status without items has no key in `counts`, so code reading the map directly must allow
    // for its absence; `count` gives 0 instead.
    EXPECT_FALSE(r.counts.contains(Status::missing));
    // A file the manifest does not list is enough to fail the run, even though both listed files
    // are intact.
    EXPECT_FALSE(r.allOK());
    // A stopped run fails although what it checked is intact, whereas a finished run with nothing
    // to check passes.
    EXPECT_FALSE(resultOf({item("a", Status::ok)}, true).allOK());
    EXPECT_TRUE(resultOf({}).allOK());
    EXPECT_TRUE(resultOf({item("a", Status::ok)}).allOK());
}

TEST(VerifyResult, CsvReport) {
    ResultItem quoted = item("x", Status::unreadable);
    // Quotes inside the text make the writer both wrap the field in quotes and double the ones
    // within it.
    quoted.problem = "say \"no\"";
    VerifyResult r = resultOf({item("gone.txt", Status::missing), item("a,b.txt", Status::ok),
                               quoted, item("line\nbreak", Status::changed)});
    const std::string e = hexOf(64, 'e');
    // A missing file leaves Actual, Size and Problem empty, but their three commas stay, so each
    // row has seven fields.
    EXPECT_EQ(r.csv({Status::missing}),
              "Status,Path,Algorithm,Expected,Actual,Size,Problem\n"
              "missing,gone.txt,SHA-256," +
                  e + ",,,\n");
    // The comma in the path would otherwise split the field, hence the quotes around it. The
    // problem say "no" ends in three quotes: two for the doubled one and one that closes the
    // field.
    EXPECT_EQ(r.csv({Status::ok, Status::unreadable}),
              "Status,Path,Algorithm,Expected,Actual,Size,Problem\n"
              "ok,\"a,b.txt\",SHA-256," +
                  e + "," + e +
                  ",12,\n"
                  "unreadable,x,SHA-256," +
                  e + ",,12,\"say \"\"no\"\"\"\n");
    // A line break in a path stays as it is inside the quotes, so one record can span two lines of
    // text.
    EXPECT_EQ(r.csv({Status::changed}),
              "Status,Path,Algorithm,Expected,Actual,Size,Problem\n"
              "changed,\"line\nbreak\",SHA-256," +
                  e + "," + hexOf(64, 'a') + ",12,\n");
    // With no status chosen the report is still the header line, not empty text.
    EXPECT_EQ(r.csv({}), "Status,Path,Algorithm,Expected,Actual,Size,Problem\n");
    // Both items keep their 64-digit expected hash, so the labels must come from the algorithm
    // field and not from the hash's length.
    ResultItem md5 = item("m", Status::missing);
    md5.algorithm = ChecksumAlgorithm::md5;
    ResultItem sha1 = item("s", Status::missing);
    sha1.algorithm = ChecksumAlgorithm::sha1;
    std::string labels = resultOf({md5, sha1}).csv({Status::missing});
    EXPECT_NE(labels.find(",MD5,"), std::string::npos);
    EXPECT_NE(labels.find(",SHA-1,"), std::string::npos);
}

// The report handed over in pieces is the report, cut into pieces of about
// 64 KiB, so a long run's report is never held whole.
TEST(VerifyResult, CsvReportInPieces) {
    const std::set<Status> every(VerifyResult::allStatuses.begin(),
                                 VerifyResult::allStatuses.end());
    // The counts give 0, 15 and 25000 rows: the header alone, a report well below 65536 bytes, and
    // one of several pieces.
    for (int count : {0, 3, 5000}) {
        const VerifyResult r = resultOf(manyItems(count, count, count, count, count));
        std::vector<std::string> pieces;
        // Each piece is copied, since a view need not stay valid once the callback has returned.
        r.writeCsv(every, [&](std::string_view piece) { pieces.emplace_back(piece); });
        std::string joined;
        for (const std::string& piece : pieces) {
            // A piece may pass 65536 bytes by less than 1024. The longest row here takes about 155
            // bytes.
            EXPECT_LT(piece.size(), size_t(65536 + 1024)) << count;
            joined += piece;
        }
        EXPECT_EQ(joined, r.csv(every)) << count;
        // This holds in both directions: a longer report must be cut, and one of at most 65536
        // bytes must come whole.
        EXPECT_EQ(pieces.size() > 1, joined.size() > 65536) << count;
    }
}
TEST(VerifyResult, CurrentManifestKeepsContentFolder) {
    Manifest bag;
    bag.contentFolder = "data";
    bag.ownFiles = {"x"};
    // One item of each kind that is not intact. The changed and the new file have an actual hash
    // to list; the missing and the unreadable one have none and drop out. The first path also
    // loses its leading "./".
    VerifyResult r(bag, FilePath("/b/Bag"),
                   std::vector<ResultItem>{
                       item("./data/a", Status::changed), item("data/m", Status::missing),
                       item("data/u", Status::unreadable), item("data/n", Status::newFile)},
                   0, 0, TimePoint(), TimePoint(), false);
    Manifest current = r.currentManifest();
    EXPECT_EQ(current.contentFolder, "data");
    EXPECT_EQ(current.ownFiles, std::set<std::string>{"x"});
    // The name was not set on `bag`; it is the last component of the root.
    EXPECT_EQ(current.name, "Bag");
    EXPECT_EQ(current.root, FilePath("/b/Bag"));
    // An ASSERT, because the lines below index the entries and must not run on a shorter list.
    ASSERT_EQ(current.entries.size(), 2u);
    EXPECT_EQ(current.entries[0].path, "data/a");
    // The entry takes the hash found on disk ('a'), not the one the old manifest expected ('e').
    EXPECT_EQ(current.entries[0].hash, hexOf(64, 'a'));
    EXPECT_EQ(current.entries[1].path, "data/n");
}

TEST(VerifyResult, Sentences) {
    EXPECT_EQ(verifyResultSentence(resultOf(manyItems(0, 0, 0, 0, 42))),
              "All 42 files are intact.");
    EXPECT_EQ(verifyResultSentence(resultOf(manyItems(0, 0, 0, 0, 1))), "The file is intact.");
    EXPECT_EQ(verifyResultSentence(resultOf(manyItems(0, 0, 0, 0, 0))), "All 0 files are intact.");
    // Statuses with a count of zero are left out, apart from the intact count, which is given even
    // when it is 0, as the next case shows.
    EXPECT_EQ(verifyResultSentence(resultOf(manyItems(2, 0, 1, 0, 40))),
              "2 changed, 1 new, 40 intact.");
    EXPECT_EQ(verifyResultSentence(resultOf(manyItems(1, 2, 3, 4, 0))),
              "1 changed, 2 missing, 3 new, 4 unreadable, 0 intact.");
    EXPECT_EQ(verifyResultSentence(resultOf(manyItems(1, 0, 0, 0, 5), true)),
              "1 changed, 5 intact. The check was stopped before the end.");
    // All five items are intact, yet the "All 5 files" wording is kept for runs that pass, and a
    // stopped run does not.
    EXPECT_EQ(verifyResultSentence(resultOf(manyItems(0, 0, 0, 0, 5), true)),
              "5 intact. The check was stopped before the end.");
}

TEST(VerifyResult, SkippedManifestLinesAreNeverIntact) {
    Manifest manifest;
    manifest.noteSkipped(3, "not a checksum line");
    manifest.noteSkipped(7, "d41d8cd98f00b204e9800998ecf8427e  ../outside");
    // All five items are ok, so the skipped lines alone make the run fail and change its sentence.
    const VerifyResult r(manifest, FilePath("/root/Photos"), manyItems(0, 0, 0, 0, 5), 5, 0,
                         TimePoint(), TimePoint(), false);
    EXPECT_FALSE(r.allOK());
    EXPECT_EQ(verifyResultSentence(r), "5 intact. 2 lines of the manifest were skipped.");
    Json j = toJson(r);
    EXPECT_EQ(j["allOK"], false);
    EXPECT_EQ(j["skippedLines"], 2);
    EXPECT_EQ(j["skipped"][1]["line"], 7);
    EXPECT_EQ(j["skipped"][0]["text"], "not a checksum line");

    // One skipped line takes the singular, and its sentence stands between the counts and the note
    // about stopping.
    Manifest one;
    one.noteSkipped(1, "x");
    const VerifyResult single(one, FilePath("/r"), manyItems(1, 0, 0, 0, 1), 2, 0, TimePoint(),
                              TimePoint(), true);
    EXPECT_EQ(verifyResultSentence(single),
              "1 changed, 1 intact. 1 line of the manifest was skipped. The check was stopped "
              "before the end.");
}

TEST(VerifyResult, SkippedRowsOfATable) {
    Manifest manifest;
    // The format chooses the word: a CSV manifest has "rows" where the default one has "lines". A
    // row with empty text counts too.
    manifest.format = Manifest::Format::csv;
    manifest.noteSkipped(2, "no hash.txt");
    manifest.noteSkipped(5, "");
    const VerifyResult r(manifest, FilePath("/r"), manyItems(0, 0, 0, 0, 1), 1, 0, TimePoint(),
                         TimePoint(), false);
    EXPECT_EQ(verifyResultSentence(r), "1 intact. 2 rows of the manifest were skipped.");
}

TEST(VerifyResult, OnlyTheFirstSkippedLinesAreKept) {
    Manifest manifest;
    for (int i = 0; i < 250; ++i) manifest.noteSkipped(i + 1, "bad");
    // The total goes on counting past the limit, so a sentence built on it stays right when the
    // kept texts do not cover every line.
    EXPECT_EQ(manifest.skippedLines, 250);
    EXPECT_EQ(manifest.skipped.size(), Manifest::kSkippedLinesKept);
}

TEST(VerifyResult, StatusRawValuesAndJson) {
    // Raw values must survive a round trip for each status, so a new status needs its text in both
    // directions.
    for (Status s : VerifyResult::allStatuses) EXPECT_EQ(verifyStatusFromRawValue(rawValue(s)), s);
    EXPECT_EQ(rawValue(Status::newFile), "new");
    Json j = toJson(resultOf({item("a", Status::missing)}));
    EXPECT_EQ(j["counts"]["missing"], 1);
    EXPECT_EQ(j["allOK"], false);
    EXPECT_EQ(j["items"][0]["status"], "missing");
    // A missing file was not read, so it has no digest and the value is null rather than an empty
    // string.
    EXPECT_TRUE(j["items"][0]["actual"].is_null());
}

}  // namespace
}  // namespace kel

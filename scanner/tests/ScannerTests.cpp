/*
 * Checks the scanner from the caller's side: the sequence of events in a stream, the contents of
 * the structure and the records, and what happens when a caller stops early. A tree stream opens
 * with searching progress, sends one structure before any record, and closes with finished
 * progress; the plain stream is the same without the structure. Cancelling a stream ends it
 * quietly, while collectRecords reports its caller's cancellation by throwing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scanner/Scanner.h"
#include "scanner/tests/WalkFixture.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

using testing::TempTree;

// folderSizes switches on the profile option that adds a phase to the event sequence.
Scanner testScanner(bool folderSizes = false) {
    ScanProfile profile;
    profile.calculateFolderSizes = folderSizes;
    Scanner scanner(profile, MetadataMode::modern);
    scanner.classifier = testing::testClassifier();
    scanner.progressInterval = 3600;  // only the first throttled event goes out
    return scanner;
}

// Blocks until the scan ends and leaves the stream used up.
std::vector<ScanTreeEvent> drain(ScanTreeStream& stream) {
    std::vector<ScanTreeEvent> events;
    while (auto e = stream.next()) events.push_back(std::move(*e));
    return events;
}

// All fields but the phase keep their defaults, so a comparison with it also catches a count that
// should still be zero.
ScanProgress zeroProgress(ScanProgress::Phase phase) {
    ScanProgress p;
    p.phase = phase;
    return p;
}

TEST(Scanner, AnEmptyRootListYieldsTheBareSequence) {
    for (bool folderSizes : {false, true}) {
        Scanner scanner = testScanner(folderSizes);
        ScanTreeStream tree = scanner.scanTreeEvents({});
        std::vector<ScanTreeEvent> events = drain(tree);
        std::vector<ScanTreeEvent> expected = {zeroProgress(ScanProgress::Phase::searching),
                                               ScanStructure{}};
        if (folderSizes) expected.push_back(zeroProgress(ScanProgress::Phase::folderSizes));
        ScanProgress finished = zeroProgress(ScanProgress::Phase::finished);
        // The finished event must carry an explicit 0.0 here, which the default progress value
        // does not stand for.
        finished.estimatedSecondsRemaining = 0.0;
        expected.push_back(finished);
        EXPECT_EQ(events, expected) << folderSizes;

        ScanEventStream plain = scanner.scanEvents({});
        std::vector<ScanEvent> plainEvents;
        while (auto e = plain.next()) plainEvents.push_back(std::move(*e));
        // Two events remain, or three with folder sizes, since the structure is the one event the
        // plain stream drops.
        ASSERT_EQ(plainEvents.size(), expected.size() - 1);  // no structure
        EXPECT_EQ(std::get<ScanProgress>(plainEvents.back()), finished);
    }
}

TEST(Scanner, StreamsStructureThenRecordsInPathOrder) {
    TempTree t;
    t.dir("b");
    t.file("b/x.txt");
    t.file("a.txt");
    t.file("a b.txt");
    t.dir("other");
    t.file("other/y.jpg");
    Scanner scanner = testScanner();
    scanner.batchSize = 0;  // batches of one record
    ScanTreeStream stream =
        scanner.scanTreeEvents({t.root(), t.path("other"), t.path("missing.txt")});
    std::vector<ScanTreeEvent> events = drain(stream);

    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(std::get<ScanProgress>(events.front()), zeroProgress(ScanProgress::Phase::searching));
    // 0 also means that no structure was seen. That works because event 0 has just been checked to
    // be progress, so a structure must sit at a later index.
    size_t structureAt = 0;
    std::vector<FileRecord> records;
    for (size_t i = 0; i < events.size(); ++i) {
        if (std::holds_alternative<ScanStructure>(events[i])) {
            EXPECT_EQ(structureAt, 0u);
            // A consumer can rely on having the folders before the first record arrives.
            EXPECT_TRUE(records.empty());
            structureAt = i;
        } else if (auto* batch = std::get_if<RecordBatch>(&events[i])) {
            EXPECT_EQ(batch->size(), 1u);
            records.insert(records.end(), batch->begin(), batch->end());
        }
    }
    ASSERT_NE(structureAt, 0u);
    const ScanStructure& structure = std::get<ScanStructure>(events[structureAt]);
    // Roots keep the order of the call, and the missing one is listed as not being a folder.
    EXPECT_EQ(structure.roots,
              (std::vector<ScanStructure::Root>{
                  {t.root(), true}, {t.path("other"), true}, {t.path("missing.txt"), false}}));
    // Both folders are found under root 0; scanning other as a root of its own adds no second
    // entry.
    EXPECT_EQ(structure.folders,
              (std::vector<ScannedFolder>{{t.path("b"), 0, false}, {t.path("other"), 0, false}}));
    EXPECT_EQ(structure.unreadableFolders,
              (std::vector<std::string>{t.path("missing.txt").bytes()}));

    // Both roots sorted together; other/y.jpg is found twice, root 0 first.
    std::vector<std::pair<std::string, int64_t>> got;
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].id, static_cast<int64_t>(i) + 1);
        // The relative path alone cannot tell the two finds of other/y.jpg apart, so the index of
        // the root goes with it.
        got.emplace_back(std::string(records[i].url.relativeTo(t.root())),
                         records[i].scanRoot == t.root() ? 0 : 1);
    }
    EXPECT_EQ(
        got,
        (std::vector<std::pair<std::string, int64_t>>{
            {"a b.txt", 0}, {"a.txt", 0}, {"b/x.txt", 0}, {"other/y.jpg", 0}, {"other/y.jpg", 1}}));
    EXPECT_EQ(records[0].kind, FileKind::text);

    ScanProgress last = std::get<ScanProgress>(events.back());
    EXPECT_EQ(last.phase, ScanProgress::Phase::finished);
    EXPECT_EQ(last.examined, 8);  // 6 below the first root, 1 below the second, the missing file
    // Of the 8 examined, the folders b and other and the missing file give no record, which leaves
    // 5 with y.jpg counted twice.
    EXPECT_EQ(last.matched, 5);
    EXPECT_EQ(last.processed, 5);
    EXPECT_EQ(last.unreadableFolders, 1);
    EXPECT_EQ(last.estimatedSecondsRemaining, 0.0);
}

TEST(Scanner, ScanEventsNeverYieldsAStructure) {
    TempTree t;
    t.file("a.txt");
    // The scanner is a temporary that is destroyed at the end of this statement, so the stream has
    // to run on without it.
    ScanEventStream stream = testScanner().scanEvents({t.root()});
    int batches = 0;
    while (auto e = stream.next()) batches += std::holds_alternative<RecordBatch>(*e);
    EXPECT_EQ(batches, 1);
}

TEST(Scanner, ReleasingOrCancellingAStreamStopsTheScan) {
    TempTree t;
    for (int i = 0; i < 300; ++i) t.file("f" + std::to_string(i));
    Scanner scanner = testScanner();
    // One record to a batch and room for one batch keep the scan waiting on its reader long before
    // the 300 files are through.
    scanner.batchSize = 1;
    scanner.bufferedBatches = 1;
    {
        // Released before its first pull while the scan waits for room.
        ScanTreeStream stream = scanner.scanTreeEvents({t.root()});
    }
    ScanTreeStream stream = scanner.scanTreeEvents({t.root()});
    size_t records = 0;
    while (auto e = stream.next()) {
        // The count goes up for record events alone, because && skips the increment for the
        // others. The cancel comes while the third is being handled.
        if (isRecords(*e) && ++records == 3) stream.cancel();
    }
    EXPECT_EQ(records, 3u);  // a normal end, no error, nothing after the cancel
    // Pulling again after the end is allowed and still gives nothing.
    EXPECT_FALSE(stream.next().has_value());
}

TEST(Scanner, CollectRecordsReportsTheCallersCancellation) {
    TempTree t;
    for (int i = 0; i < 10; ++i) t.file("f" + std::to_string(i));
    Scanner scanner = testScanner();
    std::vector<ScanProgress> seen;
    std::vector<FileRecord> all =
        scanner.collectRecords({t.root()}, [&](const ScanProgress& p) { seen.push_back(p); });
    EXPECT_EQ(all.size(), 10u);
    EXPECT_EQ(seen.back().phase, ScanProgress::Phase::finished);

    CancellationSource caller;
    // The cancel comes from inside the progress callback, while the scan is under way. The call
    // must throw and not return a partial list that looks complete.
    EXPECT_THROW(scanner.collectRecords(
                     {t.root()}, [&](const ScanProgress&) { caller.cancel(); }, caller.token()),
                 CancellationError);
}

}  // namespace
}  // namespace kel

namespace kel {
namespace {

TEST(Scanner, ClassifiesWithTheFileClassifierByDefault) {
    testing::TempTree t;
    t.file("photo.jpg");
    t.dir("Tool.app");
    t.file("Tool.app/run");
    t.dir("plain");
    Scanner scanner(ScanProfile{}, MetadataMode::modern);  // folders off
    // Tool.app comes first because 'T' (0x54) is below 'p' (0x70).
    std::vector<FileRecord> records = scanner.collectRecords({t.root()});
    std::vector<std::pair<std::string, FileKind>> got;
    for (const FileRecord& r : records)
        got.emplace_back(std::string(r.url.relativeTo(t.root())), r.kind);
    // An application bundle is listed even with folders off, as one item
    // (packages are not scanned into); plain folders are not listed.
    EXPECT_EQ(got, (std::vector<std::pair<std::string, FileKind>>{
                       {"Tool.app", FileKind::application}, {"photo.jpg", FileKind::image}}));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(records[0].isPackage);
}

}  // namespace
}  // namespace kel

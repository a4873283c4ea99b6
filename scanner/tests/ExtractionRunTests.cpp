/*
 * Runs scans over small temporary trees and checks what the extraction stage sends: the order and
 * numbering of records, how far work runs ahead of a slow item, how batches and progress
 * interleave, and what timeouts, packages and vanished files leave in a record. A typical test
 * fills a TempTree, sets up a scanner, installs hooks that slow, watch or disturb the workers, and
 * drains the event stream into a Collected value. Hooks must be in place before the scan starts,
 * and whatever they capture must live until it ends. Two tests skip the stream and call the
 * extraction and concurrency functions directly.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "scanner/ExtractionRun.h"
#include "scanner/Scanner.h"
#include "scanner/tests/WalkFixture.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

using testing::TempTree;

// The long progress interval keeps timed ticks from cutting batches short in the middle of a test;
// a test that wants ticks sets the interval to 0 itself.
Scanner quickScanner() {
    ScanProfile profile;
    profile.quickScan = true;
    Scanner scanner(profile, MetadataMode::modern);
    scanner.classifier = testing::testClassifier();
    scanner.progressInterval = 3600;
    return scanner;
}

// Zero padding makes byte order equal number order: 2 gives f0002.txt, which sorts before
// f0010.txt, while f2.txt would sort after f10.txt. It holds up to 9999, since numberOf reads
// exactly four digits.
std::string numbered(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%04d.txt", i);
    return name;
}

// A tree of `count` files whose path order is their number.
void makeFiles(const TempTree& t, int count) {
    for (int i = 0; i < count; ++i) t.file(numbered(i), "x");
}

// The inverse of numbered: f0063.txt gives "0063" and so 63. std::stoi throws on a name without
// digits there, so hooks that call this need a tree from makeFiles.
int numberOf(const FilePath& path) {
    return std::stoi(std::string(path.lastComponent().substr(1, 4)));
}

// One drained scan in several views: the events as they came, the records of all batches joined,
// the size of each batch, and the latest progress event.
struct Collected {
    std::vector<ScanEvent> events;
    std::vector<FileRecord> records;
    std::vector<size_t> batchSizes;
    ScanProgress last;
};

// Pulls until the stream ends, so it returns once the scan is over.
Collected collect(const Scanner& scanner, std::vector<FilePath> roots) {
    Collected c;
    ScanEventStream stream = scanner.scanEvents(std::move(roots));
    while (auto event = stream.next()) {
        if (auto* batch = std::get_if<RecordBatch>(&*event)) {
            c.batchSizes.push_back(batch->size());
            c.records.insert(c.records.end(), batch->begin(), batch->end());
        } else {
            c.last = std::get<ScanProgress>(*event);
        }
        // The move has to come last, because batch points into event and its records are copied
        // out above.
        c.events.push_back(std::move(*event));
    }
    return c;
}

// Ids count from 1 and file numbers from 0, so f0000.txt must have id 1. A wrong size leaves only
// this helper, not the calling test, but it keeps the loop from reading past the end.
void expectInOrder(const std::vector<FileRecord>& records, int count) {
    ASSERT_EQ(records.size(), size_t(count));
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(records[size_t(i)].id, i + 1);
        EXPECT_EQ(numberOf(records[size_t(i)].url), i);
    }
}

// Holds item 0 until the item `awaited` has started (or 20 s passed, on a
// machine too loaded to get there), then a little longer, so that a run
// letting items past it start would show them; notes the highest item
// started while item 0 was held.
struct SlowFirstItem {
    std::atomic<bool> slowDone{false};
    // -1 means that no other item started during the hold.
    std::atomic<int> highestStartedMeanwhile{-1};
    // The number of the item to wait for; a test passes the last one that the window should let
    // start.
    int awaited;

    explicit SlowFirstItem(int awaitedItem) : awaited(awaitedItem) {}

    // The hook captures this, so the object must outlive each scan that uses the scanner. Hooks
    // set earlier are replaced as a whole.
    void install(Scanner& scanner) {
        ExtractionHooks hooks;
        hooks.beforeExtract = [this](const FilePath& item) {
            int n = numberOf(item);
            if (n == 0) {
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (highestStartedMeanwhile.load() < awaited &&
                       std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                slowDone = true;
            } else if (!slowDone) {
                int seen = highestStartedMeanwhile.load();
                // Keeps the maximum across threads. A failed exchange reloads seen: with n = 5 and
                // seen = 3, if another worker stores 7 first, seen becomes 7, the loop ends and 7
                // stands.
                while (n > seen && !highestStartedMeanwhile.compare_exchange_weak(seen, n)) {
                }
            }
        };
        scanner.hooks = hooks;
    }
};

// One worker is stuck on item 0, so the other seven must get through items 1 to 63 while their
// finished records wait for the first one.
TEST(ExtractionRun, ASlowItemHoldsTheOthersWithinTheWindowAndKeepsTheOrder) {
    TempTree t;
    makeFiles(t, 300);
    Scanner scanner = quickScanner();
    scanner.maxConcurrency = 8;
    scanner.reorderWindow = 64;
    scanner.batchSize = 16;
    // A window of 64 that begins at item 0 ends at item 63.
    SlowFirstItem slow(63);
    slow.install(scanner);
    Collected c = collect(scanner, {t.root()});
    expectInOrder(c.records, 300);
    // Items 1…63 may run while item 0 is slow, and no item past the window.
    EXPECT_EQ(slow.highestStartedMeanwhile.load(), 63);
    // Once item 0 is done, the 64 waiting records leave as full batches.
    ASSERT_GE(c.batchSizes.size(), 4u);
    // 64 waiting records at 16 a batch make the four batches checked here; the sizes of the later
    // ones are left open.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(c.batchSizes[i], 16u) << i;
}

// With a window of 1 taken literally, nothing could start beside item 0, the hold would last its
// full 20 seconds and the highest item would stay -1. Raised to the 8 workers, the window covers
// items 0 to 7.
TEST(ExtractionRun, AWindowSmallerThanTheWorkersActsAsTheirNumber) {
    TempTree t;
    makeFiles(t, 40);
    Scanner scanner = quickScanner();
    scanner.maxConcurrency = 8;
    scanner.reorderWindow = 1;
    SlowFirstItem slow(7);
    slow.install(scanner);
    Collected c = collect(scanner, {t.root()});
    expectInOrder(c.records, 40);
    EXPECT_EQ(slow.highestStartedMeanwhile.load(), 7);
}

TEST(ExtractionRun, OneWorkerExtractsOneItemAtATimeInOrder) {
    TempTree t;
    makeFiles(t, 30);
    Scanner scanner = quickScanner();
    scanner.maxConcurrency = 1;
    std::mutex lock;
    std::vector<int> started;
    ExtractionHooks hooks;
    hooks.beforeExtract = [&](const FilePath& item) {
        // The lock keeps the vector sound even if several workers call the hook, so such a failure
        // shows as a wrong order and not as a data race.
        std::lock_guard guard(lock);
        started.push_back(numberOf(item));
    };
    scanner.hooks = hooks;
    Collected c = collect(scanner, {t.root()});
    expectInOrder(c.records, 30);
    std::vector<int> expected;
    for (int i = 0; i < 30; ++i) expected.push_back(i);
    EXPECT_EQ(started, expected);
}

// Calls extractAll without a stream around it. The request holds plain pointers to the locals
// above, which must outlive the call, and nothing pulls from the buffer, so whatever was sent
// would still be stored in it.
TEST(ExtractionRun, NoItemsStartNoWorkerAndSendNothing) {
    Scanner scanner = quickScanner();
    std::vector<CollectedItem> items;
    std::vector<ScanRoot> roots;
    FolderSizer sizer(false);
    ProgressThrottle throttle{0.2, 0};
    EventBuffer buffer(4);
    ExtractionRequest request;
    request.scanner = &scanner;
    request.items = &items;
    request.roots = &roots;
    request.folderSizer = &sizer;
    request.throttle = &throttle;
    request.buffer = &buffer;
    EXPECT_EQ(extractAll(request), ExtractionTotals{});
    EXPECT_EQ(buffer.storedEvents(), 0u);
}

TEST(ExtractionRun, BatchesAreFullBetweenTicksAndGoOutBeforeTheTicksProgress) {
    TempTree t;
    makeFiles(t, 95);
    Scanner scanner = quickScanner();
    scanner.batchSize = 10;
    Collected rare = collect(scanner, {t.root()});
    expectInOrder(rare.records, 95);
    // Only the first tick can cut a batch short: the rest are full but the last.
    for (size_t i = 1; i + 1 < rare.batchSizes.size(); ++i) EXPECT_EQ(rare.batchSizes[i], 10u);

    scanner.progressInterval = 0;  // every wake-up is a tick
    Collected every = collect(scanner, {t.root()});
    expectInOrder(every.records, 95);
    int64_t received = 0;
    // Without this flag the checks in the loop would pass unnoticed if no reading progress came at
    // all.
    bool sawReading = false;
    for (const ScanEvent& e : every.events) {
        if (auto* batch = std::get_if<RecordBatch>(&e)) {
            // Counts the records delivered ahead of the next progress event, whose processed
            // figure must cover them.
            received += int64_t(batch->size());
        } else if (const auto& p = std::get<ScanProgress>(e);
                   p.phase == ScanProgress::Phase::reading) {
            sawReading = true;
            // A tick's batch is already out when its progress comes.
            EXPECT_LE(received, p.processed);
            EXPECT_EQ(p.matched, 95);
            EXPECT_TRUE(p.currentPath.has_value());
        }
    }
    EXPECT_TRUE(sawReading);
}

// Each hook sleeps 300 ms, well past the 0.05 limits, so the song runs into both. The text file
// must come through without an issue and each total must stay at 1.
TEST(ExtractionRun, CountsMediaAndMetadataTimeOutsSeparately) {
    TempTree t;
    t.file("song.mp3", "not really audio");
    t.file("note.txt", "x");
    ScanProfile profile;
    Scanner scanner(profile, MetadataMode::modern);
    scanner.extractionOptions.mediaTimeout = 0.05;
    scanner.extractionOptions.blockingCallTimeout = 0.05;
    ExtractionHooks hooks;
    // Neither hook captures anything, so a call still asleep after its timeout refers to no local
    // of the test.
    hooks.beforeSpotlight = [](const FilePath&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    };
    hooks.mediaReader = [](const FilePath&, bool, const CancellationToken&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return AVInfo{};
    };
    scanner.hooks = hooks;
    Collected c = collect(scanner, {t.root()});
    ASSERT_EQ(c.records.size(), 2u);
    // Path order puts note.txt first, so the song is the second record.
    const FileRecord& song = c.records[1];
    ASSERT_EQ(song.url.name(), "song.mp3");
    EXPECT_TRUE(song.issues.contains(RecordIssues::mediaTimedOut()));
    EXPECT_TRUE(song.issues.contains(RecordIssues::metadataTimedOut()));
    EXPECT_TRUE(c.records[0].issues.empty());
    EXPECT_EQ(c.last.phase, ScanProgress::Phase::finished);
    EXPECT_EQ(c.last.mediaTimeouts, 1);
    EXPECT_EQ(c.last.metadataTimeouts, 1);
}

WalkClassifier packageClassifier() {
    WalkClassifier c = testing::testClassifier();
    // Replaces just the package test of the fixture's classifier. The extension arrives without
    // its dot.
    c.isPackage = [](std::string_view extension) {
        return extension == "rtfd" || extension == "pkg";
    };
    return c;
}

TEST(ExtractionRun, PackagesGetSizeAndKindInModernModeOnly) {
    TempTree t;
    t.dir("letter.rtfd");
    t.file("letter.rtfd/TXT.rtf", std::string(1000, 'r'));
    t.file("letter.rtfd/image.png", std::string(500, 'p'));
    for (MetadataMode mode : {MetadataMode::modern, MetadataMode::legacy}) {
        ScanProfile profile;
        profile.includeFolders = true;
        profile.quickScan = true;
        Scanner scanner(profile, mode);
        scanner.classifier = packageClassifier();
        Collected c = collect(scanner, {t.root()});
        // The package is one item: its two files get no records of their own, even with folders
        // included.
        ASSERT_EQ(c.records.size(), 1u);
        const FileRecord& letter = c.records[0];
        EXPECT_TRUE(letter.isPackage);
        EXPECT_TRUE(letter.isDirectory);
        if (mode == MetadataMode::modern) {
            EXPECT_EQ(letter.kind, FileKind::text);
            // 1000 + 500 bytes from the two files inside, which the next check counts.
            EXPECT_EQ(letter.size(), 1500);
            EXPECT_EQ(letter.value(ColumnID::folderFilesCount), CellValue::integer(2));
        } else {
            EXPECT_EQ(letter.kind, FileKind::folder);
        }
    }
}

TEST(ExtractionRun, IdentityNeedsTheCaptureAndTheFilesDevice) {
    TempTree t;
    t.file("kept.txt", "x");
    t.file("vanishing.txt", "x");
    Scanner scanner = quickScanner();
    ExtractionHooks hooks;
    // The file is deleted after the walk has listed it and before its extraction reads it, so its
    // record still arrives but has no identity.
    hooks.beforeExtract = [](const FilePath& item) {
        if (item.name() == "vanishing.txt") ::unlink(item.c_str());
    };
    scanner.hooks = hooks;
    Collected captured = collect(scanner, {t.root()});
    ASSERT_EQ(captured.records.size(), 2u);
    ASSERT_TRUE(captured.records[0].identity.has_value());
    struct stat st;
    ASSERT_EQ(::stat(t.path("kept.txt").c_str(), &st), 0);
    EXPECT_EQ(captured.records[0].identity->fileID, uint64_t(st.st_ino));
    EXPECT_FALSE(captured.records[1].identity.has_value());  // no status, no device

    // The first scan deleted this file. The hook is still installed and deletes it again, so
    // kept.txt is the record that shows the effect of the switch.
    t.file("vanishing.txt", "x");
    scanner.capturesFileIdentity = false;
    Collected plain = collect(scanner, {t.root()});
    ASSERT_EQ(plain.records.size(), 2u);
    for (const FileRecord& r : plain.records) EXPECT_FALSE(r.identity.has_value());
}

TEST(ExtractionRun, FolderRecordsHaveNoTrailingSlashAndTheirScanRoot) {
    TempTree t;
    t.dir("inner");
    t.file("inner/a.txt", "x");
    Scanner scanner = quickScanner();
    scanner.profile.includeFolders = true;
    // The root is passed with a trailing slash on purpose; neither the folder's path nor the scan
    // root in its record may show it.
    Collected c = collect(scanner, {FilePath(t.root().bytes() + "/")});
    ASSERT_EQ(c.records.size(), 2u);
    const FileRecord& folder = c.records[0];
    EXPECT_TRUE(folder.isDirectory);
    EXPECT_EQ(folder.url, t.path("inner"));
    EXPECT_NE(folder.url.bytes().back(), '/');
    EXPECT_EQ(folder.scanRoot, t.root());
}

TEST(ExtractionRun, MediaConcurrencyFollowsTheProcessorsAndTheWorkers) {
    struct Case {
        int64_t cores, concurrency, media, abandoned;
    };
    // The media figures fit a quarter of the cores, rounded down, at least 1 and at most the
    // concurrency: 10 cores give 2, while 12 cores with 2 workers give 2 and not 3. The abandoned
    // figures fit half the cores less the media figure, at least 1: 10 cores give 5 - 2 = 3.
    for (const Case& c : std::vector<Case>{{10, 10, 2, 3},
                                           {16, 16, 4, 4},
                                           {12, 4, 3, 3},
                                           {2, 2, 1, 1},
                                           {0, 3, 1, 1},
                                           {12, 2, 2, 4}}) {
        int64_t media = mediaConcurrencyFor(c.cores, c.concurrency, std::nullopt);
        EXPECT_EQ(media, c.media) << c.cores << "/" << c.concurrency;
        EXPECT_EQ(mediaGateMaxAbandoned(c.cores, media), c.abandoned) << c.cores;
    }
    // An explicit setting replaces the derived figure: 0 is raised to 1, and 7 is taken although
    // 16 cores would give 4.
    EXPECT_EQ(mediaConcurrencyFor(16, 16, 0), 1);
    EXPECT_EQ(mediaConcurrencyFor(16, 16, 7), 7);

    Scanner scanner = quickScanner();
    scanner.maxConcurrency = 0;
    EXPECT_EQ(scanConcurrency({FilePath("/")}, scanner), 1);
    scanner.maxConcurrency = 3;
    EXPECT_EQ(scanConcurrency({FilePath("/")}, scanner), 3);
    scanner.maxConcurrency.reset();
    // With no setting the result may depend on the machine, so just the lower bound is checked.
    EXPECT_GE(scanConcurrency({}, scanner), 1);
}

}  // namespace
}  // namespace kel

namespace kel {
namespace {

// The folder's size is 100 + 40 = 140 in modern mode. Legacy mode leaves out the 40 hidden bytes,
// even though the profile includes hidden entries.
TEST(ScanJobFolderSizes, HiddenEntriesCountInModernModeOnly) {
    TempTree t;
    t.dir("box");
    t.file("box/seen.txt", std::string(100, 's'));
    t.file("box/.hidden", std::string(40, 'h'));
    for (MetadataMode mode : {MetadataMode::modern, MetadataMode::legacy}) {
        ScanProfile profile;
        profile.includeFolders = true;
        profile.includeHidden = true;
        profile.calculateFolderSizes = true;
        profile.quickScan = true;
        Scanner scanner(profile, mode);
        scanner.classifier = testing::testClassifier();
        Collected c = collect(scanner, {t.root()});
        // Points into c.records, so it is valid only within this pass of the loop.
        const FileRecord* box = nullptr;
        for (const FileRecord& r : c.records)
            if (r.url == t.path("box")) box = &r;
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->size(), mode == MetadataMode::modern ? 140 : 100) << int(mode);
    }
}

}  // namespace
}  // namespace kel

namespace kel {
namespace {

// A data folder whose MIME database types *.kel as `comment`.
void compileDatabase(const TempTree& data, const std::string& comment) {
    // The path is fixed, so a second call replaces the definition of the first instead of adding
    // another type for *.kel.
    data.file("mime/packages/kel-test.xml",
              "<?xml version=\"1.0\"?>\n"
              "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">"
              "<mime-type type=\"application/x-kel-test\"><comment>" +
                  comment + "</comment><glob pattern=\"*.kel\"/></mime-type></mime-info>\n");
    const std::string command =
        "update-mime-database '" + data.path("mime").bytes() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

// A package install that rewrites the MIME database while a scan runs
// changes none of that scan's kinds; the next scan sees the new database.
TEST(ExtractionRun, AScanTypesAllItsFilesWithTheDatabaseOfItsStart) {
    if (std::system("command -v update-mime-database >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "update-mime-database is not installed";
    // The empty folder none stands in for the system data folders, so that data holds the one
    // database the scans can find there.
    TempTree data, none, t;
    compileDatabase(data, "Kel file before");
    for (int i = 0; i < 6; ++i) t.file("f" + std::to_string(i) + ".kel", "x");
    const char* home = std::getenv("XDG_DATA_HOME");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    // Copied before setenv runs, which may invalidate the pointers from getenv. An empty copy is
    // restored below by unsetting the variable.
    const std::string savedHome = home ? home : "", savedDirs = dirs ? dirs : "";
    ::setenv("XDG_DATA_HOME", data.root().bytes().c_str(), 1);
    ::setenv("XDG_DATA_DIRS", none.root().bytes().c_str(), 1);

    Scanner scanner = quickScanner();
    // With one worker the first file's hook finishes the rewrite before any file is typed, so all
    // six are typed while the new database is already on disk.
    scanner.maxConcurrency = 1;
    std::atomic<bool> rewritten{false};
    ExtractionHooks hooks;
    hooks.beforeExtract = [&](const FilePath&) {
        // exchange returns the old value, so the first call alone rewrites the database.
        if (!rewritten.exchange(true)) compileDatabase(data, "Kel file after");
    };
    scanner.hooks = hooks;
    auto kinds = [](const Collected& c) {
        std::vector<CellValue> out;
        // A record without a kind is left out, which makes the list shorter than six and fails the
        // comparison.
        for (const FileRecord& r : c.records)
            if (const CellValue* kind = r.values.find(ColumnID::kind)) out.push_back(*kind);
        return out;
    };
    const std::vector<CellValue> during = kinds(collect(scanner, {t.root()}));
    scanner.hooks.reset();
    const std::vector<CellValue> next = kinds(collect(scanner, {t.root()}));

    // The variables must stay changed until the second scan is done, since it has to find the
    // rewritten database through them.
    for (auto [name, saved] : {std::pair{"XDG_DATA_HOME", savedHome}, {"XDG_DATA_DIRS", savedDirs}})
        if (saved.empty())
            ::unsetenv(name);
        else
            ::setenv(name, saved.c_str(), 1);
    EXPECT_TRUE(rewritten.load());
    EXPECT_EQ(during, std::vector<CellValue>(6, CellValue::text("Kel file before")));
    EXPECT_EQ(next, std::vector<CellValue>(6, CellValue::text("Kel file after")));
}

}  // namespace
}  // namespace kel

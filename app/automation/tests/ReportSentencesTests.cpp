/*
 * Pins the exact English of the sentences that sum up folder statistics, duplicates, changes,
 * scans and verifications. Helper functions build small report structs with just the counts a
 * sentence reads, and each test compares the whole string, so a change of wording or spacing fails
 * here. Numbers supplies the count and byte formatting that the app passes in, while the fixture
 * switches ICU's default locale to en_US, because the count function is handed over without a
 * locale of its own.
 */
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include "analysis/verify/VerifyResult.h"
#include "app/model/LocaleNumber.h"
#include "app/values/ValueFormatter.h"
#include "model/RelativeDateText.h"
#include "usecases/ReportSentences.h"

namespace kel {
namespace {

// The automation's numbers: the locale's grouping (en_US here) and the
// value formatter's byte counts in `unit`.
struct Numbers {
    explicit Numbers(SizeUnit unit = SizeUnit::automatic) : formatter(unit, "en_US") {}
    ValueFormatter formatter;
    // The bytes function keeps a pointer to this object's formatter, so the Numbers object has to
    // outlive the texts it returns.
    NumberTexts texts() const {
        const ValueFormatter* f = &formatter;
        return {&localeGroupedNumber, [f](int64_t bytes) { return f->byteCountText(bytes); }};
    }
};

class ReportSentences : public ::testing::Test {
  protected:
    void SetUp() override {
        // ICU calls do nothing when handed a status that already holds an error, so it has to
        // start at U_ZERO_ERROR.
        UErrorCode status = U_ZERO_ERROR;
        // The default locale belongs to the whole process. It is saved before the change and put
        // back in TearDown, or later tests in the same binary would run with en_US.
        previous_ = icu::Locale::getDefault();
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
    void TearDown() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(previous_, status);
    }
    icu::Locale previous_;
};

// The link count stays at its default here; the test for links sets it on the result.
FolderStats statsOf(int64_t files, int64_t folders, int64_t bytes,
                    std::vector<FolderStats::Bucket> kinds = {},
                    std::vector<FolderStats::FileEntry> largest = {}) {
    FolderStats stats;
    stats.totals.files = files;
    stats.totals.folders = folders;
    stats.totals.bytes = bytes;
    stats.byKind = std::move(kinds);
    stats.largestFiles = std::move(largest);
    return stats;
}

TEST_F(ReportSentences, FolderStatistics) {
    const Numbers numbers;
    struct Row {
        FolderStats stats;
        std::string sentence;
    };
    // Sizes use decimal units: 7800000000 bytes read 7.8 GB and 2000 read 2 KB, while 10 stays in
    // bytes and zero reads 0 KB. Only the first bucket is named, and "(other)" in parentheses is
    // skipped where plain "other" is a kind of its own. The lone byte E9 isn't valid UTF-8 and
    // comes out as the replacement character U+FFFD.
    const std::vector<Row> rows = {
        {statsOf(1, 1, 10), "1 file in 1 folder, 10 bytes."},
        {statsOf(0, 0, 0), "0 files in 0 folders, 0 KB."},
        {statsOf(2, 0, 2000), "2 files in 0 folders, 2 KB."},
        {statsOf(1234, 56, 7800000000, {{"image", 1000, 5100000000}},
                 {{1, "/a/b/clip.mov", 1200000000, {}}}),
         "1,234 files in 56 folders, 7.8 GB. Most of the space is images (5.1 GB). The largest "
         "file is clip.mov (1.2 GB)."},
        // A first bucket that names no kind ends the sentence after the size.
        {statsOf(3, 1, 3000, {{"(other)", 3, 3000}}), "3 files in 1 folder, 3 KB."},
        {statsOf(3, 1, 3000, {{"(other)", 3, 3000}}, {{1, "/x/caf\xE9.txt", 3000, {}}}),
         "3 files in 1 folder, 3 KB. The largest file is caf\uFFFD.txt (3 KB)."},
        {statsOf(2, 2, 20, {{"pdf", 2, 20}}),
         "2 files in 2 folders, 20 bytes. Most of the space "
         "is pdf (20 bytes)."},
        {statsOf(2, 2, 20, {{"other", 2, 20}}),
         "2 files in 2 folders, 20 bytes. Most of the "
         "space is other (20 bytes)."},
    };
    for (const Row& row : rows)
        EXPECT_EQ(folderStatsSentence(row.stats, numbers.texts()), row.sentence);

    // A count that takes in symbolic links says so.
    const std::vector<std::pair<int64_t, int64_t>> linked{{154346, 6591}, {2, 2}, {1, 1}};
    const std::vector<std::string> sentences{"154,346 files and links in 1 folder, 10 bytes.",
                                             "2 links in 1 folder, 10 bytes.",
                                             "1 link in 1 folder, 10 bytes."};
    for (size_t i = 0; i < linked.size(); ++i) {
        FolderStats stats = statsOf(linked[i].first, 1, 10);
        // The file count already takes in the links, so nothing is added up: 2 files of which 2
        // are links read "2 links", and 154,346 with 6,591 links read "154,346 files and links".
        stats.totals.links = linked[i].second;
        EXPECT_EQ(folderStatsSentence(stats, numbers.texts()), sentences[i]);
    }
}

TEST_F(ReportSentences, EveryKindHasItsWord) {
    const std::vector<std::pair<FileKind, std::string>> words = {
        {FileKind::other, "other"},  {FileKind::image, "images"},
        {FileKind::video, "videos"}, {FileKind::audio, "audio"},
        {FileKind::text, "text"},    {FileKind::application, "applications"},
        {FileKind::pdf, "pdf"},      {FileKind::folder, "folders"}};
    // The loop checks only the pairs listed above, so a new FileKind needs a row added by hand.
    for (const auto& [kind, word] : words) EXPECT_EQ(kindWord(kind), word);
}

DuplicateGroup groupOf(int64_t size, int copies) {
    DuplicateGroup group;
    group.fileSize = size;
    for (int i = 0; i < copies; ++i)
        group.members.push_back({i, FilePath("/f" + std::to_string(i)), {}, {}});
    return group;
}

TEST_F(ReportSentences, Duplicates) {
    const Numbers numbers;
    DuplicateReport none;
    EXPECT_EQ(duplicatesSentence(none, numbers.texts()), "No duplicate files.");
    DuplicateReport one;
    // One copy of each group has to stay, so 3 files of 10 MB free 2 times 10 MB, which is 20 MB.
    one.groups = {groupOf(10000000, 3)};
    EXPECT_EQ(duplicatesSentence(one, numbers.texts()),
              "1 set of duplicates, 3 files. 20 MB could be freed.");
    DuplicateReport two;
    // The groups are added up: 1000 times 1 plus 500 times 2 gives 2000 bytes, and 2 plus 3
    // members give 5 files.
    two.groups = {groupOf(1000, 2), groupOf(500, 3)};
    EXPECT_EQ(duplicatesSentence(two, numbers.texts()),
              "2 sets of duplicates, 5 files. 2 KB could be freed.");
}

// A count of zero leaves its entry in totals untouched instead of writing a zero, so the sentence
// also has to cope with change types that were never set.
DiffSummary summaryOf(int64_t added, int64_t removed, int64_t modified, int64_t moved,
                      int64_t baseBytes, int64_t targetBytes) {
    DiffSummary summary;
    if (added) summary.totals[ChangeType::added].count = added;
    if (removed) summary.totals[ChangeType::removed].count = removed;
    if (modified) summary.totals[ChangeType::modified].count = modified;
    if (moved) summary.totals[ChangeType::moved].count = moved;
    // Set in each summary, including the one that must read "No changes", so a sentence that
    // counted this type would fail there.
    summary.totals[ChangeType::unknown].count = 7;  // never mentioned
    summary.baseBytes = baseBytes;
    summary.targetBytes = targetBytes;
    return summary;
}

TEST_F(ReportSentences, ChangesSinceTheBaseScan) {
    const Numbers numbers;
    const Calendar utc = Calendar::utc();
    KelvaneInfo base;
    // Differs from the creation time by two minutes, so a sentence that took its time from created
    // instead of finished would not match.
    const TimePoint finished = *utc.date(2024, 6, 1, 10, 42);
    base.created = *utc.date(2024, 6, 1, 10, 40);
    base.finished = finished;
    const TimePoint now = *utc.date(2024, 6, 1, 18, 0);
    // The expected time text comes from the same function the app uses, which spares the rows its
    // exact format. The assertion after it makes sure the text is of the "Today at" form, which
    // needs now to be on the same UTC day.
    const std::string today = relativeDateTimeText(finished, now, utc, "en_US");
    ASSERT_EQ(today.rfind("Today at ", 0), 0u) << today;
    struct Row {
        DiffSummary summary;
        std::string sentence;
    };
    // The size part is target minus base: 5000 minus 1000 gives +4 KB and 2000 minus 5000 gives -3
    // KB. Types with a zero count are left out, and only the added count carries a plus sign.
    const std::vector<Row> rows = {
        {summaryOf(0, 0, 0, 0, 100, 100), "No changes since " + today + "."},
        {summaryOf(2, 0, 0, 0, 1000, 5000), "+2 added since " + today + ". Size +4 KB."},
        {summaryOf(3, 1, 2, 1, 5000, 2000),
         "+3 added, 1 removed, 2 changed, 1 moved since " + today + ". Size -3 KB."},
        // Changes whose total size is unchanged: no size sentence.
        {summaryOf(0, 0, 1200, 0, 100, 100), "1,200 changed since " + today + "."},
    };
    for (const Row& row : rows)
        EXPECT_EQ(changeSummarySentence(row.summary, base, now, utc, numbers.texts(), "en_US"),
                  row.sentence);
}

TEST_F(ReportSentences, AScanAndItsChangeSinceTheLastOne) {
    const Numbers numbers;
    KelvaneInfo list;
    list.rowCount = 1234;
    list.totalBytes = 56700000;
    struct Row {
        std::optional<ScanChange> change;
        std::string sentence;
    };
    // No value means there is no earlier scan to compare with, and the second sentence is dropped.
    // A change of zero is still spelled out as "+0 items, +0 KB", and the word "items" stays
    // plural even for a count of one.
    const std::vector<Row> rows = {
        {std::nullopt, "Scanned Photos: 1,234 items, 56.7 MB."},
        {ScanChange{2, 4000},
         "Scanned Photos: 1,234 items, 56.7 MB. +2 items, +4 KB since the last scan."},
        {ScanChange{-3, -1500000},
         "Scanned Photos: 1,234 items, 56.7 MB. -3 items, -1.5 MB since the last scan."},
        {ScanChange{0, 0},
         "Scanned Photos: 1,234 items, 56.7 MB. +0 items, +0 KB since the last scan."},
        {ScanChange{1, 0},
         "Scanned Photos: 1,234 items, 56.7 MB. +1 items, +0 KB since the last scan."},
    };
    for (const Row& row : rows)
        EXPECT_EQ(scanSentence("Photos", list, row.change, numbers.texts()), row.sentence);
    list.rowCount = 1;
    list.totalBytes = 0;
    EXPECT_EQ(scanSentence("caf\xE9", list, std::nullopt, numbers.texts()),
              "Scanned caf\uFFFD: 1 items, 0 KB.");
}

TEST_F(ReportSentences, SizeFormatNumbersOutsideTheUnitsAreAutomatic) {
    struct Row {
        int64_t setting;
        std::string zero;
        std::string size;
    };
    // The settings 7 and -1 give the same texts as 0, the automatic unit. The last check in the
    // loop shows the difference between the two conversions: sizeUnitFromRawValue returns nothing
    // outside 0 to 4, where sizeUnitFromNumber falls back to automatic.
    const std::vector<Row> rows = {
        {0, "0 KB", "4.2 MB"},   {7, "0 KB", "4.2 MB"},
        {-1, "0 KB", "4.2 MB"},  {1, "0 bytes", "4,200,000 bytes"},
        {2, "0 KB", "4,200 KB"},
    };
    for (const Row& row : rows) {
        const Numbers numbers(ValueFormatter::sizeUnitFromNumber(row.setting));
        EXPECT_EQ(numbers.texts().bytes(0), row.zero) << row.setting;
        EXPECT_EQ(numbers.texts().bytes(4200000), row.size) << row.setting;
        EXPECT_EQ(sizeUnitFromRawValue(row.setting).has_value(),
                  row.setting >= 0 && row.setting <= 4);
    }
}

VerifyResult verifyResultOf(int changed, int fresh, int ok) {
    std::vector<VerifyResult::Item> items;
    auto add = [&](VerifyResult::Status status, int n) {
        for (int i = 0; i < n; ++i) {
            VerifyResult::Item item;
            // The number is the length of the list so far, so paths stay unique across the three
            // calls: with 2 changed and 1 new, those are f0 to f2 and the intact files start at
            // f3.
            item.path = "f" + std::to_string(items.size());
            item.status = status;
            items.push_back(item);
        }
    };
    add(VerifyResult::Status::changed, changed);
    add(VerifyResult::Status::newFile, fresh);
    add(VerifyResult::Status::ok, ok);
    return VerifyResult(Manifest(), FilePath("/root"), std::move(items), 0, 0, TimePoint(),
                        TimePoint(), false);
}

TEST_F(ReportSentences, VerificationCountsAreGrouped) {
    const Numbers numbers;
    // Only the count function is taken out of the temporary texts; it doesn't refer to the
    // formatter, unlike the bytes function.
    const auto count = numbers.texts().count;
    // With nothing changed or new the sentence speaks of all files, and of "the file" when there
    // is just one. As soon as another status appears, it turns into a list of counts.
    EXPECT_EQ(verifyResultSentence(verifyResultOf(0, 0, 1234), count),
              "All 1,234 files are intact.");
    EXPECT_EQ(verifyResultSentence(verifyResultOf(0, 0, 1), count), "The file is intact.");
    EXPECT_EQ(verifyResultSentence(verifyResultOf(2, 1, 40), count),
              "2 changed, 1 new, 40 intact.");
    // The command line's own form stays plain.
    EXPECT_EQ(verifyResultSentence(verifyResultOf(0, 0, 1234)), "All 1234 files are intact.");
}

}  // namespace
}  // namespace kel

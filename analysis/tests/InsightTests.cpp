// Insight cards: the tally, the card texts and queries, the order of the
// tally calls, the JSON form, and the cards of records in memory.
#include <gtest/gtest.h>

#include <clocale>
#include <stdexcept>

#include "analysis/insights/Insights.h"
#include "analysis/tests/FolderStatsTestSupport.h"

namespace kel {
namespace {

using testing::statsFile;
using testing::utcDate;
using testing::with;

// A file in a numbered duplicate group, with its path made from the id so that different ids never
// share a path. The tests work at two levels: some fill tallies by hand or from such records and
// give them to Insights::buildCards, which asks for one tally per query, while others let
// Insights::derive make the cards straight from records with a fixed current time.
FileRecord grouped(int64_t id, int64_t size, int64_t group) {
    return with(statsFile(id, "/r/f" + std::to_string(id), FileKind::other, size, std::nullopt),
                ColumnID::duplicateGroup, CellValue::integer(group));
}

Insights::Tally tallyOf(const std::vector<FileRecord>& records) {
    Insights::Tally t;
    for (const FileRecord& r : records) t.add(r);
    return t;
}

// A tally function that answers the same tally for every query and keeps
// the cards asked for.
struct FixedTallies {
    std::map<Insight::ID, Insights::Tally> answers;
    std::vector<Insight::ID> asked;
    // Finds the card by comparing the query with that of each card in turn, so it relies on the
    // five queries being different.
    Insights::Tally operator()(const FileQuery& q) {
        for (Insight::ID id :
             {Insight::ID::duplicates, Insight::ID::notOpenedInYears,
              Insight::ID::photosWithoutLocation, Insight::ID::largeFiles, Insight::ID::emptyFiles})
            if (Insights::query(id) == q) {
                // Noted before the answer is known, so a card that is asked for but not shown
                // still appears in the list.
                asked.push_back(id);
                // An id with no answer gets an empty tally from the map, which is how a test
                // leaves a card out.
                return answers[id];
            }
        ADD_FAILURE() << "unknown query";
        return {};
    }
};

// Sets the totals directly, for cards whose text needs no duplicate groups.
Insights::Tally counted(int64_t count, int64_t bytes) {
    Insights::Tally t;
    t.count = count;
    t.bytes = bytes;
    return t;
}

TEST(InsightTest, DuplicatesCardOfTwoGroups) {
    std::vector<FileRecord> rows = {grouped(1, 10'000'000, 1), grouped(2, 10'000'000, 1),
                                    grouped(3, 10'000'000, 1), grouped(4, 1'000'000, 2),
                                    grouped(5, 1'000'000, 2)};
    FixedTallies tallies;
    tallies.answers[Insight::ID::duplicates] = tallyOf(rows);
    // std::ref keeps the builder working on this object. With a copy, the ids asked for could be
    // lost to the check at the end.
    std::vector<Insight> cards = Insights::buildCards(false, std::ref(tallies));
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].id, Insight::ID::duplicates);
    // Keeping one copy of each set frees 2 x 10,000,000 from the first and 1 x 1,000,000 from the
    // second: 21,000,000 of the 32,000,000 bytes.
    EXPECT_EQ(cards[0].title, "21.0 MB in duplicates");
    EXPECT_EQ(cards[0].detail,
              "5 files in 2 duplicate sets. Keeping one copy of each frees 21.0 MB.");
    EXPECT_EQ(cards[0].count, 5);
    EXPECT_EQ(cards[0].bytes, 32'000'000);
    EXPECT_EQ(cards[0].reclaimableBytes, 21'000'000);
    EXPECT_EQ(cards[0].query, Insights::query(Insight::ID::duplicates));
    // Four tallies are asked for though one card results. With false as the first argument the
    // photos tally is skipped altogether, not asked for and dropped.
    EXPECT_EQ(tallies.asked,
              (std::vector<Insight::ID>{Insight::ID::duplicates, Insight::ID::notOpenedInYears,
                                        Insight::ID::largeFiles, Insight::ID::emptyFiles}));
}

// Hard links to one file are one file: binning one of them frees nothing.
TEST(InsightTest, HardLinksInAGroupFreeNothing) {
    auto linked = [](FileRecord r, uint64_t inode, std::optional<std::string> uuid) {
        r.identity = FileIdentity{inode, std::move(uuid), true};
        return r;
    };
    const std::string volume = "0b7e6a2c-1111-4222-8333-944455556666";
    // Group 1 holds two distinct files, inodes 7 and 8, so keeping one frees 100. Group 2 is one
    // file under two names, recognised even without a volume id, and adds 0.
    Insights::Tally t =
        tallyOf({linked(grouped(1, 100, 1), 7, volume),
                 linked(grouped(2, 100, 1), 7, volume),  // a link to row 1
                 linked(grouped(3, 100, 1), 8, volume), linked(grouped(4, 50, 2), 9, std::nullopt),
                 linked(grouped(5, 50, 2), 9, std::nullopt)});  // links only
    EXPECT_EQ(t.reclaimableBytes(), 100);
}

TEST(InsightTest, ALoneMemberCountsButFreesNothing) {
    Insights::Tally t = tallyOf({grouped(1, 500, 7)});
    EXPECT_EQ(t.reclaimableBytes(), 0);
    FixedTallies tallies;
    tallies.answers[Insight::ID::duplicates] = t;
    std::vector<Insight> cards = Insights::buildCards(true, std::ref(tallies));
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].detail,
              "1 file in 1 duplicate set. Keeping one copy of each frees 0 bytes.");
    // The value is present and zero. The other kinds of card have no such value at all.
    EXPECT_EQ(cards[0].reclaimableBytes, 0);
}

TEST(InsightTest, TitlesGroupDigitsAndUseSingularWords) {
    // Whatever the process locale, titles group as en_US does.
    const char* before = std::setlocale(LC_ALL, nullptr);
    // Copied because the pointer from setlocale may refer to storage that the next call
    // overwrites.
    std::string saved = before ? before : "C";
    // German groups digits with dots, so a title that followed the locale would read 1.234. Where
    // this locale is not installed the call changes nothing and the checks still hold.
    std::setlocale(LC_ALL, "de_DE.UTF-8");

    FixedTallies many, one;
    for (Insight::ID id : {Insight::ID::notOpenedInYears, Insight::ID::photosWithoutLocation,
                           Insight::ID::largeFiles, Insight::ID::emptyFiles}) {
        many.answers[id] = counted(1234, 5'000'000'000);
        // One file of zero bytes must still give a card: the count decides, not the bytes.
        one.answers[id] = counted(1, 0);
    }
    std::vector<Insight> cards = Insights::buildCards(true, std::ref(many));
    // Restored ahead of the first ASSERT, which leaves the test on failure and would otherwise
    // pass the German locale on to later tests.
    std::setlocale(LC_ALL, saved.c_str());
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(cards[0].title, "1,234 files not opened in 3 years");
    EXPECT_EQ(cards[0].detail,
              "5.0 GB in total. Uses Date Last Opened, or Date Modified for files never opened.");
    EXPECT_EQ(cards[1].title, "1,234 photos have no location");
    EXPECT_EQ(cards[1].detail, "Images without GPS latitude in their metadata (5.0 GB).");
    // Sizes are shown in decimal units: the limit of 4,294,967,295 bytes is about 4.29 GB and
    // rounds to 4.3.
    EXPECT_EQ(cards[2].title, "1,234 files larger than 4.3 GB");
    EXPECT_EQ(cards[2].detail, "5.0 GB in total. Files this size do not fit on FAT32 drives.");
    EXPECT_EQ(cards[3].title, "1,234 empty files");
    EXPECT_EQ(cards[3].detail, "Files with a size of zero bytes.");
    for (const Insight& card : cards) EXPECT_FALSE(card.reclaimableBytes);

    std::vector<Insight> single = Insights::buildCards(true, std::ref(one));
    ASSERT_EQ(single.size(), 4u);
    EXPECT_EQ(single[0].title, "1 file not opened in 3 years");
    EXPECT_EQ(single[1].title, "1 photo has no location");
    EXPECT_EQ(single[2].title, "1 file larger than 4.3 GB");
    EXPECT_EQ(single[3].title, "1 empty file");
}

TEST(InsightTest, ATallyErrorStopsTheBuilder) {
    // Captured by reference, so the count is right even if the builder copies the function.
    int calls = 0;
    auto failing = [&](const FileQuery&) -> Insights::Tally {
        if (++calls == 2) throw std::runtime_error("disk on fire");
        return counted(1, 1);
    };
    EXPECT_THROW(Insights::buildCards(true, failing), std::runtime_error);
    // The first tally succeeds and the second throws. A count of 2 shows that the error is not
    // swallowed and that no further tally is asked for.
    EXPECT_EQ(calls, 2);
}

TEST(InsightTest, QueriesOfTheCards) {
    FileQuery large = Insights::query(Insight::ID::largeFiles);
    // Compares the exact text, so the order of conditions and keys counts too. The size test is
    // strictly greater, which leaves a file of 4,294,967,295 bytes out.
    EXPECT_EQ(
        large.toJson().dump(),
        R"({"filter":{"and":[{"not":{"kind":["folder"]}},{"not":{"or":[{"column":"kind","op":"equals","value":"symbolic link"}]}},{"column":"size","op":"gt","value":4294967295}]},"sort":[{"column":"size","ascending":false}]})");
    FileQuery duplicates = Insights::query(Insight::ID::duplicates);
    EXPECT_EQ(duplicates.filter, QueryFilter::duplicatesOnly());
    // Sorting by group first puts the copies of a set next to each other, and the path then fixes
    // their order within it.
    EXPECT_EQ(duplicates.sort,
              (std::vector<QuerySort>{{ColumnID::duplicateGroup, true}, {ColumnID::path, true}}));
    for (Insight::ID id :
         {Insight::ID::duplicates, Insight::ID::notOpenedInYears,
          Insight::ID::photosWithoutLocation, Insight::ID::largeFiles, Insight::ID::emptyFiles}) {
        FileQuery q = Insights::query(id);
        // A limit or an offset could make the query list fewer files than the card counts.
        EXPECT_FALSE(q.limit || q.offset);
        EXPECT_EQ(FileQuery::fromJson(q.toJson()), q);
    }
}

TEST(InsightTest, JsonForm) {
    FixedTallies tallies;
    tallies.answers[Insight::ID::duplicates] = tallyOf({grouped(1, 5, 1), grouped(2, 5, 1)});
    // Gives a second card without reclaimable bytes, so that both JSON shapes are written and
    // read.
    tallies.answers[Insight::ID::emptyFiles] = counted(2, 0);
    std::vector<Insight> cards = Insights::buildCards(false, std::ref(tallies));
    ASSERT_EQ(cards.size(), 2u);
    Json j = cards[0].toJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "title", "detail", "count", "bytes",
                                              "reclaimableBytes", "query"}));
    EXPECT_EQ(Insight::fromJson(j), cards[0]);
    EXPECT_FALSE(cards[1].toJson().contains("reclaimableBytes"));
    EXPECT_EQ(Insight::fromJson(cards[1].toJson()), cards[1]);
    EXPECT_EQ(Insight::fromJson(cards[1].toJson()).hash(), cards[1].hash());

    Json noQuery = j;
    noQuery.erase("query");
    EXPECT_THROW(Insight::fromJson(noQuery), DecodingError);
    Json badID = j;
    // An unknown id fails the whole card instead of being read as some default.
    badID["id"] = "clutter";
    EXPECT_THROW(Insight::fromJson(badID), DecodingError);
    EXPECT_EQ(insightIDFromRawValue("photosWithoutLocation"), Insight::ID::photosWithoutLocation);
    // Raw values are matched with regard to case, and a mismatch gives an empty result, not an
    // exception.
    EXPECT_FALSE(insightIDFromRawValue("Duplicates"));
}

TEST(InsightTest, CardsOfRecordsInMemory) {
    // Three years before this is 15 June 2021. File 4, last modified in June 2020, falls before
    // it; file 3, opened in June 2022, falls after it. A fixed time keeps the result the same
    // whenever the test runs.
    const TimePoint now = utcDate(2024, 6, 15, 12);
    const Calendar utc = Calendar::utc();
    auto file = [](int64_t id, int64_t size, std::optional<TimePoint> modified) {
        return statsFile(id, "/r/f" + std::to_string(id), FileKind::other, size, modified);
    };
    std::vector<FileRecord> records = {
        file(1, 4'294'967'295, utcDate(2024, 1, 1)),  // the largest file FAT32 holds: not large
        file(2, 4'294'967'296, utcDate(2024, 1, 1)),  // one byte more: large
        // Opened two years ago, modified ten years ago: opened recently enough.
        with(file(3, 10, utcDate(2014, 6, 1)), ColumnID::dateLastOpened,
             CellValue::date(utcDate(2022, 6, 1))),
        file(4, 20, utcDate(2020, 6, 1)),  // never opened, modified four years ago
        file(5, 0, utcDate(2024, 1, 1)),
        // An image without a location, but no image has metadata.
        statsFile(6, "/r/p.jpg", FileKind::image, 30, utcDate(2024, 1, 1)),
    };
    std::vector<Insight> cards = Insights::derive(records, now, utc);
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[0].id, Insight::ID::notOpenedInYears);
    EXPECT_EQ(cards[0].count, 1);
    // These are the 20 bytes of file 4 alone.
    EXPECT_EQ(cards[0].bytes, 20);
    EXPECT_EQ(cards[1].id, Insight::ID::largeFiles);
    EXPECT_EQ(cards[1].count, 1);
    EXPECT_EQ(cards[1].bytes, 4'294'967'296);
    EXPECT_EQ(cards[2].id, Insight::ID::emptyFiles);
    EXPECT_EQ(cards[2].count, 1);

    // With metadata on an image, the photos card appears in its place.
    records.push_back(with(statsFile(7, "/r/q.jpg", FileKind::image, 40, utcDate(2024, 1, 1)),
                           ColumnID::latitude, CellValue::real(52.5)));
    cards = Insights::derive(records, now, utc);
    ASSERT_EQ(cards.size(), 4u);
    // The photos card takes its usual place between the other two instead of going to the end.
    EXPECT_EQ(cards[1].id, Insight::ID::photosWithoutLocation);
    EXPECT_EQ(cards[1].count, 1);
    // File 6, with 30 bytes, is the image counted. File 7 has a latitude: it brings the card about
    // but is not in it.
    EXPECT_EQ(cards[1].bytes, 30);

    // A report's groups replace the records' own numbers.
    records[0].setValue(ColumnID::duplicateGroup, CellValue::integer(9));
    DuplicateReport report;
    DuplicateGroup group;
    group.number = 1;
    // Differs on purpose from the 20 bytes of record 4, which makes visible below where the sizes
    // are taken from.
    group.fileSize = 10;
    group.members = {{3, FilePath("/r/f3"), std::nullopt}, {4, FilePath("/r/f4"), std::nullopt}};
    report.groups = {group};
    cards = Insights::derive(records, report, now, utc);
    ASSERT_EQ(cards.front().id, Insight::ID::duplicates);
    // Had the number 9 on the first record still counted, there would be three files here.
    EXPECT_EQ(cards.front().count, 2);
    // 10 + 20 from the records. The report's size of 10 for each member would give only 20.
    EXPECT_EQ(cards.front().bytes, 30);
    EXPECT_EQ(cards.front().reclaimableBytes, 20);
}

// A symbolic link is listed as itself, typed by its name's extension but
// with the link's Kind: its own size and dates say nothing of a file's use,
// size or emptiness, so the cards count regular files only.
TEST(InsightTest, SymbolicLinksAreLeftOutOfTheFileCards) {
    // The links have size 0 and a date in 2010, so by those values alone they would match the old
    // and the empty files, and the third, an image without a latitude, would match the photos.
    const TimePoint now = utcDate(2024, 6, 15, 12);
    auto link = [](int64_t id, const char* path, FileKind kind, const char* kindText) {
        return with(statsFile(id, path, kind, 0, utcDate(2010, 1, 1)), ColumnID::kind,
                    CellValue::text(kindText));
    };
    // The three spellings of the kind differ only in case, and each must be recognised as a link.
    // The image with a latitude makes the photos card possible, so its absence below shows that
    // p.jpg was left out.
    std::vector<FileRecord> records = {
        link(1, "/r/libfoo.so", FileKind::other, "Symbolic link"),
        link(2, "/r/old.txt", FileKind::text, "Symbolic Link"),
        link(3, "/r/p.jpg", FileKind::image, "symbolic link"),
        with(statsFile(4, "/r/q.jpg", FileKind::image, 40, utcDate(2024, 1, 1)), ColumnID::latitude,
             CellValue::real(52.5)),
        with(statsFile(5, "/r/notes.txt", FileKind::text, 0, utcDate(2012, 1, 1)), ColumnID::kind,
             CellValue::text("Plain text document")),
    };
    std::vector<Insight> cards = Insights::derive(records, now, Calendar::utc());
    // Both cards come from notes.txt, which is old as well as empty: one file may count in several
    // cards.
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].id, Insight::ID::notOpenedInYears);
    EXPECT_EQ(cards[0].count, 1);  // notes.txt, not the three links
    EXPECT_EQ(cards[0].title, "1 file not opened in 3 years");
    EXPECT_EQ(cards[1].id, Insight::ID::emptyFiles);
    EXPECT_EQ(cards[1].count, 1);
}

// A small, recent file outside any group matches no card, and an empty list of records gives an
// empty result, not cards with a count of zero.
TEST(InsightTest, NothingToSuggest) {
    std::vector<FileRecord> records = {
        statsFile(1, "/r/a", FileKind::other, 10, utcDate(2024, 1, 1))};
    EXPECT_TRUE(Insights::derive(records, utcDate(2024, 6, 15), Calendar::utc()).empty());
    EXPECT_TRUE(Insights::derive({}, utcDate(2024, 6, 15), Calendar::utc()).empty());
}

}  // namespace
}  // namespace kel

// The statistics values: options, constants, equality and the JSON form.
#include <gtest/gtest.h>

#include "analysis/stats/FolderStatsBuilder.h"
#include "analysis/tests/FolderStatsTestSupport.h"

namespace kel {
namespace {

using testing::statsFile;
using testing::utcDate;

// Two files, listed under /r, that between them show both shapes of an optional date: the image
// has a modification date and the text file has none. The tests below take this value through JSON
// and back, damage copies of its JSON to check that reading fails, and change single fields to
// check equality. With a top count of 2 both files fit in largestFiles, the 10-byte image ahead of
// the 5-byte text.
FolderStats sample() {
    FolderStats::Options options(2, utcDate(2024, 1, 1), Calendar::utc(), "/r", std::nullopt);
    return folderStatsOf({statsFile(1, "/r/a/x.jpg", FileKind::image, 10, utcDate(2020, 1, 1)),
                          statsFile(2, "/r/b.txt", FileKind::text, 5, std::nullopt)},
                         options);
}

// Both limits are raised to at least 1, but an absent media limit stays absent: no limit is not
// the same as a limit of zero.
TEST(FolderStatsModelTest, OptionsRaiseTheirLimits) {
    struct Case {
        int64_t topN;
        std::optional<int64_t> mediaLimit;
        int64_t topNHeld;
        std::optional<int64_t> mediaLimitHeld;
    };
    // The first row raises 0 and 0 to 1 and 1, the second raises -5 to 1 and leaves the missing
    // limit alone, and the third passes 12 and 200 through unchanged.
    const Case cases[] = {{0, 0, 1, 1}, {-5, std::nullopt, 1, std::nullopt}, {12, 200, 12, 200}};
    for (const Case& c : cases) {
        FolderStats::Options o(c.topN, TimePoint(), Calendar::utc(), std::nullopt, c.mediaLimit);
        EXPECT_EQ(o.topN, c.topNHeld);
        EXPECT_EQ(o.mediaLimit, c.mediaLimitHeld);
    }
}

TEST(FolderStatsModelTest, Constants) {
    EXPECT_EQ(FolderStats::ageBucketKeys.front(), "0-1m");
    EXPECT_EQ(FolderStats::ageBucketKeys.back(), "unknown");
    // Vector equality compares order as well as content, so moving a column within the list fails
    // here just as dropping one does.
    EXPECT_EQ(FolderStats::columnsRead(),
              (std::vector<ColumnID>{ColumnID::size, ColumnID::date, ColumnID::dateCreated,
                                     ColumnID::dateLastOpened, ColumnID::cameraMake,
                                     ColumnID::cameraModelName, ColumnID::lensModel,
                                     ColumnID::codecs, ColumnID::kind}));
}

TEST(FolderStatsModelTest, JsonKeysInFieldOrderAndRoundTrip) {
    FolderStats s = sample();
    Json j = s.toJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    // Optional keys show up here only because the sample has what they need: a folder path in its
    // options and a dated file. The order is not alphabetical, so it also relies on Json keeping
    // the order in which keys were added.
    EXPECT_EQ(keys, (std::vector<std::string>{"totals", "byKind", "byExtension", "byYearModified",
                                              "byYearCreated", "byTopFolder", "largestFiles",
                                              "largestFolders", "childFolders", "filesInFolder",
                                              "ageBuckets", "ageFromLastOpened", "oldestFile",
                                              "newestFile", "cameras", "lenses", "videoCodecs"}));
    // Dates are written as plain numbers, the seconds that referenceSeconds() gives, not as text.
    EXPECT_EQ(j["largestFiles"][0]["modified"].get<double>(),
              utcDate(2020, 1, 1).referenceSeconds());
    // A file without a modification date has exactly three keys.
    const Json& undated = j["largestFiles"][1];
    EXPECT_EQ(undated.size(), 3u);
    EXPECT_EQ(undated, (Json{{"id", 2}, {"path", "/r/b.txt"}, {"bytes", 5}}));

    // Going through dump() and parseJson() tests the text form too, including the date's number,
    // which must come back exactly for the values to be equal.
    FolderStats back = FolderStats::fromJson(parseJson(j.dump()));
    EXPECT_EQ(back, s);
    EXPECT_EQ(back.hash(), s.hash());
}

TEST(FolderStatsModelTest, WithoutChildFoldersTheirKeysAreLeftOut) {
    FolderStats s = folderStatsOf(
        {}, FolderStats::Options(3, TimePoint(), Calendar::utc(), std::nullopt, std::nullopt));
    Json j = s.toJson();
    EXPECT_FALSE(j.contains("childFolders"));
    EXPECT_FALSE(j.contains("filesInFolder"));
    // With no records there is no dated file to name, so this key is left out as well.
    EXPECT_FALSE(j.contains("oldestFile"));
    // A key left out on writing must read back as an absent value rather than as an error.
    EXPECT_EQ(FolderStats::fromJson(j), s);
}

TEST(FolderStatsModelTest, MissingOrMistypedKeysFailReading) {
    const Json good = sample().toJson();
    for (const char* key : {"totals", "byKind", "videoCodecs", "ageFromLastOpened"}) {
        // A fresh copy for each key keeps the failures apart: only one key is missing at a time.
        Json j = good;
        j.erase(key);
        EXPECT_THROW(FolderStats::fromJson(j), DecodingError) << key;
    }
    Json mistyped = good;
    // A number given as text is refused, not converted.
    mistyped["byKind"][0]["count"] = "1";
    EXPECT_THROW(FolderStats::fromJson(mistyped), DecodingError);
    Json noRoots = good;
    noRoots["totals"].erase("roots");
    EXPECT_THROW(FolderStats::fromJson(noRoots), DecodingError);
    Json badDate = good;
    // This key may be missing, as it is for the undated file, but when present it must hold a
    // number.
    badDate["largestFiles"][0]["modified"] = "yesterday";
    EXPECT_THROW(FolderStats::fromJson(badDate), DecodingError);
}

TEST(FolderStatsModelTest, EqualityCoversEveryField) {
    FolderStats a = sample(), b = sample();
    EXPECT_EQ(a, b);
    b.ageFromLastOpened = 1;
    EXPECT_NE(a, b);
    // Undoes the first change, so that the next inequality can come only from filesInFolder.
    b = a;
    b.filesInFolder.reset();
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace kel

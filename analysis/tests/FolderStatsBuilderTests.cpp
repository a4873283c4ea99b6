// The statistics builder over records in memory: a fixture computed by
// hand, the top-folder keys of several roots, the age classes at their
// cutoffs, the media names, the child-folder breakdown and the empty case.
#include <gtest/gtest.h>

#include "analysis/stats/FolderStatsBuilder.h"
#include "analysis/tests/FolderStatsTestSupport.h"

namespace kel {
namespace {

using B = FolderStats::Bucket;
using FE = FolderStats::FolderEntry;
using testing::statsFile;
using testing::statsFolder;
using testing::utcDate;
using testing::with;

// Hand-made records go through folderStatsOf(), and whole result lists are compared, so the order
// of the buckets is checked along with their counts and bytes. The reference time is fixed at noon
// on 15 June 2024 and the default calendar is UTC, which keeps age and year classes independent of
// the machine's clock and zone. Two tests share one fixture under different limits; the others
// build small record sets for one rule each. Age classes and camera names are also asked of the
// Builder directly, without adding records.
const TimePoint kNow = utcDate(2024, 6, 15, 12);

// The helper's parameters stand in a different order from those of the Options constructor: there
// now comes second and mediaLimit last. Without a mediaLimit the media lists are cut at topN.
FolderStats::Options options(int64_t topN, std::optional<int64_t> mediaLimit = std::nullopt,
                             std::optional<std::string> childrenOf = std::nullopt,
                             TimePoint now = kNow, Calendar calendar = Calendar::utc()) {
    return FolderStats::Options(topN, now, std::move(calendar), std::move(childrenOf), mediaLimit);
}

// Records 1 and 2 are folders, 3 to 12 count as files. The folder "/r/v" has no record of its own
// and is known just from the paths of files 6 and 9. Record 7 lacks a size, and record 12 lies
// outside the root. A change to one record shifts several expected sums in the tests below.
std::vector<FileRecord> fixture() {
    auto text = [](const char* t) { return CellValue::text(t); };
    return {
        statsFolder(1, "/r/a"),
        statsFolder(2, "/r/a/b"),
        with(with(with(statsFile(3, "/r/a/b/IMG1.JPG", FileKind::image, 5000, utcDate(2020, 3, 1)),
                       ColumnID::cameraMake, text("Kestrel")),
                  ColumnID::cameraModelName, text(" Kestrel X100 ")),
             ColumnID::lensModel, text("50mm")),
        with(with(statsFile(4, "/r/a/b2.jpg", FileKind::image, 3000, utcDate(2019, 7, 1)),
                  ColumnID::cameraMake, text("ORCA CORPORATION")),
             ColumnID::cameraModelName, text("ORCA D7")),
        with(statsFile(5, "/r/a/clip.mov", FileKind::video, 10000, utcDate(2024, 6, 1)),
             ColumnID::codecs, text("avc1, mp4a")),
        with(with(statsFile(6, "/r/v/clip2.mp4", FileKind::video, 2000, std::nullopt),
                  ColumnID::codecs, text("avc1")),
             ColumnID::dateCreated, CellValue::date(utcDate(2018, 1, 1))),
        statsFile(7, "/r/README", FileKind::text, std::nullopt, utcDate(2024, 1, 1)),
        with(statsFile(8, "/r/top.txt", FileKind::text, 100, utcDate(2010, 1, 1)),
             ColumnID::dateLastOpened, CellValue::date(utcDate(2024, 6, 10))),
        with(with(statsFile(9, "/r/v/p.png", FileKind::image, 1000, utcDate(2022, 1, 1)),
                  ColumnID::cameraMake, text("Lumo")),
             ColumnID::cameraModelName, text("Phone 12")),
        [] {
            FileRecord app =
                statsFile(10, "/r/App.app", FileKind::application, 4000, utcDate(2021, 1, 1));
            // With both flags set the bundle counts as one file of 4000 bytes, not as a folder;
            // isPackage is what sets it apart from records 1 and 2.
            app.isDirectory = true;
            app.isPackage = true;
            return app;
        }(),
        // A text where a date belongs counts as no date.
        with(statsFile(11, "/r/x.dat", FileKind::other, 50, utcDate(2019, 7, 1)),
             ColumnID::dateCreated, text("2019-01-01")),
        statsFile(12, "/elsewhere/o.bin", FileKind::other, 7, std::nullopt),
    };
}

TEST(FolderStatsBuilderTest, FixtureAsTheInsightsScreenAsks) {
    FolderStats s = folderStatsOf(fixture(), options(12, 200));
    EXPECT_EQ(s.totals.files, 10);
    EXPECT_EQ(s.totals.folders, 2);
    // 5000 + 3000 + 10000 + 2000 + 100 + 1000 + 4000 + 50 + 7; the README without a size is
    // counted as a file but adds nothing.
    EXPECT_EQ(s.totals.bytes, 25157);
    EXPECT_EQ(s.totals.filesWithoutSize, 1);
    EXPECT_EQ(s.totals.roots, std::vector<std::string>{"/r"});
    // Kinds are ordered by bytes, largest first, not by count: one application of 4000 bytes
    // precedes two texts of 100. Images are 5000 + 3000 + 1000.
    EXPECT_EQ(s.byKind, (std::vector<B>{{"video", 2, 12000},
                                        {"image", 3, 9000},
                                        {"application", 1, 4000},
                                        {"text", 2, 100},
                                        {"other", 2, 57}}));
    // "IMG1.JPG" and "b2.jpg" fall into one lower-case bucket of 5000 + 3000 bytes.
    EXPECT_EQ(s.byExtension, (std::vector<B>{{"mov", 1, 10000},
                                             {"jpg", 2, 8000},
                                             {"app", 1, 4000},
                                             {"mp4", 1, 2000},
                                             {"png", 1, 1000},
                                             {"txt", 1, 100},
                                             {"dat", 1, 50},
                                             {"bin", 1, 7},
                                             {"(none)", 1, 0}}));
    // Years run upwards whatever their size. The undated files 6 and 12 give 2000 + 7 bytes under
    // "unknown".
    EXPECT_EQ(s.byYearModified, (std::vector<B>{{"2010", 1, 100},
                                                {"2019", 2, 3050},
                                                {"2020", 1, 5000},
                                                {"2021", 1, 4000},
                                                {"2022", 1, 1000},
                                                {"2024", 2, 10000},
                                                {"unknown", 2, 2007}}));
    // Record 6 alone has a usable creation date, so the rest is 25157 − 2000 = 23157 bytes in nine
    // files, the one with a text in its date cell included.
    EXPECT_EQ(s.byYearCreated, (std::vector<B>{{"2018", 1, 2000}, {"unknown", 9, 23157}}));
    // Files directly in the root are gathered in one bucket: README 0, top.txt 100, App.app 4000
    // and x.dat 50 make 4150. File 12 is not under "/r" and gets a bucket of its own, so the four
    // buckets still add up to the total.
    EXPECT_EQ(
        s.byTopFolder,
        (std::vector<B>{
            {"a", 3, 18000}, {"(top level)", 4, 4150}, {"v", 2, 3000}, {"(outside roots)", 1, 7}}));
    std::vector<int64_t> largest;
    for (const auto& f : s.largestFiles) largest.push_back(f.id);
    // Descending size; record 7, which has no size, comes after the 7-byte file.
    EXPECT_EQ(largest, (std::vector<int64_t>{5, 3, 10, 4, 6, 9, 8, 11, 12, 7}));
    EXPECT_EQ(s.largestFiles.front().path, "/r/a/clip.mov");
    EXPECT_EQ(s.largestFiles.front().modified, utcDate(2024, 6, 1));
    // A file counts in each folder above it up to, but not including, the root: the 5000 bytes in
    // "/r/a/b" are also part of the 18000 of "/r/a".
    EXPECT_EQ(s.largestFolders,
              (std::vector<FE>{{"/r/a", 3, 18000}, {"/r/a/b", 1, 5000}, {"/r/v", 2, 3000}}));
    // top.txt was modified in 2010 but opened on 10 June 2024, so its 100 bytes join the 10000 of
    // clip.mov in the youngest class. The class from three to five years holds files 3, 4, 10 and
    // 11: 5000 + 3000 + 4000 + 50 = 12050. Classes without files are left out, while README keeps
    // its class with 0 bytes.
    EXPECT_EQ(s.ageBuckets, (std::vector<B>{{"0-1m", 2, 10100},
                                            {"1-6m", 1, 0},
                                            {"2-3y", 1, 1000},
                                            {"3-5y", 4, 12050},
                                            {"unknown", 2, 2007}}));
    EXPECT_EQ(s.ageFromLastOpened, 1);
    ASSERT_TRUE(s.oldestFile && s.newestFile);
    // Oldest and newest go by the modification date alone: top.txt is the oldest in spite of its
    // recent opening, and clip.mov of 1 June is the newest although top.txt was opened on 10 June.
    EXPECT_EQ(s.oldestFile->path, "/r/top.txt");
    EXPECT_EQ(s.newestFile->path, "/r/a/clip.mov");
    // Media lists do not go by bytes first: with one file each the names decide, so 1000 bytes
    // stand before 3000. The spaces around the first model are trimmed, and its make is not
    // repeated.
    EXPECT_EQ(s.cameras,
              (std::vector<B>{
                  {"Kestrel X100", 1, 5000}, {"Lumo Phone 12", 1, 1000}, {"ORCA D7", 1, 3000}}));
    EXPECT_EQ(s.lenses, (std::vector<B>{{"50mm", 1, 5000}}));
    // A file counts with its whole size under each of its codecs, so these buckets can add up to
    // more than the videos hold: 12000 + 10000 against 12000.
    EXPECT_EQ(s.videoCodecs, (std::vector<B>{{"avc1", 2, 12000}, {"mp4a", 1, 10000}}));
    // Without a childrenOf folder the breakdown is absent, which differs from an empty one.
    EXPECT_FALSE(s.childFolders);
    EXPECT_FALSE(s.filesInFolder);
}

TEST(FolderStatsBuilderTest, FixtureAsTheAutomationActionAsks) {
    FolderStats wide = folderStatsOf(fixture(), options(12, 200));
    FolderStats s = folderStatsOf(fixture(), options(3));
    EXPECT_EQ(s.totals, wide.totals);
    EXPECT_EQ(s.byKind, wide.byKind);
    // The extensions beyond the first three are folded into one bucket instead of being dropped:
    // 2000 + 1000 + 100 + 50 + 7 + 0 = 3157 bytes in six files.
    EXPECT_EQ(s.byExtension,
              (std::vector<B>{
                  {"mov", 1, 10000}, {"jpg", 2, 8000}, {"app", 1, 4000}, {"(other)", 6, 3157}}));
    // topN does not cut the years, nor the kinds and top folders: seven, five and four buckets
    // remain although the limit is 3.
    EXPECT_EQ(s.byYearModified, wide.byYearModified);
    EXPECT_EQ(s.byTopFolder, wide.byTopFolder);
    ASSERT_EQ(s.largestFiles.size(), 3u);
    EXPECT_EQ(s.largestFiles, std::vector<FolderStats::FileEntry>(wide.largestFiles.begin(),
                                                                  wide.largestFiles.begin() + 3));
    // Folders and cameras are the same under both limits because the fixture has three of each,
    // which just fits.
    EXPECT_EQ(s.largestFolders, wide.largestFolders);
    EXPECT_EQ(s.ageBuckets, wide.ageBuckets);
    EXPECT_EQ(s.cameras, wide.cameras);
    EXPECT_EQ(s.videoCodecs, wide.videoCodecs);
}

TEST(FolderStatsBuilderTest, RootsNamedAlikeMergeTheirTopFolders) {
    std::vector<FileRecord> two = {
        statsFile(1, "/x/Photos/2019/a.jpg", FileKind::image, 10, std::nullopt, "/x/Photos"),
        statsFile(2, "/y/Photos/2019/b.jpg", FileKind::image, 20, std::nullopt, "/y/Photos/"),
        statsFile(3, "/y/Photos/c.jpg", FileKind::image, 1, std::nullopt, "/y/Photos"),
        statsFile(4, "/z/out.jpg", FileKind::image, 2, std::nullopt, "/y/Photos"),
    };
    FolderStats s = folderStatsOf(two, options(12));
    // "/y/Photos/" and "/y/Photos" are one root; the trailing slash is dropped.
    EXPECT_EQ(s.totals.roots, (std::vector<std::string>{"/x/Photos", "/y/Photos"}));
    // With several roots the key begins with the root's last name, not its full path. Both "2019"
    // folders therefore meet in one bucket of 10 + 20 = 30 bytes, while the largest folders below
    // stay apart by their full paths.
    EXPECT_EQ(s.byTopFolder, (std::vector<B>{{"Photos/2019", 2, 30},
                                             {"(outside roots)", 1, 2},
                                             {"Photos/(top level)", 1, 1}}));
    // The file outside its root is in no folder.
    EXPECT_EQ(s.largestFolders,
              (std::vector<FE>{{"/y/Photos/2019", 1, 20}, {"/x/Photos/2019", 1, 10}}));

    FolderStats one = folderStatsOf({two[0]}, options(12));
    // With a single root the prefix is left out.
    EXPECT_EQ(one.byTopFolder, (std::vector<B>{{"2019", 1, 10}}));
}

TEST(FolderStatsBuilderTest, AFileDirectlyInTheRootOfSlash) {
    FolderStats s = folderStatsOf({statsFile(1, "/f.txt", FileKind::text, 3, std::nullopt, "/"),
                                   statsFile(2, "/d/g.txt", FileKind::text, 4, std::nullopt, "/")},
                                  options(12));
    // The root "/" already ends in its separator, so "/d/g.txt" must still give "d" and not lose a
    // character or gain an empty first part.
    EXPECT_EQ(s.byTopFolder, (std::vector<B>{{"d", 1, 4}, {"(top level)", 1, 3}}));
    EXPECT_EQ(s.largestFolders, (std::vector<FE>{{"/d", 1, 4}}));
}

TEST(FolderStatsBuilderTest, PathsAreStandardisedBeforeTheyAreSplit) {
    FolderStats s =
        folderStatsOf({statsFile(1, "/r/a/./b//f.txt", FileKind::text, 3, std::nullopt, "/r/"),
                       statsFile(2, "/r/a/x/../g.txt", FileKind::text, 4, std::nullopt, "/r"),
                       statsFile(3, "/r/../s/h.txt", FileKind::text, 5, std::nullopt, "/r")},
                      options(12));
    // The first two paths become "/r/a/b/f.txt" and "/r/a/g.txt", 3 + 4 = 7 bytes under "a". The
    // third becomes "/s/h.txt" and leaves the root, although its text begins with "/r/".
    EXPECT_EQ(s.byTopFolder, (std::vector<B>{{"a", 2, 7}, {"(outside roots)", 1, 5}}));
    EXPECT_EQ(s.largestFolders, (std::vector<FE>{{"/r/a", 2, 7}, {"/r/a/b", 1, 3}}));
    // The largest files keep the path as listed.
    EXPECT_EQ(s.largestFiles.back().path, "/r/a/./b//f.txt");
}

TEST(FolderStatsBuilderTest, AgeClassesAtTheirCutoffs) {
    FolderStats::Builder builder(options(3));
    struct Case {
        TimePoint date;
        std::string_view key;
    };
    // A class includes its older end: a date exactly one month back is still "0-1m", and one hour
    // earlier falls into the next class. The same holds at two, three and five years. Dates after
    // now go to the youngest class rather than to "unknown".
    const Case cases[] = {
        {utcDate(2024, 5, 15, 12), "0-1m"},   // exactly now - 1 month
        {utcDate(2024, 5, 15, 11), "1-6m"},   // just before it
        {utcDate(2025, 1, 1), "0-1m"},        // in the future
        {utcDate(2023, 12, 15, 12), "1-6m"},  // exactly now - 6 months
        {utcDate(2023, 6, 15, 12), "6-12m"},  // exactly now - 1 year
        {utcDate(2023, 6, 15, 11), "1-2y"},  {utcDate(2022, 6, 15, 12), "1-2y"},
        {utcDate(2021, 6, 15, 12), "2-3y"},  {utcDate(2019, 6, 15, 12), "3-5y"},
        {utcDate(2019, 6, 15, 11), "5y+"},
    };
    for (const Case& c : cases) EXPECT_EQ(builder.ageKey(c.date), c.key);
    EXPECT_EQ(builder.ageKey(std::nullopt), "unknown");
}

TEST(FolderStatsBuilderTest, MonthEndMinusOneMonthInAZoneWithDaylightSaving) {
    Calendar berlin = *Calendar::gregorian("Europe/Berlin");
    // 31 March 2024 noon, the day daylight saving starts; one month back is
    // 29 February (clamped), noon.
    TimePoint now = *berlin.date(2024, 3, 31, 12);
    FolderStats::Builder builder(options(3, std::nullopt, std::nullopt, now, berlin));
    EXPECT_EQ(builder.ageKey(*berlin.date(2024, 2, 29, 12)), "0-1m");
    // The month is taken off in local time. Going back 31 × 24 hours from noon in summer time
    // would land at 11:00 in winter time, and this date would wrongly count as "0-1m".
    EXPECT_EQ(builder.ageKey(*berlin.date(2024, 2, 29, 11)), "1-6m");
    // Six months back would be 31 September, which is clamped to the 30th, again at noon local
    // time.
    EXPECT_EQ(builder.ageKey(*berlin.date(2023, 9, 30, 12)), "1-6m");
    EXPECT_EQ(builder.ageKey(*berlin.date(2023, 9, 30, 11)), "6-12m");
}

TEST(FolderStatsBuilderTest, LastOpenedDateComesBeforeModificationDate) {
    // By its modification date in 2014 this file would be in "5y+"; the opening ten days before
    // now puts it in "0-1m".
    FileRecord opened = with(statsFile(1, "/r/a", FileKind::text, 1, utcDate(2014, 6, 1)),
                             ColumnID::dateLastOpened, CellValue::date(utcDate(2024, 6, 5)));
    FileRecord neither = statsFile(2, "/r/b", FileKind::text, 2, std::nullopt);
    FolderStats s = folderStatsOf({opened, neither}, options(3));
    EXPECT_EQ(s.ageBuckets, (std::vector<B>{{"0-1m", 1, 1}, {"unknown", 1, 2}}));
    // Counts the files whose age came from the opening date, so the one without any date is not in
    // it.
    EXPECT_EQ(s.ageFromLastOpened, 1);
}

TEST(FolderStatsBuilderTest, YearKeysInYearOrderWithUnknownLast) {
    // Two dates lie in the last hour of their year in UTC; a calendar in a zone further east would
    // move them into the next year.
    FolderStats s =
        folderStatsOf({statsFile(1, "/r/a", FileKind::text, 1, utcDate(2024, 2, 1)),
                       statsFile(2, "/r/b", FileKind::text, 1, std::nullopt),
                       statsFile(3, "/r/c", FileKind::text, 1, utcDate(1999, 12, 31, 23)),
                       statsFile(4, "/r/d", FileKind::text, 1, utcDate(2020, 1, 1)),
                       statsFile(5, "/r/e", FileKind::text, 1, utcDate(2024, 12, 31, 23)),
                       statsFile(6, "/r/f", FileKind::text, 1, utcDate(2025, 1, 1))},
                      options(3));
    EXPECT_EQ(
        s.byYearModified,
        (std::vector<B>{
            {"1999", 1, 1}, {"2020", 1, 1}, {"2024", 2, 2}, {"2025", 1, 1}, {"unknown", 1, 1}}));

    FolderStats undated =
        folderStatsOf({statsFile(1, "/r/a", FileKind::text, 1, std::nullopt)}, options(3));
    // Files without dates still produce a year bucket, but no oldest or newest file.
    EXPECT_EQ(undated.byYearModified, (std::vector<B>{{"unknown", 1, 1}}));
    EXPECT_FALSE(undated.oldestFile);
    EXPECT_FALSE(undated.newestFile);
}

TEST(FolderStatsBuilderTest, EqualDatesPreferTheSmallerPath) {
    FolderStats s = folderStatsOf({statsFile(1, "/r/b", FileKind::text, 1, utcDate(2020, 1, 1)),
                                   statsFile(2, "/r/a", FileKind::text, 1, utcDate(2020, 1, 1))},
                                  options(3));
    // The dates tie, so the path decides, and in the same direction for both ends; "/r/b" comes
    // first in the input to show that the order of arrival does not matter.
    EXPECT_EQ(s.oldestFile->path, "/r/a");
    EXPECT_EQ(s.newestFile->path, "/r/a");
}

TEST(FolderStatsBuilderTest, ExtensionsAndTheirFold) {
    FolderStats s = folderStatsOf({statsFile(1, "/r/IMG.JPG", FileKind::image, 1, std::nullopt),
                                   statsFile(2, "/r/b.jpg", FileKind::image, 1, std::nullopt),
                                   statsFile(3, "/r/README", FileKind::text, 1, std::nullopt)},
                                  options(12));
    EXPECT_EQ(s.byExtension, (std::vector<B>{{"jpg", 2, 2}, {"(none)", 1, 1}}));

    FolderStats two = folderStatsOf({statsFile(1, "/r/a.jpg", FileKind::image, 50, std::nullopt),
                                     statsFile(2, "/r/a.mov", FileKind::video, 40, std::nullopt),
                                     statsFile(3, "/r/a.png", FileKind::image, 10, std::nullopt),
                                     statsFile(4, "/r/a.txt", FileKind::text, 5, std::nullopt)},
                                    options(2));
    // With topN 2, the 10 and 5 bytes of the last two extensions become one bucket of two files.
    EXPECT_EQ(two.byExtension,
              (std::vector<B>{{"jpg", 1, 50}, {"mov", 1, 40}, {"(other)", 2, 15}}));
}

TEST(FolderStatsBuilderTest, CodecsSplitAtCommas) {
    FolderStats s = folderStatsOf({with(statsFile(1, "/r/a.mov", FileKind::video, 5, std::nullopt),
                                        ColumnID::codecs, CellValue::text("avc1, mp4a")),
                                   with(statsFile(2, "/r/b.mov", FileKind::video, 5, std::nullopt),
                                        ColumnID::codecs, CellValue::text(" , ,, ")),
                                   // Codecs of a file that is not a video are not counted.
                                   with(statsFile(3, "/r/c.m4a", FileKind::audio, 5, std::nullopt),
                                        ColumnID::codecs, CellValue::text("mp4a"))},
                                  options(3));
    // The parts are trimmed and empty ones skipped, so a cell of commas and spaces adds no bucket.
    // The audio file's codec would otherwise raise "mp4a" to two files and 10 bytes.
    EXPECT_EQ(s.videoCodecs, (std::vector<B>{{"avc1", 1, 5}, {"mp4a", 1, 5}}));
}

TEST(FolderStatsBuilderTest, CameraNames) {
    struct Case {
        std::string_view make, model;
        std::optional<std::string> name;
    };
    // The make is left out when the model already carries it. Repeating its first word is enough,
    // as "ORCA CORPORATION" with "ORCA D7" shows, and case does not matter, but the model's own
    // spelling is kept. If both are empty there is no name at all, so no bucket arises from it.
    const Case cases[] = {
        {"Kestrel", "Kestrel X100", "Kestrel X100"},
        {"ORCA CORPORATION", "ORCA D7", "ORCA D7"},
        {"Lumo", "Phone 12", "Lumo Phone 12"},
        {"Vela", "", "Vela"},
        {"", "", std::nullopt},
        {"", "Solo 1", "Solo 1"},
        {"kestrel", "KESTREL Z", "KESTREL Z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FolderStats::Builder::cameraName(c.make, c.model), c.name)
            << c.make << "|" << c.model;
}

TEST(FolderStatsBuilderTest, MediaListsFollowTheLimit) {
    std::vector<FileRecord> images;
    for (int i = 0; i < 10; ++i)
        images.push_back(with(statsFile(i, "/r/" + std::to_string(i) + ".jpg", FileKind::image,
                                        100 - i, std::nullopt),
                              ColumnID::cameraMake, CellValue::text("Make" + std::to_string(i))));
    images.push_back(with(statsFile(10, "/r/x.jpg", FileKind::image, 1, std::nullopt),
                          ColumnID::cameraMake, CellValue::text("Make9")));
    FolderStats s = folderStatsOf(images, options(3));
    // Make9 has 91 + 1 = 92 bytes, fewer than the 100 of Make0, yet leads because two files beat
    // one. The makes beyond the limit are dropped without an "(other)" bucket, unlike the
    // extensions.
    EXPECT_EQ(s.cameras, (std::vector<B>{{"Make9", 2, 92}, {"Make0", 1, 100}, {"Make1", 1, 99}}));
    // An explicit media limit of 5 overrides the topN of 3.
    EXPECT_EQ(folderStatsOf(images, options(3, 5)).cameras.size(), 5u);
}

TEST(FolderStatsBuilderTest, ChildFoldersOfAFolder) {
    std::vector<FileRecord> records = {
        statsFile(1, "/a/b/c/f1", FileKind::other, 10, std::nullopt, "/a"),
        statsFile(2, "/a/b/c/d/f2", FileKind::other, 20, std::nullopt, "/a"),
        statsFile(3, "/a/b/e/f3", FileKind::other, 40, std::nullopt, "/a"),
        statsFile(4, "/a/b/f4", FileKind::other, 5, std::nullopt, "/a"),
        statsFolder(5, "/a/b/empty", "/a"),
    };
    // The trailing slash of the requested folder must not matter: the paths in the result carry a
    // single separator.
    FolderStats s = folderStatsOf(records, options(3, std::nullopt, "/a/b/"));
    ASSERT_TRUE(s.childFolders);
    // A child includes what lies deeper, so "/a/b/c" has 10 + 20 = 30 bytes with the file in "d".
    // The folder without files is not listed.
    EXPECT_EQ(*s.childFolders, (std::vector<FE>{{"/a/b/e", 1, 40}, {"/a/b/c", 2, 30}}));
    EXPECT_EQ(s.filesInFolder, (B{"(files here)", 1, 5}));

    FolderStats top = folderStatsOf(records, options(3, std::nullopt, "/"));
    EXPECT_EQ(*top.childFolders, std::vector<FE>{});  // "/a" is the root, not a folder
    // As the root is not listed as a child, its files must be counted somewhere: all four go here,
    // 10 + 20 + 40 + 5 = 75 bytes, so none are lost from the breakdown.
    EXPECT_EQ(top.filesInFolder, (B{"(files here)", 4, 75}));
}

// One 100-byte file under five names (hard links) counts as five files,
// but once in the totals and in each folder that holds any of its names.
TEST(FolderStatsBuilderTest, HardLinksCountOnceInTotalsAndFolders) {
    // Names with the same inode and volume are one file to the builder, whatever their paths.
    auto linked = [](int64_t id, const char* path, int64_t size, uint64_t inode) {
        FileRecord r = statsFile(id, path, FileKind::other, size, std::nullopt);
        r.identity = FileIdentity{inode, std::string("V1"), true};
        return r;
    };
    FileRecord elsewhere = linked(7, "/r/other/f.so", 100, 5);
    elsewhere.identity->volumeUUID = "V2";  // another volume's inode 5: another file
    FolderStats s =
        folderStatsOf({linked(1, "/r/dri/a.so", 100, 5), linked(2, "/r/dri/b.so", 100, 5),
                       linked(3, "/r/dri/sub/c.so", 100, 5), linked(4, "/r/other/d.so", 100, 5),
                       linked(5, "/r/dri/e", 10, 6), linked(6, "/r/top.so", 100, 5), elsewhere},
                      options(12));
    EXPECT_EQ(s.totals.files, 7);
    // Three files lie behind the seven names: 100 for inode 5 on V1, 10 for inode 6 and 100 for
    // inode 5 on V2.
    EXPECT_EQ(s.totals.bytes, 210);
    // "/r/dri" holds inode 5 under three names and counts it once, plus 10 for "e": 110 bytes but
    // four files. "/r/other" holds two different files of 100. Since inode 5 counts again in each
    // folder, the top folders below add up to 410 bytes, more than the total of 210.
    EXPECT_EQ(s.largestFolders,
              (std::vector<FE>{{"/r/other", 2, 200}, {"/r/dri", 4, 110}, {"/r/dri/sub", 1, 100}}));
    EXPECT_EQ(s.byTopFolder,
              (std::vector<B>{{"other", 2, 200}, {"dri", 4, 110}, {"(top level)", 1, 100}}));
    // The classes share out the total; each name keeps its own size.
    EXPECT_EQ(s.byKind, (std::vector<B>{{"other", 7, 210}}));
    EXPECT_EQ(s.largestFiles.size(), 7u);
    // The links are not reduced to 0 bytes here, although just one of them adds to the total.
    EXPECT_EQ(s.largestFiles[1].bytes, 100);
}

// Symbolic links count among the files, and the totals say how many there
// are, so that sentences can say "files and links".
TEST(FolderStatsBuilderTest, SymbolicLinksAreCountedAmongTheFiles) {
    // Whether a file is a link is read from the text in its kind column; the FileKind is the same
    // for the three records.
    auto kinded = [](int64_t id, const char* path, const char* kind) {
        return with(statsFile(id, path, FileKind::other, 5, std::nullopt), ColumnID::kind,
                    CellValue::text(kind));
    };
    FolderStats s =
        folderStatsOf({kinded(1, "/r/a.so", "Symbolic link"),
                       kinded(2, "/r/b.so", "Shared library"), kinded(3, "/r/c", "Symbolic Link")},
                      options(3));
    EXPECT_EQ(s.totals.files, 3);
    // "Symbolic link" and "Symbolic Link" both count, so the comparison ignores case.
    EXPECT_EQ(s.totals.links, 2);
    EXPECT_EQ(FolderStats::fromJson(s.toJson()), s);
    EXPECT_EQ(filesNoun(3, 2), "files and links");
}

TEST(FolderStatsBuilderTest, NoRecords) {
    FolderStats s = folderStatsOf({}, options(3, std::nullopt, "/a"));
    EXPECT_EQ(s.totals, FolderStats::Totals{});
    EXPECT_TRUE(s.byKind.empty() && s.byExtension.empty() && s.byYearModified.empty() &&
                s.byYearCreated.empty() && s.byTopFolder.empty() && s.largestFiles.empty() &&
                s.largestFolders.empty() && s.ageBuckets.empty() && s.cameras.empty() &&
                s.lenses.empty() && s.videoCodecs.empty());
    EXPECT_FALSE(s.oldestFile || s.newestFile);
    // A folder was asked for, so the breakdown is present but empty, and the files in it are a
    // bucket of zeros rather than no value. Callers can tell this from a run without childrenOf.
    EXPECT_EQ(s.childFolders, std::vector<FE>{});
    EXPECT_EQ(s.filesInFolder, (B{"(files here)", 0, 0}));
}

TEST(FolderStatsBuilderTest, PackagesAreFilesAndFoldersOnlyCount) {
    FileRecord package = statsFile(1, "/r/App.app", FileKind::application, 9, std::nullopt);
    package.isDirectory = package.isPackage = true;
    FolderStats s = folderStatsOf({package, statsFolder(2, "/r/d")}, options(3));
    EXPECT_EQ(s.totals.files, 1);
    EXPECT_EQ(s.totals.folders, 1);
    EXPECT_EQ(s.byKind, (std::vector<B>{{"application", 1, 9}}));
    // The package is no folder here in spite of isDirectory, and "/r/d" holds no file, so neither
    // appears.
    EXPECT_TRUE(s.largestFolders.empty());
}

}  // namespace
}  // namespace kel

// Where the date last opened comes from on Linux: the desktop's record of
// recently used files, then a later access time, then the attribute.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "metadata/LastOpened.h"
#include "metadata/MetadataExtractor.h"
#include "metadata/RecentlyUsed.h"
#include "testing/MediaFiles.h"

namespace kel {
namespace {

using testing::TemporaryFolder;

// The tests rely on the order kModified < kRead < k2021: an access at kRead counts as later than
// the modification, and a result of k2021 can only have come from the desktop's record.
constexpr double kModified = 1500000000;  // July 2017
constexpr double kRead = 1600000000;      // September 2020

// 2021-01-01T00:00:00Z and two later instants.
constexpr double k2021 = 1609459200;

// Both arguments are pasted in unchanged, so href must already be percent-encoded and times must
// hold whole attributes such as visited="...". An empty times gives an entry without any use. The
// <info/> child marks the place where cutAtInfo cuts.
std::string bookmark(const std::string& href, const std::string& times) {
    return "  <bookmark href=\"" + href + "\" added=\"2020-01-01T00:00:00Z\" " + times +
           ">\n    <info/>\n  </bookmark>\n";
}

std::string xbel(const std::string& bookmarks) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/"
           "desktop-bookmarks\">\n" +
           bookmarks + "</xbel>\n";
}

// Ends the document inside the first bookmark: its start tag with the attributes is complete, but
// the element is never closed. A document without <info/> comes back whole, because substr then
// runs to the end.
std::string cutAtInfo(const std::string& document) {
    return document.substr(0, document.find("<info/>"));
}

// An empty expected means that the record must not know the path at all, as opposed to knowing it
// with some default time.
struct RecordCase {
    const char* name;
    std::string document;
    std::string path;
    std::optional<double> expected;
};

TEST(RecentlyUsed, ReadsTheLatestUseOfEachLocalFile) {
    // The visit is 10.25 seconds after the modification, so a result of k2021 + 10.25 shows both
    // that the later time won and that the fraction of a second was kept.
    const std::string both =
        R"(modified="2021-01-01T00:00:00Z" visited="2021-01-01T00:00:10.250000Z")";
    // The later of the two times wins whichever attribute holds it, so a visit written as 1970
    // simply loses to the modification. Only file URLs with no host or with localhost name a local
    // file. The decoded path is compared byte for byte, so %FF has to become the single byte FF
    // even though that is not UTF-8.
    const std::vector<RecordCase> cases = {
        {"visited after modified", xbel(bookmark("file:///home/a/notes.txt", both)),
         "/home/a/notes.txt", k2021 + 10.25},
        {"modified after visited",
         xbel(bookmark("file:///a.txt",
                       R"(modified="2021-01-01T00:01:00Z" visited="2021-01-01T00:00:00Z")")),
         "/a.txt", k2021 + 60},
        {"an unset visit written as the epoch",
         xbel(bookmark("file:///a.txt",
                       R"(modified="2021-01-01T00:00:00Z" visited="1970-01-01T00:00:00Z")")),
         "/a.txt", k2021},
        {"percent-encoded bytes, not UTF-8 among them",
         xbel(bookmark("file:///home/a/caf%C3%A9%20menu%FF.pdf", both)),
         "/home/a/caf\xC3\xA9 menu\xFF.pdf", k2021 + 10.25},
        {"the host localhost", xbel(bookmark("file://localhost/a.txt", both)), "/a.txt",
         k2021 + 10.25},
        {"another host", xbel(bookmark("file://server/a.txt", both)), "/a.txt", std::nullopt},
        {"another scheme", xbel(bookmark("https://example.org/a.txt", both)), "/a.txt",
         std::nullopt},
        {"no time", xbel(bookmark("file:///a.txt", "")), "/a.txt", std::nullopt},
        {"a file named twice keeps its latest use",
         xbel(bookmark("file:///a.txt", both) +
              bookmark("file:///a.txt", R"(visited="2021-01-01T00:00:05Z")")),
         "/a.txt", k2021 + 10.25},
        {"another path", xbel(bookmark("file:///a.txt", both)), "/b.txt", std::nullopt},
        {"not a bookmark file",
         "<plist><bookmark href=\"file:///a.txt\" visited=\"2021-01-01T00:00:00Z\"/></plist>",
         "/a.txt", std::nullopt},
        {"damage after an entry keeps the entry",
         cutAtInfo(xbel(bookmark("file:///a.txt", both))) + "<<<", "/a.txt", k2021 + 10.25},
    };
    for (const RecordCase& c : cases) {
        const RecentlyUsed record = RecentlyUsed::parse(c.document);
        const std::optional<TimePoint> used = record.lastUsed(FilePath(c.path));
        if (c.expected)
            EXPECT_EQ(used, TimePoint::fromUnixSeconds(*c.expected)) << c.name;
        else
            EXPECT_FALSE(used) << c.name;
    }
}

TEST(RecentlyUsed, TheUsersRecordIsInTheDataFolder) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    // Copied into a string because the pointer from getenv may stop being valid once setenv
    // changes the variable.
    const std::optional<std::string> previous =
        saved ? std::optional<std::string>(saved) : std::nullopt;
    TemporaryFolder dir;
    ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    EXPECT_EQ(RecentlyUsed::defaultFile(), dir.file("recently-used.xbel"));
    // A missing file reads as an empty record, so a user without one needs no special handling.
    EXPECT_EQ(RecentlyUsed::read(RecentlyUsed::defaultFile()).size(), 0u);  // none yet
    testing::writeFile(dir.file("recently-used.xbel"),
                       xbel(bookmark("file:///a.txt", R"(visited="2021-01-01T00:00:00Z")")));
    EXPECT_EQ(RecentlyUsed::read(RecentlyUsed::defaultFile()).size(), 1u);
    // The variable belongs to the whole process, so later tests would see the temporary folder if
    // it were left set. An unset variable is unset again, not set to an empty text. The checks
    // above use EXPECT, which lets the test reach this point; a failed ASSERT would return before
    // it.
    if (previous)
        ::setenv("XDG_DATA_HOME", previous->c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

// utimensat takes the access time first and the modification time second. Fractions of a second
// are dropped by the casts, and a symbolic link would have its own times set, not its target's. A
// failed ASSERT only leaves this helper, so the calling test would carry on.
void setTimes(const FilePath& path, double accessed, double modified) {
    const struct timespec times[2] = {{time_t(accessed), 0}, {time_t(modified), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// A volume mounted with noatime does not update access times when files are read. A failed statvfs
// also gives false, so the test is skipped in that case too.
bool recordsAccessTimes(const FilePath& folder) {
    struct statvfs volume {};
    return ::statvfs(folder.c_str(), &volume) == 0 && !(volume.f_flag & ST_NOATIME);
}

// Runs the whole extraction for one item and picks out a single cell, so the order of the sources
// is tested where it is really applied. A null sources stands for extraction outside a scan, and
// an empty result means that the column was left without a value.
std::optional<CellValue> lastOpenedCell(const FilePath& item, bool isDirectory,
                                        const LastOpenedSources* sources) {
    ScanProfile profile;
    profile.name = "Test";
    profile.quickScan = true;
    ExtractionContext context;
    context.lastOpened = sources;
    ExtractedItem extracted =
        extractItem(item, isDirectory, item.parent(),
                    extractionOptions(profile, MetadataMode::modern), context);
    if (const CellValue* cell = extracted.values.find(ColumnID::dateLastOpened)) return *cell;
    return std::nullopt;
}

// Each source in its turn: the desktop's record over everything, a later
// access time over the attribute, the attribute last.
TEST(LastOpenedSources, AskEachSourceInTurn) {
    TemporaryFolder dir;
    if (!recordsAccessTimes(dir.path())) GTEST_SKIP() << "this volume does not record access times";
    const FilePath recorded = dir.file("recorded.txt");
    const FilePath readLater = dir.file("read-later.txt");
    const FilePath neverRead = dir.file("never-read.txt");
    const FilePath attributed = dir.file("attributed.txt");
    const FilePath folder = dir.file("folder");
    // The contents are written before any times are set, since writing would move the modification
    // time to now.
    for (const FilePath& file : {recorded, readLater, neverRead, attributed})
        testing::writeFile(file, "x");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    // This file also has an access time that would count, so the expected k2021 shows that the
    // record wins over it.
    setTimes(recorded, kRead, kModified);
    setTimes(readLater, kRead, kModified);
    // Equal times are what a file has when nobody has read it since it was written, so this must
    // not count as an opening.
    setTimes(neverRead, kModified, kModified);
    // The access is 100 seconds before the modification and therefore does not count, which leaves
    // the attribute as the only source.
    setTimes(attributed, kModified - 100, kModified);
    setTimes(folder, kRead, kModified);
    // Not every file system accepts user attributes. When setting one fails, the check that
    // depends on it is left out and the rest of the test still runs.
    const bool hasAttributes = testing::setAttribute(attributed, "user.com.apple.lastuseddate#PS",
                                                     testing::lastUsedBytes(1000, 0));
    // What a desktop writes: the path percent-encoded.
    const std::string href = "file://" + dir.path().text() + "/recorded.txt";
    const LastOpenedSources sources(
        RecentlyUsed::parse(xbel(bookmark(href, R"(visited="2021-01-01T00:00:00Z")"))));

    EXPECT_EQ(lastOpenedCell(recorded, false, &sources),
              CellValue::date(TimePoint::fromUnixSeconds(k2021)));
    EXPECT_EQ(lastOpenedCell(readLater, false, &sources),
              CellValue::date(TimePoint::fromUnixSeconds(kRead)));
    EXPECT_FALSE(lastOpenedCell(neverRead, false, &sources));
    EXPECT_FALSE(lastOpenedCell(folder, true, &sources));  // its walk moves a folder's
    if (hasAttributes)
        EXPECT_EQ(lastOpenedCell(attributed, false, &sources),
                  CellValue::date(TimePoint::fromUnixSeconds(1000)));
    // Outside a scan there is no desktop record; the item's own sources stay.
    EXPECT_EQ(lastOpenedCell(recorded, false, nullptr),
              CellValue::date(TimePoint::fromUnixSeconds(kRead)));
}

// The last two members are the access and the modification time. One second later, 1500000001
// against 1500000000, is enough to count; an equal or earlier access gives no date. If either time
// is missing there is nothing to compare, so there is no date then either.
TEST(LastOpened, AnAccessTimeCountsOnlyWhenLaterThanTheModification) {
    const TimePoint modified = TimePoint::fromUnixSeconds(kModified);
    const TimePoint later = TimePoint::fromUnixSeconds(kModified + 1);
    const TimePoint earlier = TimePoint::fromUnixSeconds(kModified - 1);
    EXPECT_EQ(LastOpened::accessDate({true, 1, later, modified}), later);
    EXPECT_FALSE(LastOpened::accessDate({true, 1, modified, modified}));
    EXPECT_FALSE(LastOpened::accessDate({true, 1, earlier, modified}));
    EXPECT_FALSE(LastOpened::accessDate({true, 1, later, std::nullopt}));
    EXPECT_FALSE(LastOpened::accessDate({true, 1, std::nullopt, modified}));
}

}  // namespace
}  // namespace kel

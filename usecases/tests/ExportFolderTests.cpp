// The command line's export folder: file names, one subfolder per export,
// the one-day clean-up and what it must never follow.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "model/Calendar.h"
#include "model/Uuid.h"
#include "testing/Files.h"
#include "testing/TempTree.h"
#include "usecases/ExportFolder.h"

namespace kel {
namespace {

using namespace kel::testing;

bool exists(const FilePath& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

TimePoint later(TimePoint time, double seconds) {
    return TimePoint::fromUnixSeconds(time.unixSeconds() + seconds);
}

mode_t modeOf(const FilePath& path) {
    struct stat st;
    EXPECT_EQ(::lstat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

TEST(ExportFolder, FileNames) {
    const Calendar utc = Calendar::utc();
    const TimePoint june = *utc.date(2024, 6, 1, 12, 0);
    // 00:30 on 2 June in Berlin is still 1 June in UTC.
    const TimePoint afterMidnightInBerlin = *utc.date(2024, 6, 1, 22, 30);
    struct Row {
        const char* name;
        TimePoint when;
        ExportFormat format;
        const char* file;
    };
    const std::vector<Row> rows = {
        {"Photos", june, ExportFormat::xlsx, "Photos 2024-06-01.xlsx"},
        {"Work: 2024/Q1", june, ExportFormat::csv, "Work- 2024-Q1 2024-06-01.csv"},
        {"a/b:c", june, ExportFormat::markdown, "a-b-c 2024-06-01.md"},
        {" lead and trail ", june, ExportFormat::tsv, " lead and trail  2024-06-01.tsv"},
        {"Notes", afterMidnightInBerlin, ExportFormat::json, "Notes 2024-06-01.json"},
        {"Notes", june, ExportFormat::html, "Notes 2024-06-01.html"},
        {"Notes", june, ExportFormat::pdf, "Notes 2024-06-01.pdf"},
        // No control or bidirectional formatting characters, at most 255
        // bytes: a script can open what the tool prints.
        {"line\nbreak\x1B[31m", june, ExportFormat::csv, "linebreak[31m 2024-06-01.csv"},
        {"bidi\u202Egpj.exe", june, ExportFormat::csv, "bidigpjexe 2024-06-01.csv"},
        {"\u202E\n", june, ExportFormat::csv, "Unknown 2024-06-01.csv"},
    };
    const char* zone = std::getenv("TZ");
    const std::string previous = zone ? zone : "";
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    for (const Row& row : rows) EXPECT_EQ(exportFileName(row.name, row.when, row.format), row.file);
    // Cut at a character boundary: 150 + 2 × 50 bytes of name, room for 240.
    std::string accents, kept;
    for (int i = 0; i < 50; ++i) accents += "\u00E9";
    for (int i = 0; i < 45; ++i) kept += "\u00E9";
    EXPECT_EQ(exportFileName(std::string(150, 'a') + accents, june, ExportFormat::csv),
              std::string(150, 'a') + kept + " 2024-06-01.csv");
    EXPECT_EQ(exportFileName(std::string(300, 'b'), june, ExportFormat::xlsx).size(), 255u);
    if (zone)
        ::setenv("TZ", previous.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(ExportFolder, ThePrivateFolderIsMadeAndEachExportGetsItsOwnSubfolder) {
    TempTree tree;
    const FilePath base = tree.path("cache/Kelvane/Command Line Exports");
    const TimePoint now = TimePoint::now();
    const FilePath first = makeExportSubfolder(base, now);
    const FilePath second = makeExportSubfolder(base, now);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent(), base);
    EXPECT_EQ(modeOf(base), 0700u);
    EXPECT_EQ(modeOf(first), 0700u);
    // Named by an upper-case UUID.
    const std::optional<Uuid> named = Uuid::parse(first.lastComponent());
    ASSERT_TRUE(named);
    EXPECT_EQ(named->text(), first.lastComponent());
    // A looser folder of ours is made private again.
    ASSERT_EQ(::chmod(base.c_str(), 0755), 0);
    makeExportSubfolder(base, now);
    EXPECT_EQ(modeOf(base), 0700u);
}

TEST(ExportFolder, ALinkInPlaceOfTheFolderIsRefused) {
    TempTree tree;
    tree.dir("elsewhere");
    tree.dir("cache/Kelvane");
    tree.symlink(tree.path("elsewhere").bytes(), "cache/Kelvane/Command Line Exports");
    EXPECT_THROW(
        makeExportSubfolder(tree.path("cache/Kelvane/Command Line Exports"), TimePoint::now()),
        std::system_error);
    EXPECT_EQ(::rmdir(tree.path("elsewhere").c_str()), 0) << "something was made through the link";
}

TEST(ExportFolder, EntriesOlderThanADayGoAndLinksAreRemovedAsLinks) {
    TempTree tree;
    tree.file("outside/keep.txt", "mine");
    tree.file("outside/sub/deep.txt", "mine too");
    const FilePath base = tree.path("exports");
    const TimePoint now = TimePoint::now();
    const FilePath stale = makeExportSubfolder(base, now);
    writeFile(stale.appending("List 2024-06-01.csv"), "a,b\n");
    // Links planted in the folder and inside an export's subfolder.
    ASSERT_EQ(::symlink(tree.path("outside").c_str(), base.appending("planted").c_str()), 0);
    ASSERT_EQ(::symlink(tree.path("outside/sub").c_str(), stale.appending("inner").c_str()), 0);
    ASSERT_EQ(::symlink(tree.path("outside/keep.txt").c_str(), base.appending("file").c_str()), 0);
    writeFile(base.appending("stray.txt"), "left by someone else");

    // Within the day nothing goes.
    makeExportSubfolder(base, later(now, 3600));
    EXPECT_TRUE(exists(stale));
    EXPECT_TRUE(exists(base.appending("planted")));

    // A day and a second later every entry made now is stale.
    const FilePath fresh = makeExportSubfolder(base, later(now, 86401 + 60));
    EXPECT_FALSE(exists(stale));
    EXPECT_FALSE(exists(base.appending("planted")));
    EXPECT_FALSE(exists(base.appending("file")));
    EXPECT_FALSE(exists(base.appending("stray.txt")));
    EXPECT_TRUE(exists(fresh));
    // What the links led to is untouched.
    EXPECT_EQ(readFile(tree.path("outside/keep.txt")), "mine");
    EXPECT_EQ(readFile(tree.path("outside/sub/deep.txt")), "mine too");
}

}  // namespace
}  // namespace kel

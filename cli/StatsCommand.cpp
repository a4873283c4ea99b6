// kelvane stats LIST: the folder statistics of a stored list (every row,
// folder rows included): one summary sentence, then each dimension as a
// short table; --json prints the statistics' JSON form instead.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "analysis/views/FolderStatsOfView.h"
#include "cli/CommandLine.h"
#include "cli/LibraryAccess.h"
#include "cli/NumberText.h"
#include "model/DateCoding.h"
#include "model/FileKindNames.h"
#include "store/views/ViewSpec.h"
#include "usecases/ReportSentences.h"

namespace kel::cli {
namespace {

constexpr std::string_view kName = "stats";
constexpr std::string_view kUsage =
    "LIST [--top N] [--media-limit N] [--children FOLDER-PATH] [--now ISO-DATE] "
    "[--library FILE] [--json]";

// The automation action's default: the three largest of each list.
constexpr int64_t kDefaultTop = 3;

// Rows of a table: a label, then right-aligned columns.
using Row = std::vector<std::string>;

// Measures first and prints second: one pass finds the widest cell of each column, the next pads
// to it, so the table must be complete before its first line goes out. With no rows, the title and
// the blank line before it are left out too.
void printTable(const std::string& title, const std::vector<Row>& rows) {
    if (rows.empty()) return;
    std::vector<size_t> widths;
    for (const Row& row : rows)
        for (size_t i = 0; i < row.size(); ++i) {
            // Rows may differ in length, so a column is added when a row first reaches it. Every
            // index used below then has a width at least as large as its cell, and the subtraction
            // that sizes the padding can't wrap around.
            if (widths.size() <= i) widths.push_back(0);
            widths[i] = std::max(widths[i], row[i].size());
        }
    std::printf("\n%s\n", title.c_str());
    for (const Row& row : rows) {
        std::string line = "  ";
        for (size_t i = 0; i < row.size(); ++i) {
            // With widths 6 and 9, the row "jpg", "12 files" gets three blanks after the label and
            // one before the figure, besides the two that separate the columns.
            std::string pad(widths[i] - row[i].size(), ' ');
            // The label left-aligned, the figures right-aligned.
            line += i == 0 ? row[i] + pad : "  " + pad + row[i];
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        // An empty last cell, such as the date fileRow leaves out, has no padding left here: the
        // loop above trimmed it.
        std::printf("%s\n", line.c_str());
    }
}

// Rows keep the order of the buckets; nothing is sorted here, so any ranking comes from the
// statistics.
std::vector<Row> bucketRows(const std::vector<FolderStats::Bucket>& buckets) {
    std::vector<Row> rows;
    for (const FolderStats::Bucket& b : buckets)
        rows.push_back(
            {shownText(b.key), countText(b.count, "file", "files"), byteCountText(b.bytes)});
    return rows;
}

std::vector<Row> folderRows(const std::vector<FolderStats::FolderEntry>& folders) {
    std::vector<Row> rows;
    for (const FolderStats::FolderEntry& f : folders)
        rows.push_back(
            {shownText(f.path), countText(f.files, "file", "files"), byteCountText(f.bytes)});
    return rows;
}

// A file without a modified date still gets its third cell, an empty one, so the date column keeps
// its place in each row.
Row fileRow(const FolderStats::FileEntry& f) {
    return {shownText(f.path), byteCountText(f.bytes),
            f.modified ? shownTime(*f.modified) : std::string()};
}

// Calls printTable for each dimension without testing for content, because an empty table prints
// nothing. Only the optional parts need a test before they are read.
void printStats(const FolderStats& s) {
    std::printf("%s\n", shownText(folderStatsSentence(s, toolNumbers())).c_str());
    // Both totals must be zero to stop here: a list that holds folders but no files still goes on
    // to the tables.
    if (s.totals.files == 0 && s.totals.folders == 0) return;
    printTable("Kinds", bucketRows(s.byKind));
    printTable("Extensions", bucketRows(s.byExtension));
    printTable("Years modified", bucketRows(s.byYearModified));
    printTable("Years created", bucketRows(s.byYearCreated));
    printTable("Top folders", bucketRows(s.byTopFolder));
    std::vector<Row> largest;
    for (const FolderStats::FileEntry& f : s.largestFiles) largest.push_back(fileRow(f));
    printTable("Largest files", largest);
    // A folder's figures here are those of the listed files below it, not
    // the folder's own Size (--folder-sizes), which takes in every file on
    // disk and the folders' entries.
    printTable("Largest folders (the listed files below each)", folderRows(s.largestFolders));
    // An unset childFolders prints nothing, while a set but empty one can still give a table with
    // the single row for filesInFolder.
    if (s.childFolders) {
        std::vector<Row> rows = folderRows(*s.childFolders);
        // bucketRows makes one row per bucket, so the list of one element guarantees that front()
        // exists.
        if (s.filesInFolder) rows.push_back(bucketRows({*s.filesInFolder}).front());
        printTable("Child folders (the listed files below each)", rows);
    }
    std::vector<Row> ages = bucketRows(s.ageBuckets);
    // With ageFromLastOpened at 12 the title reads "Last used (12 files by last-opened date)". The
    // count appears only in the title, so it goes unprinted when there are no age rows.
    printTable(
        "Last used (" + countText(s.ageFromLastOpened, "file", "files") + " by last-opened date)",
        ages);
    std::vector<Row> extremes;
    if (s.oldestFile) {
        extremes.push_back(fileRow(*s.oldestFile));
        // The word goes in front of the path and becomes the left-aligned label; the path moves to
        // the second column and is right-aligned like a figure.
        extremes.back().insert(extremes.back().begin(), "oldest");
    }
    if (s.newestFile) {
        extremes.push_back(fileRow(*s.newestFile));
        extremes.back().insert(extremes.back().begin(), "newest");
    }
    printTable("Oldest and newest", extremes);
    printTable("Cameras", bucketRows(s.cameras));
    printTable("Lenses", bucketRows(s.lenses));
    printTable("Video codecs", bucketRows(s.videoCodecs));
}

// Reads all arguments before it opens the library, so a usage error from the loop comes before any
// access to the store. The list is resolved next, then the folder, and the statistics last, since
// each step needs the one before.
int runStats(const Arguments& args) {
    return runCommand(kName, kUsage, [&] {
        CommonOptions common;
        std::optional<std::string> listText, childrenOf;
        int64_t top = kDefaultTop;
        std::optional<int64_t> mediaLimit;
        // Taken once, so that the view and the statistics options judge by the same moment; --now
        // replaces it for both.
        TimePoint now = TimePoint::now();
        // Used for plain arguments on either side of "--", so a second LIST is refused in both
        // places.
        auto operand = [&](const std::string& a) {
            if (listText) throw UsageError("one LIST only");
            listText = a;
        };
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--") {
                while (++i < args.size()) operand(args[i]);
                // The inner loop has used up the arguments after "--" as operands, even those that
                // begin with a dash: "stats -- -3" looks for a list called "-3".
                break;
            }
            if (takeCommonOption(common, args, i)) continue;
            if (args[i] == "--top") {
                top = integerValue("--top", optionValue(args, i), 1);
            } else if (args[i] == "--media-limit") {
                mediaLimit = integerValue("--media-limit", optionValue(args, i), 1);
            } else if (args[i] == "--children") {
                childrenOf = optionValue(args, i);
            } else if (args[i] == "--now") {
                now = dateValue("--now", optionValue(args, i));
            } else if (isOption(args[i])) {
                // This test has to come after the known options, which it would otherwise refuse
                // as well.
                throw UsageError("unknown option " + args[i]);
            } else {
                operand(args[i]);
            }
        }
        if (!listText) throw UsageError("LIST is missing");

        std::shared_ptr<FileStore> store = openLibraryToRead(common, true);
        const KelvaneInfo info = listArgument(*store, *listText);
        // Replaces the path as typed with the path of that folder in the list. This can't happen
        // during parsing, because it needs the open store and the list's id.
        if (childrenOf) childrenOf = folderPathOfList(*store, info.id, *childrenOf, true).text();
        ViewSpec view;
        view.list = info.id;
        view.includeFolderRows = true;
        view.now = now;
        FolderStats stats = folderStatsOf(
            *store, view,
            FolderStats::Options(top, now, Calendar::current(), childrenOf, mediaLimit));
        if (common.json) {
            Json json = stats.toJson();
            // Changes the finished document in place, so it has to run before printJson; the
            // statistics object itself stays as it was.
            giveDatesAsText(json, {"modified"});
            printJson(json);
        } else {
            printStats(stats);
        }
        return kExitSuccess;
    });
}

constexpr std::string_view kHelp =
    "options:\n"
    "  --top N                Entries in each ranking (default: 3).\n"
    "  --media-limit N        Cameras and codecs shown (default: all).\n"
    "  --children FOLDER-PATH  Sizes of the folders inside this folder (relative to the\n"
    "                         current folder, or absolute).\n"
    "  --now ISO-DATE         Judges ages from this date (default: now).\n"
    "  --library FILE         Uses another library (default: the application's library).\n"
    "  --json                 Prints one JSON document instead of text.\n"
    "\n"
    "examples:\n"
    "  kelvane stats 3\n"
    "  kelvane stats 3 --children Pictures/2024 --top 10\n";

// Constructed during static initialization. The name, usage and help texts are constexpr, so they
// are ready by then.
const Registration registration({kName, kUsage,
                                 "Prints the folder statistics of a list: kinds, extensions, "
                                 "years, folders, largest files, ages, cameras and codecs.",
                                 runStats, kHelp});

}  // namespace
}  // namespace kel::cli

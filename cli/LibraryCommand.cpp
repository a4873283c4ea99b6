// kelvane library [--json] [--compact | --check]: how much room the library
// takes, and compaction on request: the lists pending deletion are purged
// first, then the file is rebuilt without its free pages whatever their
// amount. --check reads the whole file with SQLite's integrity check and
// says whether it is whole (exit 0) or damaged (exit 1, with what was
// found); it writes nothing.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/CommandRegistry.h"
#include "cli/LibraryAccess.h"
#include "cli/NumberText.h"
#include "store/FileStore.h"
#include "store/db/DatabaseError.h"
#include "store/history/StorageInfo.h"

namespace kel::cli {
namespace {

constexpr std::string_view kUsage = "[--library FILE] [--json] [--compact | --check]";
// Lines of the integrity check printed at most.
constexpr int kMostProblems = 100;
// Rows a purge step deletes at a time when compacting on request.
constexpr int64_t kPurgeBatchSize = 8000;

// The problems in SQLite's answers, one an entry: a row of the integrity
// check may hold several, a line each, under a heading line ("*** in
// database main ***") that is no problem. Empty lines and headings are
// dropped; at most kMostProblems are kept.
std::vector<std::string> problemLines(const std::vector<std::string>& rows) {
    std::vector<std::string> lines;
    for (const std::string& row : rows) {
        size_t start = 0;
        while (start <= row.size() && int(lines.size()) < kMostProblems) {
            size_t end = row.find('\n', start);
            if (end == std::string::npos) end = row.size();
            std::string_view line = std::string_view(row).substr(start, end - start);
            if (line.ends_with('\r')) line.remove_suffix(1);
            const bool heading = line.starts_with("*** ") && line.ends_with(" ***");
            if (!line.empty() && !heading) lines.emplace_back(line);
            start = end + 1;
        }
    }
    return lines;
}

Json storageJson(const StorageInfo& info) {
    return Json::object({{"fileBytes", info.fileBytes},
                         {"freeBytes", info.freeBytes},
                         {"walBytes", info.walBytes},
                         {"freeFraction", info.freeFraction()}});
}

void printStorage(const StorageInfo& info) {
    std::printf("Library file: %s (%s bytes)\n", byteCountText(info.fileBytes).c_str(),
                groupedDigits(info.fileBytes).c_str());
    std::printf("Free space in it: %s (%.1f%%)\n", byteCountText(info.freeBytes).c_str(),
                info.freeFraction() * 100);
    std::printf("Write-ahead log: %s\n", byteCountText(info.walBytes).c_str());
}

int runLibrary(const Arguments& args) {
    return runCommand("library", kUsage, [&] {
        CommonOptions common;
        bool compact = false;
        bool check = false;
        for (size_t i = 0; i < args.size(); ++i) {
            if (takeCommonOption(common, args, i)) continue;
            if (args[i] == "--compact")
                compact = true;
            else if (args[i] == "--check")
                check = true;
            else
                throw UsageError("unexpected argument '" + args[i] + "'");
        }
        if (compact && check) throw UsageError("--compact and --check can't be used together");
        if (check) {
            std::vector<std::string> problems;
            FilePath file = libraryPath(common.library);
            try {
                std::shared_ptr<FileStore> store = openLibraryToRead(common, true);
                file = store->url();
                problems = problemLines(store->integrityProblems(kMostProblems));
            } catch (const db::DatabaseError& e) {
                // Damage that keeps even the check from reading is damage.
                if (!e.isCorrupt()) throw;
                problems = problemLines({e.sqliteMessage()});
            }
            if (common.json) {
                Json list = Json::array();
                for (const std::string& p : problems) list.push_back(p);
                printJson(Json::object({{"whole", problems.empty()}, {"problems", list}}));
            } else if (problems.empty()) {
                std::printf("The library is whole.\n");
            } else {
                // The check stops after the most it reports: there may be more.
                const auto count = int64_t(problems.size());
                std::printf("The library is damaged: SQLite found %s%s.\n",
                            count >= kMostProblems ? "at least " : "",
                            countText(count, "problem", "problems").c_str());
                for (const std::string& p : problems) std::printf("  %s\n", shownText(p).c_str());
                std::printf("Use a backup copy of %s if you have one.\n", shownPath(file).c_str());
            }
            return problems.empty() ? kExitSuccess : kExitFailure;
        }
        if (!compact) {
            std::shared_ptr<FileStore> store = openLibraryToRead(common, true);
            StorageInfo info = store->storageInfo();
            if (common.json)
                printJson(storageJson(info));
            else
                printStorage(info);
            return kExitSuccess;
        }
        LibraryWriteAccess access = openLibraryToWrite(common);
        access.store->lists().purgeDeletedLists(kPurgeBatchSize);
        int64_t reclaimed = access.store->compact(0, 0);
        StorageInfo info = access.store->storageInfo();
        if (common.json) {
            Json j = storageJson(info);
            j["reclaimedBytes"] = reclaimed;
            printJson(j);
        } else {
            std::printf("Compacted the library: %s reclaimed.\n", byteCountText(reclaimed).c_str());
            printStorage(info);
        }
        return kExitSuccess;
    });
}

constexpr std::string_view kHelp =
    "options:\n"
    "  --compact              Reclaims the library file's free space.\n"
    "  --check                Reads the whole file and says whether it is damaged (exit 1).\n"
    "  --library FILE         Uses another library (default: the application's library).\n"
    "  --json                 Prints one JSON document instead of text.\n"
    "\n"
    "examples:\n"
    "  kelvane library\n"
    "  kelvane library --compact\n"
    "  kelvane library --check\n";

const Registration registration({"library", kUsage,
                                 "Prints how much room the library takes; --compact reclaims its "
                                 "free space.",
                                 runLibrary, kHelp});

}  // namespace
}  // namespace kel::cli

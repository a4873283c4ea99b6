// kelprobe openlist DB LIST [view options of kelprobe view] [--kind K]
//   [--larger-than N] [--select ROW...]: opens the list in the open-list
// state, as the application does, waits for its refreshes and prints the
// result as JSON: version, count, totals, the first ordered rows, the
// selection kept and lastRefreshSeconds. K is a kind's number or name; ROW
// a record number within the list.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

#include "app/list/ListViewModel.h"
#include "cli/CommandRegistry.h"
#include "cli/ViewOptions.h"
#include "model/FileKindNames.h"

namespace kel::cli {
namespace {

// Drives a ListViewModel under a Qt application without a window and prints the view it arrives
// at. The options are parsed first, then passed to the model through its setters, and only then
// does the event loop run until the model has a refreshed result. The JSON is read from the model
// after that, on the same thread. At most kShownRows record numbers are listed, while count covers
// all ordered rows.
constexpr size_t kShownRows = 20;

// Gives 2 for a bad call, 1 for a failure or a refresh that takes too long, and 0 otherwise. The
// store is opened before the options are parsed because takeViewOption needs it.
int probeOpenList(const Arguments& args) {
    if (args.size() < 2) {
        std::fprintf(stderr,
                     "usage: kelprobe openlist DB LIST [--sort C[,desc]] [--folders-first] "
                     "[--files-only] [--search TEXT] [--filter JSON] [--scope FOLDER] [--kind K] "
                     "[--larger-than N] [--select ROW...]\n");
        return 2;
    }
    // QCoreApplication keeps references to argc and argv, so these locals must live as long as
    // app. Only a program name is passed, which keeps Qt from reading the command's own options.
    int argc = 1;
    char name[] = "kelprobe";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // Comes before the store is opened, on the thread that later runs the event loop and reads the
    // model.
    FileStore::designateMainThread();
    try {
        const ListID list = listNumber(args[1]);
        auto store = FileStore::open(FilePath(args[0]), FileStore::applicationOptions());
        ViewSpec options;
        options.list = list;
        std::string search;
        QuickFilter quick;
        ListViewModel::RowSet selection;
        for (size_t i = 2; i < args.size(); ++i) {
            const std::string& flag = args[i];
            auto next = [&]() -> const std::string& {
                if (i + 1 >= args.size()) throw UsageError(flag + " needs a value");
                return args[++i];
            };
            if (flag == "--search") {
                search = next();
            } else if (flag == "--kind") {
                std::optional<FileKind> kind = fileKindNamed(next());
                // next() has already moved i, so args[i] is the rejected value here, not the flag.
                if (!kind) throw UsageError("unknown kind " + args[i]);
                quick.kind = kind;
            } else if (flag == "--larger-than") {
                std::optional<int64_t> n = parseInt64(next());
                if (!n || *n < 0) throw UsageError("--larger-than needs a number of 0 or more");
                quick.largerThan = n;
            } else if (flag == "--select") {
                // Takes words up to the next one that starts with -- or the end: --select 3 5
                // --files-only selects records 3 and 5. A word such as -1 is taken too and then
                // refused by the range check, which also keeps the cast to 32 bits from wrapping.
                while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
                    std::optional<int64_t> n = parseInt64(args[++i]);
                    if (!n || *n < 0 || *n > int64_t(UINT32_MAX))
                        throw UsageError("--select needs record numbers");
                    selection.insert(RowID(list, uint32_t(*n)));
                }
            } else if (!takeViewOption(*store, options, args, i)) {
                throw UsageError("unknown option " + flag);
            }
        }

        std::optional<KelvaneInfo> info;
        // Info that can't be read does not end the command; the model is then opened with an empty
        // info.
        try {
            info = store->lists().info(list);
        } catch (const std::exception&) {
        }
        ListViewModel open(store, list, info, Preferences::inMemory());
        open.setSort(options.sort);
        open.setFoldersFirst(options.foldersFirst);
        open.setIncludeFolderRows(options.includeFolderRows);
        open.setScope(options.scope);
        open.setQuickFilter(quick);
        open.setExtraFilter(options.filter);
        open.setSearchText(search);
        open.setSelection(std::move(selection));

        QElapsedTimer clock;
        clock.start();
        // The test for version 0 keeps the loop going until a first result has arrived, even if no
        // refresh is marked as running or pending yet.
        while (open.isRefreshing() || open.refreshPending() || open.version() == 0) {
            // The limit is in milliseconds, so the wait ends after ten minutes.
            if (clock.elapsed() > 600000) {
                std::fprintf(stderr, "kelprobe: the list was not refreshed\n");
                return 1;
            }
            // Events have to be handled here for the refresh to make progress on this thread. The
            // 10 ms limit makes the loop come back to its conditions and the clock.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        // Jobs may still be running in the pool after the refresh. They are waited for first and
        // the events they posted are handled next, so that the values read below include their
        // results.
        ListViewModel::backgroundPool().waitForDone();
        QCoreApplication::processEvents();

        Json out = Json::object();
        out["list"] = list.rawValue;
        out["version"] = open.version();
        out["count"] = open.orderedIDs().size();
        if (const auto& t = open.totals())
            out["totals"] = {
                {"count", t->count}, {"folderRows", t->folderRows}, {"bytes", t->bytes}};
        else
            out["totals"] = Json();
        Json first = Json::array();
        for (size_t i = 0; i < std::min(kShownRows, open.orderedIDs().size()); ++i)
            first.push_back(open.orderedIDs()[i].record());
        out["firstRows"] = std::move(first);
        // Sorted so that the output does not depend on the order in which the set is walked.
        std::vector<int64_t> kept;
        for (RowID row : open.selection()) kept.push_back(row.record());
        std::sort(kept.begin(), kept.end());
        out["selection"] = kept;
        out["unreadableFolders"] = open.unreadableFolders();
        out["lastRefreshSeconds"] = open.lastRefreshSeconds();
        // Bytes that aren't valid UTF-8 are printed as replacement characters; with the default
        // handling dump would throw and no result would appear.
        std::printf("%s\n", out.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
        return 0;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "kelprobe openlist: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelprobe: %s\n", e.what());
        return 1;
    }
}

const Registration registration(
    {"openlist",
     "DB LIST [--sort C[,desc]] [--folders-first] [--files-only] [--search TEXT] "
     "[--filter JSON] [--scope FOLDER] [--kind K] [--larger-than N] [--select ROW...]",
     "Opens a list in the open-list state and prints its refreshed view (JSON).", probeOpenList});

}  // namespace
}  // namespace kel::cli

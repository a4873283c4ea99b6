// kelprobe groups LIST --by GROUPBY [--library FILE] [--json] [view
// options] (LIST first): the group index of a list's view as the grouped layout builds
// it (GroupBy raw values: folder, kind, yearModified, yearCreated,
// fileExtension, duplicateSet), with each group's title, count, bytes,
// start, header row and duplicate set, and the build's seconds.
#include <QElapsedTimer>

#include <cstdio>

#include "app/layouts/GroupIndex.h"
#include "cli/CommandRegistry.h"
#include "cli/ViewOptions.h"

namespace kel::cli {
namespace {

// Reads the arguments in two passes: the common options and --by first, then the view's options,
// which can be read only against an open store. The finished view goes to GroupIndex::build, and
// the index is printed either as JSON through groupIndexJson or as tab-separated lines.
constexpr std::string_view kGroupsUsage =
    "LIST --by GROUPBY [--library FILE] [--json] [--sort C[,desc]] [--folders-first] "
    "[--search TEXT] [--filter JSON]";

Json groupIndexJson(const GroupIndex& index, double seconds) {
    Json out = Json::object();
    out["by"] = std::string(rawValue(index.by));
    out["rows"] = int64_t(index.ids.size());
    out["seconds"] = seconds;
    Json groups = Json::array();
    for (size_t k = 0; k < index.groups.size(); ++k) {
        const GroupIndex::Group& g = index.groups[k];
        Json group = Json::object();
        group["title"] = g.title;
        group["count"] = g.count;
        group["bytes"] = g.bytes;
        group["start"] = g.start;
        // headerRows runs parallel to groups: entry k is the header of group k, so both must keep
        // the same length and order.
        group["headerRow"] = index.headerRows[k];
        group["duplicateSet"] = g.duplicateSet ? Json(*g.duplicateSet) : Json();
        groups.push_back(std::move(group));
    }
    out["groups"] = std::move(groups);
    return out;
}

int probeGroups(const Arguments& args) {
    return runCommand("groups", kGroupsUsage, [&]() -> int {
        CommonOptions common;
        std::optional<std::string> listText;
        std::optional<GroupBy> by;
        std::vector<std::string> viewArgs;
        // rfind with position 0 can match only at the start, so this tests for a leading "--".
        // LIST counts only as the first argument; otherwise the loop starts at 0 and the missing
        // list is reported after it.
        if (!args.empty() && args[0].rfind("--", 0) != 0) listText = args[0];
        for (size_t i = listText ? 1 : 0; i < args.size(); ++i) {
            if (takeCommonOption(common, args, i)) continue;
            if (args[i] == "--by") {
                const std::string& text = optionValue(args, i);
                by = groupByFromRawValue(text);
                if (!by) throw UsageError("--by takes a grouping, not '" + text + "'");
            } else {
                // The view's options and their values, read once the
                // library is open.
                viewArgs.push_back(args[i]);
            }
        }
        if (!listText) throw UsageError("LIST is missing");
        if (!by) throw UsageError("--by is missing");
        const FilePath library =
            common.library ? FilePath(*common.library) : FileStore::defaultLibraryPath();
        auto store = FileStore::open(library, FileStore::applicationOptions());
        ViewSpec view;
        view.list = listArgument(*store, *listText).id;
        // Options unknown to both passes come to light here, after the library is open. For
        // "--sort size" the first pass kept both words, and takeViewOption has to consume the
        // pair.
        for (size_t i = 0; i < viewArgs.size(); ++i)
            if (!takeViewOption(*store, view, viewArgs, i))
                throw UsageError("unknown option " + viewArgs[i]);
        // The clock covers the build alone, not opening the library or resolving LIST.
        QElapsedTimer clock;
        clock.start();
        const GroupIndex index = GroupIndex::build(*store, view, *by, Calendar::current(), {});
        // The elapsed time is read before the JSON is made; 250000000 ns is reported as 0.25.
        const Json out = groupIndexJson(index, double(clock.nsecsElapsed()) / 1e9);
        if (common.json) {
            std::printf("%s\n", out.dump(2).c_str());
        } else {
            // The plain form leaves out the seconds, start, header row and duplicate set, which
            // only --json shows.
            for (const GroupIndex::Group& g : index.groups)
                std::printf("%s\t%lld\t%lld\n", g.title.c_str(), (long long)g.count,
                            (long long)g.bytes);
        }
        return 0;
    });
}

const Registration groups({"groups", "LIST --by GROUPBY [--library FILE] [--json] [view options]",
                           "The group index of a list's view for the grouped layout: each group's "
                           "title, count, bytes and header row.",
                           probeGroups});

}  // namespace
}  // namespace kel::cli

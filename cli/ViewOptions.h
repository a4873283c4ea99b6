// The command-line options that describe a view of a stored list, shared by
// kelvane's commands and kelprobe's probes: --sort C[,asc|desc] (repeatable),
// --folders-first, --files-only, --search TEXT (what a search field holds),
// --filter JSON (a filter in the query model's form) and --scope FOLDER.
#pragma once

#include <stdexcept>
#include <string>

#include "cli/ColumnArgument.h"
#include "cli/CommandLine.h"
#include "model/Text.h"
#include "store/FileStore.h"
#include "store/views/ViewSpec.h"

// The view options' lines of a command's help, a string literal to splice
// between the command's own lines.
#define VIEW_OPTIONS_HELP                                                                      \
    "  --sort COLUMN[,asc|desc]  Sorts by a column (repeatable; default: the list's order).\n" \
    "  --folders-first        Puts folders before files.\n"                                    \
    "  --files-only           Leaves out the folder rows.\n"                                   \
    "  --search TEXT          Keeps the rows of names with words starting with TEXT, as the\n" \
    "                         window's search field does (each word of TEXT starts one).\n"    \
    "  --filter JSON          Keeps the rows the filter matches, e.g.\n"                       \
    "                         '{\"column\":\"size\",\"op\":\"gt\",\"value\":1000000}' or\n"    \
    "                         "                                                                \
    "'{\"and\":[{\"kind\":[\"text\"]},{\"column\":\"size\",\"op\":\"gt\",\"value\":100}]}'.\n" \
    "  --scope FOLDER         Keeps the rows inside FOLDER, a path (relative to the current\n" \
    "                         folder) or a folder number of the list.\n"

namespace kel::cli {

// A folder of the list by its path (relative to the current folder, or
// absolute) or by its number within the list.
inline FolderID folderOfList(FileStore& store, ListID list, const std::string& text) {
    if (std::optional<int64_t> number = parseInt64(text)) {
        if (*number < 0 || *number > int64_t(0xFFFFFFFF))
            throw UsageError("bad folder number " + text);
        return FolderID(list, uint32_t(*number));
    }
    return store.folders().folderAtPath(list, folderPathOfList(store, list, text))->id;
}

// A list number, unchecked (the probes read lists that need not exist).
inline ListID listNumber(const std::string& text) {
    std::optional<int64_t> number = parseInt64(text);
    if (!number) throw UsageError("LIST must be a list number");
    return ListID(*number);
}

// Takes the view option at args[i] (and its value, moving i past it) into
// `view`; false when args[i] is no view option.
inline bool takeViewOption(FileStore& store, ViewSpec& view, const Arguments& args, size_t& i) {
    const std::string& flag = args[i];
    auto next = [&]() -> const std::string& {
        if (i + 1 >= args.size()) throw UsageError(flag + " needs a value");
        return args[++i];
    };
    if (flag == "--sort") {
        std::string text = next();
        bool ascending = true;
        if (size_t comma = text.find(','); comma != std::string::npos) {
            std::string direction = text.substr(comma + 1);
            if (direction != "desc" && direction != "asc")
                throw UsageError("sort direction must be asc or desc");
            ascending = direction == "asc";
            text.resize(comma);
        }
        view.sort.push_back(QuerySort{columnArgument(text), ascending});
    } else if (flag == "--folders-first") {
        view.foldersFirst = true;
    } else if (flag == "--files-only") {
        view.includeFolderRows = false;
    } else if (flag == "--search") {
        view.nameSearch = ViewSpec::nameSearchFromText(next());
    } else if (flag == "--filter") {
        view.filter = QueryFilter::fromJson(parseJson(next()));
    } else if (flag == "--scope") {
        view.scope = folderOfList(store, view.list, next());
    } else {
        return false;
    }
    return true;
}

}  // namespace kel::cli

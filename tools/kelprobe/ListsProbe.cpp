// kelprobe make-list, add-rows, import, export-doc, query: lists made from
// rows of other lists, list documents in and out of a library, and the
// portable query over a stored list.
//
// A ROW is a row identifier as "LIST:NUMBER" (7:12), or a bare record
// number of the list the rows are taken from.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "cli/CommandRegistry.h"
#include "cli/StoreJson.h"
#include "model/Calendar.h"
#include "model/ListDocument.h"
#include "model/Text.h"
#include "store/FileStore.h"
#include "store/views/ViewSpec.h"

namespace kel::cli {
namespace {

// Five commands over the stored lists of a library. Each probe function runs its body through run,
// which turns exceptions into exit codes, and reads its arguments with number, rowArgument or
// rowChoice. The library is opened only after the arguments have been accepted, so a mistyped call
// ends before the store is touched. The work then goes through store->lists() or store->views(),
// and the result is printed as JSON. Usage marks mistakes in the call itself, which lets run tell
// them from failures of the work.
struct Usage : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The batch size the application writes new lists with.
constexpr int64_t kApplicationBatch = 2000;

// `what` names the argument in the message: number("x", "LIST") reports "LIST must be a number,
// not 'x'". The error is a Usage, so the command ends with 2.
int64_t number(const std::string& text, const std::string& what) {
    std::optional<int64_t> n = parseInt64(text);
    if (!n) throw Usage(what + " must be a number, not '" + text + "'");
    return *n;
}

// Without a colon the row belongs to `list`; with one, the text before the first colon names its
// list. With list 7, both 12 and 7:12 give record 12 of list 7, while 9:12 gives record 12 of list
// 9.
RowID rowArgument(const std::string& text, ListID list) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) {
        const int64_t record = number(text, "ROW");
        // A RowID is built from a 32-bit record number, so the range is checked before the cast;
        // otherwise 4294967296 would wrap round to record 0.
        if (record < 0 || record > int64_t(0xFFFFFFFF)) throw Usage("bad record number " + text);
        return RowID(list, uint32_t(record));
    }
    const int64_t owner = number(text.substr(0, colon), "ROW's list");
    const int64_t record = number(text.substr(colon + 1), "ROW's number");
    if (record < 0 || record > int64_t(0xFFFFFFFF)) throw Usage("bad record number " + text);
    return RowID(ListID(owner), uint32_t(record));
}

// Binary mode keeps the bytes as they are, without line-end translation. An empty file gives an
// empty string. A file that can't be opened is not a Usage error, so the command ends with 1.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::shared_ptr<FileStore> openLibrary(const std::string& path) {
    return FileStore::open(FilePath(path), FileStore::applicationOptions());
}

// Runs `body`, which prints its own output; usage errors give 2, others 1.
template <class F>
int run(const char* command, F&& body) {
    // Usage derives from std::runtime_error, so its handler has to stand before the one for
    // std::exception; the other way round every usage error would give 1.
    try {
        body();
        return 0;
    } catch (const Usage& e) {
        std::fprintf(stderr, "kelprobe %s: %s\n", command, e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelprobe: %s\n", e.what());
        return 1;
    }
}

// Meant to be called inside run: dump throws on a string that isn't valid UTF-8, and run turns
// that into a message and exit code 1.
void printJson(const Json& value) {
    std::printf("%s\n", value.dump(2).c_str());
}

// Options shared by make-list and add-rows, then the rows.
struct RowChoice {
    std::vector<RowID> rows;
    // Empty when neither option was given, so that each command can apply its own default: false
    // in make-list, true in add-rows.
    std::optional<bool> contents;
    int64_t batch = kApplicationBatch;
    std::optional<FileQuery> query;
};

// Reads the arguments from index `first` on. Options and rows may be mixed; rows keep their order
// and repeats are kept. Of a repeated option the last one counts, so --contents --no-contents
// gives false. No rows at all is accepted here.
RowChoice rowChoice(const Arguments& args, size_t first, ListID list, bool takesQuery) {
    RowChoice choice;
    for (size_t i = first; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i onto the value, so the loop's own ++i then steps past it. `a` still refers to
        // the option, since it was bound before i changed.
        auto next = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw Usage(a + " needs a value");
            return args[++i];
        };
        if (a == "--contents") {
            choice.contents = true;
        } else if (a == "--no-contents") {
            choice.contents = false;
        } else if (a == "--batch") {
            choice.batch = number(next(), "--batch");
        } else if (a == "--query" && takesQuery) {
            choice.query = FileQuery::fromJson(parseJson(next()));
        } else if (a.rfind("--", 0) == 0) {
            // A word that starts with -- is never taken as a row. --query also ends up here when
            // takesQuery is false, as it is for add-rows.
            throw Usage("unknown option " + a);
        } else {
            choice.rows.push_back(rowArgument(a, list));
        }
    }
    return choice;
}

// LIST is both the owner of bare row numbers and the source given to makeList. For example, DB 7
// Picks --contents 12 9:3 passes the rows 7:12 and 9:3 with contents true and a batch of 2000.
int probeMakeList(const Arguments& args) {
    return run("make-list", [&] {
        if (args.size() < 3) throw Usage("usage: kelprobe make-list DB LIST NAME [options] ROW...");
        const ListID list(number(args[1], "LIST"));
        const RowChoice choice = rowChoice(args, 3, list, true);
        auto store = openLibrary(args[0]);
        const ListID made = store->lists().makeList(args[2], list, choice.rows, choice.query,
                                                    choice.contents.value_or(false), choice.batch);
        printJson(infoJson(store->lists().info(made)));
    });
}

// Bare row numbers belong to SOURCE, not to TARGET. The list that addRecords returns can differ
// from TARGET, so the info printed is looked up by the returned id.
int probeAddRows(const Arguments& args) {
    return run("add-rows", [&] {
        if (args.size() < 3)
            throw Usage("usage: kelprobe add-rows DB SOURCE TARGET [options] ROW...");
        const ListID source(number(args[1], "SOURCE"));
        const ListID target(number(args[2], "TARGET"));
        const RowChoice choice = rowChoice(args, 3, source, false);
        auto store = openLibrary(args[0]);
        // The application always takes folder contents along when adding.
        const ListID result = store->lists().addRecords(
            choice.rows, source, target, choice.contents.value_or(true), choice.batch);
        store->lists().waitForBackgroundPurge();
        Json out = Json::object();
        out["list"] = result.rawValue;
        // Compares ids only: with TARGET 5, a result of 8 prints true and a result of 5 prints
        // false.
        out["added"] = result != target;
        out["info"] = infoJson(store->lists().info(result));
        printJson(out);
    });
}

int probeImport(const Arguments& args) {
    return run("import", [&] {
        if (args.size() < 2) throw Usage("usage: kelprobe import DB DOC [--name N] [--batch K]");
        std::optional<std::string> name;
        int64_t batch = kApplicationBatch;
        for (size_t i = 2; i < args.size(); ++i) {
            const std::string& a = args[i];
            // Both options take a value, so one check ahead of the name test covers them and keeps
            // the ++i below within the arguments.
            if (i + 1 >= args.size()) throw Usage(a + " needs a value");
            if (a == "--name")
                name = args[++i];
            else if (a == "--batch")
                batch = number(args[++i], "--batch");
            else
                throw Usage("unknown option " + a);
        }
        // Reading and decoding come before the library is opened, so a missing DOC ends the
        // command without opening it.
        const KelvaneDocument document = decodeDocument(readFile(args[1]));
        auto store = openLibrary(args[0]);
        printJson(
            infoJson(store->lists().info(store->lists().importDocument(document, name, batch))));
    });
}

int probeExportDocument(const Arguments& args) {
    return run("export-doc", [&] {
        if (args.size() < 2)
            throw Usage(
                "usage: kelprobe export-doc DB LIST [--generator G] [--filter JSON] "
                "[--files-only] [--compact]");
        const ListID list(number(args[1], "LIST"));
        std::optional<std::string> generator;
        std::optional<ViewSpec> view;
        bool pretty = true;
        // Creates the view on first use, bound to the list, and hands back the same one
        // afterwards, so --filter and --files-only add up in either order. Without either option
        // `view` stays empty and document gets no view at all.
        auto viewOfList = [&]() -> ViewSpec& {
            if (!view) view.emplace().list = list;
            return *view;
        };
        for (size_t i = 2; i < args.size(); ++i) {
            const std::string& a = args[i];
            auto next = [&]() -> const std::string& {
                if (i + 1 >= args.size()) throw Usage(a + " needs a value");
                return args[++i];
            };
            if (a == "--generator")
                generator = next();
            else if (a == "--filter")
                viewOfList().filter = QueryFilter::fromJson(parseJson(next()));
            else if (a == "--files-only")
                viewOfList().includeFolderRows = false;
            else if (a == "--compact")
                pretty = false;
            else
                throw Usage("unknown option " + a);
        }
        auto store = openLibrary(args[0]);
        std::printf(
            "%s\n",
            encodedDocument(store->lists().document(list, view, generator), pretty).c_str());
    });
}

int probeQuery(const Arguments& args) {
    return run("query", [&] {
        if (args.size() != 3) throw Usage("usage: kelprobe query DB LIST JSON");
        const ListID list(number(args[1], "LIST"));
        const FileQuery query = FileQuery::fromJson(parseJson(args[2]));
        auto store = openLibrary(args[0]);
        Json ids = Json::array();
        // The range expression is evaluated once, so one instant and one calendar hold for the
        // whole query. The ids are printed in the order queryIDs returns them.
        for (RowID id : store->views().queryIDs(query, list, TimePoint::now(), Calendar::current()))
            ids.push_back(id.description());
        Json out = Json::object();
        out["list"] = list.rawValue;
        out["ids"] = ids;
        printJson(out);
    });
}

// Nothing reads this object again; building it at start-up is what hands the command's name,
// arguments, help text and function to the registry. The same goes for the four below.
const Registration makeList(
    {"make-list", "DB LIST NAME [--contents] [--query JSON] [--batch K] ROW...",
     "Saves rows of a list (with folder contents when asked) as a new list; prints it.",
     probeMakeList});
const Registration addRows(
    {"add-rows", "DB SOURCE TARGET [--no-contents] [--batch K] ROW...",
     "Adds rows of SOURCE to the plain list TARGET; prints the list that now holds them.",
     probeAddRows});
const Registration importDocument({"import", "DB DOC [--name N] [--batch K]",
                                   "Imports a list document as a new list; prints it.",
                                   probeImport});
const Registration exportDocument(
    {"export-doc", "DB LIST [--generator G] [--filter JSON] [--files-only] [--compact]",
     "Prints a list (or a filtered view of it) as a list document.", probeExportDocument});
const Registration queryList({"query", "DB LIST JSON",
                              "The row ids of a stored list that a query gives, in its order.",
                              probeQuery});

}  // namespace
}  // namespace kel::cli

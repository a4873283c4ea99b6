// kelprobe library, lists, write-list, delete-list, check-library: open or
// create a library and look at its lists from outside.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "cli/CommandRegistry.h"
#include "cli/StoreJson.h"
#include "model/Text.h"
#include "store/FileStore.h"
#include "store/db/Migrator.h"
#include "store/write/ListWriter.h"

namespace kel::cli {
namespace {

// Five commands that open a library and list, write, delete or check its contents, with exceptions
// turned into a message and status 1 by failWith. The largest, write-list, walks a folder with
// lstat, describes the folder structure to a list writer and then feeds it records in batches.
// Wrong argument counts return 2 before a library is opened.
int failWith(const std::exception& e) {
    std::fprintf(stderr, "kelprobe: %s\n", e.what());
    return 1;
}

std::shared_ptr<FileStore> openLibrary(const std::string& path) {
    return FileStore::open(FilePath(path), FileStore::applicationOptions());
}

int probeLibrary(const Arguments& args) {
    if (args.size() > 1) return 2;
    try {
        FilePath path = args.empty() ? FileStore::defaultLibraryPath() : FilePath(args[0]);
        auto store = FileStore::open(path, FileStore::applicationOptions());
        Json out = Json::object();
        out["path"] = path.text();
        // The schema facts are gathered in one performRead call over a single connection; the
        // lambda fills out by reference, so they are in place before the store's own figures are
        // added below.
        store->performRead([&](db::Connection& c) {
            out["schemaVersion"] =
                c.fetchValue<int64_t>("SELECT value FROM meta WHERE key = 'schema_version'");
            // The name filter leaves out SQLite's internal tables, and below its automatic
            // indexes; the sorting keeps two outputs comparable.
            out["tables"] = c.fetchColumn<std::string>(
                "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                "ORDER BY name");
            out["indexes"] = c.fetchColumn<std::string>(
                "SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%' "
                "ORDER BY name");
            out["migrations"] = db::Migrator::appliedIdentifiers(c);
        });
        out["trigramIndex"] = store->hasTrigramIndex();
        out["lists"] = store->lists().all().size();
        std::printf("%s\n", out.dump(2).c_str());
        return 0;
    } catch (const std::exception& e) {
        return failWith(e);
    }
}

int probeLists(const Arguments& args) {
    if (args.size() != 1) return 2;
    try {
        auto store = openLibrary(args[0]);
        Json out = Json::array();
        for (const KelvaneInfo& info : store->lists().all()) out.push_back(infoJson(info));
        std::printf("%s\n", out.dump(2).c_str());
        return 0;
    } catch (const std::exception& e) {
        return failWith(e);
    }
}

// A plain record of what lstat tells about one item; enough to exercise the
// writer without the metadata extractor.
FileRecord statRecord(int64_t id, const FilePath& path, const FilePath& root,
                      const struct stat& st) {
    FileRecord r;
    r.id = id;
    r.isDirectory = S_ISDIR(st.st_mode);
    r.url = path;
    r.scanRoot = root;
    // Whatever isn't a directory becomes "other", links included, since the stat data comes from
    // lstat.
    r.kind = r.isDirectory ? FileKind::folder : FileKind::other;
    r.setValue(ColumnID::name, CellValue::text(path.name()));
    r.setValue(ColumnID::path, CellValue::text(path.text()));
    // A directory gets no size value at all, which differs from a size of 0.
    if (!r.isDirectory) r.setValue(ColumnID::size, CellValue::integer(st.st_size));
    // Seconds and nanoseconds are joined into one number: 100 s and 500000000 ns give 100.5.
    double modified = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
    r.setValue(ColumnID::date, CellValue::date(TimePoint::fromUnixSeconds(modified)));
    r.identity = FileIdentity{uint64_t(st.st_ino), std::nullopt, true};
    return r;
}

int probeWriteList(const Arguments& args) {
    if (args.size() != 3) return 2;
    try {
        auto store = openLibrary(args[0]);
        FilePath root = FilePath(args[2]).standardized();
        auto writer = store->lists().makeListWriter(args[1], std::nullopt, {}, std::nullopt,
                                                    "kelprobe", TimePoint::now());
        struct stat st;
        if (::lstat(root.c_str(), &st) != 0)
            throw std::runtime_error(root.text() + ": can't be read");

        ScanStructure structure;
        structure.roots.push_back({root, S_ISDIR(st.st_mode)});
        // The root is record 0 and already waits in the first batch; the items found below it are
        // numbered from 1 in the order of the walk.
        std::vector<FileRecord> batch{statRecord(0, root, root, st)};
        int64_t next = 1;
        // Items are held with their stat data because the writer gets the whole folder structure
        // before the first record, and the second loop then needs no further lstat.
        std::vector<std::pair<FilePath, struct stat>> items;
        if (S_ISDIR(st.st_mode)) {
            std::error_code ec;
            // Folders that can't be opened are passed over. Following directory links isn't
            // requested, so the walk doesn't descend through them and can't circle.
            auto options = std::filesystem::directory_options::skip_permission_denied;
            // The error code forms don't throw: a failure ends the walk, and what was found up to
            // then is still written.
            for (auto it = std::filesystem::recursive_directory_iterator(root.bytes(), options, ec);
                 it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
                if (ec) break;
                FilePath path(it->path().string());
                struct stat item;
                // An item can vanish between being listed and being examined; it is left out of
                // both the structure and the records.
                if (::lstat(path.c_str(), &item) != 0) continue;
                if (S_ISDIR(item.st_mode)) structure.folders.push_back({path, 0, false});
                items.emplace_back(path, item);
            }
        }
        writer->addStructure(structure);
        for (const auto& [path, item] : items) {
            batch.push_back(statRecord(next++, path, root, item));
            // Records go out in blocks of 256, the root counting in the first. With 600 items
            // there are 601 records: two full batches here and 89 in the call after the loop.
            if (batch.size() == 256) {
                writer->appendBatch(batch);
                batch.clear();
            }
        }
        // This sends the remainder, which is just the root for a plain file or an empty folder. It
        // is an empty batch when the total is a multiple of 256, as with 255 items and the root.
        writer->appendBatch(batch);
        std::printf("%s\n", infoJson(writer->finish()).dump(2).c_str());
        return 0;
    } catch (const std::exception& e) {
        return failWith(e);
    }
}

int probeDeleteList(const Arguments& args) {
    if (args.size() != 2) return 2;
    try {
        auto store = openLibrary(args[0]);
        std::optional<int64_t> id = parseInt64(args[1]);
        if (!id) return 2;
        store->lists().deleteList(ListID(*id));
        // Waits for the background purge, so the command doesn't return while rows are still being
        // removed.
        store->lists().waitForBackgroundPurge();
        return 0;
    } catch (const std::exception& e) {
        return failWith(e);
    }
}

int probeCheck(const Arguments& args) {
    if (args.size() != 1) return 2;
    try {
        // A failed check has to arrive as an exception; "ok" is printed whenever the call returns.
        openLibrary(args[0])->integrityCheck();
        std::printf("ok\n");
        return 0;
    } catch (const std::exception& e) {
        return failWith(e);
    }
}

const Registration library(
    {"library", "[DB]", "Opens (creating when missing) a library and prints its schema as JSON.",
     probeLibrary});
const Registration lists({"lists", "DB", "The lists of a library as JSON, newest first.",
                          probeLists});
const Registration writeList(
    {"write-list", "DB NAME FOLDER",
     "Writes a list of FOLDER's items (from lstat) through the list writer.", probeWriteList});
const Registration deleteList({"delete-list", "DB ID", "Deletes a list and purges its rows.",
                               probeDeleteList});
const Registration check({"check-library", "DB", "Runs the integrity check of a library.",
                          probeCheck});

}  // namespace
}  // namespace kel::cli

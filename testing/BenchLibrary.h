// A stored list of benchmark records kept between runs: the library lives
// in a folder of the temporary directory and the list is written through
// the list writer only when it is missing or incomplete (delete the folder
// to build it again). Building a million rows takes minutes; reading them
// back takes the benchmarks' time only.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "store/FileStore.h"
#include "store/write/ListWriter.h"
#include "testing/BenchRecords.h"

namespace kel::bench {

struct BenchList {
    std::shared_ptr<FileStore> store;
    ListID list;
};

// The finished list `name` of `rows` rows from `generator` in the library
// `folder`/Library.sqlite; every other list of that library is discarded.
inline BenchList cachedBenchList(const std::string& folder, const std::string& name, int64_t rows,
                                 const std::string& root, RecordGenerator generator) {
    const std::filesystem::path place = std::filesystem::temp_directory_path() / folder;
    std::filesystem::create_directories(place);
    BenchList b;
    b.store = FileStore::open(FilePath((place / "Library.sqlite").string()),
                              FileStore::applicationOptions());
    for (const KelvaneInfo& info : b.store->lists().all()) {
        if (info.name == name && info.state == KelvaneInfo::State::finished &&
            info.rowCount == rows) {
            b.list = info.id;
            return b;
        }
        b.store->lists().discardList(info.id);
    }
    auto writer = b.store->lists().makeListWriter(name, std::nullopt, {FilePath(root)},
                                                  std::nullopt, "bench", TimePoint::now());
    for (int64_t first = 0; first < rows; first += 2000)
        writer->appendBatch(generator.batch(first, std::min<int64_t>(2000, rows - first)));
    b.list = writer->finish().id;
    b.store->checkpoint(db::CheckpointMode::truncate);
    return b;
}

// A copy of `after`'s library in `folder` (made again on every call), open.
inline BenchList copiedBenchList(const BenchList& after, const std::string& folder) {
    after.store->checkpoint(db::CheckpointMode::truncate);
    const std::filesystem::path place = std::filesystem::temp_directory_path() / folder;
    std::filesystem::remove_all(place);
    std::filesystem::create_directories(place);
    const std::filesystem::path library = place / "Library.sqlite";
    std::filesystem::copy_file(after.store->url().bytes(), library);
    return {FileStore::open(FilePath(library.string()), FileStore::applicationOptions()),
            after.list};
}

// The same list as a library of the build before the lists' view indexes
// and kept path orders:
// a copy of `after`'s library (in `folder`, made again on every call)
// without them, recorded as migrated so that opening it keeps it so. The
// benchmarks read both in one run for their tables of before and after.
inline BenchList withoutViewIndexes(const BenchList& after, const std::string& folder) {
    BenchList b = copiedBenchList(after, folder);
    b.store->performWrite([](db::Connection& c) {
        for (const auto& [name, list] : Lists::perListIndexes(c)) {
            for (int i = kFirstViewIndex; i < kPerListIndexCount; ++i)
                if (name == perListIndexName(ListID(list), i))
                    c.execute("DROP INDEX \"" + name + "\"");
        }
        c.execute("DROP TABLE list_path_order");
        c.execute("DROP TABLE list_path_removed");
        // and without the folders' counts at their date extremes and the
        // kept names, which came after
        c.execute("DROP TABLE IF EXISTS folder_extreme");
        c.execute("DROP TABLE IF EXISTS list_name_chunk");
        c.execute("DROP TABLE IF EXISTS list_attr_chunk");
    });
    return b;
}

// The same list as a library of the build before the lists' kept view
// orders (sizes largest first, names, folder rows) and kept attributes: a
// copy of `after`'s library (in `folder`, made again on every call) without
// them, recorded as migrated so that opening it keeps it so.
inline BenchList withoutViewOrders(const BenchList& after, const std::string& folder) {
    BenchList b = copiedBenchList(after, folder);
    b.store->performWrite([](db::Connection& c) {
        c.execute("DROP TABLE list_view_order");
        c.execute("DROP TABLE list_view_removed");
        c.execute("DROP TABLE IF EXISTS list_attr_chunk");
    });
    return b;
}

// The bytes a library's pages in use take (free pages left out).
inline int64_t libraryBytes(FileStore& store) {
    store.checkpoint(db::CheckpointMode::truncate);
    return store.performRead([](db::Connection& c) {
        return c
            .fetchOne<int64_t>(
                "SELECT (page_count - freelist_count) * page_size FROM "
                "pragma_page_count, pragma_freelist_count, pragma_page_size")
            .value_or(0);
    });
}

// The million-row picture list most benchmarks read. Benchmarks that only
// read it share one cached library; one that changes its library passes a
// folder of its own.
inline constexpr int64_t kViewBenchRows = 1000000;
inline constexpr const char* kViewBenchRoot = "/home/me/Pictures";
inline BenchList viewBenchList(const std::string& folder = "kelvane-viewbench") {
    return cachedBenchList(folder, "View bench 1M v1", kViewBenchRows, kViewBenchRoot,
                           RecordGenerator(kViewBenchRoot));
}

}  // namespace kel::bench

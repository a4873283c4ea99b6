/*
 * Runs the binding and reading rules through an in-memory SQLite database, so SQLite's own typing
 * takes part. Paths are inserted, read back and looked up; identifiers are bound into a bare
 * SELECT and rebuilt from the integer it returns. Each test opens its own database.
 */
#include <gtest/gtest.h>

#include "store/db/Connection.h"
#include "store/types/StoredBytes.h"

namespace kel {
namespace {

TEST(StoredBytes, PathsKeepTheirExactBytesAndAreFoundByThem) {
    auto c = db::Connection::open(FilePath(":memory:"), {});
    // TEXT affinity leaves a BLOB as it is, so the column can hold both classes.
    c->execute("CREATE TABLE folder (id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE)");
    struct Case {
        FilePath path;
        const char* storageClass;
    };
    const Case table[] = {
        {FilePath("/home/a/R\xC3\xA9sum\xC3\xA9"), "text"},
        {FilePath("/home/a/caf\xE9"), "blob"},  // Latin-1 bytes, not UTF-8
        {FilePath("/home/a/\xFF\xFE"), "blob"},
        {FilePath(""), "text"},
    };
    int64_t id = 0;
    for (const Case& k : table) {
        SCOPED_TRACE(k.path.text());
        c->run("INSERT INTO folder (id, path) VALUES (?, ?)", ++id, k.path);
        EXPECT_EQ(c->fetchValue<std::string>("SELECT typeof(path) FROM folder WHERE id = ?", id),
                  k.storageClass);
        EXPECT_EQ(c->fetchValue<FilePath>("SELECT path FROM folder WHERE id = ?", id), k.path);
        // In SQLite a BLOB never equals a TEXT, so this finds the row only because the argument is
        // bound by the same rule as the stored path.
        EXPECT_EQ(c->fetchOne<int64_t>("SELECT id FROM folder WHERE path = ?", k.path), id);
    }
    // The lossy text of a path that is not UTF-8 is another path.
    EXPECT_EQ(c->fetchOne<int64_t>("SELECT id FROM folder WHERE path = ?",
                                   FilePath("/home/a/caf\xEF\xBF\xBD")),
              std::nullopt);
    // Read as an optional, NULL stays apart from an empty path.
    EXPECT_EQ(c->fetchValue<std::optional<FilePath>>("SELECT NULL"), std::nullopt);
}

TEST(StoredBytes, IdentifiersBindAsTheirRawValues) {
    auto c = db::Connection::open(FilePath(":memory:"), {});
    // 1 × 2^32 + 2 = 4294967298.
    EXPECT_EQ(c->fetchValue<int64_t>("SELECT ?", RowID(ListID(1), 2)), 4294967298);
    EXPECT_EQ(c->fetchValue<FolderID>("SELECT ?", FolderID(ListID(3), 4)), FolderID(ListID(3), 4));
    EXPECT_EQ(c->fetchValue<ListID>("SELECT ?", ListID(9)), ListID(9));
    EXPECT_EQ(c->fetchValue<TrackedFolderID>("SELECT ?", TrackedFolderID(2)), TrackedFolderID(2));
}

}  // namespace
}  // namespace kel

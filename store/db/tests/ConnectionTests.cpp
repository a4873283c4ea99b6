/*
 * Runs the connection layer against real SQLite, checking storage classes, error details, leases,
 * the statement cache and table lookup. The tests of Connection itself use a fresh in-memory
 * database; the last one writes a file of noise and opens it through DatabasePool. Where a test
 * inspects the DatabaseError it expects, a FAIL after the call catches the case that nothing was
 * thrown.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "store/db/Connection.h"
#include "store/db/DatabasePool.h"
#include "testing/TemporaryFolder.h"

namespace kel::db {
namespace {

// Each call gives a separate empty database, since SQLite shares nothing between plain :memory:
// connections; the capacity is a parameter so a test can force evictions.
std::unique_ptr<Connection> memoryConnection(size_t cacheCapacity = 64) {
    ConnectionOptions options;
    options.statementCacheCapacity = cacheCapacity;
    return Connection::open(FilePath(":memory:"), options);
}

TEST(Connection, BoundValuesKeepTheirStorageClass) {
    auto c = memoryConnection();
    // Column v has no declared type, so SQLite applies no affinity that would convert the inserted
    // values.
    c->execute("CREATE TABLE t (k INTEGER PRIMARY KEY, v)");
    const uint8_t bytes[] = {0x00, 0xFF, 0x10};
    c->run("INSERT INTO t VALUES (1, ?)", int64_t{-5});
    c->run("INSERT INTO t VALUES (2, ?)", 2.5);
    c->run("INSERT INTO t VALUES (3, ?)", std::string_view(""));
    c->run("INSERT INTO t VALUES (4, ?)", Blob(std::span<const uint8_t>(bytes)));
    c->run("INSERT INTO t VALUES (5, ?)", Bytes{});
    c->run("INSERT INTO t VALUES (6, ?)", std::optional<int64_t>());
    c->run("INSERT INTO t VALUES (7, ?)", std::string("a\0b", 3));

    struct Expected {
        int64_t key;
        const char* type;
        int64_t length;
    };
    // Lengths are in bytes: -5 casts through its text to 2 bytes and 2.5 to 3. The length of NULL
    // is NULL, which value_or turns into the -1 of row 6.
    const Expected table[] = {{1, "integer", 2}, {2, "real", 3},  {3, "text", 0}, {4, "blob", 3},
                              {5, "blob", 0},    {6, "null", -1}, {7, "text", 3}};
    for (const Expected& e : table) {
        SCOPED_TRACE(e.key);
        EXPECT_EQ(c->fetchValue<std::string>("SELECT typeof(v) FROM t WHERE k = ?", e.key), e.type);
        // The cast matters for row 7: length() of TEXT stops at the first zero byte and would give
        // 1, not 3.
        EXPECT_EQ(c->fetchValue<std::optional<int64_t>>(
                       "SELECT length(CAST(v AS BLOB)) FROM t WHERE k = ?", e.key)
                      .value_or(-1),
                  e.length);
    }
    EXPECT_EQ(c->fetchValue<Bytes>("SELECT v FROM t WHERE k = 4"), Bytes({0x00, 0xFF, 0x10}));
    EXPECT_EQ(c->fetchValue<std::string>("SELECT v FROM t WHERE k = 7"), std::string("a\0b", 3));
    EXPECT_EQ(c->fetchValue<std::optional<int64_t>>("SELECT v FROM t WHERE k = 6"), std::nullopt);
    // No row has key 99, so fetchOne gives nullopt for the missing row; the check before gets
    // nullopt from a row that holds NULL.
    EXPECT_EQ(c->fetchOne<int64_t>("SELECT v FROM t WHERE k = 99"), std::nullopt);
    EXPECT_EQ(c->fetchColumn<int64_t>("SELECT k FROM t WHERE k < 3 ORDER BY k"),
              std::vector<int64_t>({1, 2}));
}

TEST(Connection, ErrorsCarryCodesMessageAndStatement) {
    auto c = memoryConnection();
    c->execute("CREATE TABLE t (k INTEGER PRIMARY KEY)");
    c->run("INSERT INTO t VALUES (1)");
    try {
        c->run("INSERT INTO t VALUES (1)");
        FAIL() << "expected a constraint error";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.kind(), DatabaseError::Kind::sqlite);
        // k is the rowid itself, and SQLite reports its duplicate with the primary key code
        // although the message says UNIQUE.
        EXPECT_EQ(e.extendedCode(), SQLITE_CONSTRAINT_PRIMARYKEY);
        EXPECT_EQ(e.primaryCode(), SQLITE_CONSTRAINT);
        EXPECT_EQ(e.sqliteMessage(), "UNIQUE constraint failed: t.k");
        EXPECT_EQ(e.sql(), "INSERT INTO t VALUES (1)");
        EXPECT_NE(std::string(e.what()).find("UNIQUE constraint failed: t.k"), std::string::npos);
    }
    try {
        c->run("SELEC 1");
        FAIL() << "expected a syntax error";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.primaryCode(), SQLITE_ERROR);
        EXPECT_NE(e.sqliteMessage().find("syntax error"), std::string::npos);
    }
    try {
        c->fetchValue<int64_t>("SELECT k FROM t WHERE k = 2");
        FAIL() << "expected no row";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.kind(), DatabaseError::Kind::noRow);
    }
    // prepare refuses text with a second statement; execute accepts several, as the next test
    // relies on.
    EXPECT_THROW(c->prepare("SELECT 1; SELECT 2"), DatabaseError);
    // A failed statement leaves the connection usable.
    EXPECT_EQ(c->fetchValue<int64_t>("SELECT count(*) FROM t"), 1);
}

TEST(Connection, LeasesResetTheirStatementSoFunctionsCanBeRemoved) {
    auto c = memoryConnection();
    c->execute("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1), (2), (3);");
    c->createFunction("twice", 1, SQLITE_DETERMINISTIC,
                      [](sqlite3_context* ctx, int, sqlite3_value** argv) {
                          sqlite3_result_int64(ctx, 2 * sqlite3_value_int64(argv[0]));
                      });
    {
        // The query yields three rows but only one is stepped, which leaves the statement in
        // mid-run.
        StatementLease s = c->query("SELECT twice(v) FROM t ORDER BY v");
        ASSERT_TRUE(s.step());
        EXPECT_EQ(s.row().int64(0), 2);
        // The statement is still running: SQLite refuses to drop the function.
        EXPECT_NE(sqlite3_stmt_busy(s->handle()), 0);
        try {
            c->removeFunction("twice", 1);
            FAIL() << "removing a function in use must fail";
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(e.isBusy());
        }
    }
    // Leaving the scope after one row reset the statement.
    EXPECT_NO_THROW(c->removeFunction("twice", 1));
    EXPECT_THROW(c->run("SELECT twice(1)"), DatabaseError);
}

TEST(Connection, FunctionExceptionsBecomeStatementErrors) {
    auto c = memoryConnection();
    // The exception must not cross SQLite's C code; its text arrives as the statement's error
    // message.
    c->createFunction("boom", 0, 0, [](sqlite3_context*, int, sqlite3_value**) {
        throw std::runtime_error("no such thing");
    });
    try {
        c->run("SELECT boom()");
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.sqliteMessage(), "no such thing");
    }
}

TEST(Connection, StatementCacheReusesBoundsAndServesNestedUse) {
    auto c = memoryConnection(2);
    c->execute("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1), (2);");
    sqlite3_stmt* first;
    {
        StatementLease s = c->query("SELECT v FROM t ORDER BY v");
        first = s->handle();
    }
    {
        StatementLease s = c->query("SELECT v FROM t ORDER BY v");
        EXPECT_EQ(s->handle(), first);
        // The same SQL used again while checked out gets its own statement.
        StatementLease inner = c->query("SELECT v FROM t ORDER BY v");
        EXPECT_NE(inner->handle(), first);
        ASSERT_TRUE(s.step());
        ASSERT_TRUE(inner.step());
        // inner moves to its second row while s stays on its first, so the two keep separate
        // positions.
        ASSERT_TRUE(inner.step());
        EXPECT_EQ(s.row().int64(0), 1);
        EXPECT_EQ(inner.row().int64(0), 2);
    }
    // Three more distinct statements exceed the capacity of 2, so the cache has to drop some.
    c->fetchOne<int64_t>("SELECT 1");
    c->fetchOne<int64_t>("SELECT 2");
    c->fetchOne<int64_t>("SELECT 3");
    EXPECT_LE(c->cachedStatementCount(), 2u);
    // Bindings do not leak from one use to the next.
    c->execute("CREATE TABLE u (a, b)");
    c->run("INSERT INTO u VALUES (?, ?)", 1, 2);
    // One argument for two parameters: b is left unbound and reads as NULL. Had the 2 of the
    // previous insert survived, typeof would say integer.
    c->run("INSERT INTO u VALUES (?, ?)", 3);
    EXPECT_EQ(c->fetchValue<std::string>("SELECT typeof(b) FROM u WHERE a = 3"), "null");
}

TEST(Connection, TableExistsIsCaseInsensitiveAndSeesVirtualTables) {
    auto c = memoryConnection();
    c->execute("CREATE TABLE Meta (k); CREATE VIRTUAL TABLE f USING fts5(x);");
    EXPECT_TRUE(c->tableExists("meta"));
    EXPECT_TRUE(c->tableExists("f"));
    // A table named f exists, so this also shows that a name must match in full.
    EXPECT_FALSE(c->tableExists("file"));
    // The name is a bound value, never SQL.
    EXPECT_FALSE(c->tableExists("x' OR '1'='1"));
}

TEST(Connection, FilesThatAreNotDatabasesFailWithNotADatabase) {
    kel::testing::TemporaryFolder folder;
    FilePath path = folder.file("noise.sqlite");
    {
        std::ofstream out(path.bytes(), std::ios::binary);
        // The first bytes are 0x00 and 0xEF (7919 & 0xFF), not SQLite's header text. The file must
        // not be empty, since SQLite takes an empty file as a new database.
        for (int i = 0; i < 4096; ++i) out.put(static_cast<char>((i * 7919) & 0xFF));
    }
    try {
        DatabasePool pool(path, {});
        FAIL() << "a file of noise opened as a database";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.primaryCode(), SQLITE_NOTADB);
    }
}

}  // namespace
}  // namespace kel::db

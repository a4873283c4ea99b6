/*
 * Checks that a Migrator runs its migrations in the order of their registration, once per
 * database, and records in the database which were applied. The migration bodies count their calls
 * in the fixture's `runs`, which outlives every pool a test opens, so the counts span reopening
 * the file.
 */
#include <gtest/gtest.h>

#include "store/db/Migrator.h"
#include "testing/TemporaryFolder.h"

namespace kel::db {
namespace {

class MigratorTest : public ::testing::Test {
  protected:
    std::unique_ptr<DatabasePool> open() {
        return std::make_unique<DatabasePool>(path, PoolConfiguration{});
    }
    // Builds a fresh Migrator each time, so that what has already run can be known only from the
    // database. The second migration alters the table made by the first, and running either twice
    // would fail in SQLite.
    Migrator twoMigrations() {
        Migrator m;
        m.registerMigration("first", [this](Connection& c) {
            ++runs["first"];
            c.execute("CREATE TABLE a (x)");
        });
        m.registerMigration("second", [this](Connection& c) {
            ++runs["second"];
            c.execute("ALTER TABLE a ADD COLUMN y");
        });
        return m;
    }

    kel::testing::TemporaryFolder folder;
    FilePath path = folder.file("library.sqlite");
    std::map<std::string, int> runs;
};

TEST_F(MigratorTest, EachMigrationRunsOnceAcrossReopens) {
    {
        auto pool = open();
        EXPECT_EQ(twoMigrations().migrate(*pool), std::vector<std::string>({"first", "second"}));
    }
    {
        auto pool = open();
        EXPECT_TRUE(twoMigrations().migrate(*pool).empty());
        Migrator more = twoMigrations();
        more.registerMigration("third", [this](Connection& c) {
            ++runs["third"];
            c.execute("CREATE INDEX a_x ON a(x)");
        });
        EXPECT_EQ(more.migrate(*pool), std::vector<std::string>({"third"}));
        EXPECT_EQ(pool->read([](Connection& c) { return Migrator::appliedIdentifiers(c); }),
                  std::vector<std::string>({"first", "second", "third"}));
    }
    EXPECT_EQ(runs, (std::map<std::string, int>{{"first", 1}, {"second", 1}, {"third", 1}}));
}

TEST_F(MigratorTest, AFailingMigrationIsRolledBackAndStopsTheRun) {
    auto pool = open();
    Migrator m;
    m.registerMigration("good", [](Connection& c) { c.execute("CREATE TABLE a (x)"); });
    m.registerMigration("bad", [](Connection& c) {
        c.execute("CREATE TABLE b (x)");
        // Fails after `b` was created. SQLite rolls back schema changes too, so `b` must be gone,
        // while `a` from "good" stays: each migration commits by itself.
        c.execute("CREATE TABLE a (x)");  // already exists
    });
    m.registerMigration("later", [](Connection& c) { c.execute("CREATE TABLE c (x)"); });
    EXPECT_THROW(m.migrate(*pool), DatabaseError);
    pool->read([](Connection& c) {
        EXPECT_TRUE(c.tableExists("a"));
        EXPECT_FALSE(c.tableExists("b"));
        EXPECT_FALSE(c.tableExists("c"));
        EXPECT_EQ(Migrator::appliedIdentifiers(c), std::vector<std::string>({"good"}));
    });
}

TEST_F(MigratorTest, AnIdentifierCanBeRegisteredOnlyOnce) {
    Migrator m;
    m.registerMigration("v1", [](Connection&) {});
    EXPECT_THROW(m.registerMigration("v1", [](Connection&) {}), std::logic_error);
    // The refused registration leaves the list as it was, without a second "v1".
    EXPECT_EQ(m.identifiers(), std::vector<std::string>({"v1"}));
}

TEST_F(MigratorTest, ANewDatabaseHasNoRecord) {
    auto pool = open();
    // Asking on a read connection before any migration ran gives an empty list, not an error.
    EXPECT_TRUE(pool->read([](Connection& c) { return Migrator::appliedIdentifiers(c); }).empty());
}

}  // namespace
}  // namespace kel::db

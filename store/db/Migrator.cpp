/*
 * Brings a database up to the registered list of migrations. Registration fills the list in order;
 * migrate reads the recorded identifiers once, passes over those, and gives each remaining entry a
 * write transaction that checks again, runs the migration and records it.
 */
#include "store/db/Migrator.h"

#include <algorithm>
#include <stdexcept>

namespace kel::db {

void Migrator::registerMigration(std::string identifier, Migration migration) {
    for (const Entry& e : migrations_)
        if (e.identifier == identifier)
            throw std::logic_error("migration registered twice: " + identifier);
    migrations_.push_back({std::move(identifier), std::move(migration)});
}

std::vector<std::string> Migrator::identifiers() const {
    std::vector<std::string> out;
    for (const Entry& e : migrations_) out.push_back(e.identifier);
    return out;
}

std::vector<std::string> Migrator::appliedIdentifiers(Connection& c) {
    // A new database has no record table yet, which counts as nothing applied.
    if (!c.tableExists(kTableName)) return {};
    return c.fetchColumn<std::string>("SELECT identifier FROM kel_migration ORDER BY rowid");
}

std::vector<std::string> Migrator::migrate(DatabasePool& pool) const {
    // Only a shortcut that spares a write transaction per recorded migration; the test inside the
    // transaction decides.
    std::vector<std::string> recorded =
        pool.writeWithoutTransaction([](Connection& c) { return appliedIdentifiers(c); });
    std::vector<std::string> applied;
    for (const Entry& entry : migrations_) {
        if (std::find(recorded.begin(), recorded.end(), entry.identifier) != recorded.end())
            continue;
        // The test runs inside the migration's own transaction: another
        // process migrating the same file at once can't make it run twice.
        bool ran = pool.write([&](Connection& c) {
            // Created inside the transaction, so if the first migration throws, the table goes
            // with it.
            c.execute(
                "CREATE TABLE IF NOT EXISTS kel_migration (identifier TEXT NOT NULL PRIMARY KEY)");
            if (c.fetchOne<int64_t>("SELECT 1 FROM kel_migration WHERE identifier = ?",
                                    entry.identifier))
                return false;
            entry.migration(c);
            c.run("INSERT INTO kel_migration (identifier) VALUES (?)", entry.identifier);
            return true;
        });
        // Left out when another process recorded it first.
        if (ran) applied.push_back(entry.identifier);
    }
    return applied;
}

}  // namespace kel::db

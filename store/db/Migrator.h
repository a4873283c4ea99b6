// Evolves a database schema by named migrations. Each migration runs once,
// in registration order, in its own write transaction together with the
// record of its identifier; a migration that throws is rolled back and not
// recorded, and the migrations after it do not run.
//
// The record is the table "kel_migration" (one row per applied identifier).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "store/db/Connection.h"
#include "store/db/DatabasePool.h"

namespace kel::db {

class Migrator {
  public:
    using Migration = std::function<void(Connection&)>;

    static constexpr const char* kTableName = "kel_migration";

    // Adds a migration after the ones registered so far. Registering an
    // identifier twice is a programming error (std::logic_error).
    void registerMigration(std::string identifier, Migration migration);

    // Applies every registered migration not recorded yet. Returns the
    // identifiers applied by this call.
    std::vector<std::string> migrate(DatabasePool& pool) const;

    // Registered identifiers, in order.
    std::vector<std::string> identifiers() const;
    // Identifiers recorded in the database, in the order they were applied
    // (empty when the record table does not exist).
    static std::vector<std::string> appliedIdentifiers(Connection& c);

  private:
    struct Entry {
        std::string identifier;
        Migration migration;
    };
    std::vector<Entry> migrations_;
};

}  // namespace kel::db

/*
 * Lets through only the two result codes that mean a damaged file, and hands the file's path to
 * one process-wide observer kept behind a mutex.
 */
#include "store/db/DamageWatch.h"

#include <sqlite3.h>

#include <memory>
#include <mutex>

namespace kel::db {

namespace {

std::mutex damageMutex;
std::shared_ptr<const DamageObserver> damageObserver;

}  // namespace

void setDamageObserver(DamageObserver observer) {
    std::shared_ptr<const DamageObserver> made;
    if (observer) made = std::make_shared<const DamageObserver>(std::move(observer));
    std::lock_guard lock(damageMutex);
    damageObserver = std::move(made);
}

void reportDamage(sqlite3* db, int code) {
    const int primary = code & 0xFF;
    if (!db || (primary != SQLITE_CORRUPT && primary != SQLITE_NOTADB)) return;
    // This copy keeps the observer alive while it runs outside the lock, so a concurrent
    // replacement can't destroy it mid-call.
    std::shared_ptr<const DamageObserver> observer;
    {
        std::lock_guard lock(damageMutex);
        observer = damageObserver;
    }
    if (!observer) return;
    const char* name = sqlite3_db_filename(db, "main");
    if (name && name[0]) (*observer)(FilePath(name));
}

}  // namespace kel::db

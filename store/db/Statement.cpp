/*
 * Wraps SQLite's prepared statements: binding parameters, stepping, and reading the columns of the
 * current row. Bind calls turn an error code into a DatabaseError through fail, while step builds
 * its own error because it must also reset the statement. Row borrows the statement handle, so its
 * views hold only while the statement stays on that row. Statement owns the handle and finalizes
 * it once, a moved-from object being left null.
 */
#include "store/db/Statement.h"

#include <limits>

#include "store/db/DamageWatch.h"

namespace kel::db {

std::string_view Row::textView(int column) const {
    // sqlite3_column_text before sqlite3_column_bytes: the length is of the
    // converted value.
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (!p) return {};
    return std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
}

std::span<const uint8_t> Row::blobView(int column) const {
    auto p = static_cast<const uint8_t*>(sqlite3_column_blob(statement_, column));
    // SQLite gives a null pointer for a zero-length BLOB as well as for NULL, so both come back
    // empty; isNull tells them apart.
    if (!p) return {};
    return {p, static_cast<size_t>(sqlite3_column_bytes(statement_, column))};
}

Bytes Row::blob(int column) const {
    auto view = blobView(column);
    return Bytes(view.begin(), view.end());
}

std::optional<int64_t> Row::optionalInt64(int column) const {
    return get<std::optional<int64_t>>(column);
}
std::optional<double> Row::optionalReal(int column) const {
    return get<std::optional<double>>(column);
}
std::optional<std::string> Row::optionalText(int column) const {
    return get<std::optional<std::string>>(column);
}

Statement& Statement::operator=(Statement&& o) noexcept {
    if (this != &o) {
        // The statement held until now would leak otherwise; finalizing null does nothing.
        sqlite3_finalize(statement_);
        statement_ = o.statement_;
        o.statement_ = nullptr;
    }
    return *this;
}

std::string_view Statement::sql() const {
    const char* s = statement_ ? sqlite3_sql(statement_) : nullptr;
    return s ? std::string_view(s) : std::string_view();
}

void Statement::fail(int code) const {
    sqlite3* db = sqlite3_db_handle(statement_);
    reportDamage(db, code);
    throw DatabaseError::sqlite(code, db ? sqlite3_errmsg(db) : "", sql(),
                                db ? sqlite3_system_errno(db) : 0);
}

void Statement::bindNull(int index) {
    if (int rc = sqlite3_bind_null(statement_, index); rc != SQLITE_OK) fail(rc);
}

void Statement::bindInt64(int index, int64_t value) {
    if (int rc = sqlite3_bind_int64(statement_, index, value); rc != SQLITE_OK) fail(rc);
}

void Statement::bindDouble(int index, double value) {
    if (int rc = sqlite3_bind_double(statement_, index, value); rc != SQLITE_OK) fail(rc);
}

void Statement::bindText(int index, std::string_view text) {
    // A null data pointer would bind NULL; empty text must stay text.
    const char* data = text.data() ? text.data() : "";
    // SQLITE_TRANSIENT makes SQLite copy the bytes before returning, so the caller's text may be a
    // temporary.
    int rc =
        sqlite3_bind_text64(statement_, index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) fail(rc);
}

void Statement::bindTextInPlace(int index, std::string_view text) {
    const char* data = text.data() ? text.data() : "";
    int rc = sqlite3_bind_text64(statement_, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (rc != SQLITE_OK) fail(rc);
}

void Statement::bindBlob(int index, std::span<const uint8_t> bytes) {
    // sqlite3_bind_blob64 with a null pointer would bind NULL, and an empty span may have one.
    int rc = bytes.empty() ? sqlite3_bind_zeroblob(statement_, index, 0)
                           : sqlite3_bind_blob64(statement_, index, bytes.data(), bytes.size(),
                                                 SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) fail(rc);
}

bool Statement::step() {
    if (!statement_) throw DatabaseError::closed();
    int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The statement's error code is the step's; read the message before the
    // reset that follows clears it.
    sqlite3* db = sqlite3_db_handle(statement_);
    int code = db ? sqlite3_extended_errcode(db) : rc;
    // The low byte of an extended code is its primary code: 1555 (SQLITE_CONSTRAINT_PRIMARYKEY) &
    // 0xFF is 19 (SQLITE_CONSTRAINT). When the two disagree, the connection's code does not
    // describe this step, so the step's own is kept.
    if ((code & 0xFF) != (rc & 0xFF)) code = rc;
    DatabaseError error = DatabaseError::sqlite(code, db ? sqlite3_errmsg(db) : "", sql(),
                                                db ? sqlite3_system_errno(db) : 0);
    reportDamage(db, code);
    sqlite3_reset(statement_);
    throw error;
}

void Statement::run() {
    while (step()) {
    }
}

void Statement::reset() noexcept {
    if (!statement_) return;
    sqlite3_reset(statement_);
    // sqlite3_reset keeps the bound values, so a later use that binds fewer parameters would see
    // the old ones.
    sqlite3_clear_bindings(statement_);
}

}  // namespace kel::db

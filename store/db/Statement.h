// A prepared statement and the row it currently points at. Parameters are
// numbered from 1, result columns from 0, as in SQLite.
//
// Binding goes through the overloads of bindArgument, which other modules
// extend for their own value types (found by argument-dependent lookup), so
// `statement.bindAll(id, name, path)` works for any mix of bindable values.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/db/DatabaseError.h"

namespace kel::db {

using Bytes = std::vector<uint8_t>;

// Marks bytes to be bound as a BLOB (a plain string binds as TEXT).
struct Blob {
    std::span<const uint8_t> bytes;
    Blob(std::span<const uint8_t> b) : bytes(b) {}
    Blob(const Bytes& b) : bytes(b) {}
    explicit Blob(std::string_view s)
        : bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size()) {}
};

// SQLite's five storage classes, with SQLite's numbers.
enum class StorageClass : uint8_t { integer = 1, real = 2, text = 3, blob = 4, null = 5 };

class Row {
  public:
    explicit Row(sqlite3_stmt* statement) : statement_(statement) {}

    int columnCount() const { return sqlite3_column_count(statement_); }
    StorageClass storageClass(int column) const {
        return static_cast<StorageClass>(sqlite3_column_type(statement_, column));
    }
    bool isNull(int column) const { return storageClass(column) == StorageClass::null; }

    // SQLite's conversions apply (NULL reads as 0 or empty).
    int64_t int64(int column) const { return sqlite3_column_int64(statement_, column); }
    double real(int column) const { return sqlite3_column_double(statement_, column); }
    bool boolean(int column) const { return int64(column) != 0; }
    // The bytes of a TEXT or BLOB value as they are stored (no UTF-8 check).
    // The view lives until the next step, reset or conversion of the column.
    std::string_view textView(int column) const;
    std::span<const uint8_t> blobView(int column) const;
    std::string text(int column) const { return std::string(textView(column)); }
    Bytes blob(int column) const;

    std::optional<int64_t> optionalInt64(int column) const;
    std::optional<double> optionalReal(int column) const;
    std::optional<std::string> optionalText(int column) const;

    // The protected value, for readers that dispatch on the storage class.
    sqlite3_value* value(int column) const { return sqlite3_column_value(statement_, column); }
    sqlite3_stmt* handle() const { return statement_; }

    // Typed access for the generic helpers: int64_t, int, double, bool,
    // std::string, Bytes, and std::optional of each (NULL → nullopt).
    template <class T>
    T get(int column) const;

  private:
    sqlite3_stmt* statement_;
};

class Statement {
  public:
    Statement() = default;
    // Takes ownership of `statement`.
    explicit Statement(sqlite3_stmt* statement) : statement_(statement) {}
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(Statement&& o) noexcept : statement_(o.statement_) { o.statement_ = nullptr; }
    Statement& operator=(Statement&& o) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* handle() const { return statement_; }
    explicit operator bool() const { return statement_ != nullptr; }
    std::string_view sql() const;

    void bindNull(int index);
    void bindInt64(int index, int64_t value);
    void bindDouble(int index, double value);
    // TEXT from the given bytes (SQLite copies them).
    void bindText(int index, std::string_view text);
    // TEXT from bytes that stay unchanged until the statement is next reset
    // or rebound: SQLite reads them in place (no copy).
    void bindTextInPlace(int index, std::string_view text);
    // BLOB from the given bytes (SQLite copies them); an empty span binds a
    // zero-length BLOB, not NULL.
    void bindBlob(int index, std::span<const uint8_t> bytes);

    // Binds each argument to parameters 1, 2, ... in order.
    template <class... A>
    void bindAll(const A&... arguments);

    // Advances to the next row: true when a row is ready, false when done.
    bool step();
    // Steps until done, ignoring result rows.
    void run();
    Row row() const { return Row(statement_); }
    // Back to the start, bindings cleared. Safe to call at any time.
    void reset() noexcept;

  private:
    [[noreturn]] void fail(int code) const;
    sqlite3_stmt* statement_ = nullptr;
};

// The bindable values of the access layer.
inline void bindArgument(Statement& s, int i, std::nullptr_t) {
    s.bindNull(i);
}
inline void bindArgument(Statement& s, int i, int64_t v) {
    s.bindInt64(i, v);
}
inline void bindArgument(Statement& s, int i, int v) {
    s.bindInt64(i, v);
}
inline void bindArgument(Statement& s, int i, uint32_t v) {
    s.bindInt64(i, v);
}
inline void bindArgument(Statement& s, int i, bool v) {
    s.bindInt64(i, v ? 1 : 0);
}
inline void bindArgument(Statement& s, int i, double v) {
    s.bindDouble(i, v);
}
inline void bindArgument(Statement& s, int i, std::string_view v) {
    s.bindText(i, v);
}
inline void bindArgument(Statement& s, int i, const std::string& v) {
    s.bindText(i, v);
}
inline void bindArgument(Statement& s, int i, const char* v) {
    s.bindText(i, v);
}
inline void bindArgument(Statement& s, int i, const Blob& v) {
    s.bindBlob(i, v.bytes);
}
inline void bindArgument(Statement& s, int i, const Bytes& v) {
    s.bindBlob(i, v);
}
template <class T>
void bindArgument(Statement& s, int i, const std::optional<T>& v) {
    if (v)
        bindArgument(s, i, *v);
    else
        s.bindNull(i);
}

template <class... A>
void Statement::bindAll(const A&... arguments) {
    int index = 0;
    (bindArgument(*this, ++index, arguments), ...);
}

namespace detail {
template <class T>
struct RowReader;
template <>
struct RowReader<int64_t> {
    static int64_t read(const Row& r, int c) { return r.int64(c); }
};
template <>
struct RowReader<int> {
    static int read(const Row& r, int c) { return static_cast<int>(r.int64(c)); }
};
template <>
struct RowReader<double> {
    static double read(const Row& r, int c) { return r.real(c); }
};
template <>
struct RowReader<bool> {
    static bool read(const Row& r, int c) { return r.boolean(c); }
};
template <>
struct RowReader<std::string> {
    static std::string read(const Row& r, int c) { return r.text(c); }
};
template <>
struct RowReader<Bytes> {
    static Bytes read(const Row& r, int c) { return r.blob(c); }
};
template <class T>
struct RowReader<std::optional<T>> {
    static std::optional<T> read(const Row& r, int c) {
        if (r.isNull(c)) return std::nullopt;
        return RowReader<T>::read(r, c);
    }
};
}  // namespace detail

template <class T>
T Row::get(int column) const {
    return detail::RowReader<T>::read(*this, column);
}

}  // namespace kel::db

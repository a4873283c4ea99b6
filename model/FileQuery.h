// The portable description of a filtered, sorted view of file records: a
// filter tree over columns, kinds, extensions and duplicate membership, sort
// keys, and an optional limit and offset. Read leniently from JSON
// (operator synonyms, "-size" sort keys, comma-separated lists) and always
// written in one canonical form.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/Calendar.h"
#include "model/Column.h"
#include "model/FileKind.h"
#include "model/Json.h"
#include "model/QueryOperator.h"
#include "model/QueryValue.h"

namespace kel {

struct FileRecord;

// One test of one column.
struct ColumnPredicate {
    ColumnID column = ColumnID::name;
    QueryOperator op = QueryOperator::equals;
    std::optional<QueryValue> value;       // absent for isEmpty and isNotEmpty
    std::optional<QueryValue> upperValue;  // the upper bound of between only
    bool caseSensitive = false;

    bool operator==(const ColumnPredicate&) const = default;
    uint64_t hash() const;
};

class QueryFilter {
  public:
    enum class Case : uint8_t { and_, or_, not_, kind, extensions, column, duplicatesOnly };

    // Every member passes; an empty list passes every record.
    struct And {
        std::vector<QueryFilter> members;
        bool operator==(const And& o) const;
    };
    // Some member passes; an empty list passes nothing.
    struct Or {
        std::vector<QueryFilter> members;
        bool operator==(const Or& o) const;
    };
    // The inner filter fails. Shared, since filters are immutable values.
    struct Not {
        std::shared_ptr<const QueryFilter> inner;
        bool operator==(const Not& o) const;
    };
    // The record's kind is one of these.
    struct Kind {
        std::vector<FileKind> kinds;
        bool operator==(const Kind&) const = default;
    };
    // The record's extension is one of these.
    struct Extensions {
        std::vector<std::string> extensions;
        bool operator==(const Extensions&) const = default;
    };
    // The record belongs to a duplicate group.
    struct DuplicatesOnly {
        bool operator==(const DuplicatesOnly&) const = default;
    };
    using Node = std::variant<And, Or, Not, Kind, Extensions, ColumnPredicate, DuplicatesOnly>;

    static QueryFilter andOf(std::vector<QueryFilter> members) {
        return QueryFilter(And{std::move(members)});
    }
    static QueryFilter orOf(std::vector<QueryFilter> members) {
        return QueryFilter(Or{std::move(members)});
    }
    static QueryFilter notOf(QueryFilter inner);
    static QueryFilter kind(std::vector<FileKind> kinds) {
        return QueryFilter(Kind{std::move(kinds)});
    }
    static QueryFilter extensions(std::vector<std::string> list) {
        return QueryFilter(Extensions{std::move(list)});
    }
    static QueryFilter column(ColumnPredicate p) { return QueryFilter(std::move(p)); }
    static QueryFilter duplicatesOnly() { return QueryFilter(DuplicatesOnly{}); }
    static QueryFilter predicate(ColumnID column, QueryOperator op,
                                 std::optional<QueryValue> value = std::nullopt,
                                 std::optional<QueryValue> upperValue = std::nullopt,
                                 bool caseSensitive = false);

    // The present entries joined: none gives nothing, one gives itself, more
    // give an `and` of them in order.
    static std::optional<QueryFilter> allOf(std::vector<std::optional<QueryFilter>> filters);

    // Trimmed of white space (not line breaks), lower-cased, one leading "."
    // removed: "..JPG " gives ".jpg".
    static std::string normalizedExtension(std::string_view text);

    Case nodeCase() const { return static_cast<Case>(node_.index()); }
    const Node& node() const { return node_; }
    template <class T>
    const T* as() const {
        return std::get_if<T>(&node_);
    }

    bool operator==(const QueryFilter& o) const { return node_ == o.node_; }
    uint64_t hash() const;

    // The canonical JSON form.
    Json toJson() const;
    // The lenient reading; throws DecodingError (dataCorrupted with the
    // messages of the query model, or the reader's own type errors). Local
    // date texts in date predicates are read in `calendar`'s zone.
    static QueryFilter fromJson(const Json& value, const Calendar& calendar);
    static QueryFilter fromJson(const Json& value);

  private:
    explicit QueryFilter(Node node) : node_(std::move(node)) {}
    Node node_;
};

struct QuerySort {
    ColumnID column = ColumnID::name;
    bool ascending = true;

    bool operator==(const QuerySort&) const = default;
    uint64_t hash() const;

    // Always {"column": ..., "ascending": ...}.
    Json toJson() const;
    // Also reads the text forms "size" (ascending) and "-size" (descending).
    static QuerySort fromJson(const Json& value);
};

struct FileQuery {
    std::optional<QueryFilter> filter;  // absent: every record passes
    std::vector<QuerySort> sort;        // empty: the caller's order stays
    std::optional<int64_t> limit;
    std::optional<int64_t> offset;

    bool operator==(const FileQuery&) const = default;
    uint64_t hash() const;

    Json toJson() const;
    // Reads without validating the values.
    static FileQuery fromJson(const Json& value, const Calendar& calendar);
    static FileQuery fromJson(const Json& value);

    // Checks that the filter compiles (against the current time in the
    // user's calendar) and that limit and offset are not negative. Throws
    // FileQueryError with the first problem.
    void validate() const;
    void validate(TimePoint reference, const Calendar& calendar) const;

    // The records that pass the filter, in their order (all of them with no
    // filter, none when the filter does not compile).
    std::vector<FileRecord> filterRecords(const std::vector<FileRecord>& records,
                                          TimePoint reference, const Calendar& calendar) const;
    // Whether one record passes (false when the filter does not compile).
    bool matches(const FileRecord& record, TimePoint reference, const Calendar& calendar) const;
    // Filtered, sorted, then offset and limited.
    std::vector<FileRecord> apply(const std::vector<FileRecord>& records, TimePoint reference,
                                  const Calendar& calendar) const;
};

// The one error of compiling and validating queries. what() is
// "Invalid query: " followed by the message.
class FileQueryError : public std::runtime_error {
  public:
    enum class Kind { invalid };
    static FileQueryError invalid(std::string message) {
        return FileQueryError(std::move(message));
    }
    Kind kind() const { return Kind::invalid; }
    const std::string& message() const { return message_; }
    bool operator==(const FileQueryError& o) const { return message_ == o.message_; }

  private:
    explicit FileQueryError(std::string message)
        : std::runtime_error("Invalid query: " + message), message_(std::move(message)) {}
    std::string message_;
};

}  // namespace kel

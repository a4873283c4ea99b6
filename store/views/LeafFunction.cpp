#include "store/views/LeafFunction.h"
#include "store/format/CellCodec.h"
#include "store/types/StoredBytes.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

#include "model/MonotonicClock.h"
#include "model/Text.h"
#include "model/UserRegex.h"
#include "store/library/PerListIndexes.h"
#include "store/types/ListStates.h"
#include "store/views/StoredNames.h"

namespace kel {

// MARK: The ASCII fast path

namespace {

// Whether every byte is printable ASCII (0x20–0x7E), without a branch per
// byte: names are short and this runs for every row of a large list.
bool printableASCII(std::string_view s) {
    unsigned outside = 0;
    for (char c : s) outside |= unsigned(uint8_t(uint8_t(c) - 0x20) > 0x5E);
    return outside == 0;
}

}  // namespace

AsciiMatch asciiTextMatch(QueryOperator op, std::string_view needle, std::string_view value,
                          bool caseSensitive) {
    if (!printableASCII(needle) || !printableASCII(value)) return AsciiMatch::undecided;
    if (needle.empty() || needle.size() > value.size()) return AsciiMatch::no;
    auto fold = [caseSensitive](char c) {
        return (!caseSensitive && c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
    };
    auto equalAt = [&](size_t start) {
        for (size_t i = 0; i < needle.size(); ++i)
            if (fold(needle[i]) != fold(value[start + i])) return false;
        return true;
    };
    auto answer = [](bool b) { return b ? AsciiMatch::yes : AsciiMatch::no; };
    switch (op) {
        case QueryOperator::contains: {
            const size_t last = value.size() - needle.size();
            const char first = fold(needle[0]);
            // A first byte that folding leaves alone is found by memchr;
            // only the places it finds are compared.
            if (first == needle[0] && (caseSensitive || first < 'a' || first > 'z')) {
                for (size_t start = 0; start <= last; ++start) {
                    const void* at = std::memchr(value.data() + start, first, last - start + 1);
                    if (!at) return AsciiMatch::no;
                    start = size_t(static_cast<const char*>(at) - value.data());
                    if (equalAt(start)) return AsciiMatch::yes;
                }
                return AsciiMatch::no;
            }
            for (size_t start = 0; start <= last; ++start)
                if (fold(value[start]) == first && equalAt(start)) return AsciiMatch::yes;
            return AsciiMatch::no;
        }
        case QueryOperator::beginsWith:
            return answer(equalAt(0));
        case QueryOperator::endsWith:
            return answer(equalAt(value.size() - needle.size()));
        default:
            return AsciiMatch::undecided;
    }
}

// MARK: The context

LeafFunction::Context::Context(std::vector<ColumnTest> tests,
                               std::vector<FilterGroupProgram> groups,
                               int64_t regexBudgetNanoseconds)
    : tests_(std::move(tests)),
      groups_(std::move(groups)),
      regexBudget_(regexBudgetNanoseconds),
      regexSpent_(std::make_unique<std::atomic<int64_t>[]>(tests_.size())) {
    types_.reserve(tests_.size());
    for (const ColumnTest& t : tests_) types_.push_back(ColumnRegistry::valueType(t.column));
    bits_.resize(tests_.size());
}

bool LeafFunction::Context::isCancelled() const {
    return anyCancelled(cancellations_);
}

bool LeafFunction::Context::evaluateCell(size_t n, const std::optional<CellValue>& cell) const {
    const ColumnTest& test = tests_[n];
    if (const auto* text = std::get_if<ColumnTest::Text>(&test.test); text && cell) {
        if (std::optional<std::string_view> value = cell->stringValue()) {
            AsciiMatch m = asciiTextMatch(text->op, text->operand, *value, text->caseSensitive);
            if (m != AsciiMatch::undecided) return m == AsciiMatch::yes;
        }
    }
    return evaluateTimed(n, cell);
}

bool LeafFunction::Context::evaluateTimed(size_t n, const std::optional<CellValue>& cell) const {
    const ColumnTest& test = tests_[n];
    const auto* regex = std::get_if<ColumnTest::Regex>(&test.test);
    if (!regex) return evaluateColumnTest(cell, test);
    // Each match has its own time limit; this bounds their sum, so a
    // pathological pattern can't run for minutes over many rows.
    const int64_t start = monotonicNanoseconds();
    bool holds = false;
    if (cancellations_.empty()) {
        holds = evaluateColumnTest(cell, test);
    } else {
        // A match the cancellation cut short answers nothing.
        UserRegex::CancellationScope scope(cancellations_.back());
        holds = evaluateColumnTest(cell, test);
        if (isCancelled()) throw CancellationError();
    }
    const int64_t spent = monotonicNanoseconds() - start;
    if (regexSpent_[n].fetch_add(spent, std::memory_order_relaxed) + spent > regexBudget_)
        throw RegexBudgetExceeded(regex->regex ? regex->regex->pattern() : std::string());
    return holds;
}

bool LeafFunction::Context::evaluateGroup(int64_t g, const std::vector<int64_t>& packed) const {
    if (isCancelled()) throw CancellationError();
    if (g < 0 || uint64_t(g) >= groups_.size()) return false;
    return groups_[size_t(g)].evaluate(packed);
}

bool LeafFunction::Context::evaluate(int64_t n, int64_t rowID, sqlite3_value* value) const {
    if (isCancelled()) throw CancellationError();
    if (n < 0 || uint64_t(n) >= tests_.size()) return false;
    const size_t index = size_t(n);
    if (const auto& set = bits_[index]) {
        auto record = static_cast<uint32_t>(rowID & 0xFFFFFFFF);
        size_t word = record / 64;
        return word < set->size() && (((*set)[word] >> (record % 64)) & 1) != 0;
    }
    // Text on printable ASCII is decided on SQLite's own bytes.
    const ColumnTest& test = tests_[index];
    if (const auto* text = std::get_if<ColumnTest::Text>(&test.test);
        text && sqlite3_value_type(value) == SQLITE_TEXT) {
        auto p = reinterpret_cast<const char*>(sqlite3_value_text(value));
        std::string_view bytes(p ? p : "", size_t(std::max(0, sqlite3_value_bytes(value))));
        AsciiMatch m = asciiTextMatch(text->op, text->operand, bytes, text->caseSensitive);
        if (m != AsciiMatch::undecided) return m == AsciiMatch::yes;
    }
    return evaluateTimed(index, readCellValue(value, types_[index]));
}

namespace {

constexpr size_t kChunkRows = 2048;
constexpr uint64_t kMinimumBitBound = uint64_t(1) << 20;

// Runs body(begin, end) over consecutive chunks of `count` items on worker
// threads; each chunk is handled by exactly one call. The first exception
// of a body is rethrown once all workers have stopped.
template <class Body>
void forEachChunkInParallel(size_t count, size_t chunk, const Body& body) {
    const size_t chunks = (count + chunk - 1) / chunk;
    if (chunks == 0) return;
    const size_t workers =
        std::min<size_t>(chunks, std::max<unsigned>(1, std::thread::hardware_concurrency()));
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto run = [&] {
        for (size_t i = next++; i < chunks; i = next++) {
            try {
                body(i * chunk, std::min(count, (i + 1) * chunk));
            } catch (...) {
                std::lock_guard lock(failureMutex);
                if (!failure) failure = std::current_exception();
                next = chunks;
            }
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(workers - 1);
    for (size_t w = 1; w < workers; ++w) threads.emplace_back(run);
    run();
    for (std::thread& t : threads) t.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

namespace {

// One chunk of kept names under a text test: the rows the fast path finds
// to match, those it leaves to the data model's evaluation (with their
// cells, as a read of the row would give them), and those whose name is
// not stored as text (read from their rows). Rows found not to match are
// not listed; `readable` is false for a chunk whose blobs are malformed.
struct ChunkMarks {
    std::vector<uint32_t> matches;
    std::vector<std::pair<uint32_t, std::optional<CellValue>>> undecided;
    std::vector<uint32_t> others;
    bool readable = true;
};

ChunkMarks markChunk(const NameChunk& chunk, const ColumnTest::Text& text) {
    ChunkMarks out;
    out.readable = forEachName(chunk, [&](uint32_t record,
                                          const std::optional<std::string_view>& name) {
        if (!name) {
            out.others.push_back(record);
            return;
        }
        const AsciiMatch m = asciiTextMatch(text.op, text.operand, *name, text.caseSensitive);
        if (m == AsciiMatch::yes) out.matches.push_back(record);
        if (m != AsciiMatch::undecided) return;
        out.undecided.emplace_back(record, CellValue::text(name->empty() ? "" : lossyUtf8(*name)));
    });
    return out;
}

}  // namespace

void LeafFunction::Context::precompute(db::Connection& c, const SQLFilter& filter, ListID list,
                                       int64_t threshold) {
    const std::string base = listRangeCondition(list);
    std::optional<std::optional<int64_t>> rows = c.fetchOne<std::optional<int64_t>>(
        "SELECT file_count FROM list WHERE id = ?", list.rawValue);
    if (!rows || !*rows || **rows < threshold || **rows <= 0) return;
    std::optional<std::optional<int64_t>> top =
        c.fetchOne<std::optional<int64_t>>("SELECT max(id) FROM file WHERE " + base);
    if (!top || !*top) return;
    const uint32_t topRecord = static_cast<uint32_t>(**top & 0xFFFFFFFF);
    // Record numbers too sparse for a bit set: the calls decide row by row.
    if (topRecord > std::max(uint64_t(64) * uint64_t(**rows), kMinimumBitBound)) return;

    for (size_t n = 0; n < tests_.size(); ++n) {
        auto [condition, arguments] = filter.conditionForTest(n);
        std::string where = condition == "1" ? base : base + " AND " + condition;
        // Text on printable ASCII is decided while reading, on SQLite's
        // own bytes; only the other rows are decoded and evaluated on the
        // worker threads.
        const auto* text = std::get_if<ColumnTest::Text>(&tests_[n].test);
        std::vector<uint32_t> records;
        std::vector<uint8_t> marks;
        std::vector<std::pair<size_t, std::optional<CellValue>>> undecided;
        // Record numbers are unique, so there are at most top + 1 rows.
        const size_t expected =
            size_t(std::min<uint64_t>(uint64_t(**rows), uint64_t(topRecord) + 1));
        records.reserve(expected);
        marks.reserve(expected);
        // One row read from the table or an index.
        auto take = [&](const db::Row& row) {
            records.push_back(static_cast<uint32_t>(row.int64(0) & 0xFFFFFFFF));
            sqlite3_value* value = row.value(1);
            if (text && sqlite3_value_type(value) == SQLITE_TEXT) {
                // Through the value already in hand: asking the statement
                // for the column again costs as much as the match.
                auto p = reinterpret_cast<const char*>(sqlite3_value_text(value));
                std::string_view bytes(p ? p : "", size_t(std::max(0, sqlite3_value_bytes(value))));
                AsciiMatch m = asciiTextMatch(text->op, text->operand, bytes, text->caseSensitive);
                if (m != AsciiMatch::undecided) {
                    marks.push_back(m == AsciiMatch::yes ? 1 : 0);
                    return;
                }
            }
            marks.push_back(0);
            undecided.emplace_back(marks.size() - 1, readCellValue(value, types_[n]));
        };
        // A text test of every row's name reads the list's kept names when
        // it has them: a few blobs, matched on the worker threads.
        std::optional<std::vector<NameChunk>> kept;
        if (text && condition == "1" && tests_[n].column == ColumnID::name)
            kept = storedNames(c, list);
        std::vector<ChunkMarks> parts;
        if (kept) {
            parts.resize(kept->size());
            forEachChunkInParallel(kept->size(), 1, [&](size_t begin, size_t end) {
                for (size_t k = begin; k < end; ++k) parts[k] = markChunk((*kept)[k], *text);
            });
            // A malformed chunk: every name is read from the rows instead.
            for (const ChunkMarks& part : parts)
                if (!part.readable) kept.reset();
        }
        if (kept) {
            // Only the rows not found wanting are listed with their marks.
            std::vector<uint32_t> others;
            for (ChunkMarks& part : parts) {
                for (uint32_t record : part.matches) {
                    records.push_back(record);
                    marks.push_back(1);
                }
                for (auto& [record, name] : part.undecided) {
                    records.push_back(record);
                    marks.push_back(0);
                    undecided.emplace_back(marks.size() - 1, std::move(name));
                }
                others.insert(others.end(), part.others.begin(), part.others.end());
            }
            parts.clear();
            if (!others.empty()) {
                std::string ids = "[";
                for (uint32_t record : others) {
                    if (ids.size() > 1) ids += ',';
                    ids += std::to_string(RowID(list, record).rawValue);
                }
                db::Statement s = c.prepare(
                    "SELECT id, c_name FROM file WHERE id IN (SELECT value FROM json_each(?))");
                s.bindText(1, ids + "]");
                while (s.step()) take(s.row());
            }
        } else {
            db::Statement s = c.prepare("SELECT id, " + storedColumnName(tests_[n].column) +
                                        " FROM file WHERE " + where);
            db::bindValues(s, arguments);
            while (s.step()) take(s.row());
        }
        if (isCancelled()) throw CancellationError();
        forEachChunkInParallel(undecided.size(), kChunkRows, [&](size_t begin, size_t end) {
            if (isCancelled()) throw CancellationError();
            for (size_t i = begin; i < end; ++i)
                marks[undecided[i].first] = evaluateCell(n, undecided[i].second) ? 1 : 0;
        });
        std::vector<uint64_t> set(size_t(topRecord / 64) + 1, 0);
        for (size_t i = 0; i < marks.size(); ++i) {
            if (!marks[i] || records[i] > topRecord) continue;
            set[records[i] / 64] |= uint64_t(1) << (records[i] % 64);
        }
        bits_[n] = std::move(set);
    }
}

// MARK: Registration

namespace {

using ContextHandle = std::shared_ptr<LeafFunction::Context>;

// Gives SQLite the answer of `evaluate` (whether the row holds). A spent
// regex budget or a cancellation is noted on the context as well, so that the
// view ends with that error instead of SQLite's rewording of it; a leaf and a
// group of leaves fail alike.
template <class F>
void answer(sqlite3_context* context, const LeafFunction::Context& leaf, F&& evaluate) {
    try {
        sqlite3_result_int(context, evaluate() ? 1 : 0);
    } catch (const RegexBudgetExceeded& e) {
        leaf.noteFailure(std::current_exception());
        sqlite3_result_error(context, e.what(), -1);
    } catch (const CancellationError& e) {
        leaf.noteFailure(std::current_exception());
        sqlite3_result_error(context, e.what(), -1);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    } catch (const std::exception& e) {
        sqlite3_result_error(context, e.what(), -1);
    }
}

void kelLeafEvaluate(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc != 3 || !context || !argv) return;
    void* data = sqlite3_user_data(context);
    if (!data) return;
    const LeafFunction::Context& leaf = **static_cast<ContextHandle*>(data);
    answer(context, leaf, [&] {
        return leaf.evaluate(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]), argv[2]);
    });
}

void kelGroupEvaluate(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc < 2 || !context || !argv) return;
    void* data = sqlite3_user_data(context);
    if (!data) return;
    const LeafFunction::Context& leaf = **static_cast<ContextHandle*>(data);
    answer(context, leaf, [&] {
        std::vector<int64_t> packed;
        packed.reserve(size_t(argc - 2));
        for (int i = 2; i < argc; ++i) packed.push_back(sqlite3_value_int64(argv[i]));
        return leaf.evaluateGroup(sqlite3_value_int64(argv[0]), packed);
    });
}

void releaseContext(void* data) {
    delete static_cast<ContextHandle*>(data);
}

[[noreturn]] void failRegistration(int code) {
    throw db::DatabaseError::sqlite(code, "could not register kel_leaf");
}

void registerContext(db::Connection& c, const ContextHandle& context) {
    c.finishStatementsUsing("kel_leaf(");
    // SQLite gives the reference back through releaseContext when the
    // function is dropped, and also when this call fails.
    int rc = sqlite3_create_function_v2(
        c.handle(), LeafFunction::kName, 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
        new ContextHandle(context), kelLeafEvaluate, nullptr, nullptr, releaseContext);
    if (rc != SQLITE_OK) failRegistration(rc);
    c.finishStatementsUsing("kel_group(");
    rc = sqlite3_create_function_v2(c.handle(), LeafFunction::kGroupName, -1,
                                    SQLITE_UTF8 | SQLITE_DETERMINISTIC, new ContextHandle(context),
                                    kelGroupEvaluate, nullptr, nullptr, releaseContext);
    if (rc != SQLITE_OK) failRegistration(rc);
}

void removeFunction(db::Connection& c) {
    c.finishStatementsUsing("kel_leaf(");
    int rc = sqlite3_create_function_v2(c.handle(), LeafFunction::kName, 3, SQLITE_UTF8, nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw db::DatabaseError::sqlite(rc, "could not remove kel_leaf");
    c.finishStatementsUsing("kel_group(");
    rc = sqlite3_create_function_v2(c.handle(), LeafFunction::kGroupName, -1, SQLITE_UTF8, nullptr,
                                    nullptr, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw db::DatabaseError::sqlite(rc, "could not remove kel_group");
}

bool hasRunningStatement(db::Connection& c) {
    for (sqlite3_stmt* s = sqlite3_next_stmt(c.handle(), nullptr); s;
         s = sqlite3_next_stmt(c.handle(), s))
        if (sqlite3_stmt_busy(s)) return true;
    return false;
}

// The registrations alive on this thread, innermost last. A connection is
// used by one thread at a time and a registration lives within one call, so
// a nested registration on the same connection is always found here.
thread_local std::vector<std::pair<sqlite3*, ContextHandle>> installed;

}  // namespace

const LeafFunction::Context* LeafFunction::installedContext(db::Connection& c) {
    for (auto it = installed.rbegin(); it != installed.rend(); ++it)
        if (it->first == c.handle()) return it->second.get();
    return nullptr;
}

LeafFunction::Installation::Installation(db::Connection& c, const SQLFilter& filter,
                                         int64_t precomputeThreshold)
    : connection_(c), context_(std::make_shared<Context>(filter.tests, filter.groups)) {
    context_->stopWith(c.cancellationTokens());
    // SQLite can't remove a function while any statement of the connection
    // runs (a view read started from inside a running walk): refuse now
    // rather than leave the function behind.
    if (hasRunningStatement(c)) failRegistration(SQLITE_BUSY);
    registerContext(c, context_);
    installed.emplace_back(c.handle(), context_);
    if (filter.list) {
        try {
            context_->precompute(c, filter, *filter.list, precomputeThreshold);
        } catch (...) {
            try {
                end();
            } catch (...) {
            }
            throw;
        }
    }
}

LeafFunction::Installation::~Installation() {
    if (ended_) return;
    try {
        end();
    } catch (...) {
    }
}

void LeafFunction::Installation::finish() {
    end();
}

void LeafFunction::Installation::end() {
    ended_ = true;
    sqlite3* handle = connection_.handle();
    for (auto it = installed.rbegin(); it != installed.rend(); ++it) {
        if (it->first == handle && it->second == context_) {
            installed.erase(std::next(it).base());
            break;
        }
    }
    for (auto it = installed.rbegin(); it != installed.rend(); ++it) {
        if (it->first == handle) {
            registerContext(connection_, it->second);
            return;
        }
    }
    removeFunction(connection_);
}

}  // namespace kel

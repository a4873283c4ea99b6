// The SQL function kel_leaf(n, id, value): decides residual test n of the
// running query's filter (a test SQL cannot express: text matching, regular
// expressions, comparisons on columns that mix storage classes) for one row.
//
// The function exists on a connection only while one query runs:
// withInstalled registers it with a fresh Context around the query's work
// and removes it afterwards, whatever happens. For large lists the Context
// first evaluates every residual test over the whole list, in parallel, and
// then answers the query's calls from a bit set per test.
//
// SQLite refuses to remove or replace a function while a statement that
// uses it runs, and re-prepares cached statements against whatever is
// registered next; so statements that call kel_leaf are prepared per query,
// and every such statement is reset (and dropped from the statement cache)
// before the registration goes.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "model/CompiledQueryFilter.h"
#include "store/views/SQLFilter.h"
#include "store/views/Views.h"

namespace kel {

// The fast path for text tests on printable ASCII: nothing is allocated or
// folded; anything else is left to the data model's evaluation.
enum class AsciiMatch : uint8_t { no, yes, undecided };
AsciiMatch asciiTextMatch(QueryOperator op, std::string_view needle, std::string_view value,
                          bool caseSensitive);

// A regular expression that used up its time over one view: the view ends
// with this error rather than with a silently partial result.
struct RegexBudgetExceeded : std::runtime_error {
    explicit RegexBudgetExceeded(const std::string& pattern)
        : std::runtime_error("The regular expression \u201C" + pattern +
                             "\u201D took too long over this view, so the view was stopped.") {}
};

class LeafFunction {
  public:
    static constexpr const char* kName = "kel_leaf";
    // Deeply nested groups of the filter (SQLFilter), registered with kel_leaf.
    static constexpr const char* kGroupName = "kel_group";

    // The residual tests of one query: the user data of one registration.
    class Context {
      public:
        // Time one regular expression may take over the whole query, all
        // its rows and threads together: past it the query fails.
        static constexpr int64_t kRegexBudgetNanoseconds = 10'000'000'000;

        explicit Context(std::vector<ColumnTest> tests, std::vector<FilterGroupProgram> groups = {},
                         int64_t regexBudgetNanoseconds = kRegexBudgetNanoseconds);

        size_t testCount() const { return tests_.size(); }
        const ColumnTest& test(size_t n) const { return tests_[n]; }
        ColumnValueType valueType(size_t n) const { return types_[n]; }
        bool isPrecomputed(size_t n) const { return bits_[n].has_value(); }
        // Test n's precomputed bit set, or null.
        const std::vector<uint64_t>* precomputedBits(size_t n) const {
            return n < bits_.size() && bits_[n] ? &*bits_[n] : nullptr;
        }

        // Whether test n holds for the row `rowID` whose test column holds
        // `value`; from the bit set when the test was precomputed. A test
        // number out of range gives false.
        bool evaluate(int64_t n, int64_t rowID, sqlite3_value* value) const;
        // Test n on one decoded cell, exactly as the function decides it.
        // Both fail with RegexBudgetExceeded once test n, a regular
        // expression, has used up its time over the query.
        bool evaluateCell(size_t n, const std::optional<CellValue>& cell) const;
        // Group g of the filter from its members' packed bits; false for a
        // group number out of range.
        bool evaluateGroup(int64_t g, const std::vector<int64_t>& packed) const;

        // Makes every evaluation (and each regular expression's match) end
        // with CancellationError soon after one of `tokens` is cancelled.
        // Set before the first evaluation.
        void stopWith(std::vector<CancellationToken> tokens) { cancellations_ = std::move(tokens); }
        bool isCancelled() const;

        // Evaluates every test over the rows of `list` in advance when the
        // list has at least `threshold` rows and its record numbers are
        // dense enough (at most 64 bits per row, or 2^20 bits). Runs on the
        // connection the function is registered on; fails with database
        // errors, keeping the sets made before the failure.
        void precompute(db::Connection& c, const SQLFilter& filter, ListID list, int64_t threshold);

      private:
        std::vector<ColumnTest> tests_;
        std::vector<FilterGroupProgram> groups_;
        int64_t regexBudget_;
        // Matching time spent so far by each test (regular expressions only).
        std::unique_ptr<std::atomic<int64_t>[]> regexSpent_;

        bool evaluateTimed(size_t n, const std::optional<CellValue>& cell) const;

      public:
        // The budget error a call raised, kept so the query's caller gets it
        // instead of the database error SQLite makes of it.
        void noteFailure(std::exception_ptr error) const {
            std::lock_guard lock(failureMutex_);
            if (!failure_) failure_ = std::move(error);
        }
        std::exception_ptr failure() const {
            std::lock_guard lock(failureMutex_);
            return failure_;
        }

      private:
        mutable std::mutex failureMutex_;
        mutable std::exception_ptr failure_;
        std::vector<ColumnValueType> types_;
        std::vector<std::optional<std::vector<uint64_t>>> bits_;
        std::vector<CancellationToken> cancellations_;
    };

    // Runs `work` (no arguments) with kel_leaf registered on `c` for
    // `filter`'s residual tests, precomputed for the filter's list; without
    // residual tests the work runs directly. The evaluations stop with the
    // connection's cancellation (its scopes live when the call is made). Registration failures are
    // database errors with "could not register kel_leaf". A registration
    // made inside another one on the same connection (a view read nested
    // in a view read) puts the outer one back when it ends.
    template <class F>
    static auto withInstalled(db::Connection& c, const SQLFilter& filter,
                              const StoreOptions& options, F&& work) -> std::invoke_result_t<F&>;

    // The context of the innermost registration on `c` made by this
    // thread, or null when none is alive.
    static const Context* installedContext(db::Connection& c);

  private:
    // One registration, removed (or replaced by the outer one) when it goes.
    class Installation {
      public:
        Installation(db::Connection& c, const SQLFilter& filter, int64_t precomputeThreshold);
        ~Installation();
        // Ends the registration after the work succeeded; its errors are
        // thrown (after a failed work the destructor ends it quietly).
        void finish();
        // Rethrows the error a call of the function noted, if any.
        void rethrowNotedFailure() const {
            if (std::exception_ptr error = context_->failure()) std::rethrow_exception(error);
        }

      private:
        void end();
        db::Connection& connection_;
        std::shared_ptr<Context> context_;
        bool ended_ = false;
    };
};

template <class F>
auto LeafFunction::withInstalled(db::Connection& c, const SQLFilter& filter,
                                 const StoreOptions& options, F&& work)
    -> std::invoke_result_t<F&> {
    if (!filter.hasResidualTests()) return work();
    Installation installation(c, filter, options.predicatePrecomputeThreshold);
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
            work();
            installation.finish();
        } else {
            auto result = work();
            installation.finish();
            return result;
        }
    } catch (const db::DatabaseError&) {
        installation.rethrowNotedFailure();
        throw;
    }
}

}  // namespace kel

// How the files of a view spread over the values of columns: per column,
// groups of files by the column's value with their count and total size,
// the largest groups first, the rest folded into "(other)" and the files
// without a value in "(none)", which comes last. A file under several names
// (hard links) counts once per name but adds its bytes once, under its
// first name's groups, so the groups share out the list's total. The
// insights screen shows
// these and turns a click on a group into a filter, for which it uses the
// keys and the set of multi-value columns declared here.
//
// Stateless: every function may run on any thread. compute() is
// synchronous and blocks its caller for one read of the store.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "analysis/stats/FolderStats.h"
#include "model/FileRecord.h"
#include "store/types/StoreTypes.h"
#include "store/views/ViewSpec.h"

namespace kel {
class FileStore;
}  // namespace kel

namespace kel::ColumnBreakdown {

// The group of files without a usable value.
inline constexpr std::string_view noValueKey = "(none)";
// The group of every value beyond the limit.
inline constexpr std::string_view otherKey = "(other)";
// Columns whose value is a comma-separated list of items, each counted on
// its own: tags, keywords, authors, codecs, category.
const std::set<ColumnID>& multiValueColumns();

using Result = std::map<ColumnID, std::vector<FolderStats::Bucket>>;

// The keys a record counts under for `column`: the cell's text form trimmed
// of white space and line ends; for a multi-value column its items, trimmed,
// each once in the order of first occurrence. Empty: no usable value.
std::vector<std::string> values(const FileRecord& record, ColumnID column);

// The counting of one computation, for callers that hold records
// themselves. Folders that are not packages are skipped.
class Tally {
  public:
    explicit Tally(std::vector<ColumnID> columns);
    void add(const FileRecord& record);
    // Per counted column its buckets, at most max(limit, 1) of them, then
    // "(other)", then "(none)".
    Result buckets(int64_t limit) const;

  private:
    struct Total {
        int64_t count = 0;
        int64_t bytes = 0;
    };
    // Looks keys up by view, so counting an existing key allocates nothing.
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
    };
    using Table = std::unordered_map<std::string, Total, KeyHash, std::equal_to<>>;
    void count(Table& table, std::string_view key, int64_t bytes);

    std::vector<ColumnID> columns_;
    std::vector<Table> tables_;
    std::unordered_set<uint64_t> files_;  // the file identities met, hashed with their sizes
    bool counted_ = false;
};

// The breakdown of the files of `view` over `columns` (distinct). No
// columns: an empty result, and the store is not read. `shouldContinue` is
// asked after every record (skipped folders too); false ends the reading
// and what was counted so far is used. Throws the store's error of a failed
// read.
Result compute(FileStore& store, const ViewSpec& view, const std::vector<ColumnID>& columns,
               int64_t limit, const std::function<bool()>& shouldContinue);

}  // namespace kel::ColumnBreakdown

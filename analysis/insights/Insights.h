// The suggestion cards of a list: copies that waste space, files nobody
// opened for years, photos without a location, files too large for FAT32
// drives, and empty files. The card builder reads no files: it is handed a
// tally function that measures the rows matching a query, so the same
// builder serves records in memory (derive below) and store views
// (analysis/views/StoreAnalyses.h). Symbolic links, listed as themselves,
// are left out of the cards about files' use, size, emptiness and photos
// (metadata/LinkKind.h): a link's own dates and size say nothing of a file.
//
// Everything here is synchronous and keeps no state; callers run it on a
// background thread. The tally function is called on the caller's thread,
// one call at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "analysis/duplicates/DuplicateReport.h"
#include "analysis/insights/Insight.h"
#include "model/Calendar.h"
#include "model/FileRecord.h"

namespace kel::Insights {

// Files not opened for this many years are counted as not opened.
inline constexpr int64_t notOpenedYears = 3;
// Files larger than this count as large: the largest file FAT32 holds,
// 4 GiB less one byte.
inline constexpr int64_t largeFileThreshold = 4'294'967'295;

// latitude, cameraMake, cameraModelName, dateTimeOriginal, pixelWidth: a
// list whose images carry any of them has image metadata to speak of.
const std::vector<ColumnID>& imageProbeColumns();
// Whether the record has a cell in any of the probe columns.
bool hasImageMetadata(const FileRecord& record);

// The measurement of one set of rows.
struct Tally {
    struct Group {
        int64_t rows = 0;     // distinct files: hard links to one file count once
        int64_t largest = 0;  // the largest size among the group's rows
        // The file identities seen (volume UUID, file number). Without a
        // UUID the file number alone tells: a group's members share their
        // contents, so two of them on different volumes with one number
        // are all but impossible.
        std::set<std::pair<std::optional<std::string>, uint64_t>> files;
        bool operator==(const Group&) const = default;
    };
    struct CellHash {
        size_t operator()(const CellValue& cell) const { return size_t(cell.hash()); }
    };

    int64_t count = 0;
    int64_t bytes = 0;  // a row without a size adds 0
    // By duplicate-group cell.
    std::unordered_map<CellValue, Group, CellHash> groups;

    // Enters one row: its size, and its duplicate group when it has one.
    void add(const FileRecord& record);
    // The bytes freed by keeping one copy of each group: the sum over the
    // groups of (distinct files − 1) × largest; removing a hard link frees
    // nothing.
    int64_t reclaimableBytes() const;
};

// Measures the rows that match the query's filter; may throw.
using TallyFunction = std::function<Tally(const FileQuery&)>;

// The query that shows the files of a card.
FileQuery query(Insight::ID id);

// The cards, in the order duplicates, not opened, photos without location
// (only when `imagesHaveMetadata`), large files, empty files; a card only
// when its tally counts a row. Calls `tally` four or five times in that
// order and passes on its error, with no cards.
std::vector<Insight> buildCards(bool imagesHaveMetadata, const TallyFunction& tally);

// The cards of records held in memory, with their duplicate-group cells as
// they stand; relative dates are resolved at `reference` in `calendar`.
std::vector<Insight> derive(const std::vector<FileRecord>& records, TimePoint reference,
                            const Calendar& calendar);
// The same after the report's group numbers are applied to the records,
// so that their duplicate-group cells are exactly the report's groups.
std::vector<Insight> derive(std::vector<FileRecord> records,
                            const std::optional<DuplicateReport>& duplicates, TimePoint reference,
                            const Calendar& calendar);

}  // namespace kel::Insights

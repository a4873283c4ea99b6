// Turns a stream of file records into FolderStats in one pass: made from
// the options, fed every record once through add(), finished by build(),
// which sorts and cuts the accumulated classes. Records may come in any
// order; add() keeps running totals per class and a bounded list of the
// largest files, so its work per record is constant apart from one update
// per folder level of the record's path.
//
// Records are read through id, url, kind, isDirectory, isPackage, scanRoot,
// identity and the cells of FolderStats::columnsRead(); a cell of the wrong
// type counts as absent. A file met under several names (hard links: one
// identity and size) counts as a file each time, but its bytes count once:
// in the totals and the classes (kinds, extensions, years, ...), which so
// share out the total, and in each folder and top folder that holds any of
// its names, as du counts; the largest files list each name with its size. A
// builder is a plain value for one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "analysis/stats/FolderStats.h"
#include "analysis/stats/TopN.h"
#include "model/FileRecord.h"

namespace kel {

class FolderStats::Builder {
  public:
    explicit Builder(Options options);

    // Counts one record into every dimension it belongs to. Never fails.
    void add(const FileRecord& record);
    // The finished statistics; the builder stays as it is.
    FolderStats build() const;

    // The year of `date` in the calendar as decimal digits, "unknown" for
    // none; cacheEntry 0 serves modification dates, 1 creation dates.
    std::string yearKey(std::optional<TimePoint> date, int cacheEntry);
    // The age class of `date` against the cutoffs made from the options.
    std::string_view ageKey(std::optional<TimePoint> date) const;
    // The camera's name from its make and model (both already trimmed):
    // the model alone when it starts with the make's first word, else make
    // and model; the make alone without a model; nothing without either.
    static std::optional<std::string> cameraName(std::string_view make, std::string_view model);

  private:
    struct ClassTotal {
        int64_t count = 0;
        int64_t bytes = 0;
        void count1(int64_t b) {
            count += 1;
            bytes += b;
        }
    };
    using ClassTable = std::unordered_map<std::string, ClassTotal>;

    // One distinct scan-root path with the top-folder classes of its files.
    struct Root {
        std::string path;
        std::string prefix;  // "/" for "/", else path + "/"
        uint32_t node = 0;   // its node in the folder tree
        ClassTable top;
    };
    // A folder below a root; the path is rebuilt from the parents in build.
    struct FolderNode {
        uint32_t parent;
        std::string name;
        int64_t count = 0;
        int64_t bytes = 0;
    };
    // The calendar years met so far in one date column, by start. Records
    // come in any order, so every year is kept, not only the last one: each
    // year is asked of the calendar once per column.
    struct YearCache {
        struct Interval {
            TimePoint start, end;
            std::string key;
        };
        std::vector<Interval> intervals;
        size_t last = 0;  // the interval that answered last, when any
    };
    struct LargestFirst {
        bool operator()(const FileEntry& a, const FileEntry& b) const;
    };

    Root& rootOf(const FileRecord& record);
    uint32_t childNode(uint32_t parent, std::string_view name);
    // The folder nodes where earlier names of one file lie (the root's node
    // for a name directly in it, kOutside for one outside every root).
    static constexpr uint32_t kOutside = UINT32_MAX;
    using Places = std::vector<uint32_t>;
    // Whether `node` or a folder below it holds one of `earlier`.
    bool holdsAny(uint32_t node, const Places& earlier) const;
    // Counts a file at the normalised path `full` under its top folder and
    // into every folder on its way below the root; `earlier` (none for a
    // file met first) are the places of the file's names met before, whose
    // folders have its bytes already. Returns the file's own place.
    uint32_t countTopAndFolders(const std::string& full, Root& root, int64_t bytes,
                                const Places* earlier);

    Options options_;
    Totals totals_;
    std::array<ClassTotal, 8> kind_{};
    ClassTable ext_, yearM_, yearC_, cameras_, lenses_, codecs_;
    ClassTotal outsideRoots_;
    std::array<ClassTotal, 8> age_{};
    TopN<FileEntry, LargestFirst> largest_;
    int64_t ageFromOpened_ = 0;
    std::optional<FileEntry> oldest_, newest_;

    std::vector<Root> roots_;
    std::unordered_map<std::string, size_t> rootPathOf_;  // scan-root bytes → root
    std::unordered_map<std::string, size_t> rootByPath_;  // root path → root
    std::optional<std::string> lastRootBytes_;            // one-entry cache of rootPathOf_
    size_t lastRoot_ = 0;

    // Each file identity met (hashed with its size) → the places of its names.
    std::unordered_map<uint64_t, Places> names_;

    std::vector<FolderNode> nodes_;
    std::unordered_map<std::string, uint32_t> children_;  // parent index bytes + name → node
    std::string childKey_;                                // scratch for children_ look-ups

    std::array<TimePoint, 6> ageCutoffs_;
    std::array<YearCache, 2> yearCache_;
};

// The statistics of records held in memory, added in their order.
FolderStats folderStatsOf(const std::vector<FileRecord>& records, FolderStats::Options options);

}  // namespace kel

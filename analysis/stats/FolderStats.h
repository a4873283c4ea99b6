// The statistical picture of one set of listed items (normally the rows of
// a view of a stored list): how many files, folders and bytes; how the files
// spread over kinds, extensions, years, top folders, age classes, cameras,
// lenses and video codecs; the largest files and folders; the oldest and
// newest file; and, when asked, how one folder divides among its direct
// subfolders.
//
// Everything here is a plain immutable value: equality, hashing and a JSON
// form (keys in field order, absent optionals left out, dates as seconds
// since 1 January 2001). FolderStats::Builder (FolderStatsBuilder.h) fills
// one from a stream of records. Values may be shared between threads.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Calendar.h"
#include "model/Column.h"
#include "model/Json.h"
#include "model/TimePoint.h"

namespace kel {

struct FolderStats {
    // What to compute. There are no defaults: every caller gives all five.
    struct Options {
        // Raises topN to 1 when smaller, and a present mediaLimit to 1 when
        // smaller.
        Options(int64_t topN, TimePoint now, Calendar calendar,
                std::optional<std::string> childrenOf, std::optional<int64_t> mediaLimit);

        // Length of the largest-files, largest-folders and extension lists.
        int64_t topN;
        // The reference point of the age classes.
        TimePoint now;
        // For the age-class cutoffs and the year of a date.
        Calendar calendar;
        // A folder path whose direct subfolders are broken down.
        std::optional<std::string> childrenOf;
        // Length of the camera, lens and codec lists; topN when absent.
        std::optional<int64_t> mediaLimit;
    };

    struct Totals {
        int64_t files = 0;             // everything but plain folders
        int64_t folders = 0;           // plain folders (not packages)
        int64_t bytes = 0;             // a file without a size adds 0
        int64_t filesWithoutSize = 0;  //
        // Symbolic links, counted among the files too; left out of the
        // JSON form when there are none.
        int64_t links = 0;
        std::vector<std::string> roots;  // distinct scan-root paths, ascending

        bool operator==(const Totals&) const = default;
        Json toJson() const;
        static Totals fromJson(const Json& value);
    };

    // One class of a distribution; also the element of column breakdowns.
    struct Bucket {
        std::string key;
        int64_t count = 0;
        int64_t bytes = 0;

        bool operator==(const Bucket&) const = default;
        Json toJson() const;
        static Bucket fromJson(const Json& value);
    };

    struct FileEntry {
        int64_t id = 0;  // the record's identifier
        std::string path;
        int64_t bytes = 0;  // 0 when unknown
        std::optional<TimePoint> modified;

        bool operator==(const FileEntry&) const = default;
        Json toJson() const;
        static FileEntry fromJson(const Json& value);
    };

    struct FolderEntry {
        std::string path;
        int64_t files = 0;  // files anywhere below the folder
        int64_t bytes = 0;

        bool operator==(const FolderEntry&) const = default;
        Json toJson() const;
        static FolderEntry fromJson(const Json& value);
    };

    class Builder;

    Totals totals;
    std::vector<Bucket> byKind;
    std::vector<Bucket> byExtension;
    std::vector<Bucket> byYearModified;
    std::vector<Bucket> byYearCreated;
    std::vector<Bucket> byTopFolder;
    std::vector<FileEntry> largestFiles;
    std::vector<FolderEntry> largestFolders;
    std::optional<std::vector<FolderEntry>> childFolders;
    std::optional<Bucket> filesInFolder;
    std::vector<Bucket> ageBuckets;
    int64_t ageFromLastOpened = 0;
    std::optional<FileEntry> oldestFile;
    std::optional<FileEntry> newestFile;
    std::vector<Bucket> cameras;
    std::vector<Bucket> lenses;
    std::vector<Bucket> videoCodecs;

    bool operator==(const FolderStats&) const = default;
    uint64_t hash() const;

    // Keys in field order; absent optionals are left out.
    Json toJson() const;
    // Absent optionals may be missing; any other missing or mistyped key
    // throws DecodingError.
    static FolderStats fromJson(const Json& value);

    // The age classes in display order: "0-1m", "1-6m", "6-12m", "1-2y",
    // "2-3y", "3-5y", "5y+", "unknown".
    static const std::array<std::string_view, 8> ageBucketKeys;
    // The columns a computation reads, in the order the store is asked.
    static const std::vector<ColumnID>& columnsRead();
};

// The noun of a count of `files` of which `links` are symbolic links, for
// the sentences that give it: "file" or "files"; "link" or "links" when
// every one is a link; else "files and links" ("154,346 files and links").
std::string_view filesNoun(int64_t files, int64_t links);

}  // namespace kel

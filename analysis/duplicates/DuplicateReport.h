// The result of a duplicate search: groups of files with identical contents
// (DuplicateGroup and its Members), what the run did (DuplicateReport::Stats),
// the derived totals, the report order, the JSON form, and annotate(), which
// writes group numbers into records.
//
// Plain values: a report made on a worker thread is handed on by copy.
//
// Paths are kept as bytes (Linux names need not be UTF-8) and written to
// JSON as lossy UTF-8 text. Wherever paths are ordered they compare as text:
// by Unicode scalar values of their canonically composed (NFC) form, which
// is the byte order of that form's UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/FilePath.h"
#include "model/FileRecord.h"
#include "model/Json.h"
#include "model/TimePoint.h"

namespace kel {

struct KeepPlan;
enum class KeepRule : uint8_t;

struct DuplicateGroup {
    // The file a member's path reached when it was read. Hard links are one
    // file under several names: removing one of them frees nothing.
    struct FileIdentity {
        uint64_t device = 0;
        uint64_t inode = 0;

        bool operator==(const FileIdentity&) const = default;
    };

    struct Member {
        int64_t recordID = 0;  // the record's id (its number within its list)
        FilePath path;         // the path as listed
        std::optional<TimePoint> modified;
        std::optional<FileIdentity> file;  // none when not known (an older report)

        bool operator==(const Member&) const = default;

        // Whether both are known to be one file (hard links to each other).
        bool sameFile(const Member& other) const { return file && other.file == file; }

        // {"recordID", "path", "modified" (seconds since 1 January 2001;
        // left out when none), "device" and "inode" (left out when
        // unknown)}.
        Json toJson() const;
        // "recordID" and "path" required, the others optional.
        static Member fromJson(const Json& value);
    };

    int64_t number = 0;  // 1 for the first group of the report order
    std::string digest;  // lower-case hexadecimal SHA-256 of the shared contents
    int64_t fileSize = 0;
    std::vector<Member> members;  // by path in a report made by the finder

    bool operator==(const DuplicateGroup&) const = default;

    // The members that are distinct files: a hard link to an earlier
    // member counts once.
    int64_t distinctFiles() const;
    // Whether member `index` is a hard link to an earlier member.
    bool linksToEarlierMember(size_t index) const;

    // fileSize × (distinct files − 1): what keeping one copy of the contents
    // would free. Removing a hard link frees nothing.
    int64_t wastedBytes() const;

    // {"number", "digest", "fileSize", "members", "wastedBytes"}; the
    // derived "wastedBytes" is ignored when read.
    Json toJson() const;
    static DuplicateGroup fromJson(const Json& value);
};

struct DuplicateReport {
    struct Stats {
        int64_t filesConsidered = 0;
        int64_t repeatedPaths = 0;  // records dropped as naming a file already present
        int64_t sizeCandidates = 0;
        int64_t partialHashed = 0;
        int64_t fullHashed = 0;
        int64_t bytesRead = 0;
        std::vector<FilePath> unreadable;  // not compared (unreadable or changed), ascending
        double seconds = 0;

        bool operator==(const Stats&) const = default;

        // All eight keys, in this order, required when read.
        Json toJson() const;
        static Stats fromJson(const Json& value);
    };

    std::vector<DuplicateGroup> groups;  // in report order
    Stats stats;

    bool operator==(const DuplicateReport&) const = default;

    int64_t wastedBytes() const;
    // The distinct files of every group, the copies that would stay
    // included; hard links to one file count once.
    int64_t duplicateFiles() const;
    int64_t groupCount() const { return int64_t(groups.size()); }

    // Sets each record's duplicateGroup cell to the number of the group
    // that lists its id (a later group wins), and removes it from records
    // no group lists.
    void annotate(std::vector<FileRecord>& records) const;

    // The plan that keeps one copy of each group by `rule` (defined with
    // KeepPlan in analysis/bin/KeepPlan.h, which callers include).
    KeepPlan keepPlan(KeepRule rule) const;

    // {"groupCount", "duplicateFiles", "wastedBytes", "groups", "stats"};
    // "groups" required, "stats" optional (absent: empty statistics), the
    // derived keys ignored when read.
    Json toJson() const;
    static DuplicateReport fromJson(const Json& value);
};

// The key paths are ordered by: the NFC form of their lossy UTF-8 text,
// compared by bytes.
std::string pathTextOrderKey(const FilePath& path);

// Members by path (stable: equal paths keep their order).
void sortMembersByPath(std::vector<DuplicateGroup::Member>& members);

// Groups in report order (stable): more wasted bytes first, then by the
// first member's path; then numbered 1, 2, 3 … in that order.
void sortAndNumberGroups(std::vector<DuplicateGroup>& groups);

}  // namespace kel

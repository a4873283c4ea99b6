// The list document: the portable JSON form of one stored list (its roots,
// profile, query, creation and every item with its cells). A document is
// self-describing through its format tag and version; a reader refuses any
// other tag and any newer version.
//
// Paths in a document come from outside, so reading confines them: an item
// that climbs out of its root ("..") or lies outside every root of the
// document is refused, because later actions (copying, moving to the Bin)
// would act on those paths.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Calendar.h"
#include "model/FileQuery.h"
#include "model/FileRecord.h"
#include "model/Json.h"
#include "model/ScanProfile.h"
#include "model/TimePoint.h"

namespace kel {

struct KelvaneDocument {
    static constexpr std::string_view kFormatTag = "kel.kelvane";
    static constexpr int64_t kCurrentVersion = 1;

    struct File {
        int64_t id = 0;
        std::optional<int64_t> root;  // index into `roots`
        std::string path;             // relative to the root; "" for the root; full without a root
        FileKind kind = FileKind::other;
        bool isDirectory = false;
        bool isPackage = false;
        CellMap values;

        bool operator==(const File&) const = default;
        uint64_t hash() const;
    };

    std::string format{kFormatTag};
    int64_t version = kCurrentVersion;
    TimePoint created;
    std::optional<std::string> generator;
    std::vector<std::string> roots;  // normalised absolute paths, no repeats
    std::optional<ScanProfile> profile;
    std::optional<FileQuery> query;
    std::vector<File> files;

    KelvaneDocument() = default;
    KelvaneDocument(TimePoint created, std::optional<std::string> generator,
                    std::vector<std::string> roots, std::optional<ScanProfile> profile,
                    std::optional<FileQuery> query, std::vector<File> files);

    bool operator==(const KelvaneDocument&) const = default;
    uint64_t hash() const;
};

// A path as documents store it: standardised, as text, without trailing
// slashes (the file-system root stays "/").
std::string normalizedPath(const FilePath& path);

// Refuses, with DecodingError, a document whose paths would let later
// actions reach outside the folders it lists: a root that is not absolute
// or contains "..", an item path with "..", an item without a root that
// is not absolute or lies outside every root, and a root or item whose
// full path lies beyond the path bound (model/PathBound.h), which is
// checked first and names the first such path. Reading runs it; so does
// every user of a document made elsewhere.
void confineDocumentPaths(const KelvaneDocument& document);

// Builds a document from records. With `roots` given (even empty) those are
// the roots; otherwise every record's scan root is. Each item is stored
// relative to its own scan root when that is a root, else to the first root
// that contains it, else by its full path.
KelvaneDocument makeDocument(const std::vector<FileRecord>& records,
                             const std::optional<std::vector<FilePath>>& roots,
                             const std::optional<ScanProfile>& profile,
                             const std::optional<FileQuery>& query, TimePoint created,
                             const std::optional<std::string>& generator);

// The records of a document, in document order, without issues or identity.
std::vector<FileRecord> documentRecords(const KelvaneDocument& document);

// The document's JSON bytes, keys sorted at every level, pretty-printed when
// asked. Never fails: text that is not valid UTF-8 is written with U+FFFD.
std::string encodedDocument(const KelvaneDocument& document, bool pretty);

// Reads a document. Fails with DecodingError: the reader's own errors
// (malformed JSON, missing "id" or "path", wrong member types), the profile's
// and query's errors, a wrong format tag, a newer version, or an item path
// that leaves its root. Local dates are read in `local`'s time zone.
KelvaneDocument decodeDocument(std::string_view bytes, const Calendar& local);
KelvaneDocument decodeDocument(std::string_view bytes);

// The JSON form of a document and its reading, for callers that embed it.
Json toJson(const KelvaneDocument& document);
KelvaneDocument documentFromJson(const Json& value, const Calendar& local);

namespace KelJSONFormat {
// Serialises `value` with the keys of every object sorted, "/" unescaped,
// indented by two spaces when `pretty`.
std::string encode(const Json& value, bool pretty);
}  // namespace KelJSONFormat

}  // namespace kel

// What a file copy run does with the listed files: the subfolder each file
// goes into (one of eight organisations), what happens when the target name
// is taken, and the locale and time zone of date folder names.
//
// Plain values; safe to copy between threads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/Json.h"

namespace kel {

struct FileCopyOptions {
    // The granularity of date folders. The raw values are the coded form.
    enum class DateFolderStyle : uint8_t { full = 0, year = 1, month = 2 };

    // Nothing for a raw value outside 0…2.
    static std::optional<DateFolderStyle> dateFolderStyle(int64_t rawValue);
    static Json toJson(DateFolderStyle style) { return static_cast<int64_t>(style); }
    // The bare integer raw value; a typeMismatch or dataCorrupted
    // DecodingError otherwise.
    static DateFolderStyle dateFolderStyleFromJson(const Json& value);

    // Which subfolder of the destination receives each file. The date cases
    // carry a style; the others ignore it.
    struct Organization {
        enum class Kind : uint8_t {
            flat,            // the destination itself
            keepStructure,   // the parent folder path below the scan root
            byKind,          // the text of the `kind` column
            byExtension,     // the URL's extension, letter case kept
            byFirstTag,      // the first tag of the `tags` column
            byDateModified,  // the `date` column
            byDateAdded,     // the `dateAdded` column
            byDateCreated,   // the `dateCreated` column
        };
        Kind kind = Kind::flat;
        DateFolderStyle dateStyle = DateFolderStyle::full;

        bool isDate() const {
            return kind == Kind::byDateModified || kind == Kind::byDateAdded ||
                   kind == Kind::byDateCreated;
        }
        // Equal cases, and for the date cases equal styles.
        bool operator==(const Organization& o) const {
            return kind == o.kind && (!isDate() || dateStyle == o.dateStyle);
        }
    };

    enum class ConflictPolicy : uint8_t { skip, overwrite, keepBoth };

    // {"skip":{}}, {"overwrite":{}} or {"keepBoth":{}}.
    static Json toJson(ConflictPolicy policy);
    // Reads the keys that name a case (others are ignored); unless there is
    // exactly one, a typeMismatch DecodingError "Invalid number of keys
    // found, expected one."; the value under the key must be an object.
    static ConflictPolicy conflictPolicyFromJson(const Json& value);
    static std::string_view name(ConflictPolicy policy);

    Organization organization;
    ConflictPolicy conflictPolicy = ConflictPolicy::skip;
    std::string locale = "en_US";  // an ICU locale identifier ("de_DE")
    std::string timeZone = "UTC";  // an IANA zone identifier

    bool operator==(const FileCopyOptions&) const = default;
    uint64_t hash() const;
};

}  // namespace kel

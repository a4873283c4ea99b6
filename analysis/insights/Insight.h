// One suggestion card about the files of a list: its kind, a headline and
// detail text, the number and total size of the files it is about, the
// bytes acting on it frees (duplicates only), and the query that shows
// exactly those files. A plain value; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/FileQuery.h"
#include "model/Json.h"

namespace kel {

struct Insight {
    // The kinds of cards, in the order they are built.
    enum class ID : uint8_t {
        duplicates,
        notOpenedInYears,
        photosWithoutLocation,
        largeFiles,
        emptyFiles
    };

    ID id = ID::duplicates;
    std::string title;
    std::string detail;
    int64_t count = 0;
    int64_t bytes = 0;  // a file without a size adds 0
    std::optional<int64_t> reclaimableBytes;
    FileQuery query;  // no limit, no offset

    bool operator==(const Insight&) const = default;
    uint64_t hash() const;

    // {"id", "title", "detail", "count", "bytes", "reclaimableBytes" (only
    // when present), "query"}.
    Json toJson() const;
    // Every key but "reclaimableBytes" is required; other keys are ignored.
    // Throws DecodingError.
    static Insight fromJson(const Json& value);
};

// "duplicates", "notOpenedInYears", "photosWithoutLocation", "largeFiles",
// "emptyFiles".
std::string_view rawValue(Insight::ID id);
std::optional<Insight::ID> insightIDFromRawValue(std::string_view text);

}  // namespace kel

/*
 * Converts copy options between their typed form and JSON, and hashes them. Decoding throws
 * DecodingError on bad input rather than falling back to a default. name() supplies the JSON key
 * for both writing and reading a conflict policy, so changing a name also changes which stored
 * values can be read back.
 */
#include "export/copy/FileCopyOptions.h"

#include "model/Hasher.h"

namespace kel {

std::optional<FileCopyOptions::DateFolderStyle> FileCopyOptions::dateFolderStyle(int64_t rawValue) {
    // The range is checked on the 64-bit value, before the narrowing cast; 256 would otherwise
    // become 0, which is full.
    if (rawValue < 0 || rawValue > 2) return std::nullopt;
    return static_cast<DateFolderStyle>(rawValue);
}

FileCopyOptions::DateFolderStyle FileCopyOptions::dateFolderStyleFromJson(const Json& value) {
    int64_t raw = json::asInt64(value);
    std::optional<DateFolderStyle> style = dateFolderStyle(raw);
    if (!style)
        throw DecodingError::dataCorrupted(
            "Cannot initialize DateFolderStyle from invalid Int value " + std::to_string(raw));
    return *style;
}

std::string_view FileCopyOptions::name(ConflictPolicy policy) {
    switch (policy) {
        case ConflictPolicy::skip:
            return "skip";
        case ConflictPolicy::overwrite:
            return "overwrite";
        case ConflictPolicy::keepBoth:
            return "keepBoth";
    }
    return "skip";
}

Json FileCopyOptions::toJson(ConflictPolicy policy) {
    Json j = Json::object();
    j[std::string(name(policy))] = Json::object();
    return j;
}

FileCopyOptions::ConflictPolicy FileCopyOptions::conflictPolicyFromJson(const Json& value) {
    const Json& object = json::expectObject(value);
    std::optional<ConflictPolicy> found;
    int keys = 0;
    for (ConflictPolicy policy :
         {ConflictPolicy::skip, ConflictPolicy::overwrite, ConflictPolicy::keepBoth}) {
        if (object.contains(std::string(name(policy)))) {
            ++keys;
            found = policy;
        }
    }
    if (keys != 1)
        throw DecodingError(DecodingError::Kind::typeMismatch,
                            "Invalid number of keys found, expected one.");
    // Just one key matched, so found is set here; {"skip":1} still fails because its value is no
    // object.
    json::expectObject(object.at(std::string(name(*found))));
    return *found;
}

uint64_t FileCopyOptions::hash() const {
    Hasher h;
    h.feed(static_cast<int>(organization.kind));
    // The style is fed only for date cases, as in Organization's ==: flat with year equals flat
    // with full, so both must hash alike.
    if (organization.isDate()) h.feed(static_cast<int>(organization.dateStyle));
    h.feed(static_cast<int>(conflictPolicy));
    h.feed(std::string_view(locale));
    h.feed(std::string_view(timeZone));
    return h.value();
}

}  // namespace kel

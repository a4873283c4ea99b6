/*
 * Answers type questions from a name alone by asking a MIME database and letting a small built-in
 * table override it for disputed extensions. Most functions query the process-wide database;
 * typeOfNameOnly takes the caller's. No function here opens the file being typed.
 */
#include "metadata/MimeTypes.h"

#include <algorithm>

#include "model/FilePath.h"
#include "model/Text.h"

namespace kel::mime {
namespace {

// Extensions claimed by several types, resolved the way users' files most
// often are when nothing but the name is known. Keys are lower case.
struct PreferredType {
    std::string_view extension;
    std::string_view type;
};
constexpr PreferredType kPreferredTypes[] = {
    {"ts", "video/mp2t"},
};

std::optional<std::string_view> preferredType(std::string_view extension) {
    // Keys are compared exactly, so the query is lowered first: "TS" finds "ts".
    const std::string lower = asciiLowercased(extension);
    for (const PreferredType& p : kPreferredTypes)
        if (p.extension == lower) return p.type;
    return std::nullopt;
}

// The best of a name's several types, our table's choice first.
std::string_view bestOf(const std::vector<std::string_view>& types, std::string_view extension) {
    // The table only breaks ties among types the database itself gave; typeForExtension lets it
    // answer outright.
    if (types.size() > 1)
        if (auto preferred = preferredType(extension))
            if (std::find(types.begin(), types.end(), *preferred) != types.end()) return *preferred;
    return types.front();
}

}  // namespace

std::optional<std::string> typeForExtension(std::string_view extension) {
    if (extension.empty()) return std::nullopt;
    if (auto preferred = preferredType(extension)) return std::string(*preferred);
    // The database matches whole file names, so a stem is put before the extension: "png" is asked
    // as "x.png".
    const std::vector<std::string_view> types =
        Database::process().typesOfName("x." + lossyUtf8(extension));
    if (types.empty()) return std::nullopt;
    return std::string(types.front());
}

std::string_view typeOfNameOnly(const Database& database, std::string_view name) {
    const std::vector<std::string_view> types = database.typesOfName(name);
    if (types.empty()) return kUnknownType;
    return bestOf(types, FilePath(std::string(name)).extension());
}

std::vector<std::string> lineage(std::string_view type) {
    return Database::process().lineage(type);
}

std::optional<std::string> comment(std::string_view type) {
    if (auto text = Database::process().comment(type)) return std::string(*text);
    return std::nullopt;
}

std::string typeOfItem(std::string_view name, bool isDirectory, bool isSymbolicLink) {
    // Links are tested before folders, so an item flagged as both is typed as a link.
    if (isSymbolicLink) return std::string(kSymlinkType);
    if (isDirectory) return std::string(kDirectoryType);
    const FilePath path{std::string(name)};
    if (auto type = typeForExtension(path.extension())) return *type;
    return std::string(kUnknownType);
}

}  // namespace kel::mime

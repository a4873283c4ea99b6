// kelprobe classify: the kind, traits, type and kind texts of items, decided
// from their names and folder flags as a scan would.
#include <sys/stat.h>

#include <cstdio>

#include "cli/CommandRegistry.h"
#include "metadata/FileClassifier.h"
#include "metadata/MimeTypes.h"
#include "model/FilePath.h"
#include "model/Text.h"

namespace kel::cli {
namespace {

// Prints one JSON row per path, joining what the file system says about the item with what the
// classifier makes of its name. probeClassify first settles whether the path exists, is a link or
// is a directory, then hands the extension and those flags to the classifier and the type lookup.
// A path that doesn't exist still gets a row and is classified as a non-directory.
Json traitsJson(const ExtensionTraits& t) {
    Json out = Json::object();
    out["isImage"] = t.isImage;
    out["isMovie"] = t.isMovie;
    out["isAudio"] = t.isAudio;
    out["isText"] = t.isText;
    out["isApplication"] = t.isApplication;
    out["isPDF"] = t.isPDF;
    out["isPackage"] = t.isPackage;
    return out;
}

int probeClassify(const Arguments& args) {
    if (args.empty()) {
        std::fprintf(stderr, "usage: kelprobe classify PATH...\n");
        return 2;
    }
    Json out = Json::array();
    for (const std::string& arg : args) {
        const FilePath path(arg);
        struct stat st {};
        // lstat looks at the link itself, so a link whose target is gone still counts as existing.
        const bool exists = ::lstat(path.c_str(), &st) == 0;
        const bool isLink = exists && S_ISLNK(st.st_mode);
        struct stat target {};
        // A link to a folder is reported as a link and not as a directory, because isLink rules it
        // out even where stat finds a folder behind it.
        const bool isDirectory =
            exists && ::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode) && !isLink;
        const std::string extension(path.extension());
        const std::string type = mime::typeOfItem(path.lastComponent(), isDirectory, isLink);

        Json row = Json::object();
        row["path"] = path.text();
        row["exists"] = exists;
        row["directory"] = isDirectory;
        row["symbolicLink"] = isLink;
        // File names may hold bytes that aren't valid UTF-8, on which dump would throw. Only the
        // printed copy is converted; the classifier gets the extension unchanged.
        row["extension"] = lossyUtf8(extension);
        row["kind"] = rawValue(FileClassifier::kind(extension, isDirectory));
        row["traits"] = traitsJson(FileClassifier::traits(extension));
        row["type"] = type;
        // An absent text becomes null, so each row has the same keys.
        auto text = [](std::optional<std::string> t) { return t ? Json(*t) : Json(); };
        row["kindText"] = text(FileClassifier::kindText(type, false));
        row["kindTextCapitalized"] = text(FileClassifier::kindText(type, true));
        Json filters = Json::array();
        for (size_t f = 0; f < kKindFilterCount; ++f) {
            const auto filter = static_cast<KindFilter>(f);
            if (FileClassifier::matchesKindFilter(extension, isDirectory, true, filter))
                filters.push_back(rawValue(filter));
        }
        row["passesFiltersWithFolders"] = filters;
        out.push_back(std::move(row));
    }
    std::printf("%s\n", out.dump(2).c_str());
    return 0;
}

const Registration registration({"classify", "PATH...",
                                 "Kind, type traits, kind texts and passing kind filters of items.",
                                 probeClassify});

}  // namespace
}  // namespace kel::cli

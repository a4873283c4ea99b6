/*
 * Rebuilds each chosen path from the root down, so the parent is already in its resolved bytes
 * when a component below it has to be looked up. A lookup that finds two candidates throws, which
 * ends the whole batch: the caller gets all the paths or none.
 */
#include "app/window/ChosenPaths.h"

#include <dirent.h>

#include <QDir>
#include <QFile>

#include <memory>
#include <stdexcept>

namespace kel {

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

struct Ambiguous {};

// The entries of `folder` whose decoded name is `text`; stops at two.
std::vector<std::string> entriesDecodingTo(const FilePath& folder, const QString& text) {
    std::vector<std::string> found;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    // A folder that can't be opened counts as no match, so the component keeps its encoded text.
    if (!dir) return found;
    while (dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (QFile::decodeName(QByteArray::fromStdString(name)) == text) {
            found.push_back(name);
            if (found.size() > 1) break;
        }
    }
    return found;
}

FilePath exactPath(const QString& chosen) {
    // Resolves "." and ".." in the text alone: "/a/./b/../c" becomes "/a/c" before it is split.
    const QString clean = QDir::cleanPath(chosen);
    FilePath path("/");
    for (const QString& component : clean.split(u'/', Qt::SkipEmptyParts)) {
        std::string bytes = QFile::encodeName(component).toStdString();
        if (component.contains(QChar(kReplacement))) {
            std::vector<std::string> found = entriesDecodingTo(path, component);
            // A name that really holds U+FFFD as valid UTF-8 decodes to the same text, so it
            // counts as a match too.
            if (found.size() > 1) throw Ambiguous{};
            if (found.size() == 1) bytes = found.front();
        }
        path = path.appending(bytes);
    }
    return path;
}

}  // namespace

std::string ChosenPaths::ambiguousDetail() const {
    return "Two items in the same folder have names that read \u201c" + ambiguous.value_or("") +
           "\u201d here, because their names aren\u2019t valid text. Rename one of them, or "
           "choose the folder that holds them.";
}

ChosenPaths exactPathsForChosen(const std::vector<QString>& chosen) {
    ChosenPaths result;
    for (const QString& text : chosen) {
        try {
            result.paths.push_back(exactPath(text));
        } catch (const Ambiguous&) {
            result.paths.clear();
            result.ambiguous = text.toStdString();
            return result;
        }
    }
    return result;
}

}  // namespace kel

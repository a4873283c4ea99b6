#include "metadata/MimeTypes.h"

#include <QMimeDatabase>
#include <QMimeType>
#include <QString>
#include <QStringList>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "model/FilePath.h"
#include "model/Text.h"

namespace kel::mime {
namespace {

// Extensions claimed by several types, resolved the way users' files most
// often are. Keys are lower case.
struct PreferredType {
    std::string_view extension;
    std::string_view type;
};
constexpr PreferredType kPreferredTypes[] = {
    {"ts", "video/mp2t"},
};

QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

// The answers given so far, by the extension's bytes. The type database
// serialises its lookups behind one lock, so a scan's workers would queue
// on it for every file; the answer depends on the extension alone. Bounded,
// so that a folder of oddly dotted names cannot grow it without end.
class ExtensionMemo {
  public:
    static constexpr size_t kCapacity = 8192;

    bool find(std::string_view extension, std::optional<std::string>& type) {
        std::shared_lock lock(mutex_);
        auto it = map_.find(std::string(extension));
        if (it == map_.end()) return false;
        type = it->second;
        return true;
    }
    void store(std::string_view extension, const std::optional<std::string>& type) {
        std::unique_lock lock(mutex_);
        if (map_.size() < kCapacity) map_.emplace(std::string(extension), type);
    }

  private:
    std::shared_mutex mutex_;
    std::unordered_map<std::string, std::optional<std::string>> map_;
};

// Never destroyed, so lookups stay valid in other objects' destructors at exit.
ExtensionMemo& extensionMemo() {
    static auto* memo = new ExtensionMemo();
    return *memo;
}

std::optional<std::string> lookUpExtension(std::string_view extension) {
    const std::string lower = asciiLowercased(extension);
    for (const PreferredType& p : kPreferredTypes)
        if (p.extension == lower) return std::string(p.type);

    QMimeDatabase db;
    const QString fileName = QStringLiteral("x.") + qText(lossyUtf8(extension));
    if (db.mimeTypesForFileName(fileName).isEmpty()) return std::nullopt;
    const QMimeType type = db.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault()) return std::nullopt;
    return utf8(type.name());
}

}  // namespace

std::optional<std::string> typeForExtension(std::string_view extension) {
    if (extension.empty()) return std::nullopt;
    std::optional<std::string> type;
    if (extensionMemo().find(extension, type)) return type;
    type = lookUpExtension(extension);
    extensionMemo().store(extension, type);
    return type;
}

std::vector<std::string> lineage(std::string_view type) {
    QMimeDatabase db;
    const QMimeType t = db.mimeTypeForName(qText(type));
    if (!t.isValid()) return {};
    std::vector<std::string> out{utf8(t.name())};
    for (const QString& ancestor : t.allAncestors()) out.push_back(utf8(ancestor));
    return out;
}

namespace {

// The descriptions given so far, by type name. A description is looked up in
// the user's languages, and Qt reads the system locale for them without a
// lock: two threads asking at once (a scan's workers) corrupt its memory when
// the locale is not C. So descriptions are asked for one at a time, and each
// once, since it does not change while the process runs. Bounded like the
// extension memo; past the bound answers are still serialised, only not kept.
class CommentMemo {
  public:
    static constexpr size_t kCapacity = 4096;

    std::optional<std::string> comment(std::string_view type) {
        std::lock_guard lock(mutex_);
        auto it = map_.find(std::string(type));
        if (it != map_.end()) return it->second;
        std::optional<std::string> text = lookUp(type);
        if (map_.size() < kCapacity) map_.emplace(std::string(type), text);
        return text;
    }

  private:
    static std::optional<std::string> lookUp(std::string_view type) {
        QMimeDatabase db;
        const QMimeType t = db.mimeTypeForName(qText(type));
        if (!t.isValid()) return std::nullopt;
        const QString text = t.comment();
        if (text.isEmpty()) return std::nullopt;
        return utf8(text);
    }

    std::mutex mutex_;
    std::unordered_map<std::string, std::optional<std::string>> map_;
};

// Never destroyed, like the extension memo.
CommentMemo& commentMemo() {
    static auto* memo = new CommentMemo();
    return *memo;
}

}  // namespace

std::optional<std::string> comment(std::string_view type) {
    return commentMemo().comment(type);
}

std::string typeOfItem(std::string_view name, bool isDirectory, bool isSymbolicLink) {
    if (isSymbolicLink) return std::string(kSymlinkType);
    if (isDirectory) return std::string(kDirectoryType);
    const FilePath path{std::string(name)};
    if (auto type = typeForExtension(path.extension())) return *type;
    return std::string(kUnknownType);
}

std::optional<std::string> typeOfNameAndContent(std::string_view name, std::string_view head) {
    QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFileNameAndData(
        QString::fromUtf8(name.data(), qsizetype(name.size())),
        QByteArray(head.data(), qsizetype(head.size())));
    if (!type.isValid() || type.isDefault()) return std::nullopt;
    return utf8(type.name());
}

}  // namespace kel::mime

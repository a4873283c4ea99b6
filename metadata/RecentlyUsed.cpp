#include "metadata/RecentlyUsed.h"

#include <QByteArray>
#include <QXmlStreamReader>
#include <cstdlib>

#include "metadata/RegularFile.h"
#include "model/Calendar.h"
#include "model/DateCoding.h"
#include "model/XdgFolders.h"

namespace kel {
namespace {

// Far more than any desktop keeps (they trim the record to a few hundred
// entries); a larger file is not a record of recent files.
constexpr int64_t kMaxRecordBytes = 64 << 20;

// The local path of a "file:" URI's bytes, percent-decoded; nothing for
// another scheme or a remote host.
std::optional<std::string> localPathOfUri(QByteArrayView uri) {
    constexpr QByteArrayView kScheme("file://");
    if (!uri.startsWith(kScheme)) return std::nullopt;
    QByteArrayView rest = uri.sliced(kScheme.size());
    const qsizetype slash = rest.indexOf('/');
    if (slash < 0) return std::nullopt;
    const QByteArrayView host = rest.first(slash);
    if (!host.isEmpty() && host != QByteArrayView("localhost")) return std::nullopt;
    const QByteArray path = QByteArray::fromPercentEncoding(rest.sliced(slash).toByteArray());
    if (path.isEmpty() || path.contains('\0')) return std::nullopt;
    return path.toStdString();
}

std::optional<TimePoint> timeAttribute(const QXmlStreamAttributes& attributes, const char* name) {
    const QStringView text = attributes.value(QLatin1String(name));
    if (text.isEmpty()) return std::nullopt;
    const std::string utf8 = text.toString().toStdString();
    std::optional<TimePoint> time = parseISODate(utf8, Calendar::utc());
    // GLib writes an unset time as the epoch or before it.
    if (!time || !(time->unixSeconds() > 0)) return std::nullopt;
    return time;
}

}  // namespace

FilePath RecentlyUsed::defaultFile() {
    return xdgUserFolder(XdgVariable::dataHome).appending("recently-used.xbel");
}

RecentlyUsed RecentlyUsed::read(const FilePath& file) {
    std::optional<RegularFile> opened = RegularFile::openIfRegular(file);
    if (!opened) return {};
    std::optional<std::string> document = opened->readWhole(kMaxRecordBytes);
    if (!document) return {};
    return parse(*document);
}

RecentlyUsed RecentlyUsed::parse(std::string_view document) {
    RecentlyUsed record;
    QXmlStreamReader xml(QByteArray(document.data(), qsizetype(document.size())));
    bool isBookmarkFile = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (!isBookmarkFile) {
            if (xml.name() != QLatin1String("xbel")) return record;
            isBookmarkFile = true;
            continue;
        }
        if (xml.name() != QLatin1String("bookmark")) continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        std::optional<std::string> path =
            localPathOfUri(attributes.value(QLatin1String("href")).toUtf8());
        if (!path) continue;
        std::optional<TimePoint> used = timeAttribute(attributes, "visited");
        if (std::optional<TimePoint> modified = timeAttribute(attributes, "modified"))
            if (!used || *used < *modified) used = modified;
        if (!used) continue;
        // A file named twice keeps its latest use.
        auto [at, added] = record.byPath_.try_emplace(std::move(*path), *used);
        if (!added && at->second < *used) at->second = *used;
    }
    return record;
}

std::optional<TimePoint> RecentlyUsed::lastUsed(const FilePath& item) const {
    auto found = byPath_.find(item.bytes());
    if (found == byPath_.end()) return std::nullopt;
    return found->second;
}

}  // namespace kel

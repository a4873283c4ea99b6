/*
 * Builds both formats in one pass: URIs a and b give "a\r\nb\r\n" and "copy\na\nb", the second
 * with no line break at its end.
 */
#include "app/window/FileDragData.h"

#include <QMimeData>

namespace kel {

QMimeData* fileDragData(const std::vector<std::string>& uris) {
    if (uris.empty()) return nullptr;
    QByteArray list;
    QByteArray copied = "copy";
    for (const std::string& uri : uris) {
        const QByteArray bytes(uri.data(), qsizetype(uri.size()));
        list += bytes + "\r\n";
        copied += '\n' + bytes;
    }
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/uri-list"), list);
    data->setData(QStringLiteral("x-special/gnome-copied-files"), copied);
    return data;
}

}  // namespace kel

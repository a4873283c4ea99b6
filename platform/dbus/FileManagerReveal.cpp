/*
 * Turns absolute paths into percent-escaped URIs and hands them to the desktop's file manager in
 * one blocking D-Bus call. The single-item form wraps its path in a vector, so the list form holds
 * the checks: an empty list, a missing bus, a missing file manager or an error reply each end in
 * false.
 */
#include "platform/dbus/FileManagerReveal.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QStringList>

namespace kel {

std::string fileURI(const FilePath& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    // Works on raw bytes, so names that are not valid UTF-8 survive. The byte is unsigned to keep
    // the shift below within the table: 0xE9 gives indexes 14 and 9, hence "%E9".
    for (unsigned char c : path.bytes()) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           c == '/';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

bool showInFileManager(const FilePath& item) {
    return showInFileManager(std::vector<FilePath>{item});
}

bool showInFileManager(const std::vector<FilePath>& items) {
    if (items.empty()) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusInterface manager("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", bus);
    if (!manager.isValid()) return false;
    QStringList uris;
    // The URIs are pure ASCII by now, so the conversion to QString loses nothing.
    for (const FilePath& item : items) uris << QString::fromStdString(fileURI(item));
    QDBusReply<void> reply = manager.call("ShowItems", uris, QString());
    return reply.isValid();
}

}  // namespace kel

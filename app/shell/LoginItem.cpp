/*
 * Reads, writes and removes one autostart file, whose path forUser() works out from the
 * environment. The file itself is the only state: isEnabled() reads it afresh on each call, so
 * changes made outside the program count too.
 */
#include "app/shell/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cstdlib>

#include "model/XdgFolders.h"

namespace kel {

namespace {

QString qPath(const FilePath& path) {
    return QString::fromStdString(path.bytes());
}

}  // namespace

LoginItem LoginItem::forUser() {
    // Unlike the user's own folders (xdgUserFolder), any value counts here,
    // a relative one too, and an unset HOME stands for an empty one.
    const std::optional<std::string> config = xdgValue(XdgVariable::configHome);
    const char* home = std::getenv("HOME");
    // With no configured value and HOME=/home/a, the entry is
    // /home/a/.config/autostart/kelvane.desktop.
    FilePath folder = config ? FilePath(*config) : FilePath(home ? home : "").appending(".config");
    return {folder.appending("autostart").appending("kelvane.desktop")};
}

std::string LoginItem::entryText() {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Kelvane\n"
           "Exec=kelvane-app --login\n"
           "Icon=kelvane\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool LoginItem::isEnabled() const {
    QFile file(qPath(entry));
    if (!file.open(QIODevice::ReadOnly)) return false;
    while (!file.atEnd()) {
        // Trimming takes off the newline that readLine() keeps, without which neither comparison
        // could match.
        const QByteArray line = file.readLine().trimmed();
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
    }
    // A readable entry with neither line counts as on, even an empty file.
    return true;
}

std::optional<std::string> LoginItem::enable() const {
    if (!QDir().mkpath(qPath(entry.parent())))
        return "The login item couldn\u2019t be added: its folder can\u2019t be made (" +
               entry.parent().text() + ").";
    QSaveFile file(qPath(entry));
    const std::string text = entryText();
    // The order matters: commit() runs only after every byte was accepted, and it alone replaces
    // the old entry. On an earlier failure the QSaveFile discards its temporary file and the old
    // entry stays.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit())
        return "The login item couldn\u2019t be added: " + file.errorString().toStdString() + ".";
    return std::nullopt;
}

std::optional<std::string> LoginItem::disable() const {
    QFile file(qPath(entry));
    // A missing entry is already off, so disabling twice succeeds.
    if (!file.exists() || file.remove()) return std::nullopt;
    return "The login item couldn\u2019t be removed: " + file.errorString().toStdString() + ".";
}

}  // namespace kel

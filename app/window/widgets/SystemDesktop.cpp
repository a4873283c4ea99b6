#include "app/window/widgets/SystemDesktop.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

#include "analysis/bin/FreedesktopTrash.h"
#include "app/window/FileDragData.h"
#include "platform/dbus/FileManagerReveal.h"

namespace kel {

namespace {

// A URL that keeps the path's exact bytes (percent-encoded).
QUrl fileUrl(const FilePath& path) {
    return QUrl::fromEncoded(QByteArray::fromStdString(fileURI(path)));
}

}  // namespace

bool SystemDesktop::open(const FilePath& item) {
    return QDesktopServices::openUrl(fileUrl(item));
}

bool SystemDesktop::openLink(const std::string& url) {
    const QUrl link(QString::fromStdString(url), QUrl::StrictMode);
    // Only web and mail links: a link from a list must never run a local
    // file.
    const QString scheme = link.scheme();
    if (!link.isValid() || (scheme != "https" && scheme != "http" && scheme != "mailto"))
        return false;
    return QDesktopServices::openUrl(link);
}

void SystemDesktop::reveal(const FilePath& item) {
    if (showInFileManager(item)) return;
    QDesktopServices::openUrl(fileUrl(item.parent()));
}

void SystemDesktop::revealItems(const std::vector<FilePath>& items) {
    if (items.empty() || showInFileManager(items)) return;
    QDesktopServices::openUrl(fileUrl(items.front().parent()));
}

void SystemDesktop::revealAll(const std::vector<FilePath>& items) {
    if (items.empty() || showInFileManager(items)) return;
    std::vector<FilePath> folders;
    for (const FilePath& item : items) {
        const FilePath folder = item.parent();
        if (std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
        folders.push_back(folder);
        QDesktopServices::openUrl(fileUrl(folder));
        if (folders.size() == kMostRevealedFolders) break;
    }
}

FilePath SystemDesktop::moveToTrash(const FilePath& item) {
    return FreedesktopTrash().trash(item);
}

void SystemDesktop::copyText(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void SystemDesktop::copyFiles(const std::vector<FilePath>& items) {
    std::vector<std::string> uris;
    QString text;
    for (const FilePath& item : items) {
        uris.push_back(fileURI(item));
        if (!text.isEmpty()) text += '\n';
        text += QString::fromStdString(item.text());
    }
    QMimeData* data = fileDragData(uris);
    if (!data) data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace kel

#include "app/window/widgets/SystemDesktop.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "analysis/bin/FreedesktopTrash.h"
#include "app/window/FileDragData.h"
#include "app/window/OpenFailure.h"
#include "platform/Log.h"
#include "platform/dbus/FileManagerReveal.h"

namespace kel {

namespace {

// A URL that keeps the path's exact bytes (percent-encoded).
QUrl fileUrl(const FilePath& path) {
    return QUrl::fromEncoded(QByteArray::fromStdString(fileURI(path)));
}

// How long xdg-open's status still says whether the item could be opened.
constexpr qint64 kOpenVerdictMs = 10000;

SystemDesktop::OpenFailureReporter& openFailureReporter() {
    static SystemDesktop::OpenFailureReporter reporter;
    return reporter;
}

void reportOpenFailure(const FilePath& item, const std::string& reason) {
    log::info("open", item.text() + ": " + reason);
    if (openFailureReporter()) openFailureReporter()(item, reason);
}

}  // namespace

void SystemDesktop::setOpenFailureReporter(OpenFailureReporter reporter) {
    openFailureReporter() = std::move(reporter);
}

namespace {

// Hands `item` to xdg-open; a failure it reports within the verdict time
// is said through the reporter as one of `kind`.
void startXdgOpen(const FilePath& item, OpenedKind kind) {
    // Owned by the application, so one still running at quit is ended with it.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setProgram("xdg-open");
    // The URL keeps the name's exact bytes, percent-encoded.
    process->setArguments({QString::fromLatin1(fileUrl(item).toEncoded())});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    // Without a desktop environment xdg-open runs the application in the
    // foreground and ends with its status; an ending long after the start is
    // that application closing, not a failure to open.
    QElapsedTimer started;
    started.start();
    QObject::connect(process, &QProcess::finished, process,
                     [process, item, kind, started](int exitCode, QProcess::ExitStatus exit) {
                         process->deleteLater();
                         if (started.elapsed() > kOpenVerdictMs) return;
                         if (exit == QProcess::CrashExit)
                             reportOpenFailure(item, openFailureReason(1, kind));
                         else if (exitCode != 0)
                             reportOpenFailure(item, openFailureReason(exitCode, kind));
                     });
    QObject::connect(
        process, &QProcess::errorOccurred, process, [process, item](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart) return;
            process->deleteLater();
            reportOpenFailure(item, "No program that opens files (xdg-open) was found.");
        });
    process->start();
}

// Opens `folder` in the file manager, saying so when it couldn't.
void openFolder(const FilePath& folder) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        reportOpenFailure(folder, errno == EACCES ? "You don't have permission to open it."
                                                  : openFailureReason(2, OpenedKind::folder));
        return;
    }
    startXdgOpen(folder, OpenedKind::folder);
}

}  // namespace

bool SystemDesktop::open(const FilePath& item) {
    struct stat status {};
    if (::stat(item.c_str(), &status) != 0) {
        reportOpenFailure(item, errno == EACCES ? "You don't have permission to open it."
                                                : openFailureReason(2, OpenedKind::file));
        return false;
    }
    if (::access(item.c_str(), R_OK) != 0) {
        reportOpenFailure(item, "You don't have permission to open it.");
        return false;
    }
    startXdgOpen(item, S_ISDIR(status.st_mode) ? OpenedKind::folder : OpenedKind::file);
    return true;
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
    openFolder(item.parent());
}

void SystemDesktop::revealItems(const std::vector<FilePath>& items) {
    if (items.empty() || showInFileManager(items)) return;
    openFolder(items.front().parent());
}

void SystemDesktop::revealAll(const std::vector<FilePath>& items) {
    if (items.empty() || showInFileManager(items)) return;
    std::vector<FilePath> folders;
    for (const FilePath& item : items) {
        const FilePath folder = item.parent();
        if (std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
        folders.push_back(folder);
        openFolder(folder);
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

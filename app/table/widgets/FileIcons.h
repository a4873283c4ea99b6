// Small icons of listed items, made once per file type and shared by every
// row of that type, so rows are drawn from memory while the user scrolls.
//
// - A folder that is not a package: the theme's "folder".
// - A package named "*.app": there is no bundle icon to read on Linux, so
//   "application-x-executable", kept under "app:" and the package's path.
//   Those entries are dropped all at once when more than 4000 have been
//   loaded since the last purge.
// - Anything else: the MIME type the shared MIME database gives the name's
//   extension (lower-cased by the caller, so "JPG" and "jpg" share one
//   icon), cached by MIME name; the extension's type is cached under the
//   extension, or "/pkg/" and the extension for a package. An unknown or
//   empty extension is the generic data type ("application/octet-stream"),
//   or the generic package for a package.
// Each icon is the theme's icon of the type, else of its generic icon name,
// else a bundled SVG, pre-rendered at 16 and 32 px for ratios 1 and 2.
//
// Threading: main thread (QIcon); no lock.
#pragma once

#include <QHash>
#include <QIcon>
#include <QString>

#include <string>

#include "app/table/FileTableRoles.h"

namespace kel {

class FileIcons {
  public:
    // The icons of the whole program.
    static FileIcons& shared();

    QIcon fileIcon(const RowArtwork& artwork);
    QIcon typeIcon(const QString& extension, bool isPackage);
    // The MIME name for an extension; never empty.
    QString fileType(const QString& extension, bool isPackage);
    QIcon folderIcon();
    QIcon applicationIcon(const std::string& path);

    // The unsized icon of a MIME type and of a plain folder (theme, else
    // bundled), for views that draw icons larger than the table's.
    static QIcon mimeTypeIcon(const QString& mimeName);
    static QIcon plainFolderIcon();

    // `icon` drawn into 16 and 32 px pixmaps at ratios 1 and 2; `icon`
    // itself when nothing could be drawn.
    static QIcon smallIcon(const QIcon& icon);

    // For tests: the cached keys and the loads since the last purge.
    bool hasIcon(const QString& key) const { return icons_.contains(key); }
    bool hasType(const QString& key) const { return types_.contains(key); }
    qsizetype iconCount() const { return icons_.size(); }
    int applicationLoads() const { return appIconLoads_; }

    static constexpr int kApplicationPurge = 4000;

  private:
    QHash<QString, QIcon> icons_;
    QHash<QString, QString> types_;
    int appIconLoads_ = 0;
    QIcon application_;
};

// The key of an application's icon: "app:" and its path.
QString applicationIconKey(const std::string& path);

}  // namespace kel

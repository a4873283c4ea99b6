/*
 * Turns a row's artwork description into a small icon through two caches. An extension first maps
 * to a MIME name in types_, then the MIME name maps to a drawn icon in icons_, so extensions of
 * the same type share one picture. Folders and application packages skip the first step and use
 * keys of their own in icons_. On a miss the icon is picked from the theme or the bundled set,
 * drawn at fixed sizes by smallIcon() and stored.
 */
#include "app/table/widgets/FileIcons.h"

#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>

#include "app/table/widgets/TableIcons.h"

namespace kel {

namespace {

// MIME names do not start with a slash, so this key cannot clash with a type's entry in icons_.
const QString kFolderKey = QStringLiteral("/folder");
const QString kPackagePrefix = QStringLiteral("/pkg/");
const QString kApplicationPrefix = QStringLiteral("app:");
// A package whose extension no type knows: a directory bundle.
const QString kGenericPackage = QStringLiteral("inode/x-package");

QIcon themedOr(const QString& name, const QString& generic, const char* fallback) {
    if (!name.isEmpty() && QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    if (!generic.isEmpty() && QIcon::hasThemeIcon(generic)) return QIcon::fromTheme(generic);
    return bundledIcon(fallback);
}

// The bundled picture closest to a type, by its top-level media type.
const char* bundledFor(const QString& mimeName) {
    if (mimeName == kGenericPackage) return "package";
    if (mimeName.startsWith(QLatin1String("image/"))) return "image";
    if (mimeName.startsWith(QLatin1String("video/"))) return "video";
    if (mimeName.startsWith(QLatin1String("audio/"))) return "audio";
    // Types outside those three families, such as "text/plain" or "application/pdf", end here.
    return "document";
}

}  // namespace

FileIcons& FileIcons::shared() {
    static FileIcons icons;
    return icons;
}

QString applicationIconKey(const std::string& path) {
    return kApplicationPrefix + QString::fromUtf8(path.data(), qsizetype(path.size()));
}

QIcon FileIcons::fileIcon(const RowArtwork& artwork) {
    if (artwork.isDirectory && !artwork.isPackage) return folderIcon();
    const QString extension =
        QString::fromUtf8(artwork.extension.data(), qsizetype(artwork.extension.size())).toLower();
    // Only a package takes the application path; a plain file named "x.app" is looked up by
    // extension like any other.
    if (artwork.isPackage && extension == QLatin1String("app"))
        return applicationIcon(artwork.path);
    return typeIcon(extension, artwork.isPackage);
}

// For "jpg" the made-up name "x.jpg" is matched by its extension alone, so no file is opened, and
// the resulting "image/jpeg" is kept under "jpg". Unknown extensions are cached too, under their
// fallback name, so each is looked up once.
QString FileIcons::fileType(const QString& extension, bool isPackage) {
    const QString key = isPackage ? kPackagePrefix + extension : extension;
    auto found = types_.constFind(key);
    if (found != types_.constEnd()) return *found;
    static const QMimeDatabase database;
    QString name;
    if (!extension.isEmpty()) {
        const QMimeType type = database.mimeTypeForFile(QStringLiteral("x.") + extension,
                                                        QMimeDatabase::MatchExtension);
        if (!type.isDefault()) name = type.name();
    }
    if (name.isEmpty())
        name = isPackage ? kGenericPackage
                         : database.mimeTypeForName("application/octet-stream").name();
    types_.insert(key, name);
    return name;
}

QIcon FileIcons::typeIcon(const QString& extension, bool isPackage) {
    const QString type = fileType(extension, isPackage);
    auto found = icons_.constFind(type);
    if (found != icons_.constEnd()) return *found;
    QIcon icon = smallIcon(mimeTypeIcon(type));
    icons_.insert(type, icon);
    return icon;
}

QIcon FileIcons::mimeTypeIcon(const QString& mimeName) {
    QString iconName = QStringLiteral("package-x-generic");
    QString generic = iconName;
    // The generic package name is handled apart from the database and keeps the package icon names
    // set above.
    if (mimeName != kGenericPackage) {
        static const QMimeDatabase database;
        const QMimeType mime = database.mimeTypeForName(mimeName);
        iconName = mime.iconName();
        generic = mime.genericIconName();
    }
    return themedOr(iconName, generic, bundledFor(mimeName));
}

QIcon FileIcons::plainFolderIcon() {
    return themedOr(QStringLiteral("folder"), {}, "folder");
}

QIcon FileIcons::folderIcon() {
    auto found = icons_.constFind(kFolderKey);
    if (found != icons_.constEnd()) return *found;
    QIcon icon = smallIcon(plainFolderIcon());
    icons_.insert(kFolderKey, icon);
    return icon;
}

QIcon FileIcons::applicationIcon(const std::string& path) {
    const QString key = applicationIconKey(path);
    auto found = icons_.constFind(key);
    if (found != icons_.constEnd()) return *found;
    // The count is tested before it is raised: the 4002nd load finds 4001, drops the "app:"
    // entries and starts again at 1. Type and folder icons stay, and so does the shared
    // application_ picture.
    if (appIconLoads_ > kApplicationPurge) {
        icons_.removeIf(
            [](const auto& entry) { return entry.key().startsWith(kApplicationPrefix); });
        appIconLoads_ = 0;
    }
    ++appIconLoads_;
    // Every application shows the same picture here, so it is drawn once
    // and shared; the entry per path keeps the bookkeeping of a bundle icon.
    if (application_.isNull())
        application_ =
            smallIcon(themedOr(QStringLiteral("application-x-executable"), {}, "application"));
    const QIcon icon = application_;
    icons_.insert(key, icon);
    return icon;
}

QIcon FileIcons::smallIcon(const QIcon& icon) {
    QIcon small;
    const struct {
        int pixels;
        int points;
    } sizes[] = {{16, 16}, {32, 16}, {32, 32}, {64, 32}};
    // Each pair is pixels and points, so {32, 16} is the 16-point icon at ratio 2 and {32, 32} the
    // 32-point one at ratio 1.
    for (const auto& size : sizes) {
        const qreal ratio = qreal(size.pixels) / size.points;
        QPixmap drawn = icon.pixmap(QSize(size.points, size.points), ratio);
        if (drawn.isNull()) continue;
        QPixmap pixmap(size.pixels, size.pixels);
        // A new pixmap's contents are undefined until filled.
        pixmap.fill(Qt::transparent);
        {
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            // QIcon may hand back a smaller pixmap than asked for; drawing into the full square
            // scales it up.
            painter.drawPixmap(QRect(0, 0, size.pixels, size.pixels), drawn);
        }
        // Set only after painting, because with a ratio of 2 the painter would count in points and
        // the rect above would cover twice the pixmap's size.
        pixmap.setDevicePixelRatio(ratio);
        small.addPixmap(pixmap);
    }
    return small.isNull() ? icon : small;
}

}  // namespace kel

/*
 * Looks up an icon for a symbol name in a fixed table and recolours icons for drawing. symbolIcon
 * is the main path: it makes sure the SVG resources are registered, finds the symbol's row, and
 * fills that row's slot in a process-wide array the first time it is asked for. symbolIconFrom
 * tries a caller's table first and falls back to symbolIcon, so both lookups end at the same
 * generic icon for an unknown name. tintedIcon works on any QIcon, wherever it came from.
 */
#include "app/window/widgets/WindowIcons.h"

#include <QPainter>

#include <array>
#include <iterator>

// The bundled SVGs live in this static library; the registration must be
// named from code the program links, or the linker leaves them out.
static void registerWindowIcons() {
    // Q_INIT_RESOURCE declares a function of its own and must expand at global scope, which is why
    // this wrapper stands outside namespace kel.
    Q_INIT_RESOURCE(WindowIcons);
}

namespace kel {

namespace {

// Row order matters only where a symbol is listed twice: symbolIcon takes the last such row.
// "internaldrive" is there twice with equal values, so either row gives the same icon. Different
// symbols may share a theme name or an SVG, as "photo" and "photo.on.rectangle" do. A new row
// needs no other change here, since the sizes below come from std::size.
constexpr WindowIconEntry kIcons[] = {
    {"plus.viewfinder", "list-add", ":/kelvane/icons/scan.svg"},
    {"square.and.arrow.up", "document-export", ":/kelvane/icons/export.svg"},
    {"sidebar.right", "sidebar-show-right", ":/kelvane/icons/inspector.svg"},
    {"list.bullet", "view-list-details", ":/kelvane/icons/layout-list.svg"},
    {"list.bullet.indent", "view-list-tree", ":/kelvane/icons/layout-tree.svg"},
    {"rectangle.grid.1x2", "view-group", ":/kelvane/icons/layout-grouped.svg"},
    {"square.grid.2x2", "view-grid", ":/kelvane/icons/layout-gallery.svg"},
    {"chart.bar.xaxis", "view-statistics", ":/kelvane/icons/layout-insights.svg"},
    {"square.on.square", "edit-copy", ":/kelvane/icons/duplicates.svg"},
    {"magnifyingglass", "edit-find", ":/kelvane/icons/search.svg"},
    {"exclamationmark.triangle", "dialog-warning", ":/kelvane/icons/warning.svg"},
    {"folder", "folder", ":/kelvane/icons/folder.svg"},
    {"arrow.up", "go-up", ":/kelvane/icons/go-up.svg"},
    {"photo", "image-x-generic", ":/kelvane/icons/photo.svg"},
    {"film", "video-x-generic", ":/kelvane/icons/film.svg"},
    {"music.note", "audio-x-generic", ":/kelvane/icons/music.svg"},
    {"doc.text", "text-x-generic", ":/kelvane/icons/document.svg"},
    {"hare", "media-seek-forward", ":/kelvane/icons/quick.svg"},
    {"checkmark.seal", "security-high", ":/kelvane/icons/audit.svg"},
    {"star", "starred", ":/kelvane/icons/star.svg"},
    {"clock", "document-open-recent", ":/kelvane/icons/clock.svg"},
    {"externaldrive", "drive-removable-media", ":/kelvane/icons/drive.svg"},
    {"externaldrive.badge.xmark", "kelvane-drive-disconnected",
     ":/kelvane/icons/drive-disconnected.svg"},
    {"calendar.badge.clock", "x-office-calendar", ":/kelvane/icons/schedule.svg"},
    {"arrow.up.forward.app", "window-new", ":/kelvane/icons/opens-window.svg"},
    {"tray.and.arrow.down", "folder-download", ":/kelvane/icons/drop-folder.svg"},
    {"folder.badge.plus", "folder-new", ":/kelvane/icons/folder-add.svg"},
    {"arrow.clockwise", "view-refresh", ":/kelvane/icons/refresh.svg"},
    {"photo.on.rectangle", "image-x-generic", ":/kelvane/icons/photo.svg"},
    {"film.stack", "video-x-generic", ":/kelvane/icons/film.svg"},
    {"chart.pie", "office-chart-pie", ":/kelvane/icons/chart-pie.svg"},
    {"house", "go-home", ":/kelvane/icons/home.svg"},
    {"chevron.right", "go-next", ":/kelvane/icons/chevron-right.svg"},
    {"checkmark.square", "checkbox", ":/kelvane/icons/checked.svg"},
    {"xmark.circle.fill", "edit-clear", ":/kelvane/icons/uncheck-all.svg"},
    {"plus", "list-add", ":/kelvane/icons/plus.svg"},
    {"checkmark", "object-select", ":/kelvane/icons/checkmark.svg"},
    // The Insights screen's tiles and suggestion cards.
    {"doc", "text-x-generic", ":/kelvane/icons/document.svg"},
    {"doc.on.doc", "document-multiple", ":/kelvane/icons/files.svg"},
    {"internaldrive", "drive-harddisk", ":/kelvane/icons/harddisk.svg"},
    {"arrow.up.doc", "view-sort-descending", ":/kelvane/icons/largest-file.svg"},
    {"clock.badge.questionmark", "appointment-missed", ":/kelvane/icons/not-opened.svg"},
    {"location.slash", "location-services-disabled", ":/kelvane/icons/no-location.svg"},
    {"externaldrive.badge.exclamationmark", "drive-removable-media",
     ":/kelvane/icons/large-file.svg"},
    // The history views: the bars, the coverage button and its lines.
    {"clock.arrow.circlepath", "view-history", ":/kelvane/icons/history.svg"},
    {"arrow.left.arrow.right", "kelvane-compare", ":/kelvane/icons/compare.svg"},
    {"info.circle", "dialog-information", ":/kelvane/icons/info.svg"},
    {"checkmark.circle", "kelvane-check-circle", ":/kelvane/icons/check-circle.svg"},
    // Kinds of change: the history panel's tiles and a file's history.
    {"plus.circle", "list-add", ":/kelvane/icons/circle-plus.svg"},
    {"minus.circle", "list-remove", ":/kelvane/icons/circle-minus.svg"},
    {"pencil.circle", "document-edit", ":/kelvane/icons/circle-pencil.svg"},
    {"arrow.right.circle", "go-next", ":/kelvane/icons/circle-arrow.svg"},
    {"questionmark.circle", "dialog-question", ":/kelvane/icons/circle-question.svg"},
    {"line.3.horizontal.decrease", "view-filter", ":/kelvane/icons/filter-lines.svg"},
    {"folder.badge.minus", "kelvane-folder-minus", ":/kelvane/icons/folder-minus.svg"},
    {"eye.slash", "view-hidden", ":/kelvane/icons/eye-slash.svg"},
    {"shippingbox", "package-x-generic", ":/kelvane/icons/package.svg"},
    {"xmark", "window-close", ":/kelvane/icons/close.svg"},
    // Smart filters name their freedesktop icon themselves.
    {"drive-harddisk", "drive-harddisk", ":/kelvane/icons/harddisk.svg"},
    {"document-open-recent", "document-open-recent", ":/kelvane/icons/clock.svg"},
    {"image-x-generic", "image-x-generic", ":/kelvane/icons/photo.svg"},
    {"edit-copy", "edit-copy", ":/kelvane/icons/duplicates.svg"},
    {"x-office-calendar", "x-office-calendar", ":/kelvane/icons/schedule.svg"},
    {"view-filter", "view-filter", ":/kelvane/icons/smart-filter.svg"},
    // The intro tour's pictures.
    {"photo.fill", "image-x-generic", ":/kelvane/icons/photo-fill.svg"},
    {"film.fill", "video-x-generic", ":/kelvane/icons/film-fill.svg"},
    {"doc.fill", "text-x-generic", ":/kelvane/icons/document-fill.svg"},
    {"doc.richtext", "x-office-document", ":/kelvane/icons/doc-richtext.svg"},
    {"doc.richtext.fill", "x-office-document", ":/kelvane/icons/doc-richtext-fill.svg"},
    {"tablecells", "x-office-spreadsheet", ":/kelvane/icons/table.svg"},
    {"tablecells.fill", "x-office-spreadsheet", ":/kelvane/icons/table-fill.svg"},
    {"folder.fill", "folder", ":/kelvane/icons/folder-fill.svg"},
    {"trash", "user-trash", ":/kelvane/icons/trash.svg"},
    {"internaldrive", "drive-harddisk", ":/kelvane/icons/harddisk.svg"},
    {"clock.fill", "appointment-soon", ":/kelvane/icons/clock-fill.svg"},
    {"globe", "applications-internet", ":/kelvane/icons/globe.svg"},
    {"curlybraces", "text-x-script", ":/kelvane/icons/braces.svg"},
    {"text.alignleft", "format-justify-left", ":/kelvane/icons/align-left.svg"},
    {"terminal", "utilities-terminal", ":/kelvane/icons/terminal.svg"},
};

// Kept out of kIcons so that symbolIconTable doesn't count it; symbolIcon reaches it by index, not
// by its symbol.
const WindowIconEntry kGeneric = {"", "text-x-generic", ":/kelvane/icons/document.svg"};

}  // namespace

// `count` must not be null. It receives the number of rows, not of distinct symbols, so
// "internaldrive" counts twice. The rows are static: the caller neither frees them nor has to copy
// them.
const WindowIconEntry* symbolIconTable(size_t* count) {
    *count = std::size(kIcons);
    return kIcons;
}

QIcon symbolIcon(std::string_view symbol) {
    // The comma expression runs the registration once, on the first call, before an icon below can
    // refer to a ":/kelvane" path.
    static const bool registered = (registerWindowIcons(), true);
    (void)registered;
    // One icon per entry, made on first use and kept: views paint their
    // symbols on every repaint (the sidebar while a scan's spinner turns),
    // and a new icon would parse its SVG again where a kept one reuses the
    // pixmaps it drew. A themed icon follows a change of theme by itself.
    // Never freed: icons must not outlive the application object at exit.
    static auto* made = new std::array<QIcon, std::size(kIcons) + 1>;
    // The index one past the last row means "not found" and is also the extra slot in `made`. With
    // 3 rows, the slots would be 0 to 2 for the rows and 3 for the generic icon, so all unknown
    // symbols share one kept icon.
    size_t index = std::size(kIcons);
    // There is no break, so the last matching row wins.
    for (size_t i = 0; i < std::size(kIcons); ++i)
        if (kIcons[i].symbol == symbol) index = i;
    QIcon& icon = (*made)[index];
    // Each slot starts as a null QIcon, which marks it as not made yet.
    if (icon.isNull()) {
        const WindowIconEntry& entry = index < std::size(kIcons) ? kIcons[index] : kGeneric;
        // The SVG is passed as the fallback, which fromTheme returns when the theme lacks the
        // name. fromLatin1 means that both strings in a row must stay within Latin-1.
        icon = QIcon::fromTheme(QString::fromLatin1(entry.themeName),
                                QIcon(QString::fromLatin1(entry.resource)));
    }
    // The copy shares its data with the kept icon, so callers benefit from the pixmaps already
    // drawn.
    return icon;
}

// The first matching row wins here, while symbolIcon takes the last. The icon is built anew on
// each call and not kept, so a view that repaints often should hold on to the result. `table` is
// read only during the call.
QIcon symbolIconFrom(std::span<const WindowIconEntry> table, std::string_view symbol) {
    for (const WindowIconEntry& entry : table) {
        if (entry.symbol != symbol) continue;
        const QIcon bundled(QString::fromLatin1(entry.resource));
        // themeName is dereferenced, so a row without a theme icon must use "" and not null.
        if (*entry.themeName == '\0') return bundled;
        return QIcon::fromTheme(QString::fromLatin1(entry.themeName), bundled);
    }
    return symbolIcon(symbol);
}

// Painting detaches the pixmap from any data it shares, so the tint doesn't reach pixmaps cached
// inside `icon`. For size 16 at ratio 2, up to 32 by 32 device pixels are asked for.
QPixmap tintedIcon(const QIcon& icon, int size, qreal ratio, const QColor& color) {
    QPixmap pixmap = icon.pixmap(QSize(size, size), ratio);
    // QPainter can't paint on a null pixmap; the caller gets it back and has to expect it.
    if (pixmap.isNull()) return pixmap;
    pixmap.setDevicePixelRatio(ratio);
    QPainter painter(&pixmap);
    // SourceIn replaces the colour and multiplies the alphas: an opaque `color` over an edge pixel
    // of alpha 128 gives `color` at alpha 128, and empty pixels stay empty.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // rect() is in device pixels while the painter uses logical units, so at ratios above 1 the
    // rectangle is larger than the pixmap and is clipped; the whole icon is still covered.
    painter.fillRect(pixmap.rect(), color);
    return pixmap;
}

}  // namespace kel

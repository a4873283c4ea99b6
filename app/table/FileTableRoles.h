// The roles through which the file table's model hands a row to the cell
// painters. The model (QtCore) answers them from the row's cached record;
// the painters (widgets) read nothing else, so painting never touches the
// store or the disk.
//
// Qt's own roles keep their meaning: DisplayRole is the cell's text,
// TextAlignmentRole its alignment by value type, CheckStateRole the
// "checked" column's box, ToolTipRole the name column's issue explanation.
#pragma once

#include <QMetaType>
#include <QString>
#include <Qt>

#include <string>

#include "app/values/KindMix.h"

namespace kel {

enum FileTableRole {
    // bool: the row's page is not read yet; the cell paints its placeholder.
    PlaceholderRole = Qt::UserRole + 1,
    // QString: the issue explanation that shows the marker; empty for none.
    IssueRole,
    // PathParts: the "path" column's dimmed parent and the name.
    PathPartsRole,
    // RowArtwork: what the "artwork" column's painter needs for the icon or
    // thumbnail of the row.
    ArtworkRole,
    // double: a bar's fraction (0 empty, 1 or more full).
    FractionRole,
    // KindMix: a folder's positive counts per kind, for the kinds bar.
    KindMixRole,
    // QString: the name cell's badge (right-aligned digits); empty for none.
    BadgeRole,
    // QString: a group header's detail after its title.
    DetailRole,
};

// The "path" column of one row: parent relative to the scan root, with a
// trailing "/" when not empty, and the last component, both lossy UTF-8.
struct PathParts {
    QString parent;
    QString name;
    QString fullPath;
};

// The file behind the "artwork" column. `path` keeps the path's exact bytes
// for reading the thumbnail; `extension` is the name's, as stored.
struct RowArtwork {
    std::string path;
    std::string extension;
    bool isDirectory = false;
    bool isPackage = false;
};

}  // namespace kel

Q_DECLARE_METATYPE(kel::PathParts)
Q_DECLARE_METATYPE(kel::RowArtwork)
Q_DECLARE_METATYPE(kel::KindMix)

// The roles through which a model hands a change's cells to ChangeCell and
// ChangeBadgeCell (the changes table and tree, the verify window's
// results). The model stays QtCore: a badge names its hue, and the
// painter turns the hue into a colour of the palette in force.
//
// Qt's roles keep their meaning: DisplayRole is the text (a badge's
// word), TextAlignmentRole its alignment, ToolTipRole the tool tip,
// AccessibleTextRole what a screen reader says (changeAccessibleText).
#pragma once

#include <QString>
#include <Qt>

#include <cstdint>

namespace kel {

enum ChangeCellRole {
    // bool: the text is struck through and dimmed (a removed item).
    ChangeStruckRole = Qt::UserRole + 96,
    // bool: the text is dimmed (a previous path).
    ChangeSecondaryRole,
    // int (Qt::TextElideMode): where a long text is cut; the tail when
    // absent.
    ChangeElideRole,
    // int (ChangeHue): the colour of a badge.
    ChangeHueRole,
    // double: the opacity of an icon or a name (a removed item's); 1 when
    // absent.
    ChangeOpacityRole,
};

// The fixed hues of change badges, after the system colours of their
// kinds; `secondary` is the palette's secondary text colour.
enum class ChangeHue : uint8_t { green, red, gray, orange, blue, purple, secondary };

// The accessible text of a cell: the text, then ", removed" when struck.
inline QString changeAccessibleText(const QString& text, bool struck) {
    return struck ? text + QStringLiteral(", removed") : text;
}

}  // namespace kel

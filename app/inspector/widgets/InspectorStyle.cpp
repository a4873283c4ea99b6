/*
 * Derives each text style from the font a widget already has. The scale is applied to the current
 * size, so styling the same widget twice would compound it.
 */
#include "app/inspector/widgets/InspectorStyle.h"

#include <QFont>

namespace kel {

void applyInspectorFont(QWidget* widget, InspectorFont style) {
    QFont font = widget->font();
    // A font set in pixels reports a point size of -1; it is scaled from 10 instead, which makes a
    // caption 8.8 points.
    const qreal base = font.pointSizeF() > 0 ? font.pointSizeF() : 10;
    switch (style) {
        case InspectorFont::headline:
            font.setWeight(QFont::DemiBold);
            font.setPointSizeF(base * 1.08);
            break;
        case InspectorFont::callout:
            break;
        case InspectorFont::caption:
            font.setPointSizeF(base * 0.88);
            break;
        case InspectorFont::subheadline:
            font.setPointSizeF(base * 0.94);
            font.setWeight(QFont::DemiBold);
            break;
        case InspectorFont::largeTitle:
            font.setPointSizeF(base * 1.6);
            break;
    }
    widget->setFont(font);
}

void makeSecondary(QWidget* widget) {
    widget->setForegroundRole(QPalette::PlaceholderText);
}

QLabel* inspectorLabel(const QString& text, InspectorFont style, bool secondary, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Names and values from files may contain markup characters, which are shown literally rather
    // than read as rich text.
    label->setTextFormat(Qt::PlainText);
    applyInspectorFont(label, style);
    if (secondary) makeSecondary(label);
    return label;
}

}  // namespace kel

// The history views' text styles, relative to the widget's own font so
// they follow the desktop's: headline (bold), callout (the base font) and
// subheadline (smaller); the secondary colour is the palette's placeholder
// text; symbols are drawn at the font's height.
//
// Threading: main thread.
#pragma once

#include <QLabel>
#include <QString>

#include <string>
#include <string_view>

namespace kel {

void makeHeadline(QWidget* widget);
void makeSubheadline(QWidget* widget);
// Text and button text in the secondary colour.
void makeSecondaryText(QWidget* widget);

// UTF-8 as a QString.
inline QString historyText(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// A plain-text label.
QLabel* historyLabel(const QString& text, QWidget* parent);
// A label showing the symbol, in the secondary colour when `secondary`;
// hidden from assistive technology (it says nothing the text beside it
// doesn't).
QLabel* symbolLabel(std::string_view symbol, bool secondary, QWidget* parent);

}  // namespace kel

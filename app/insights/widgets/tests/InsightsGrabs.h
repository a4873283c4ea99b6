// What the Insights widget tests share: the light and dark palettes the
// grabs are made in, and saving a grab into the build folder.
#pragma once

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

#include <string>

namespace kel::testing {

inline QPalette insightsDarkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::PlaceholderText, QColor(0xa0, 0xa0, 0xa0));
    dark.setColor(QPalette::Link, QColor(0x6c, 0xb0, 0xff));
    dark.setColor(QPalette::Mid, QColor(0x44, 0x44, 0x44));
    return dark;
}

// The application's palette, light or dark, for the life of the object.
class InsightsTheme {
  public:
    explicit InsightsTheme(bool dark) : saved_(QApplication::palette()) {
        if (dark) QApplication::setPalette(insightsDarkPalette());
    }
    ~InsightsTheme() { QApplication::setPalette(saved_); }

  private:
    QPalette saved_;
};

// Saves `widget` as KEL_GRAB_DIR/NAME.png; whether it was written.
inline bool saveInsightsGrab(QWidget& widget, const std::string& name) {
    QDir().mkpath(KEL_GRAB_DIR);
    return widget.grab().save(
        QString::fromStdString(std::string(KEL_GRAB_DIR) + "/" + name + ".png"));
}

}  // namespace kel::testing

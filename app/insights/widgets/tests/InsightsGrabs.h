// What the Insights widget tests share: the light and dark palettes the
// grabs are made in, and saving a grab into the build folder.
#pragma once

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

#include <string>

#include "app/window/widgets/tests/support/DarkPalette.h"

namespace kel::testing {

// The application's palette, light or dark, for the life of the object.
class InsightsTheme {
  public:
    explicit InsightsTheme(bool dark) : saved_(QApplication::palette()) {
        if (dark) QApplication::setPalette(darkTestPalette());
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

// Saves `widget` rendered at device pixel ratio 2 as KEL_GRAB_DIR/NAME@2x.png.
inline bool saveInsightsGrab2x(QWidget& widget, const std::string& name) {
    QDir().mkpath(KEL_GRAB_DIR);
    QPixmap picture(widget.size() * 2);
    picture.setDevicePixelRatio(2);
    picture.fill(Qt::transparent);
    widget.render(&picture);
    return picture.save(QString::fromStdString(std::string(KEL_GRAB_DIR) + "/" + name + "@2x.png"));
}

}  // namespace kel::testing

// Widget tests that look at a screen with the desktop's font and with a
// larger default font, as users who want bigger text set it. Main thread,
// under the program's QApplication.
#pragma once

#include <QApplication>
#include <QFont>

#include <array>

namespace kel::testing {

// The sizes such a test checks: the desktop's own, then 12 points.
inline std::array<double, 2> fontSizesToCheck() {
    return {QApplication::font().pointSizeF(), 12.0};
}

// Sets the application's font to `points` for the scope, and puts the font
// it found back at the scope's end, also when an assertion ends the test
// early. Declare it before the widgets it is for.
class ApplicationFontSize {
  public:
    explicit ApplicationFontSize(double points) : saved_(QApplication::font()) {
        QFont font = saved_;
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    ~ApplicationFontSize() { QApplication::setFont(saved_); }
    ApplicationFontSize(const ApplicationFontSize&) = delete;
    ApplicationFontSize& operator=(const ApplicationFontSize&) = delete;

  private:
    QFont saved_;
};

}  // namespace kel::testing

// What's New: 560 × 640, on its own background (WhatsNewBackground), a
// scrolling column of the application's icon, "VERSION 4.0" in the accent,
// the headline and subtitle, one row per card (with its outlined capital
// tag), the other-apps row while there are other apps, and "Thanks for
// using Kelvane."; under a divider, "Continue", the default button, which
// closes the window.
//
// Threading: main thread.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <functional>

#include "app/shell/OtherApps.h"
#include "app/shell/WhatsNew.h"

class QVBoxLayout;

namespace kel {

// One row: the card's icon in the accent, its title with the tag, and its
// detail; with a chevron when the row opens something.
class WhatsNewRow : public QAbstractButton {
    Q_OBJECT

  public:
    WhatsNewRow(const WhatsNew::Card& card, bool showsChevron, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QLayout* row_;
};

class WhatsNewView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 640;
    // The accent of these windows: sRGB (0.165, 0.42, 0.89).
    static QColor accent();

    WhatsNewView(WhatsNew::Release release, std::function<void()> close, QWidget* parent = nullptr);

    // Shows the other-apps row, which calls `openMoreApps`.
    void setOtherApps(const OtherAppsList& apps, std::function<void()> openMoreApps);

    QPushButton* continueButton() const { return continue_; }
    QAbstractButton* otherAppsRow() const { return otherApps_; }

  protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void applyBackground();

    WhatsNew::Release release_;
    QVBoxLayout* rows_;
    QPushButton* continue_;
    QAbstractButton* otherApps_ = nullptr;
    QWidget* otherAppsDivider_ = nullptr;
    bool applyingBackground_ = false;
};

}  // namespace kel

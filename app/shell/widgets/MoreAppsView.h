// More Apps: 520 × 600, the heading "More apps by" and the maker, a
// scrolling list of the maker's other apps (the 48 × 48 icon or a grey
// placeholder, the name, a one-line tagline and "View"; the whole row
// clickable, tinted while hovered, its link opened through the desktop),
// and a footer with "See all" (only when the list names such a page) and
// "Done", which Return presses and which closes the window.
//
// Threading: main thread. The desktop outlives the view.
#pragma once

#include <QAbstractButton>
#include <QPushButton>
#include <QWidget>

#include <functional>

#include "app/shell/OtherApps.h"
#include "app/window/Desktop.h"

namespace kel {

class MoreAppsRow : public QAbstractButton {
    Q_OBJECT

  public:
    explicit MoreAppsRow(const OtherApp& app, QWidget* parent = nullptr);

    const OtherApp& app() const { return app_; }
    bool isHovering() const { return hovering_; }
    bool hasIcon() const { return hasIcon_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    OtherApp app_;
    bool hovering_ = false;
    bool hasIcon_ = false;
    QLayout* row_;
};

class MoreAppsView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 520;
    static constexpr int kHeight = 600;

    MoreAppsView(const OtherAppsList& list, Desktop& desktop, std::function<void()> close,
                 QWidget* parent = nullptr);

    std::vector<MoreAppsRow*> rows() const;
    QPushButton* doneButton() const { return done_; }
    QPushButton* seeAllButton() const { return seeAll_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QPushButton* done_;
    QPushButton* seeAll_ = nullptr;
};

}  // namespace kel

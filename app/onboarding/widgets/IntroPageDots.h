// The tour's page dots: one capsule per page, 7 high and 7 apart, the
// current one 22 wide at 75 % of the text colour and the others 7 wide at
// 18 %; a change of page springs the widths over. Each dot is a button
// named "Page N" to assistive technology, the current one selected;
// clicking one asks for its page.
//
// Threading: main thread.
#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <vector>

#include "app/onboarding/AnimationClock.h"
#include "app/onboarding/Track.h"

namespace kel {

class IntroPageDot : public QAbstractButton {
    Q_OBJECT

  public:
    IntroPageDot(int page, QWidget* parent);
    int page() const { return page_; }
    bool isCurrent() const { return current_; }
    void setCurrent(bool current);
    void setLook(double opacity);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    int page_;
    bool current_ = false;
    double opacity_ = 0.18;
};

class IntroPageDots : public QWidget {
    Q_OBJECT

  public:
    static constexpr double kHeight = 7;
    static constexpr double kSpacing = 7;
    static constexpr double kCurrentWidth = 22;
    static constexpr double kOtherWidth = 7;

    IntroPageDots(int pages, int current, QWidget* parent = nullptr);

    void setCurrent(int page);
    int current() const { return current_; }
    IntroPageDot* dot(int page) const { return dots_[page]; }
    int count() const { return int(dots_.size()); }

    QSize sizeHint() const override;

  signals:
    void dotClicked(int page);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void place(double seconds);

    std::vector<IntroPageDot*> dots_;
    std::vector<Track> widths_;
    std::vector<Track> opacities_;
    AnimationClock* clock_ = nullptr;
    int current_;
};

}  // namespace kel

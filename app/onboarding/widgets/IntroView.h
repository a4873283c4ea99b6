// The intro tour's window content, 920 × 600: the background by colour
// scheme, the page area with the current page, the bottom bar ("Back", the
// page dots, "Next") and "Skip Tour" in the top trailing corner. It takes
// the keyboard focus and handles Right, Left, Return and Escape
// (IntroTour). A page change slides the new page in from the side the user
// is heading to while the old one slides out, both fading; with reduced
// motion they only fade. Each visit builds the page anew, so its entrance
// plays again.
//
// Threading: main thread. The motion setting outlives the view.
#pragma once

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "app/onboarding/AnimationClock.h"
#include "app/onboarding/IntroTour.h"
#include "app/onboarding/widgets/IntroPages.h"
#include "platform/MotionSetting.h"

namespace kel {

class IntroButton;
class IntroPageDots;

class IntroView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 920;
    static constexpr int kHeight = 600;

    IntroView(std::function<void()> close, const QIcon& applicationIcon,
              const MotionSetting& motion, QWidget* parent = nullptr);

    IntroTour& tour() { return *tour_; }
    IntroPageView* currentPage() const { return current_; }
    // The page sliding out while a change runs, else null.
    IntroPageView* leavingPage() const { return leaving_; }
    QWidget* pageArea() const { return pageArea_; }
    IntroButton* backButton() const { return back_; }
    IntroButton* nextButton() const { return next_; }
    IntroButton* skipButton() const { return skip_; }
    IntroPageDots* dots() const { return dots_; }
    // The clock of the running (or last) page change; null before the first.
    AnimationClock* transitionClock() const { return transition_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    IntroPageView* makePage(int index);
    void showPage(int page, bool forward);
    void placeBar();
    void placePages();
    void updateControls();

    IntroTour* tour_;
    const MotionSetting& motion_;
    QIcon icon_;
    QWidget* pageArea_;
    QPointer<IntroPageView> current_;
    QPointer<IntroPageView> leaving_;
    IntroButton* back_;
    IntroButton* next_;
    IntroButton* skip_;
    IntroPageDots* dots_;
    AnimationClock* transition_ = nullptr;
    bool forward_ = true;
    bool reduceMotion_ = false;
    // Where the leaving page was when it started to leave.
    double leavingX_ = 0;
    double leavingOpacity_ = 1;
};

// The tour for the shell's "intro" window, following the desktop's
// reduced-motion setting.
QWidget* makeIntroView(std::function<void()> close, const QIcon& applicationIcon);

}  // namespace kel

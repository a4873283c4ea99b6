// The tour's pages. Each is made anew whenever it is shown, so its
// entrance plays on every visit: the hero column rises and fades in, a
// feature page's card does the same and its bullet points fade in one
// after another, the finish column fades in. With reduced motion each is
// in place at once. A page that enters as a whole (hero, finish) reports
// its opacity and drop, and the page area applies them with its own
// transition; the rest draw their entrances themselves.
//
// Threading: main thread.
#pragma once

#include <QIcon>
#include <QWidget>

#include <functional>
#include <vector>

#include "app/onboarding/IntroPage.h"
#include "app/onboarding/Track.h"

namespace kel {

class AppearanceSequence;
class IntroButton;
class IntroText;

class IntroPageView : public QWidget {
    Q_OBJECT

  public:
    // The whole page's entrance: its opacity, and how far below its place
    // it sits.
    virtual double entranceOpacity() const { return 1; }
    virtual double entranceDrop() const { return 0; }
    // The button Return presses on this page (none on feature pages, whose
    // default is the bottom bar's "Next").
    virtual IntroButton* defaultButton() const { return nullptr; }

  signals:
    void entranceChanged();

  protected:
    explicit IntroPageView(QWidget* parent) : QWidget(parent) {}
};

// Page 0: the application's icon, the version, the name, two lines and
// "Take the Tour".
class HeroPage : public IntroPageView {
    Q_OBJECT

  public:
    HeroPage(const QIcon& applicationIcon, bool reduceMotion, std::function<void()> next,
             QWidget* parent = nullptr);
    double entranceOpacity() const override;
    double entranceDrop() const override;
    IntroButton* defaultButton() const override { return takeTour_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QIcon icon_;
    QWidget* iconSlot_;
    IntroButton* takeTour_;
    Track entrance_;
    AppearanceSequence* sequence_;
};

// A bullet point: an accent bar and the text, fading in after its delay.
class IntroPoint : public QWidget {
    Q_OBJECT

  public:
    IntroPoint(const QString& text, int width, QWidget* parent = nullptr);
    void setOpacity(double opacity);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    int width_;
    double opacity_ = 0;
};

// The dark card that holds a feature page's picture.
class IntroCard : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 440;
    static constexpr int kHeight = 370;

    IntroCard(IntroPage::Illustration illustration, bool reduceMotion, QWidget* parent = nullptr);
    QWidget* content() const { return content_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* content_;
};

// Pages 1 to 6: the text column beside the picture card.
class FeaturePage : public IntroPageView {
    Q_OBJECT

  public:
    FeaturePage(const IntroPage& page, bool reduceMotion, QWidget* parent = nullptr);
    IntroCard* card() const { return card_; }
    const std::vector<IntroPoint*>& points() const { return points_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void advanced(double seconds);

    QWidget* cardSlot_;
    IntroCard* card_;
    std::vector<IntroPoint*> points_;
    Track cardEntrance_;
    std::vector<Track> pointEntrances_;
    AppearanceSequence* sequence_;
};

// Page 7: a folder, "Ready when you are", its text, and the two buttons.
class FinishPage : public IntroPageView {
    Q_OBJECT

  public:
    FinishPage(bool reduceMotion, std::function<void()> close, std::function<void()> chooseFolder,
               QWidget* parent = nullptr);
    double entranceOpacity() const override;
    IntroButton* defaultButton() const override { return chooseFolder_; }
    IntroButton* startExploring() const { return startExploring_; }

  private:
    IntroButton* startExploring_;
    IntroButton* chooseFolder_;
    Track entrance_;
    AppearanceSequence* sequence_;
};

}  // namespace kel

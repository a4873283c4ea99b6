// The tour's six animated pictures, painted views of a mock application
// window showing one feature each with invented data: a scan filling a
// list, the folder tree, insights, duplicates, history and export. Each
// plays its appearance sequence (the timelines in app/onboarding/) the
// first time it is shown; with reduced motion it shows its end state at
// once. They read no live data and take no input. They always draw in
// the dark scheme, on the tour's dark card.
//
// makeIntroPicture composes what a feature page's card holds: the scan and
// tree pictures carry their own title bar; the other four sit under a
// MiniWindowChrome and a divider.
//
// Threading: main thread.
#pragma once

#include <QWidget>

#include "app/onboarding/DuplicatesTimeline.h"
#include "app/onboarding/ExportTimeline.h"
#include "app/onboarding/HistoryTimeline.h"
#include "app/onboarding/InsightsTimeline.h"
#include "app/onboarding/IntroPage.h"
#include "app/onboarding/ScanTimeline.h"
#include "app/onboarding/TreeTimeline.h"

namespace kel {

class AppearanceSequence;

// The mock title bar: the title in the middle and, at the right end, the
// minimise, maximise and close buttons, inset 10.
double miniWindowChromeHeight();
void paintMiniWindowChrome(QPainter& painter, const QRectF& bar, const QString& title);
// A picture's divider: a line across `width` at `y`.
void paintPictureDivider(QPainter& painter, double y, double width);

class MiniWindowChrome : public QWidget {
    Q_OBJECT

  public:
    explicit MiniWindowChrome(const QString& title, QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString title_;
};

// What the pictures share: their appearance sequence and its time.
class IntroIllustration : public QWidget {
    Q_OBJECT

  public:
    // Seconds since the appearance sequence started (0 before).
    double seconds() const;
    AppearanceSequence& sequence() { return *sequence_; }

  protected:
    IntroIllustration(double sequenceSeconds, QWidget* parent);

  private:
    AppearanceSequence* sequence_;
};

class ScanIllustration : public IntroIllustration {
    Q_OBJECT

  public:
    explicit ScanIllustration(bool reduceMotion, QWidget* parent = nullptr);
    ScanTimeline::Frame frame() const { return timeline_.at(seconds()); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ScanTimeline timeline_;
};

class TreeIllustration : public IntroIllustration {
    Q_OBJECT

  public:
    explicit TreeIllustration(bool reduceMotion, QWidget* parent = nullptr);
    std::array<double, TreeTimeline::kRows> frame() const { return timeline_.at(seconds()); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    TreeTimeline timeline_;
};

class InsightsIllustration : public IntroIllustration {
    Q_OBJECT

  public:
    explicit InsightsIllustration(bool reduceMotion, QWidget* parent = nullptr);
    InsightsTimeline::Frame frame() const { return timeline_.at(seconds()); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    InsightsTimeline timeline_;
};

class DuplicatesIllustration : public IntroIllustration {
    Q_OBJECT

  public:
    explicit DuplicatesIllustration(bool reduceMotion, QWidget* parent = nullptr);
    DuplicatesTimeline::Frame frame() const { return timeline_.at(seconds()); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    DuplicatesTimeline timeline_;
};

class HistoryIllustration : public IntroIllustration {
    Q_OBJECT

  public:
    explicit HistoryIllustration(bool reduceMotion, QWidget* parent = nullptr);
    HistoryTimeline::Frame frame() const { return timeline_.at(seconds()); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    HistoryTimeline timeline_;
};

class ExportIllustration : public IntroIllustration {
    Q_OBJECT

  public:
    explicit ExportIllustration(bool reduceMotion, QWidget* parent = nullptr);
    ExportTimeline::Frame frame() const { return timeline_.at(seconds()); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ExportTimeline timeline_;
};

// The card's content for a feature page's picture.
QWidget* makeIntroPicture(IntroPage::Illustration illustration, bool reduceMotion,
                          QWidget* parent = nullptr);
// The picture inside what makeIntroPicture made.
IntroIllustration* introPictureIn(QWidget* content);

}  // namespace kel

// A run of the tour's text as a painted view: a font with its kerning, a
// colour from the palette (IntroInk) or a fixed one, extra space between
// lines, wrapping to the width it is given (at most `maxWidth`), and an
// opacity for entrances.
//
// Threading: main thread.
#pragma once

#include <QFont>
#include <QWidget>

#include <optional>

#include "app/onboarding/widgets/IntroStyle.h"

namespace kel {

class IntroText : public QWidget {
    Q_OBJECT

  public:
    IntroText(const QString& text, const QFont& font, IntroInk ink, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setAlignment(Qt::Alignment alignment);
    // Wraps onto as many lines as the width needs, with `lineSpacing`
    // extra points between lines, never wider than `maxWidth`.
    void setWrapping(double lineSpacing, int maxWidth = QWIDGETSIZE_MAX);
    void setOpacity(double opacity);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wraps_; }
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // The lines' text and baselines laid out in `width`.
    struct Line {
        QString text;
        double baseline;
        double width;
    };
    std::vector<Line> lay(double width, double* height) const;

    QString text_;
    IntroInk ink_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    bool wraps_ = false;
    double lineSpacing_ = 0;
    int maxWidth_ = QWIDGETSIZE_MAX;
    double opacity_ = 1;
};

}  // namespace kel

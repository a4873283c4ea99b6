/*
 * Holds what the tour's pictures share: a mock title bar, a divider, the base widget that repaints
 * as its sequence runs, and the factory that builds a picture for a page. Derived pictures read
 * seconds() when they paint, so the sequence's callback need do no more than ask for a repaint.
 * Some pictures are returned wrapped in a titled frame, and introPictureIn finds the picture again
 * in either case.
 */
#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "app/onboarding/widgets/AppearanceSequence.h"
#include "app/onboarding/widgets/IntroPictures.h"
#include "app/onboarding/widgets/IntroStyle.h"

namespace kel {

double miniWindowChromeHeight() {
    const QFontMetricsF metrics(textStyle(TextStyle::caption, QFont::DemiBold));
    // A caption line of 14.2 rounds up to 15 and gives 35. The title bar widget and
    // TitledPicture's divider both rely on this height, so it must come from here in both.
    return 10 + std::max(9.0, std::ceil(metrics.height())) + 10;
}

void paintMiniWindowChrome(QPainter& painter, const QRectF& bar, const QString& title) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double cy = bar.center().y();
    // The Linux desktops' buttons at the right end, close last: minimise
    // (a bar), maximise (a square) and close (a cross on a round button),
    // each a 9-point glyph in a 20-point slot.
    constexpr double kSlot = 20;
    constexpr double kGlyph = 9;
    // In a bar from 0 to 300 the three slots begin at 230, and their centres fall on 240, 260 and
    // 280.
    const double buttonsLeft = bar.right() - 10 - 3 * kSlot;
    QPen glyphPen(card::secondary(), 1.4);
    glyphPen.setCapStyle(Qt::RoundCap);
    glyphPen.setJoinStyle(Qt::RoundJoin);
    for (int button = 0; button < 3; ++button) {
        const QPointF centre(buttonsLeft + kSlot * (button + 0.5), cy);
        const QRectF glyph(centre.x() - kGlyph / 2, cy - kGlyph / 2, kGlyph, kGlyph);
        painter.setBrush(Qt::NoBrush);
        // The disc has to go down before its cross. It is filled without an outline, so the glyph
        // pen is set again after it.
        if (button == 2) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(card::tertiary());
            painter.drawEllipse(centre, kSlot / 2 - 1, kSlot / 2 - 1);
            painter.setBrush(Qt::NoBrush);
        }
        painter.setPen(glyphPen);
        const QRectF mark = glyph.adjusted(1, 1, -1, -1);
        switch (button) {
            case 0:
                painter.drawLine(QPointF(mark.left(), mark.bottom()),
                                 QPointF(mark.right(), mark.bottom()));
                break;
            case 1:
                painter.drawRect(mark);
                break;
            default:
                painter.drawLine(mark.topLeft(), mark.bottomRight());
                painter.drawLine(mark.topRight(), mark.bottomLeft());
                break;
        }
    }
    // The title in the middle of the bar, as the desktop's own title bars
    // have it, kept clear of the buttons.
    const QFont font = textStyle(TextStyle::caption, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    // The title is centred, so it may reach as far left of the middle as it can go right before
    // coming within 8 of the buttons. In the 300-wide bar that is 2 * (222 - 150) = 144; a bar too
    // narrow for any title gives 0, not a negative width.
    const double room = 2 * std::max(0.0, buttonsLeft - 8 - bar.center().x());
    const QString shown = metrics.elidedText(title, Qt::ElideRight, room);
    painter.setFont(font);
    painter.setPen(card::secondary());
    painter.drawText(QPointF(bar.center().x() - metrics.horizontalAdvance(shown) / 2,
                             cy - metrics.height() / 2 + metrics.ascent()),
                     shown);
    painter.restore();
}

void paintPictureDivider(QPainter& painter, double y, double width) {
    painter.fillRect(QRectF(0, y, width, 1), card::divider());
}

MiniWindowChrome::MiniWindowChrome(const QString& title, QWidget* parent)
    : QWidget(parent), title_(title) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The cast loses nothing, as the height is a sum of whole numbers.
    setFixedHeight(int(miniWindowChromeHeight()));
}

QSize MiniWindowChrome::sizeHint() const {
    return QSize(200, int(miniWindowChromeHeight()));
}

void MiniWindowChrome::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintMiniWindowChrome(painter, QRectF(rect()), title_);
}

IntroIllustration::IntroIllustration(double sequenceSeconds, QWidget* parent)
    : QWidget(parent),
      sequence_(new AppearanceSequence(this, sequenceSeconds, [this](double) { update(); })) {
    // Clicks pass through to whatever lies behind the picture.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

double IntroIllustration::seconds() const {
    return sequence_->seconds();
}

namespace {

// A picture under a mock title bar and a divider.
class TitledPicture : public QWidget {
  public:
    TitledPicture(const QString& title, IntroIllustration* picture, QWidget* parent)
        : QWidget(parent), picture_(picture) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new MiniWindowChrome(title, this));
        // An empty widget that only reserves one point of height. It paints nothing, so the line
        // drawn by this widget's paintEvent shows through it.
        auto* divider = new QWidget(this);
        divider->setFixedHeight(1);
        column->addWidget(divider);
        picture->setParent(this);
        // The stretch gives the picture the height left under the bar and divider.
        column->addWidget(picture, 1);
    }
    IntroIllustration* picture() const { return picture_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The divider's slot begins right below the title bar, so the bar's height is also the
        // line's y.
        paintPictureDivider(painter, miniWindowChromeHeight(), width());
    }

  private:
    IntroIllustration* picture_;
};

}  // namespace

QWidget* makeIntroPicture(IntroPage::Illustration illustration, bool reduceMotion,
                          QWidget* parent) {
    using I = IntroPage::Illustration;
    // The first two pictures are returned bare and the rest come inside a titled frame, so a
    // caller that needs the picture itself must go through introPictureIn.
    switch (illustration) {
        case I::scan:
            return new ScanIllustration(reduceMotion, parent);
        case I::tree:
            return new TreeIllustration(reduceMotion, parent);
        case I::insights:
            return new TitledPicture("Insights", new InsightsIllustration(reduceMotion), parent);
        case I::duplicates:
            return new TitledPicture("Duplicates", new DuplicatesIllustration(reduceMotion),
                                     parent);
        case I::history:
            return new TitledPicture("Changes", new HistoryIllustration(reduceMotion), parent);
        case I::export_:
            return new TitledPicture("Export", new ExportIllustration(reduceMotion), parent);
    }
    // A value outside the enum yields no widget, so the result can be null.
    return nullptr;
}

IntroIllustration* introPictureIn(QWidget* content) {
    // The content is tried first because findChild searches descendants and would miss a bare
    // picture. A null content fails the cast and then the test below, and gives null.
    if (auto* picture = qobject_cast<IntroIllustration*>(content)) return picture;
    return content ? content->findChild<IntroIllustration*>() : nullptr;
}

}  // namespace kel

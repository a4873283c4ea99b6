/*
 * Lays out the tour's opening page as a centred column and drives its entrance. The constructor
 * stacks icon slot, texts and button between two equal stretches, then makes a sequence whose
 * callback emits entranceChanged. A listener answers by reading entranceOpacity and entranceDrop,
 * which turn the sequence's current time into a look; paintEvent applies neither of them. The icon
 * is painted by the page itself, wherever the layout has put the empty slot.
 */
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "app/onboarding/IntroMotions.h"
#include "app/onboarding/IntroTexts.h"
#include "app/onboarding/widgets/AppearanceSequence.h"
#include "app/onboarding/widgets/IntroButton.h"
#include "app/onboarding/widgets/IntroPages.h"
#include "app/onboarding/widgets/IntroPainting.h"
#include "app/onboarding/widgets/IntroText.h"

namespace kel {
namespace {

constexpr int kHeroIconSize = 128;

}  // namespace

HeroPage::HeroPage(const QIcon& applicationIcon, bool reduceMotion, std::function<void()> next,
                   QWidget* parent)
    : IntroPageView(parent), icon_(applicationIcon), entrance_(intro::heroEntrance(reduceMotion)) {
    setObjectName("heroPage");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    // The icon is drawn by the page, over its shadow; this keeps its place.
    iconSlot_ = new QWidget(this);
    iconSlot_->setFixedSize(kHeroIconSize, kHeroIconSize);
    iconSlot_->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(iconSlot_, 0, Qt::AlignHCenter);
    column->addSpacing(26);
    auto* eyebrow = new IntroText(QString(intro::kVersionEyebrow).toUpper(),
                                  introFont(11.5, QFont::Bold, 1.5), IntroInk::accent, this);
    eyebrow->setObjectName("eyebrow");
    column->addWidget(eyebrow, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    auto* title =
        new IntroText(intro::kHeroTitle, introFont(46, QFont::Bold, -1.2), IntroInk::primary, this);
    title->setObjectName("title");
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    auto* subtitle = new IntroText(intro::kHeroSubtitle, introFont(19), IntroInk::secondary, this);
    subtitle->setObjectName("subtitle");
    column->addWidget(subtitle, 0, Qt::AlignHCenter);
    column->addSpacing(6);
    auto* note = new IntroText(intro::kHeroNote, introFont(14), IntroInk::tertiary, this);
    note->setObjectName("note");
    column->addWidget(note, 0, Qt::AlignHCenter);
    column->addSpacing(34);
    takeTour_ = new IntroButton(intro::kTakeTheTour, IntroButton::Look::prominent,
                                IntroButton::Size::extraLarge, this);
    takeTour_->setObjectName("takeTheTour");
    takeTour_->setLabelFont(introFont(15, QFont::DemiBold));
    // Adds to the extra-large padding of 14, so the label gets 14 + 18 = 32 on either side and the
    // button grows 6 taller.
    takeTour_->setExtraInset(18, 3);
    connect(takeTour_, &QPushButton::clicked, this, [next = std::move(next)] {
        // Calling an empty std::function would throw, so a page made without a next step ignores
        // the click.
        if (next) next();
    });
    column->addWidget(takeTour_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    sequence_ =
        new AppearanceSequence(this, entrance_.end(), [this](double) { emit entranceChanged(); });
}

double HeroPage::entranceOpacity() const {
    // Clamped because a motion may run past its end value: at 1.05 the opacity stays 1, while
    // entranceDrop, left unclamped, gives -0.05 of the full drop, a little beyond the resting
    // place.
    return std::clamp(entrance_.at(sequence_->seconds()), 0.0, 1.0);
}

double HeroPage::entranceDrop() const {
    return intro::kEntranceDrop * (1 - entrance_.at(sequence_->seconds()));
}

void HeroPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF target(iconSlot_->geometry());
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Asked for at the screen's ratio, so a ratio of 2 wants 256 pixels for the 128-point slot.
    // The source rectangle below is in the pixmap's own pixels, and an icon that comes back
    // smaller is stretched to fill the slot.
    const QPixmap pixmap = icon_.pixmap(QSize(kHeroIconSize, kHeroIconSize), ratio);
    if (pixmap.isNull()) return;
    drawPixmapShadow(painter, pixmap, target, 14, 8, QColor::fromRgbF(0, 0, 0, 0.18f));
    painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
}

}  // namespace kel

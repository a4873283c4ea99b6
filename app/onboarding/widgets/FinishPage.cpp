/*
 * Builds the closing page: a symbol, a title, a text and two buttons, centred in one column. The
 * buttons run the callbacks handed to the constructor. An AppearanceSequence drives the entrance,
 * but the page doesn't apply the fade itself: it emits entranceChanged at each tick, and whoever
 * draws the page can ask entranceOpacity() for the value.
 */
#include <QHBoxLayout>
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

// The folder symbol at the top of the finish page, in the accent.
class FinishSymbol : public QWidget {
  public:
    explicit FinishSymbol(QWidget* parent) : QWidget(parent) {
        // The column centres the symbol by this fixed size, since the widget gives no size hint of
        // its own.
        setFixedSize(64, 56);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        drawSymbol(painter, "folder", QRectF(rect()).center(), 62, introAccent());
    }
};

}  // namespace

FinishPage::FinishPage(bool reduceMotion, std::function<void()> close,
                       std::function<void()> chooseFolder, QWidget* parent)
    : IntroPageView(parent), entrance_(intro::finishEntrance(reduceMotion)) {
    setObjectName("finishPage");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // This stretch and the one at the end share the spare height, which keeps the content in the
    // middle.
    column->addStretch(1);
    column->addWidget(new FinishSymbol(this), 0, Qt::AlignHCenter);
    column->addSpacing(24);
    auto* title = new IntroText(intro::kFinishTitle, introFont(36, QFont::Bold, -0.8),
                                IntroInk::primary, this);
    title->setObjectName("title");
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    auto* text = new IntroText(intro::kFinishText, introFont(16), IntroInk::secondary, this);
    text->setObjectName("text");
    text->setWrapping(3, 480);
    text->setAlignment(Qt::AlignHCenter);
    // The fixed width matches the wrapping width, so the lines are centred within the same 480.
    text->setFixedWidth(480);
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addSpacing(30);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    startExploring_ = new IntroButton(intro::kStartExploring, IntroButton::Look::standard,
                                      IntroButton::Size::extraLarge, this);
    startExploring_->setObjectName("startExploring");
    // The lambda owns the callback. It is tested first because calling an empty std::function
    // throws. With the page as context, the connection ends when the page is destroyed.
    connect(startExploring_, &QPushButton::clicked, this, [close = std::move(close)] {
        if (close) close();
    });
    buttons->addWidget(startExploring_);
    chooseFolder_ = new IntroButton(intro::kChooseAFolder, IntroButton::Look::prominent,
                                    IntroButton::Size::extraLarge, this);
    chooseFolder_->setObjectName("chooseAFolder");
    chooseFolder_->setLabelFont(introFont(15, QFont::DemiBold));
    chooseFolder_->setExtraInset(8, 0);
    connect(chooseFolder_, &QPushButton::clicked, this, [choose = std::move(chooseFolder)] {
        if (choose) choose();
    });
    buttons->addWidget(chooseFolder_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    // The time is ignored here, because the sequence has already stored it for entranceOpacity()
    // to read.
    sequence_ =
        new AppearanceSequence(this, entrance_.end(), [this](double) { emit entranceChanged(); });
}

// Before the first showing this gives the track's value at 0. It needs sequence_, which the
// constructor sets last.
double FinishPage::entranceOpacity() const {
    return std::clamp(entrance_.at(sequence_->seconds()), 0.0, 1.0);
}

}  // namespace kel

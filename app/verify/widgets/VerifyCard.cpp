/*
 * Paints one step card and turns a drop on it into a call of the dropped function. The content
 * given to setContent decides the look: with a name the card is chosen, without one it shows the
 * placeholder, and layout, painting and the accessible description all follow that test.
 * layOutBody wraps the texts for both heightForWidth and paintEvent, so the height asked for fits
 * what is drawn. The action control is a real child widget, placed by hand at each resize because
 * the card has no layout of its own. Drag events change only the targeted flag, which affects the
 * fill and border.
 */
#include "app/verify/widgets/VerifyCard.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "app/verify/widgets/VerifyIcons.h"
#include "app/verify/widgets/VerifyStatusColor.h"
#include "app/verify/widgets/VerifyStyle.h"
#include "app/verify/widgets/WrappedText.h"
#include "app/window/WindowDrop.h"
#include "app/window/widgets/WindowIcons.h"

namespace kel {

// Holds either placeholder lines or a name with an optional detail, as layOutBody fills it;
// height() tells the cases apart by whether there are placeholder lines. A name of 18 and a detail
// of 32 give 18 + 3 + 32 = 53, while a missing detail adds neither its height nor the gap.
struct VerifyCard::Body {
    WrappedText name;
    WrappedText detail;
    WrappedText placeholder;

    int height() const {
        if (!placeholder.lines.isEmpty()) return placeholder.height();
        return name.height() + (detail.lines.isEmpty() ? 0 : kLineSpacing + detail.height());
    }
};

VerifyCard::VerifyCard(int step, QString title, CardAccepts accepts, QWidget* parent)
    : QFrame(parent), step_(step), title_(std::move(title)), accepts_(accepts) {
    setAcceptDrops(true);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Reads the member, as the parameter has been moved from. The title goes in last, so a "%1"
    // inside it is not taken for a place marker.
    setAccessibleName(QStringLiteral("Step %1, %2").arg(step_).arg(title_));
}

void VerifyCard::setContent(const StepCardContent& content) {
    if (content == content_) return;
    content_ = content;
    setAccessibleDescription(isChosen() ? QStringLiteral("Chosen") : QString());
    // Other texts can wrap to another number of lines, so the layout must ask for the height
    // again.
    updateGeometry();
    update();
}

// Replaces the control; null leaves the card without one. action_ is a QPointer, so the null
// checks here and in the layout methods also cover a control destroyed elsewhere.
void VerifyCard::setAction(QWidget* action) {
    if (action_ == action) return;
    // Deletion waits for the event loop, so the old control may be replaced from within its own
    // click handler.
    if (action_) action_->deleteLater();
    action_ = action;
    if (action_) {
        action_->setParent(this);
        // setParent hides a widget, so it has to be shown again.
        action_->show();
    }
    // Placed here as well, because no resize event follows if the card keeps its size.
    placeAction();
    updateGeometry();
}

int VerifyCard::textWidth(int width) const {
    // What remains beside the symbol: at width 320, 320 - 28 - 34 - 12 = 246.
    return std::max(1, width - 2 * kInset - kSymbolFrame - kBodySpacing);
}

VerifyCard::Body VerifyCard::layOutBody(int width) const {
    Body body;
    const QFont base = font();
    if (isChosen()) {
        // The name may be dereferenced only in this branch, since isChosen tests that it is there.
        // It gets one line and the detail two, both cut in the middle so that the start and the
        // end of a long path stay readable.
        body.name = wrapText(qText(*content_.name), verifyFont(base, VerifyTextStyle::bodySemibold),
                             width, 1, Qt::ElideMiddle);
        if (content_.detail)
            body.detail =
                wrapText(qText(*content_.detail), verifyFont(base, VerifyTextStyle::callout), width,
                         2, Qt::ElideMiddle);
    } else {
        // Never cut: the card grows to hold it.
        body.placeholder =
            wrapText(qText(content_.placeholder), verifyFont(base, VerifyTextStyle::callout), width,
                     0, Qt::ElideNone);
    }
    return body;
}

int VerifyCard::heightForWidth(int width) const {
    const int body = std::max(kSymbolSize, layOutBody(textWidth(width)).height());
    const int actionHeight = action_ ? action_->sizeHint().height() : 0;
    // With a body of 28 and no action this is 14 + 20 + 10 + 28 + 10 + 0 + 14 = 96, raised to the
    // minimum of 150. With a body of 100 and an action 30 high it is 198 and stands.
    const int height = kInset + kBadge + kRowSpacing + body + kRowSpacing + actionHeight + kInset;
    return std::max(kMinimumHeight, height);
}

QSize VerifyCard::sizeHint() const {
    return {320, heightForWidth(320)};
}

QSize VerifyCard::minimumSizeHint() const {
    return {200, heightForWidth(200)};
}

void VerifyCard::placeAction() {
    if (!action_) return;
    const QSize size = action_->sizeHint();
    // Measured from the bottom right corner: on a card of 320 by 150, an action of 80 by 24 lies
    // at 226, 112.
    action_->setGeometry(width() - kInset - size.width(), height() - kInset - size.height(),
                         size.width(), size.height());
}

void VerifyCard::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    placeAction();
}

void VerifyCard::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        updateGeometry();
        update();
    }
}

void VerifyCard::setTargeted(bool targeted) {
    if (targeted == targeted_) return;
    targeted_ = targeted;
    update();
}

void VerifyCard::dragEnterEvent(QDragEnterEvent* event) {
    // Only the presence of a URL list is tested here. Whether the items suit this card is decided
    // in dropEvent, so a card can light up for a drop it then refuses.
    if (!event->mimeData()->hasFormat(QStringLiteral("text/uri-list"))) {
        event->ignore();
        return;
    }
    setTargeted(true);
    event->acceptProposedAction();
}

void VerifyCard::dragMoveEvent(QDragMoveEvent* event) {
    // The flag doubles as the record that dragEnterEvent took this drag.
    if (targeted_) event->acceptProposedAction();
}

void VerifyCard::dragLeaveEvent(QDragLeaveEvent* event) {
    setTargeted(false);
    QFrame::dragLeaveEvent(event);
}

void VerifyCard::dropEvent(QDropEvent* event) {
    // Qt sends no leave event after a drop, so the highlight is cleared here, before the drop can
    // be refused.
    setTargeted(false);
    const std::optional<FilePath> chosen =
        cardDropChoice(droppedLocalPaths(event->mimeData()), accepts_);
    if (!chosen) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The function gets a reference to a local value and must copy the path to keep it. Without a
    // function the drop is accepted and has no effect.
    if (dropped_) dropped_(*chosen);
}

void VerifyCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const qreal ratio = devicePixelRatioF();
    const bool chosen = isChosen();

    // Background and border on one rounded rectangle, the border inside it.
    const QRectF frame = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(frame, kRadius, kRadius);
    painter.fillPath(shape, withOpacity(quaternaryColor(pal), targeted_ ? 0.9 : 0.45));
    // A chosen card has no border unless it is targeted.
    if (targeted_ || !chosen) {
        const qreal lineWidth = targeted_ ? 2 : 1;
        QPen pen(
            targeted_ ? pal.color(QPalette::Highlight) : withOpacity(secondaryColor(pal), 0.35),
            lineWidth);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setMiterLimit(10);
        // Dash lengths count in pen widths, here 1, so dashes of 5 alternate with gaps of 4; the
        // flat caps keep them from growing into the gaps.
        if (!targeted_) pen.setDashPattern({5, 4});
        // Moving the border in by half its width and shrinking the radius as much keeps its outer
        // edge on the edge of the fill: a width of 2 gives an inset of 1 and a radius of 11.
        const qreal half = lineWidth / 2;
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame.adjusted(half, half, -half, -half), kRadius - half,
                                kRadius - half);
    }

    // Header: the badge, the title and, once chosen, the check mark.
    const QRectF badge(kInset, kInset, kBadge, kBadge);
    painter.setPen(Qt::NoPen);
    painter.setBrush(chosen ? pal.color(QPalette::Highlight)
                            : withOpacity(secondaryColor(pal), 0.25));
    painter.drawEllipse(badge);
    painter.setFont(verifyFont(font(), VerifyTextStyle::captionBold));
    painter.setPen(chosen ? QColor(Qt::white) : pal.color(QPalette::WindowText));
    painter.drawText(badge, Qt::AlignCenter, QString::number(step_));

    const int titleLeft = kInset + kBadge + kHeaderSpacing;
    // The check mark takes 16 + 8 = 24 from the title's room: at width 320 the title ends at 282
    // when chosen and at 306 otherwise.
    const int titleRight = width() - kInset - (chosen ? kCheckSize + kHeaderSpacing : 0);
    painter.setFont(verifyFont(font(), VerifyTextStyle::headline));
    painter.setPen(pal.color(QPalette::WindowText));
    painter.drawText(QRect(titleLeft, kInset, std::max(0, titleRight - titleLeft), kBadge),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(title_, Qt::ElideRight,
                                                      std::max(0, titleRight - titleLeft)));
    if (chosen)
        painter.drawPixmap(
            QPoint(width() - kInset - kCheckSize, kInset + (kBadge - kCheckSize) / 2),
            verifyStatusSymbol(VerifyResult::Status::ok, kCheckSize, ratio, pal));

    // Body: the symbol, then the name and detail or the placeholder.
    const int bodyTop = kInset + kBadge + kRowSpacing;
    const QPixmap symbol = tintedIcon(verifyIcon(content_.symbol), kSymbolSize, ratio,
                                      chosen ? pal.color(QPalette::Highlight) : tertiaryColor(pal));
    // The symbol is centred across its frame, (34 - 28) / 2 = 3 in from the frame's left, but
    // aligned with the body's top, as the text is.
    painter.drawPixmap(QPoint(kInset + (kSymbolFrame - kSymbolSize) / 2, bodyTop), symbol);
    const int textLeft = kInset + kSymbolFrame + kBodySpacing;
    const Body body = layOutBody(textWidth(width()));
    const QFont base = font();
    if (chosen) {
        painter.setPen(pal.color(QPalette::WindowText));
        // Each text is drawn in the font layOutBody wrapped it with; another one would not fit the
        // measured lines.
        body.name.draw(painter, textLeft, bodyTop, verifyFont(base, VerifyTextStyle::bodySemibold));
        painter.setPen(secondaryColor(pal));
        body.detail.draw(painter, textLeft, bodyTop + body.name.height() + kLineSpacing,
                         verifyFont(base, VerifyTextStyle::callout));
    } else {
        painter.setPen(secondaryColor(pal));
        body.placeholder.draw(painter, textLeft, bodyTop,
                              verifyFont(base, VerifyTextStyle::callout));
    }
}

}  // namespace kel

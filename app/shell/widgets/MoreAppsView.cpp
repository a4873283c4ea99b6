#include "app/shell/widgets/MoreAppsView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/window/widgets/ElidedLabel.h"

namespace kel {
namespace {

QLabel* moreAppsText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

void moreAppsSecondary(QWidget* widget) {
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::WindowText,
                         palette.color(group, QPalette::PlaceholderText));
    widget->setPalette(palette);
}

// The placeholder of an app without an icon: a rounded grey square.
class MoreAppsPlaceholder : public QWidget {
  public:
    explicit MoreAppsPlaceholder(QWidget* parent) : QWidget(parent) {
        setFixedSize(48, 48);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.12f);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 11, 11);
        painter.fillPath(path, fill);
    }
};

}  // namespace

MoreAppsRow::MoreAppsRow(const OtherApp& app, QWidget* parent)
    : QAbstractButton(parent), app_(app) {
    setObjectName("app-" + QString::fromStdString(app.id));
    setText(QString::fromStdString(app.name));
    setAccessibleName(QString::fromStdString(app.name + ", " + app.tagline));
    setAccessibleDescription("Opens the app's page");
    setToolTip(QString::fromStdString(app.link));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(14);
    QPixmap icon;
    if (!app.icon.empty()) icon = QIcon(QString::fromStdString(app.icon)).pixmap(48, 48);
    hasIcon_ = !icon.isNull();
    if (hasIcon_) {
        auto* image = new QLabel(this);
        image->setFixedSize(48, 48);
        image->setScaledContents(true);
        image->setPixmap(icon);
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(image);
    } else {
        row->addWidget(new MoreAppsPlaceholder(this));
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = moreAppsText(QString::fromStdString(app.name), this);
    name->setObjectName("name");
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    texts->addWidget(name);
    auto* tagline = new ElidedLabel(Qt::ElideRight, this);
    tagline->setObjectName("tagline");
    tagline->setAttribute(Qt::WA_TransparentForMouseEvents);
    tagline->setFullText(QString::fromStdString(app.tagline));
    QFont callout = tagline->font();
    callout.setPointSizeF(callout.pointSizeF() * 0.92);
    tagline->setFont(callout);
    moreAppsSecondary(tagline);
    texts->addWidget(tagline);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    auto* view = moreAppsText("View", this);
    view->setObjectName("view");
    QFont semibold = callout;
    semibold.setWeight(QFont::DemiBold);
    view->setFont(semibold);
    QPalette accent = view->palette();
    accent.setColor(QPalette::WindowText, accent.color(QPalette::Highlight));
    view->setPalette(accent);
    row->addWidget(view);
    row_ = row;
}

QSize MoreAppsRow::sizeHint() const {
    return row_->sizeHint();
}

void MoreAppsRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 14, 14);
    QColor fill;
    if (hovering_ || isDown()) {
        fill = palette().color(QPalette::Highlight);
        fill.setAlphaF(0.08f);
    } else {
        // The quaternary fill at half strength.
        fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.05f);
    }
    painter.fillPath(path, fill);
    painter.setPen(QPen(palette().color(QPalette::Mid), hasFocus() ? 1.5 : 0.5));
    if (hasFocus()) painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
    painter.drawPath(path);
}

void MoreAppsRow::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    hovering_ = true;
    update();
}

void MoreAppsRow::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hovering_ = false;
    update();
}

MoreAppsView::MoreAppsView(const OtherAppsList& list, Desktop& desktop, std::function<void()> close,
                           QWidget* parent)
    : QWidget(parent) {
    setObjectName("moreApps");
    setFixedSize(kWidth, kHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget(scroll);
    auto* stack = new QVBoxLayout(page);
    stack->setContentsMargins(26, 26, 26, 16);
    stack->setSpacing(8);
    auto* heading = moreAppsText(QString::fromStdString("More apps by " + list.maker), page);
    heading->setObjectName("heading");
    QFont title = heading->font();
    title.setPointSizeF(title.pointSizeF() * 1.3);
    title.setBold(true);
    heading->setFont(title);
    stack->addWidget(heading);
    auto* blurb = moreAppsText("Handy computer utilities for files and text.", page);
    blurb->setContentsMargins(0, 0, 0, 8);
    moreAppsSecondary(blurb);
    stack->addWidget(blurb);
    for (const OtherApp& app : list.apps) {
        auto* row = new MoreAppsRow(app, page);
        const std::string link = app.link;
        connect(row, &QAbstractButton::clicked, this, [&desktop, link] { desktop.openLink(link); });
        stack->addWidget(row);
    }
    stack->addStretch(1);
    scroll->setWidget(page);
    column->addWidget(scroll, 1);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    column->addWidget(line);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(20, 12, 20, 12);
    if (!list.allAppsLink.empty()) {
        seeAll_ = new QPushButton(QString::fromStdString(list.allAppsTitle), this);
        seeAll_->setObjectName("seeAll");
        seeAll_->setAutoDefault(false);
        const std::string link = list.allAppsLink;
        connect(seeAll_, &QPushButton::clicked, this, [&desktop, link] { desktop.openLink(link); });
        footer->addWidget(seeAll_);
    }
    footer->addStretch(1);
    done_ = new QPushButton("Done", this);
    done_->setObjectName("done");
    done_->setDefault(true);
    done_->setAutoDefault(true);
    done_->setMinimumWidth(done_->sizeHint().width() + 24);
    footer->addWidget(done_);
    column->addLayout(footer);
    connect(done_, &QPushButton::clicked, this, [close = std::move(close)] {
        if (close) close();
    });
    setFocusProxy(done_);
}

std::vector<MoreAppsRow*> MoreAppsView::rows() const {
    std::vector<MoreAppsRow*> out;
    for (MoreAppsRow* row : findChildren<MoreAppsRow*>()) out.push_back(row);
    return out;
}

}  // namespace kel

namespace kel {

// Return and Enter press the default button wherever the focus is in the
// window (a focused button takes them itself).
void MoreAppsView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        done_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace kel

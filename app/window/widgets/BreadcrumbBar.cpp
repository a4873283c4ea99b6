/*
 * Draws the path to the scope folder as a row of widgets and turns a click on it into a new scope
 * for the list. refresh() gets a flat run of items from breadcrumbItems and rebuilds what follows
 * the home button when that run differs from the one drawn. Click handlers leave the row alone:
 * they call setScope, and the row follows the list's signals.
 */
#include "app/window/widgets/BreadcrumbBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "app/window/widgets/WindowIcons.h"

namespace kel {

namespace {

constexpr int kCrumbChevronSize = 10;
// A long folder name is shortened; its button's tool tip shows it whole.
constexpr int kCrumbMaxNameWidth = 220;

QString crumbText(const std::string& text) {
    // Bytes that aren't UTF-8 become U+FFFD, so the result is for display and can't be turned back
    // into a path.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

BreadcrumbBar::BreadcrumbBar(ListViewModel& list, QWidget* parent) : QWidget(parent), list_(list) {
    setObjectName("breadcrumb");
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(12, 6, 12, 6);
    row_->setSpacing(4);
    home_ = new QToolButton(this);
    home_->setObjectName("breadcrumbHome");
    home_->setAutoRaise(true);
    home_->setIcon(symbolIcon("house"));
    home_->setToolTip(kBreadcrumbHomeHelp);
    home_->setAccessibleName(kBreadcrumbHomeHelp);
    row_->addWidget(home_, 0, Qt::AlignVCenter);
    row_->addStretch(1);
    connect(home_, &QToolButton::clicked, this, [this] { list_.setScope(std::nullopt); });
    connect(&list_, &ListViewModel::ancestorsChanged, this, &BreadcrumbBar::refresh);
    connect(&list_, &ListViewModel::scopeFolderChanged, this, &BreadcrumbBar::refresh);
    refresh();
}

void BreadcrumbBar::refresh() {
    std::vector<BreadcrumbItem> items = breadcrumbItems(list_.ancestors(), list_.scopeFolder());
    // Two signals lead here, so a call may find nothing new; returning then keeps the buttons,
    // with their focus and hover state.
    if (items == items_) return;
    items_ = std::move(items);
    for (QWidget* widget : rest_) delete widget;
    rest_.clear();
    // These buttons were in rest_ too and are already deleted, so the pointers are only dropped.
    ancestors_.clear();
    // Index 0 is the home button and the stretch stays last. Home, chevron, ancestor, chevron,
    // current gives four widgets at 1 to 4, with the stretch pushed to 5.
    int at = 1;
    auto place = [&](QWidget* widget) {
        row_->insertWidget(at++, widget, 0, Qt::AlignVCenter);
        rest_.push_back(widget);
    };
    for (const BreadcrumbItem& item : items_) {
        switch (item.kind) {
            case BreadcrumbItem::Kind::home:
                break;
            case BreadcrumbItem::Kind::chevron: {
                auto* chevron = new QLabel(this);
                chevron->setPixmap(symbolIcon("chevron.right")
                                       .pixmap(QSize(kCrumbChevronSize, kCrumbChevronSize),
                                               devicePixelRatioF(), QIcon::Disabled));
                chevron->setAccessibleName(QString());
                place(chevron);
                break;
            }
            case BreadcrumbItem::Kind::ancestor: {
                auto* button = new QToolButton(this);
                button->setAutoRaise(true);
                const QString name = crumbText(item.title);
                button->setText(
                    button->fontMetrics().elidedText(name, Qt::ElideMiddle, kCrumbMaxNameWidth));
                button->setToolTip(name);
                button->setAccessibleName(name);
                // Copied so that the handler doesn't depend on items_, which a later refresh
                // replaces. An ancestor item must carry a folder.
                const FolderID folder = *item.folder;
                connect(button, &QToolButton::clicked, this,
                        [this, folder] { list_.setScope(folder); });
                ancestors_.push_back(button);
                place(button);
                break;
            }
            case BreadcrumbItem::Kind::current: {
                auto* label = new QLabel(this);
                label->setObjectName("breadcrumbCurrent");
                QFont medium = label->font();
                medium.setWeight(QFont::Medium);
                // Set before the text is shortened, since fontMetrics() must measure the medium
                // weight for the width limit to hold.
                label->setFont(medium);
                const QString name = crumbText(item.title);
                label->setText(
                    label->fontMetrics().elidedText(name, Qt::ElideMiddle, kCrumbMaxNameWidth));
                label->setToolTip(name);
                place(label);
                break;
            }
        }
    }
}

}  // namespace kel

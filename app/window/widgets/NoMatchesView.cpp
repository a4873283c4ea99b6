/*
 * Shows an explanation over the list when its result is empty, with up to two buttons that change
 * the search or the filters. The constructor lays out the fixed parts and ties refresh() to the
 * list's signals; refresh() then asks noMatchesContent() whether the view is wanted and what it
 * says. The buttons act on the list itself and leave the view alone: a changed list signals back,
 * and that updates the overlay.
 */
#include "app/window/widgets/NoMatchesView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/window/NoMatches.h"
#include "app/window/widgets/WindowIcons.h"

namespace kel {

NoMatchesView::NoMatchesView(ListViewModel& list, QWidget* parent) : QWidget(parent), list_(list) {
    setObjectName("noMatches");
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* column = new QVBoxLayout(this);
    column->addStretch(1);
    auto* icon = new QLabel(this);
    icon->setPixmap(symbolIcon("magnifyingglass").pixmap(40, 40));
    icon->setAlignment(Qt::AlignHCenter);
    column->addWidget(icon);
    auto* title = new QLabel(NoMatchesContent::kTitle, this);
    title->setObjectName("title");
    QFont big = title->font();
    // Scaled from the label's own font, so a 12 pt interface font gives an 18 pt title.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    description_ = new QLabel(this);
    description_->setObjectName("description");
    description_->setTextFormat(Qt::PlainText);
    description_->setWordWrap(true);
    description_->setAlignment(Qt::AlignHCenter);
    description_->setMinimumWidth(320);
    description_->setMaximumWidth(440);
    QPalette secondary = description_->palette();
    // WindowText is the role a label draws its text with, so the placeholder colour is copied into
    // that role.
    secondary.setColor(QPalette::WindowText, secondary.color(QPalette::PlaceholderText));
    description_->setPalette(secondary);
    // Centred by stretches, not by an alignment, so the wrapped text gets
    // the height it needs.
    auto* centred = new QHBoxLayout;
    // The stretches share the width 1 : 4 : 1, so 600 px to share give the text 400, kept within
    // its limits of 320 and 440.
    centred->addStretch(1);
    centred->addWidget(description_, 4);
    centred->addStretch(1);
    column->addLayout(centred);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    searchInside_ = new QPushButton(NoMatchesContent::kSearchInsideNames, this);
    searchInside_->setObjectName("searchInsideNames");
    searchInside_->setToolTip(NoMatchesContent::kSearchInsideNamesHelp);
    searchInside_->setDefault(true);
    clear_ = new QPushButton(NoMatchesContent::kClearFilters, this);
    clear_->setObjectName("clearFilters");
    actions->addWidget(searchInside_);
    actions->addWidget(clear_);
    actions->addStretch(1);
    column->addLayout(actions);
    column->addStretch(1);

    connect(searchInside_, &QPushButton::clicked, this, [this] { searchInsideNames(list_); });
    connect(clear_, &QPushButton::clicked, this, [this] { clearFilters(list_); });
    // The five signals share one member pointer type, which lets a braced list hold them.
    for (auto signal : {&ListViewModel::isScanningChanged, &ListViewModel::layoutChanged,
                        &ListViewModel::totalsChanged, &ListViewModel::searchTextChanged,
                        &ListViewModel::filterChanged})
        connect(&list_, signal, this, &NoMatchesView::refresh);
    refresh();
}

void NoMatchesView::refresh() {
    const std::optional<NoMatchesContent> content = noMatchesContent(list_);
    setVisible(content.has_value());
    // The labels and buttons keep their former state while hidden; they are set again before the
    // view is next painted.
    if (!content) return;
    // Siblings created later would otherwise lie above the overlay.
    raise();
    description_->setText(QString::fromStdString(content->description));
    searchInside_->setVisible(content->offersSearchInsideNames);
    clear_->setVisible(content->offersClearFilters);
}

}  // namespace kel

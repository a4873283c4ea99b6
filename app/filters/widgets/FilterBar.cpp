/*
 * Draws the row of filter controls and keeps it in step with a FilterBarModel that the bar owns.
 * Control runs one way round: a menu item, token or button calls the model, the model's changed
 * signal queues a rebuild, and the rebuild reads the labels and tokens afresh, so no handler here
 * edits the row directly. Menus hold no lasting state either, being refilled from the model just
 * before they show. The two custom forms report back through callbacks into the same model.
 */
#include "app/filters/widgets/FilterBar.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include "app/filters/widgets/CustomFilterForms.h"
#include "app/filters/widgets/FilterIcons.h"
#include "app/list/ListViewModel.h"
#include "app/values/KindTitles.h"
#include "app/window/widgets/MenuButtonStyle.h"
#include "app/window/widgets/MenuHeader.h"
#include "model/Calendar.h"

namespace kel {

namespace {

// Makes a button that opens its menu on a plain press. The menu starts empty; the bar connects
// aboutToShow to a method that fills it. The caller sets the text.
QToolButton* filterBarMenuButton(const char* icon, const char* help, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(filterIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    giveMenuArrowRoom(button);
    button->setToolTip(help);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setMenu(new QMenu(button));
    return button;
}

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

// ---- FilterToken ----

FilterToken::FilterToken(const FilterBarModel::TokenInfo& info, bool editable, QWidget* parent)
    : QFrame(parent) {
    setObjectName("filterToken");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 4, 2);
    row->setSpacing(4);
    const QString label = qs(info.label);
    // An editable token has a clickable button for its label, any other a plain QLabel; label_
    // holds either as a QWidget.
    if (editable) {
        auto* edit = new QToolButton(this);
        edit->setText(label);
        edit->setAutoRaise(true);
        // A button without help text falls back to "Edit", while the plain label below simply gets
        // no tooltip.
        edit->setToolTip(info.help ? qs(*info.help) : QString("Edit"));
        edit->setCursor(Qt::PointingHandCursor);
        connect(edit, &QToolButton::clicked, this, &FilterToken::editRequested);
        label_ = edit;
    } else {
        auto* text = new QLabel(label, this);
        if (info.help) text->setToolTip(qs(*info.help));
        label_ = text;
    }
    row->addWidget(label_);
    remove_ = new QToolButton(this);
    remove_->setIcon(filterIcon("edit-clear"));
    remove_->setIconSize(QSize(14, 14));
    remove_->setAutoRaise(true);
    remove_->setToolTip("Remove this filter");
    // The button shows only an icon, so its accessible name carries the label to tell one token's
    // button from the next.
    remove_->setAccessibleName("Remove " + label);
    connect(remove_, &QToolButton::clicked, this, &FilterToken::removeRequested);
    row->addWidget(remove_);
}

void FilterToken::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::Highlight);
    fill.setAlphaF(0.15f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // Half a pixel is taken off each side and the radius is half the remaining height, which makes
    // the ends full half circles: a token 24 high gives a shape 23 high with a radius of 11.5.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

// ---- FilterBar ----

FilterBar::FilterBar(AppModel& app, ListViewModel& list, QWidget* parent)
    : QFrame(parent), model_(new FilterBarModel(app, list, this)) {
    setObjectName("filterBar");
    setAccessibleName("Filters");
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 5, 12, 5);
    row->setSpacing(8);

    kind_ = filterBarMenuButton("edit-copy", FilterBarModel::kKindHelp, this);
    size_ = filterBarMenuButton("drive-harddisk", FilterBarModel::kSizeHelp, this);
    size_->setText("Size");
    modified_ = filterBarMenuButton("x-office-calendar", FilterBarModel::kModifiedHelp, this);
    modified_->setText("Modified");
    rules_ = new QToolButton(this);
    rules_->setText("Rules");
    rules_->setIcon(filterIcon("view-filter"));
    rules_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    rules_->setAutoRaise(true);
    rules_->setToolTip(FilterBarModel::kRulesHelp);
    rules_->setFocusPolicy(Qt::StrongFocus);
    connect(rules_, &QToolButton::clicked, model_, &FilterBarModel::openRuleBuilder);
    // Filling on aboutToShow means the check marks reflect the filter at the moment of opening, so
    // a rebuild need not touch the menus.
    connect(kind_->menu(), &QMenu::aboutToShow, this, &FilterBar::fillKindMenu);
    connect(size_->menu(), &QMenu::aboutToShow, this, &FilterBar::fillSizeMenu);
    connect(modified_->menu(), &QMenu::aboutToShow, this, &FilterBar::fillModifiedMenu);
    for (QWidget* w : {static_cast<QWidget*>(kind_), static_cast<QWidget*>(size_),
                       static_cast<QWidget*>(modified_), static_cast<QWidget*>(rules_)})
        row->addWidget(w);

    divider_ = new QFrame(this);
    divider_->setFrameShape(QFrame::VLine);
    divider_->setFrameShadow(QFrame::Plain);
    divider_->setForegroundRole(QPalette::Mid);
    divider_->setFixedHeight(14);
    row->addWidget(divider_);

    tokenArea_ = new QScrollArea(this);
    tokenArea_->setFrameShape(QFrame::NoFrame);
    // Both bars are off, so a visible bar never takes height from the one-line row.
    tokenArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tokenArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tokenArea_->setWidgetResizable(true);
    tokenArea_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    tokenArea_->viewport()->setAutoFillBackground(false);
    tokenRow_ = new QWidget(tokenArea_);
    tokenRow_->setAutoFillBackground(false);
    auto* tokens = new QHBoxLayout(tokenRow_);
    tokens->setContentsMargins(0, 0, 0, 0);
    tokens->setSpacing(6);
    // This stretch stays last in the row: rebuild() inserts tokens in front of it, and it takes up
    // spare width so that they keep to the left.
    tokens->addStretch(1);
    tokenArea_->setWidget(tokenRow_);
    row->addWidget(tokenArea_, 1);

    clearAll_ = new QToolButton(this);
    clearAll_->setText("Clear All");
    clearAll_->setAutoRaise(true);
    clearAll_->setFocusPolicy(Qt::StrongFocus);
    connect(clearAll_, &QToolButton::clicked, model_, &FilterBarModel::clearAll);
    row->addWidget(clearAll_);
    row->addStretch(0);

    connect(model_, &FilterBarModel::changed, this, &FilterBar::scheduleRebuild);
    // The first fill is made directly, so the bar is right before the event loop runs; later ones
    // go through scheduleRebuild().
    rebuild();
}

// Reads the tokens from the row's direct children, so there is no separate list to keep in step.
// Children come in creation order, which is also left to right because rebuild() creates them that
// way.
QList<FilterToken*> FilterBar::tokenWidgets() const {
    return tokenRow_->findChildren<FilterToken*>(QString(), Qt::FindDirectChildrenOnly);
}

void FilterBar::scheduleRebuild() {
    // The first change in a turn queues the rebuild and later ones return here, so five changes in
    // a row cost one rebuild.
    if (rebuildQueued_) return;
    rebuildQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work, so a change signalled during rebuild() queues another pass
        // instead of being lost.
        rebuildQueued_ = false;
        rebuild();
    });
}

// Replaces all tokens rather than comparing old with new, then shows or hides the parts that make
// sense only beside tokens. Call it directly only where no token's signal is being handled, since
// it deletes them.
void FilterBar::rebuild() {
    kind_->setText(qs(model_->kindMenuLabel()));
    const std::vector<FilterBarModel::TokenInfo> tokens = model_->tokens();

    auto* row = static_cast<QHBoxLayout*>(tokenRow_->layout());
    // Rebuilds run on a later turn of the event loop (scheduleRebuild), never
    // inside a token's own click, so the old tokens can go at once.
    for (FilterToken* old : tokenWidgets()) delete old;
    int at = 0;
    int height = 0;
    for (const FilterBarModel::TokenInfo& info : tokens) {
        // Only the token for the smart rules can be edited; its label opens the rule builder, as
        // the Rules button does.
        const bool editable = info.id == FilterBarModel::TokenID::smart();
        auto* token = new FilterToken(info, editable, tokenRow_);
        // The handler outlives this call, and `info` refers into the local vector, so the id is
        // copied for the capture.
        const FilterBarModel::TokenID id = info.id;
        connect(token, &FilterToken::removeRequested, model_,
                [this, id] { model_->removeToken(id); });
        if (editable)
            connect(token, &FilterToken::editRequested, model_, &FilterBarModel::openRuleBuilder);
        // Deleting the old tokens left just the stretch in the layout, so positions 0, 1, 2 put
        // three tokens in order with the stretch after them.
        row->insertWidget(at++, token);
        // Shown now, so the row's size below counts it (a hidden widget
        // takes no room in a layout).
        token->show();
        height = std::max(height, token->sizeHint().height());
    }
    const bool any = !tokens.empty();
    divider_->setVisible(any);
    tokenArea_->setVisible(any);
    clearAll_->setVisible(any);
    // The area's vertical size policy is Fixed, so it is given the height of the tallest token.
    if (any) tokenArea_->setFixedHeight(height);
    // The row's full width when it fits; the area scrolls otherwise.
    tokenArea_->setMaximumWidth(tokenRow_->sizeHint().width() + 2);
}

// Refills the Kind menu as one exclusive group. It listens to triggered, which setChecked() does
// not emit, so marking the current kind here writes nothing back to the model.
void FilterBar::fillKindMenu() {
    QMenu* menu = kind_->menu();
    menu->clear();
    auto* group = new QActionGroup(menu);
    const std::optional<FileKind> current = model_->list().quickFilter().kind;
    QAction* any = menu->addAction("Any");
    any->setCheckable(true);
    any->setChecked(!current);
    group->addAction(any);
    connect(any, &QAction::triggered, model_, [this] { model_->setKind(std::nullopt); });
    menu->addSeparator();
    for (FileKind kind : FilterBarModel::menuKinds()) {
        QAction* item = menu->addAction(qs(kindTitle(kind)));
        item->setCheckable(true);
        // Comparing an empty optional with a kind gives false, so with no kind filter "Any" alone
        // is checked.
        item->setChecked(current == kind);
        group->addAction(item);
        connect(item, &QAction::triggered, model_, [this, kind] { model_->setKind(kind); });
    }
}

void FilterBar::fillSizeMenu() {
    QMenu* menu = size_->menu();
    menu->clear();
    addMenuHeader(menu, "Larger Than");
    // One preset at a time, or none: drawn as radio items.
    auto* presets = new QActionGroup(menu);
    // ExclusiveOptional lets a click on the checked preset turn it off, which plain exclusivity
    // would not allow.
    presets->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (int64_t bytes : FilterBarModel::kSizePresets) {
        QAction* item = menu->addAction(qs(FilterBarModel::sizePresetTitle(bytes)));
        item->setCheckable(true);
        presets->addAction(item);
        item->setChecked(model_->isSizePresetOn(bytes));
        // Connected after setChecked(), or merely opening the menu would write the preset back. It
        // uses toggled because moving from one preset to another must report both: false for the
        // old one and true for the new.
        connect(item, &QAction::toggled, model_,
                [this, bytes](bool on) { model_->setSizePreset(bytes, on); });
    }
    menu->addSeparator();
    connect(menu->addAction("Custom Size\u2026"), &QAction::triggered, this,
            &FilterBar::openCustomSize);
    // Offered whenever a size limit is set, whether or not it matches a preset, so a custom limit
    // can be cleared here too.
    if (model_->list().quickFilter().largerThan)
        connect(menu->addAction("Any Size"), &QAction::triggered, model_,
                &FilterBarModel::clearSize);
}

void FilterBar::fillModifiedMenu() {
    QMenu* menu = modified_->menu();
    menu->clear();
    addMenuHeader(menu, "Modified Before");
    auto* presets = new QActionGroup(menu);
    presets->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const RelativeDate& date : FilterBarModel::datePresets()) {
        QAction* item = menu->addAction(qs(FilterBarModel::datePresetTitle(date)));
        item->setCheckable(true);
        presets->addAction(item);
        // Set before the connection below for the same reason as in the Size menu: showing the
        // current state must not count as a choice.
        item->setChecked(model_->isDatePresetOn(date));
        connect(item, &QAction::toggled, model_,
                [this, date](bool on) { model_->setDatePreset(date, on); });
    }
    menu->addSeparator();
    connect(menu->addAction("Custom Date\u2026"), &QAction::triggered, this,
            &FilterBar::openCustomDate);
    if (model_->list().quickFilter().modifiedBefore)
        connect(menu->addAction("Any Date"), &QAction::triggered, model_,
                &FilterBarModel::clearDate);
}

void FilterBar::openCustomSize() {
    // Closes a form still open so that one at most is in use. The QPointer turns null when a
    // closed form is deleted, so this test is valid at any time.
    if (sizeForm_) sizeForm_->close();
    sizeForm_ = new CustomSizeForm(
        model_->list().quickFilter().largerThan,
        [this](int64_t bytes) { model_->applyCustomSize(bytes); }, this);
    showUnder(sizeForm_, size_);
}

void FilterBar::openCustomDate() {
    if (dateForm_) dateForm_->close();
    // Unlike the size form, which opens with the limit in force, this one starts from a default
    // worked out from the current time, even when a date filter is already set.
    const TimePoint start =
        FilterBarModel::defaultCustomDate(TimePoint::now(), Calendar::current());
    dateForm_ = new CustomDateForm(
        start, [this](TimePoint date) { model_->applyCustomDate(date); }, this);
    showUnder(dateForm_, modified_);
}

}  // namespace kel

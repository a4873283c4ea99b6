/*
 * Builds the screen that offers ways to start a scan: a drop zone with its buttons, a grid of
 * template cards and rows of recent folders. WelcomeView owns the layout, asks the model for
 * recent folders and rebuilds the rows when the newest answer arrives. Clicks and drops are handed
 * on to the model, with drops queued on it because the scan may replace the widget that took them.
 * The model's activeScanChanged drives the enabled state of the controls. Icons are pixmaps tinted
 * in a palette colour, so a palette change has to draw them again.
 */
#include "app/window/widgets/WelcomeView.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QVBoxLayout>

#include "app/window/ChooseFoldersToScan.h"
#include "app/window/RecentFolderLocation.h"
#include "app/window/WindowDrop.h"
#include "app/window/widgets/ElidedLabel.h"
#include "app/window/widgets/MenuButtonStyle.h"
#include "app/window/widgets/ScanProfileMenu.h"
#include "app/window/widgets/WindowIcons.h"

namespace kel {
namespace {

// The secondary text colour of the palette, at `opacity` of its own.
QColor welcomeSecondary(const QPalette& palette, qreal opacity = 1) {
    // The palette's own alpha is scaled, not replaced: a placeholder colour at alpha 0.5 with
    // `opacity` 0.14 ends at 0.07.
    QColor color = palette.color(QPalette::PlaceholderText);
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

QColor welcomeAccent(const QPalette& palette, qreal opacity = 1) {
    QColor color = palette.color(QPalette::Highlight);
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

// Multiplies the widget's current size, so a second call on the same widget would compound. The
// font must be sized in points, as pointSizeF() is -1 for one sized in pixels. Leaving out
// `weight` resets it to normal.
void welcomeScaleFont(QWidget* widget, qreal factor, QFont::Weight weight = QFont::Normal) {
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setWeight(weight);
    widget->setFont(font);
}

// Text in the secondary colour. The role is set on the widget itself, so
// WelcomeView sets it again when the palette changes (kWelcomeSecondaryRole says
// which role to set).
constexpr const char* kWelcomeSecondaryRole = "kelSecondaryRole";

// Needs the role property that welcomeMakeSecondary stores. The Disabled group is left alone, so a
// disabled control still looks disabled. PlaceholderText is only read here, never overridden,
// which lets a repeated call pick up the colour of a new palette.
void welcomeApplySecondary(QWidget* widget) {
    const auto role = QPalette::ColorRole(widget->property(kWelcomeSecondaryRole).toInt());
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, role, palette.color(group, QPalette::PlaceholderText));
    widget->setPalette(palette);
}

void welcomeMakeSecondary(QWidget* widget, QPalette::ColorRole role = QPalette::WindowText) {
    // Stored before applying, because welcomeApplySecondary reads the role back from the property.
    // The property also marks the widget for WelcomeView::changeEvent.
    widget->setProperty(kWelcomeSecondaryRole, int(role));
    welcomeApplySecondary(widget);
}

QLabel* welcomeLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Plain text, so a folder name containing markup is shown as it is written instead of being
    // rendered.
    label->setTextFormat(Qt::PlainText);
    // The labels cover much of a card or row. Letting the mouse through leaves clicks to the
    // button beneath.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

// ---- The drop zone ----

WelcomeDropZone::WelcomeDropZone(AppModel& app, Prompts& prompts,
                                 std::function<void()> openSettings, QWidget* parent)
    : QWidget(parent), app_(app) {
    setObjectName("dropZone");
    setAcceptDrops(true);
    setAccessibleName(kAccessibleName);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(12);

    symbol_ = new QLabel(this);
    symbol_->setObjectName("dropSymbol");
    symbol_->setAlignment(Qt::AlignHCenter);
    symbol_->setAccessibleName(QString());
    column->addWidget(symbol_);

    auto* title = welcomeLabel(kTitle, this);
    title->setObjectName("dropTitle");
    title->setAlignment(Qt::AlignHCenter);
    welcomeScaleFont(title, 1.3);
    column->addWidget(title);

    auto* sentence = welcomeLabel(kSentence, this);
    sentence->setObjectName("dropSentence");
    sentence->setAlignment(Qt::AlignHCenter);
    sentence->setWordWrap(true);
    welcomeMakeSecondary(sentence);
    column->addWidget(sentence);

    choose_ = new QPushButton(kChooseFolder, this);
    choose_->setObjectName("chooseFolder");
    choose_->setDefault(true);
    choose_->setMinimumHeight(choose_->sizeHint().height() + 6);
    choose_->setMinimumWidth(choose_->sizeHint().width() + 24);
    column->addWidget(choose_, 0, Qt::AlignHCenter);
    // The zone keeps no Prompts member, so the slot captures the caller's object by reference;
    // that object has to live as long as the button can be clicked.
    connect(choose_, &QPushButton::clicked, this,
            [this, &prompts] { chooseFoldersToScan(app_, prompts); });

    profiles_ = new QToolButton(this);
    profiles_->setObjectName("scanWithProfile");
    profiles_->setText(kProfileMenu);
    profiles_->setToolTip(kProfileMenuHelp);
    profiles_->setAutoRaise(true);
    profiles_->setPopupMode(QToolButton::InstantPopup);
    giveMenuArrowRoom(profiles_);
    profiles_->setMenu(
        new ScanProfileMenu(app_, prompts, kChooseFolder, std::move(openSettings), profiles_));
    welcomeScaleFont(profiles_, 0.92);
    // A tool button draws its text with ButtonText, not the WindowText that labels use.
    welcomeMakeSecondary(profiles_, QPalette::ButtonText);
    column->addWidget(profiles_, 0, Qt::AlignHCenter);

    connect(&app_, &AppModel::activeScanChanged, this, &WelcomeDropZone::followScan);
    // The signal reports only changes, so the state at construction is read once here.
    followScan();
    updateSymbol();
}

void WelcomeDropZone::followScan() {
    const bool idle = app_.activeScan() == nullptr;
    choose_->setEnabled(idle);
    profiles_->setEnabled(idle);
}

// The colour and the pixel ratio are baked into the pixmap. It is made again when the highlight or
// the palette changes.
void WelcomeDropZone::updateSymbol() {
    const QColor color = targeted_ ? welcomeAccent(palette()) : welcomeSecondary(palette());
    symbol_->setPixmap(tintedIcon(symbolIcon("folder.badge.plus"), 44, devicePixelRatioF(), color));
}

void WelcomeDropZone::setTargeted(bool targeted) {
    // Drag events can repeat the same state; only a real change tints the icon again and repaints.
    if (targeted_ == targeted) return;
    targeted_ = targeted;
    updateSymbol();
    update();
}

void WelcomeDropZone::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = targeted_ ? 2.0 : 1.5;
    // Inset by half the pen width, so the outline's outer edge lies on the widget's edge and isn't
    // clipped, at either width.
    const QRectF shape = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QPainterPath path;
    path.addRoundedRect(shape, 14, 14);
    if (targeted_) painter.fillPath(path, welcomeAccent(palette(), 0.06));
    QPen pen(targeted_ ? welcomeAccent(palette()) : welcomeSecondary(palette(), 0.35), width);
    // Qt's dashes are in pen widths.
    pen.setDashPattern({7 / width, 5 / width});
    painter.setPen(pen);
    painter.drawPath(path);
}

void WelcomeDropZone::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) updateSymbol();
}

// A refused drag also clears the highlight, so it can't remain from an earlier one.
void WelcomeDropZone::dragEnterEvent(QDragEnterEvent* event) {
    if (windowAcceptsDrop(droppedLocalPaths(event->mimeData()))) {
        event->acceptProposedAction();
        setTargeted(true);
    } else {
        event->ignore();
        setTargeted(false);
    }
}

void WelcomeDropZone::dragMoveEvent(QDragMoveEvent* event) {
    if (windowAcceptsDrop(droppedLocalPaths(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void WelcomeDropZone::dragLeaveEvent(QDragLeaveEvent*) {
    setTargeted(false);
}

void WelcomeDropZone::dropEvent(QDropEvent* event) {
    // Qt sends no leave event after a drop, so the highlight has to be cleared here, whether or
    // not the paths are accepted.
    setTargeted(false);
    std::vector<FilePath> paths = droppedLocalPaths(event->mimeData());
    if (!windowAcceptsDrop(paths)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Started on a later turn: a scan that starts opens its list, which
    // replaces this screen, and a widget must not go inside its own event.
    QPointer<AppModel> app(&app_);
    // The model is the context object, not the zone: the call still runs if the zone is deleted
    // first, and it is dropped if the model goes. The lambda therefore captures nothing of the
    // zone's.
    QMetaObject::invokeMethod(
        &app_,
        [app, paths = std::move(paths)] {
            if (app) acceptWindowDrop(*app, paths);
        },
        Qt::QueuedConnection);
}

// ---- A template's card ----

TemplateCard::TemplateCard(const StarterTemplate& starter, AppModel& app, Prompts& prompts,
                           QWidget* parent)
    : QAbstractButton(parent), starter_(starter), app_(app), prompts_(prompts) {
    setObjectName(QString::fromStdString("template-" + starter.id));
    setAcceptDrops(true);
    setToolTip(QString::fromStdString(starter.subtitle));
    setAccessibleName(QString::fromStdString(starter.title));
    setAccessibleDescription(QString::fromStdString(starter.subtitle));
    setMinimumHeight(kMinHeight);
    setMinimumWidth(WelcomeView::kCardMinWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    // Empty until updateSymbol() fills it at the end of the layout work.
    symbol_ = welcomeLabel(QString(), this);
    column->addWidget(symbol_);
    auto* title = welcomeLabel(QString::fromStdString(starter.title), this);
    title->setObjectName("title");
    // On two lines where a larger font makes it wider than the card.
    title->setWordWrap(true);
    // A factor of 1.0 keeps the size and changes only the weight.
    welcomeScaleFont(title, 1.0, QFont::DemiBold);
    column->addWidget(title);
    auto* subtitle = welcomeLabel(QString::fromStdString(starter.subtitle), this);
    subtitle->setObjectName("subtitle");
    subtitle->setWordWrap(true);
    welcomeScaleFont(subtitle, 0.92);
    welcomeMakeSecondary(subtitle);
    column->addWidget(subtitle);
    column->addStretch(1);
    // Kept for sizeHint(), which starts from what this layout asks for.
    column_ = column;
    updateSymbol();
    // A copy of the template: the scan it starts may replace this card.
    connect(this, &QAbstractButton::clicked, this, [this] {
        const StarterTemplate starter = starter_;
        // A click brings no paths, so the list is empty; dropEvent passes the dropped ones through
        // the same function.
        runStarterTemplate(starter, {}, app_, prompts_);
    });
}

// The layout's wish, raised to the card's least size: a wish of 140 by 150 becomes 160 by 150.
QSize TemplateCard::sizeHint() const {
    QSize size = column_->sizeHint();
    return {std::max(size.width(), WelcomeView::kCardMinWidth),
            std::max(size.height(), kMinHeight)};
}

// Fixed instead of taken from the labels, so a long word can't make a card demand more than the
// width layOutCards() counts with.
QSize TemplateCard::minimumSizeHint() const {
    return {WelcomeView::kCardMinWidth, kMinHeight};
}

void TemplateCard::updateSymbol() {
    // Follows the font, so the symbol grows with the title: a font 17 px high gives a 23 px
    // symbol.
    const int size = QFontMetrics(font()).height() + 6;
    symbol_->setPixmap(tintedIcon(symbolIcon(starter_.symbol), size, devicePixelRatioF(),
                                  welcomeAccent(palette())));
}

void TemplateCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    // hovering_ is tracked whatever the enabled state, so isEnabled() is asked here to keep a
    // disabled card from lighting up under the pointer.
    painter.fillPath(path, welcomeSecondary(palette(), hovering_ && isEnabled() ? 0.14 : 0.08));
    // QAbstractButton paints nothing itself, so keyboard focus would be invisible without this
    // ring.
    if (hasFocus()) {
        painter.setPen(QPen(welcomeAccent(palette()), 2));
        painter.drawPath(path);
    }
}

void TemplateCard::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    hovering_ = true;
    update();
}

void TemplateCard::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hovering_ = false;
    update();
}

void TemplateCard::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) updateSymbol();
}

void TemplateCard::dragEnterEvent(QDragEnterEvent* event) {
    // No hover highlight: the card only says whether it would take the drop.
    if (isEnabled() && windowAcceptsDrop(droppedLocalPaths(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TemplateCard::dropEvent(QDropEvent* event) {
    std::vector<FilePath> paths = droppedLocalPaths(event->mimeData());
    if (!windowAcceptsDrop(paths)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // On a later turn, as the drop zone does: the scan replaces this card.
    QPointer<AppModel> app(&app_);
    Prompts* prompts = &prompts_;
    // The template is copied and the prompts go by pointer, so nothing in the call refers back to
    // the card, which may be gone by the time it runs.
    QMetaObject::invokeMethod(
        &app_,
        [app, prompts, starter = starter_, paths = std::move(paths)] {
            if (app) runStarterTemplate(starter, paths, *app, *prompts);
        },
        Qt::QueuedConnection);
}

// ---- A recent folder's row ----

RecentFolderRow::RecentFolderRow(const FilePath& folder, const QString& location, QWidget* parent)
    : QAbstractButton(parent), folder_(folder) {
    setObjectName("recentFolder");
    const QString name = QString::fromStdString(folder.name());
    // paintEvent() doesn't draw this text; the label made below shows the name.
    setText(name);
    setToolTip("Scan " + QString::fromStdString(folder.text()));
    setAccessibleName("Scan " + name);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 3, 4, 3);
    row->setSpacing(8);
    auto* icon = welcomeLabel(QString(), this);
    // The desktop theme's folder icon is preferred, with the app's own symbol where the theme has
    // none.
    icon->setPixmap(QIcon::fromTheme("folder", symbolIcon("folder"))
                        .pixmap(QSize(20, 20), devicePixelRatioF()));
    icon->setFixedSize(20, 20);
    // A theme may supply a pixmap smaller than asked for; scaling makes it fill the 20 px square.
    icon->setScaledContents(true);
    row->addWidget(icon);
    auto* title = welcomeLabel(name, this);
    title->setObjectName("name");
    row->addWidget(title);
    auto* where = new ElidedLabel(Qt::ElideMiddle, this);
    where->setObjectName("location");
    where->setAttribute(Qt::WA_TransparentForMouseEvents);
    where->setFullText(location);
    welcomeMakeSecondary(where);
    // The only stretch in the row: the location takes the spare width, which pushes the rescan
    // symbol to the right edge, and it is the part that elides when space is short.
    row->addWidget(where, 1);
    again_ = welcomeLabel(QString(), this);
    row->addWidget(again_);
    row_ = row;
    updateSymbol();
}

void RecentFolderRow::updateSymbol() {
    again_->setPixmap(tintedIcon(symbolIcon("arrow.clockwise"), 14, devicePixelRatioF(),
                                 welcomeSecondary(palette())));
}

void RecentFolderRow::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) updateSymbol();
}

// The vertical size policy is Fixed, so the height given here is the height the row gets.
QSize RecentFolderRow::sizeHint() const {
    return row_->sizeHint();
}

void RecentFolderRow::paintEvent(QPaintEvent*) {
    // The labels draw themselves, so a row at rest has nothing of its own to paint.
    if (!hasFocus() && !isDown()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The 1 px inset leaves room for the outer half of the 1.5 px focus ring, 0.75 px.
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    if (isDown()) painter.fillPath(path, welcomeSecondary(palette(), 0.14));
    if (hasFocus()) {
        painter.setPen(QPen(welcomeAccent(palette()), 1.5));
        painter.drawPath(path);
    }
}

// ---- The screen ----

WelcomeView::WelcomeView(AppModel& app, Prompts& prompts, std::function<void()> openSettings,
                         QWidget* parent)
    : QScrollArea(parent), app_(app), prompts_(prompts) {
    setObjectName("welcome");
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // Content too wide for the viewport couldn't be reached, so layOutCards() has to reduce the
    // columns as the view narrows.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page_ = new QWidget(this);
    page_->setObjectName("welcomePage");
    page_->setAutoFillBackground(true);
    page_->setBackgroundRole(QPalette::Base);
    auto* centring = new QHBoxLayout(page_);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->addStretch(1);
    column_ = new QWidget(page_);
    column_->setMaximumWidth(kMaxWidth);
    column_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // With stretches of 1, 100 and 1 the column takes nearly all the width until it reaches its
    // maximum, and the rest is then split between the sides. A 1000 px viewport gives 760 for the
    // column and 120 on each side.
    centring->addWidget(column_, 100);
    centring->addStretch(1);
    auto* stack = new QVBoxLayout(column_);
    stack->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    stack->setSpacing(kSpacing);

    dropZone_ = new WelcomeDropZone(app_, prompts_, std::move(openSettings), column_);
    stack->addWidget(dropZone_);

    auto* templates = new QWidget(column_);
    templates->setObjectName("templates");
    auto* templatesColumn = new QVBoxLayout(templates);
    templatesColumn->setContentsMargins(0, 0, 0, 0);
    templatesColumn->setSpacing(10);
    auto* startWith = new QLabel("Start with", templates);
    welcomeScaleFont(startWith, 1.0, QFont::Bold);
    templatesColumn->addWidget(startWith);
    grid_ = new QGridLayout;
    grid_->setSpacing(kCardSpacing);
    templatesColumn->addLayout(grid_);
    // The cards get a parent here but no grid cell; layOutCards() places them once the number of
    // columns is known.
    for (const StarterTemplate& starter : starterTemplates())
        cards_.push_back(new TemplateCard(starter, app_, prompts_, templates));
    stack->addWidget(templates);

    recentBlock_ = new QWidget(column_);
    recentBlock_->setObjectName("recentFolders");
    auto* recentColumn = new QVBoxLayout(recentBlock_);
    recentColumn->setContentsMargins(0, 0, 0, 0);
    recentColumn->setSpacing(6);
    auto* header = new QLabel("Recent folders", recentBlock_);
    welcomeScaleFont(header, 1.0, QFont::Bold);
    recentColumn->addWidget(header);
    recentRowsLayout_ = new QVBoxLayout;
    recentRowsLayout_->setSpacing(2);
    recentColumn->addLayout(recentRowsLayout_);
    recentBlock_->hide();
    stack->addWidget(recentBlock_);
    stack->addStretch(1);

    setWidget(page_);
    // columns_ starts at 0 and the computed count is at least 1, so this first call always fills
    // the grid. It comes after setWidget() because it works with the viewport and the finished
    // page.
    layOutCards();
    connect(&app_, &AppModel::activeScanChanged, this, &WelcomeView::followScan);
    connect(&app_, &AppModel::listsChanged, this, &WelcomeView::refreshRecentFolders);
    // Both are called once by hand, as the signals connected above tell only of later changes.
    followScan();
    refreshRecentFolders();
}

std::vector<RecentFolderRow*> WelcomeView::recentRows() const {
    std::vector<RecentFolderRow*> rows;
    // isHidden() looks at the block's own flag, not at whether the window is on screen, so the
    // rows are also reported before the view is first shown.
    if (recentBlock_->isHidden()) return rows;
    for (int i = 0; i < recentRowsLayout_->count(); ++i)
        if (auto* row = qobject_cast<RecentFolderRow*>(recentRowsLayout_->itemAt(i)->widget()))
            rows.push_back(row);
    return rows;
}

void WelcomeView::refreshRecentFolders() {
    // Numbers each request so that a late answer can be told apart. If request 2 is made before
    // the answer to 1 arrives, that answer finds recentRequest_ at 2 and is dropped, leaving the
    // newer one to fill the rows.
    const uint64_t request = ++recentRequest_;
    app_.recentFolders(kRecentLimit, this, [this, request](std::vector<FilePath> folders) {
        if (request == recentRequest_) showRecentFolders(folders);
    });
}

void WelcomeView::showRecentFolders(const std::vector<FilePath>& folders) {
    // takeAt() hands over the item and returns null once the layout is empty. The item doesn't own
    // its widget, so both are deleted. The rows go at once, so this must not be called from within
    // a row's own event.
    while (QLayoutItem* item = recentRowsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Taken once, so the rows of one list are all described against the same places.
    const VolumePlaces places = VolumePlaces::system();
    for (const FilePath& folder : folders) {
        auto* row = new RecentFolderRow(
            folder, QString::fromStdString(recentFolderLocation(folder, places)), recentBlock_);
        // The folder is captured by value, since `folders` may not outlive this call.
        connect(row, &QAbstractButton::clicked, this,
                [this, folder] { app_.scanRecentFolder(folder); });
        recentRowsLayout_->addWidget(row);
    }
    // Hides the heading along with the rows when there is nothing to offer.
    recentBlock_->setVisible(!folders.empty());
    // New rows start enabled; this disables them if a scan is already running.
    followScan();
    emit recentFoldersShown();
}

// Reaches the cards and whichever recent rows exist now. The drop zone follows the same signal for
// its own buttons.
void WelcomeView::followScan() {
    const bool idle = app_.activeScan() == nullptr;
    for (TemplateCard* card : cards_) card->setEnabled(idle);
    for (int i = 0; i < recentRowsLayout_->count(); ++i)
        if (QWidget* row = recentRowsLayout_->itemAt(i)->widget()) row->setEnabled(idle);
}

// Finds how many cards fit side by side and refills the grid only when that number changes, which
// keeps the repeated calls during a resize cheap.
void WelcomeView::layOutCards() {
    const int available = std::max(0, viewport()->width() - 2 * kPadding);
    const int width = std::min(available, kMaxWidth - 2 * kPadding);
    // n cards need n * 160 + (n - 1) * 12 px, so n is (width + 12) / 172 rounded down. A 500 px
    // viewport leaves 436, and 448 / 172 gives 2 columns. The lower bound of 1 covers a very
    // narrow view and also keeps the division below from meeting zero when there are no cards.
    const int columns = std::max(
        1, std::min(int(cards_.size()), (width + kCardSpacing) / (kCardMinWidth + kCardSpacing)));
    if (columns == columns_) return;
    columns_ = columns;
    for (TemplateCard* card : cards_) grid_->removeWidget(card);
    // Columns no longer used go back to stretch 0, or they would keep a share of the width. Four
    // is the most that fits: the width is capped at 760 - 64 = 696, and 708 / 172 gives 4. Raising
    // kMaxWidth or narrowing the cards would need a higher bound here.
    for (int c = 0; c < 4; ++c) grid_->setColumnStretch(c, c < columns ? 1 : 0);
    // Fills row by row: with 3 columns, card 5 goes to row 1, column 2, counting from 0.
    for (size_t i = 0; i < cards_.size(); ++i)
        grid_->addWidget(cards_[i], int(i) / columns, int(i) % columns);
    // The new columns change the page's least size, but the page's layout
    // keeps the old one until it is told, and the scroll area sized the page
    // before the viewport took its new width: invalidate the layouts from the
    // grid up, then ask the scroll area to size the page again once they
    // have run (its request is queued after theirs).
    for (QWidget* holder = grid_->parentWidget(); holder && holder != page_;
         holder = holder->parentWidget())
        holder->updateGeometry();
    // The loop stops short of page_, so its layout is told separately.
    page_->layout()->invalidate();
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

void WelcomeView::changeEvent(QEvent* event) {
    QScrollArea::changeEvent(event);
    // The children take the new palette after this widget: set their
    // secondary colours again once they have it.
    if (event->type() == QEvent::PaletteChange && !secondaryPending_) {
        // Several palette events before the queued call runs share one pass over the children.
        secondaryPending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the pass, so a palette change that arrives during it can queue
                // another.
                secondaryPending_ = false;
                for (QWidget* child : findChildren<QWidget*>())
                    if (child->property(kWelcomeSecondaryRole).isValid())
                        welcomeApplySecondary(child);
            },
            Qt::QueuedConnection);
    }
}

// A spontaneous show comes from the window system, for instance when a minimised window returns.
// It lays out the cards but doesn't ask for the folders again.
void WelcomeView::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    layOutCards();
    // Each showing offers what is on disk now: a folder moved away goes.
    if (!event->spontaneous()) refreshRecentFolders();
}

// The base class handles the event first and its answer is returned unchanged; the cards only
// react to the new width.
bool WelcomeView::viewportEvent(QEvent* event) {
    const bool handled = QScrollArea::viewportEvent(event);
    if (event->type() == QEvent::Resize) layOutCards();
    return handled;
}

}  // namespace kel

/*
 * Shows one member of a duplicate set as a row and turns its switch, buttons and menu into calls
 * on the model and the desktop. The mark is not stored here: a change goes to the model through
 * changeMark, and follow() reads the result back when the model signals. The stored record comes
 * later through setRecord and adds the creation date and a more exact scan root. The layout gives
 * up the thumbnail and the dates by hand in fitToWidth, which runs again whenever the row's width,
 * the names' room or the record changes.
 */
#include "app/duplicates/widgets/CopyRow.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

#include "app/duplicates/DuplicatesTexts.h"
#include "app/duplicates/widgets/DuplicatesStyle.h"
#include "app/model/ScopedAccess.h"
#include "app/window/widgets/WindowIcons.h"
#include "model/ShownText.h"

namespace kel {

namespace {

// The button shows no text, so the title also becomes its accessible name; without it a screen
// reader would have nothing to read out.
QToolButton* symbolButton(const char* symbol, const char* title, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(symbolIcon(symbol));
    button->setAutoRaise(true);
    button->setToolTip(title);
    button->setAccessibleName(title);
    return button;
}

}  // namespace

// `member` is an index into group->members and must be in range, since member() doesn't check it.
// The row shares ownership of the group, so the reference that member() returns stays valid for
// the row's lifetime. The parameter hides the method of the same name, hence `this->member()` in
// the body.
CopyRow::CopyRow(DuplicatesModel& model, std::shared_ptr<const DuplicateGroup> group, size_t member,
                 CopyThumbnailImages& images, Desktop& desktop, QWidget* parent)
    : QWidget(parent), model_(model), group_(std::move(group)), member_(member), desktop_(desktop) {
    setObjectName("copyRow");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 6, 3);
    row->setSpacing(10);

    toggle_ = new KeepBinToggle(this);
    connect(toggle_, &KeepBinToggle::changeRequested, this, &CopyRow::changeMark);
    row->addWidget(toggle_);

    thumbnail_ = new CopyThumbnail(
        images, 32, [this] { return scanRoot(); }, this);
    // record_ is still empty here, so a load started by this call gets the list's first root, or
    // none.
    thumbnail_->setPath(this->member().path.bytes());
    row->addWidget(thumbnail_);

    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    name_ = new ElidedLabel(Qt::ElideMiddle, this);
    name_->setObjectName("copyName");
    name_->setFullText(qt(visibleFormatting(this->member().path.name())));
    names->addWidget(name_);
    folder_ = new ElidedLabel(Qt::ElideLeft, this);
    folder_->setObjectName("copyFolder");
    folder_->setFont(captionFont(font()));
    folder_->setFullText(qt(visibleFormatting(model_.folderLabel(this->member().path).text())));
    folder_->setToolTip(qt(visibleFormatting(this->member().path.parent().text())));
    names->addWidget(folder_);
    // Shortened like the name above it, so that it never runs into the
    // dates beside it in a narrow window.
    sameFile_ = new ElidedLabel(Qt::ElideMiddle, this);
    sameFile_->setObjectName("copySameFile");
    sameFile_->setFont(captionFont(font()));
    const std::optional<std::string> same = sameFileCaption(*group_, this->member());
    sameFile_->setFullText(same ? qt(*same) : QString());
    sameFile_->setVisible(same.has_value());
    names->addWidget(sameFile_);
    row->addLayout(names, 1);

    auto* dates = new QVBoxLayout;
    dates->setSpacing(2);
    // The dates give way to the name and the folder: they take what those
    // leave, at most a quarter of the row beside a shortened name, and are
    // shortened at their end beyond it (fitToWidth).
    modified_ = new ElidedLabel(Qt::ElideRight, this);
    modified_->setObjectName("copyModified");
    created_ = new ElidedLabel(Qt::ElideRight, this);
    created_->setObjectName("copyCreated");
    for (QLabel* label : {modified_, created_}) {
        label->setFont(captionFont(font()));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        dates->addWidget(label);
    }
    modified_->setFullText(qt(copyModifiedText(this->member(), ValueFormatter::shared())));
    // Stays hidden until setRecord brings a creation date; the modification date is already known
    // from the group's member.
    created_->hide();
    row->addLayout(dates);

    reveal_ = symbolButton("folder", CopyRowTexts::kReveal, this);
    connect(reveal_, &QToolButton::clicked, this, &CopyRow::reveal);
    row->addWidget(reveal_);
    open_ = symbolButton("arrow.up.forward.app", CopyRowTexts::kOpen, this);
    connect(open_, &QToolButton::clicked, this, &CopyRow::openCopy);
    row->addWidget(open_);

    connect(&model_, &DuplicatesModel::markedChanged, this, &CopyRow::follow);
    connect(&model_, &DuplicatesModel::revisionChanged, this, &CopyRow::follow);
    // The signals above only report later changes, so the first state has to be read here.
    follow();
}

bool CopyRow::isMarked() const {
    return model_.marked().count(member().recordID) > 0;
}

// May be called again with another record or with none. Without a creation date the old text stays
// in the label, but hasCreated_ keeps it out of sight and out of the width sums and the tool tip.
void CopyRow::setRecord(std::optional<FileRecord> record) {
    record_ = std::move(record);
    std::optional<CellValue> created;
    if (record_) created = record_->value(ColumnID::dateCreated);
    hasCreated_ = created.has_value();
    created_->setVisible(hasCreated_ && datesShown_);
    if (created)
        created_->setFullText(
            qt("Created " + ValueFormatter::shared().text(created, ColumnID::date)));
    // The new date can be wider than the modification date, so whether both still fit has to be
    // decided again.
    fitToWidth();
}

// Gives none while there is no list, or its info or roots are missing; callers pass that on as it
// is.
std::optional<FilePath> CopyRow::scanRoot() const {
    if (record_ && !record_->scanRoot.empty()) return record_->scanRoot;
    const ListViewModel* list = model_.list();
    if (!list || !list->info() || list->info()->roots.empty()) return std::nullopt;
    return list->info()->roots.front();
}

// Rebuilds the whole look from the model's marks and the current palette, and keeps nothing from
// the last call. That is why the same method can serve mark changes, revisions and palette
// changes.
void CopyRow::follow() {
    const bool marked = isMarked();
    toggle_->setMarked(marked);
    QFont font = name_->font();
    font.setStrikeOut(marked);
    name_->setFont(font);
    setTextColor(name_,
                 marked ? secondaryTextColor(palette()) : palette().color(QPalette::WindowText));
    for (QLabel* label : {static_cast<QLabel*>(folder_), static_cast<QLabel*>(sameFile_),
                          static_cast<QLabel*>(modified_), static_cast<QLabel*>(created_)})
        setTextColor(label, secondaryTextColor(palette()));
    setAccessibleName(qt(copyRowAccessibleName(member(), marked)));
}

void CopyRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitToWidth();
}

// isHidden() tells whether the label itself was hidden, whereas isVisible() would also be false as
// long as the row is not on screen, and the caption would then be missed when a new row is
// measured.
int CopyRow::namesWidth() const {
    int widest = std::max(name_->sizeHint().width(), folder_->sizeHint().width());
    if (!sameFile_->isHidden()) widest = std::max(widest, sameFile_->sizeHint().width());
    return widest;
}

void CopyRow::setNamesRoom(int width) {
    // The set detail calls this for each row whenever its viewport is resized, mostly with an
    // unchanged width, so equal values stop here.
    if (width == namesRoom_) return;
    namesRoom_ = width;
    fitToWidth();
}

// Shares out the width in order: names, thumbnail, dates. Say the row is 600 wide, the switch 80,
// each button 24 and the names want 350. Then room is 600 - 12 - 80 - 48 - 30 = 430 and names is
// cut to 300. The thumbnail needs 42, and 388 is enough, so it shows. That leaves 430 - 42 - 300 -
// 10 = 78 for the dates. If 14 average characters take 98 and the date is wider than that, the
// dates are hidden and go into the tool tip.
void CopyRow::fitToWidth() {
    const QHBoxLayout* row = static_cast<QHBoxLayout*>(layout());
    const int spacing = row->spacing();
    const QMargins margins = row->contentsMargins();
    // The room beside the switch and the two buttons, with a space between
    // each two of them.
    const int room = width() - margins.left() - margins.right() - toggle_->sizeHint().width() -
                     reveal_->sizeHint().width() - open_->sizeHint().width() - 3 * spacing;
    // Very long names leave half the row to the rest.
    const int wanted = std::max(namesRoom_, namesWidth());
    const int names = std::min(wanted, width() / 2);
    const int picture = thumbnail_->sizeHint().width() + spacing;
    const bool pictureShown = room - picture >= names;
    const int left = room - (pictureShown ? picture : 0) - names - spacing;
    int dates = modified_->sizeHint().width();
    if (hasCreated_) dates = std::max(dates, created_->sizeHint().width());
    // Beside a shortened name the dates take at most a quarter of the row.
    dates = std::min({dates, left, names < wanted ? width() / 4 : left});
    // A date counts as readable at 14 average characters, or at its full width if it is shorter
    // than that, so a short date is not hidden although it fits whole.
    const int readable =
        std::min(modified_->sizeHint().width(), modified_->fontMetrics().averageCharWidth() * 14);
    datesShown_ = dates >= readable;
    thumbnail_->setVisible(pictureShown);
    modified_->setVisible(datesShown_);
    created_->setVisible(datesShown_ && hasCreated_);
    // In a very narrow row `left`, and with it `dates`, can fall below zero, which is no valid
    // maximum width for a widget.
    for (ElidedLabel* label : {modified_, created_}) label->setMaximumWidth(std::max(1, dates));
    QString dateLines = modified_->fullText();
    if (hasCreated_) dateLines += "\n" + created_->fullText();
    setToolTip(datesShown_ ? QString() : dateLines);
}

void CopyRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The label colours were worked out from the old palette and set explicitly, so they don't
    // change by themselves.
    if (event->type() == QEvent::PaletteChange) follow();
}

void CopyRow::changeMark(bool marked) {
    // The model gets all members of the set along with this one, so that it can judge the mark
    // against the other copies.
    if (!model_.setMarked(member(), group_->members, marked)) QApplication::beep();
}

void CopyRow::reveal() {
    const FilePath path = member().path;
    // The access object lives until the end of the function and so spans the desktop call; as an
    // unnamed temporary it would be gone before it.
    ScopedAccess access({path}, {scanRoot()}, model_.app().folderAccess());
    desktop_.reveal(path);
}

void CopyRow::openCopy() {
    const FilePath path = member().path;
    ScopedAccess access({path}, {scanRoot()}, model_.app().folderAccess());
    if (!desktop_.open(path)) QApplication::beep();
}

// The actions belong to `owner`, so the caller decides how long they live; contextMenuEvent passes
// its local menu, and they go with it. The mark is captured when the actions are made, so the
// first action does what its text says even if the mark changes while the menu is open.
std::vector<QAction*> CopyRow::menuActions(QObject* owner) {
    const bool marked = isMarked();
    auto* mark =
        new QAction(marked ? CopyRowTexts::kKeepThisCopy : CopyRowTexts::kMoveThisCopy, owner);
    connect(mark, &QAction::triggered, this, [this, marked] { changeMark(!marked); });
    auto* divider = new QAction(owner);
    divider->setSeparator(true);
    auto* reveal = new QAction(CopyRowTexts::kReveal, owner);
    connect(reveal, &QAction::triggered, this, &CopyRow::reveal);
    auto* open = new QAction(CopyRowTexts::kOpen, owner);
    connect(open, &QAction::triggered, this, &CopyRow::openCopy);
    return {mark, divider, reveal, open};
}

void CopyRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    for (QAction* action : menuActions(&menu)) menu.addAction(action);
    menu.exec(event->globalPos());
}

}  // namespace kel

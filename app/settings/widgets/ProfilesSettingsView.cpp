/*
 * Builds a two-pane tab: a preset list with its button bar on the left, and on the right a stack
 * that shows either an empty notice or one editor. The preset being edited is held in editingID_,
 * apart from the store's selected preset; setEditingID changes it, then refills the list and
 * brings the editor in line. Signals from the store lead to the same refreshes, so the buttons
 * change the store and leave most redrawing to those signals. The list is cleared and rebuilt on
 * each refill, with filling_ set so that the selection changes this causes aren't taken for the
 * user's.
 */
#include "app/settings/widgets/ProfilesSettingsView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/settings/ProfileEditorModel.h"
#include "app/settings/widgets/ProfileEditor.h"
#include "app/settings/widgets/SettingsLook.h"
#include "app/window/Prompts.h"
#include "app/window/widgets/DialogPrompts.h"
#include "app/window/widgets/WindowIcons.h"
#include "usecases/ProfileStore.h"

namespace kel {

namespace {

constexpr int kIdRole = Qt::UserRole + 1;
// True on the row of the preset the next scan uses.
constexpr int kNextScanRole = Qt::UserRole + 2;

// A preset's row: its icon and name, and the checkmark at the trailing
// edge, in the secondary colour, on the preset the next scan uses.
class PresetRowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The base class paints first, so the checkmark lies on top of the row's background and
        // selection highlight.
        QStyledItemDelegate::paint(painter, option, index);
        if (!index.data(kNextScanRole).toBool()) return;
        // On a selected row the mark takes the highlight's own text colour, since the placeholder
        // colour is meant for the normal background.
        const bool selected = option.state & QStyle::State_Selected;
        const QColor color =
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText);
        const int size = 14;
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap check = tintedIcon(settingsIcon("checkmark"), size, ratio, color);
        // With a row from x 0, 200 wide, right() is 199, so the mark starts at 199 - 14 - 8 = 177.
        painter->drawPixmap(option.rect.right() - size - 8, option.rect.center().y() - size / 2,
                            check);
    }
};

QToolButton* barButton(const char* symbol, const QString& tip, const QString& name,
                       QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(tintedSettingsIcon(symbol, parent->palette().color(QPalette::ButtonText)));
    button->setAutoRaise(true);
    button->setToolTip(tip);
    // The button shows just an icon, so a screen reader needs this name.
    button->setAccessibleName(name);
    return button;
}

QWidget* emptyState(QWidget* parent) {
    auto* empty = new QWidget(parent);
    auto* layout = new QVBoxLayout(empty);
    // This stretch and its twin after the labels share the spare height, which keeps the block
    // centred vertically.
    layout->addStretch(1);
    auto* icon = new QLabel(empty);
    icon->setPixmap(tintedIcon(settingsIcon("slider.horizontal.3"), 40, icon->devicePixelRatioF(),
                               icon->palette().color(QPalette::PlaceholderText)));
    icon->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel("No Profile Selected", empty);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    QLabel* description = secondaryLabel("Select a profile to edit it.", empty);
    description->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    layout->addWidget(title);
    layout->addWidget(description);
    layout->addStretch(1);
    return empty;
}

}  // namespace

ProfilesSettingsView::ProfilesSettingsView(AppModel& app, Prompts* prompts, QWidget* parent)
    : QWidget(parent), app_(app), prompts_(prompts) {
    setObjectName("profilesSettings");
    // Without prompts from the caller the view makes and owns its own. From here on prompts_ is
    // set in both cases, and the rest of the class uses just that pointer.
    if (!prompts_) {
        ownPrompts_ = std::make_unique<DialogPrompts>(this);
        prompts_ = ownPrompts_.get();
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* left = new QWidget(this);
    left->setFixedWidth(200);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    list_ = new QListWidget(left);
    list_->setObjectName("profileList");
    list_->setAccessibleName("Profiles");
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // A view doesn't take ownership of its delegate; having list_ as parent is what frees it.
    list_->setItemDelegate(new PresetRowDelegate(list_));
    column->addWidget(list_, 1);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(6, 6, 6, 6);
    bar->setSpacing(0);
    duplicate_ =
        barButton("plus.square.on.square", "Duplicate the profile", "Duplicate profile", left);
    delete_ = barButton("minus", "Delete the profile", "Delete profile", left);
    more_ = barButton("ellipsis.circle", QString(), "More", left);
    more_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(more_);
    menu->addAction("Restore Built-in Profiles", this, &ProfilesSettingsView::restoreBuiltIns);
    more_->setMenu(menu);
    bar->addWidget(duplicate_);
    bar->addWidget(delete_);
    bar->addStretch(1);
    bar->addWidget(more_);
    column->addLayout(bar);
    row->addWidget(left);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    row->addWidget(divider);

    auto* right = new QWidget(this);
    pane_ = new QStackedLayout(right);
    empty_ = emptyState(right);
    pane_->addWidget(empty_);
    row->addWidget(right, 1);

    ProfileStore& store = app_.profiles();
    connect(duplicate_, &QToolButton::clicked, this, &ProfilesSettingsView::duplicateSelected);
    connect(delete_, &QToolButton::clicked, this, &ProfilesSettingsView::askToDelete);
    // An edit in the editor can come back through this signal. The refill is needed for a changed
    // name or icon, while showEditor leaves the editor alone as long as the preset and the
    // revision are the same.
    connect(&store, &ProfileStore::presetsChanged, this, [this] {
        fillList();
        showEditor();
    });
    // The selected preset affects the checkmark and its descriptions in the list, not the editor.
    connect(&store, &ProfileStore::selectedIDChanged, this, &ProfilesSettingsView::fillList);
    connect(&store, &ProfileStore::revisionChanged, this, &ProfilesSettingsView::showEditor);
    connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (filling_) return;
        // The id is read from the item before the call, because setEditingID refills the list and
        // so deletes that item.
        setEditingID(item ? Uuid::parse(item->data(kIdRole).toString().toStdString())
                          : std::nullopt);
    });
    // No preset is being edited yet, so this shows the list without a current row beside the empty
    // state; showEvent then picks one.
    fillList();
    showEditor();
}

// Defined here, where Prompts is a complete type; the header just declares it, and the unique_ptr
// needs the full type to delete it.
ProfilesSettingsView::~ProfilesSettingsView() = default;

void ProfilesSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The tab opens on the preset the next scan uses.
    if (!editingID_) setEditingID(app_.profiles().selectedID());
    // The keyboard starts in the list.
    list_->setFocus(Qt::OtherFocusReason);
}

// The early return matters beyond saving work: a refresh for an unchanged id would rebuild the
// list for nothing. An id the store doesn't know is accepted and leads to the empty state.
void ProfilesSettingsView::setEditingID(std::optional<Uuid> id) {
    if (id == editingID_) return;
    editingID_ = std::move(id);
    fillList();
    showEditor();
}

void ProfilesSettingsView::fillList() {
    const ProfileStore& store = app_.profiles();
    // Clearing the list and setting its current item both emit currentItemChanged. Without the
    // flag, the clear would arrive as "no item", reset editingID_ and enter this method again.
    filling_ = true;
    list_->clear();
    for (const ScanPreset& preset : store.presets()) {
        auto* item = new QListWidgetItem(settingsIcon(preset.symbol),
                                         QString::fromStdString(preset.name), list_);
        const QString id = QString::fromStdString(preset.id.text());
        item->setData(kIdRole, id);
        if (preset.id == store.selectedID()) {
            item->setData(kNextScanRole, true);
            item->setData(Qt::AccessibleDescriptionRole, QString(kUsedForNextScan));
            item->setToolTip(kUsedForNextScan);
        }
        // The clear dropped the current row, so it is found again by id, which also works when the
        // order has changed.
        if (editingID_ && preset.id == *editingID_) list_->setCurrentItem(item);
    }
    if (!editingID_) list_->setCurrentItem(nullptr);
    filling_ = false;
    showButtons();
}

void ProfilesSettingsView::showButtons() {
    duplicate_->setEnabled(editingID_.has_value());
    // The last preset can't be deleted: with two the button is enabled, with one it isn't.
    // askToDelete applies the same limit.
    delete_->setEnabled(editingID_.has_value() && app_.profiles().presets().size() >= 2);
}

void ProfilesSettingsView::showEditor() {
    ProfileStore& store = app_.profiles();
    // An id whose preset is gone from the store is treated like no id at all.
    const std::optional<ScanPreset> preset = editingID_ ? store.preset(*editingID_) : std::nullopt;
    if (!preset) {
        editorIdentity_.reset();
        if (editor_) {
            pane_->removeWidget(editor_);
            // Deletion waits for the event loop, since the change that led here may have started
            // in one of this editor's own controls, whose handler is still running.
            editor_->deleteLater();
            editor_ = nullptr;
        }
        pane_->setCurrentWidget(empty_);
        showButtons();
        return;
    }
    const std::pair<Uuid, int64_t> identity{preset->id, store.revision()};
    // For the same preset at revision 3, a further call keeps the editor, along with its focus and
    // cursor; at revision 4 it is replaced, so its controls are filled from the store again.
    if (editor_ && editorIdentity_ == identity) return;
    if (editor_) {
        pane_->removeWidget(editor_);
        editor_->deleteLater();
    }
    editorIdentity_ = identity;
    editor_ = new ProfileEditor(store, app_.columns(), *preset, this);
    pane_->addWidget(editor_);
    pane_->setCurrentWidget(editor_);
    // Tab goes from the bar on into the editor, made after everything else.
    QWidget* previous = more_;
    // Each call links one pair, so a chain of A, B, C gives more_ to A, A to B and B to C.
    for (QWidget* next : editor_->focusChain()) {
        setTabOrder(previous, next);
        previous = next;
    }
    showButtons();
}

void ProfilesSettingsView::duplicateSelected() {
    if (!editingID_) return;
    // When the store returns no copy, the current preset stays in the editor.
    if (std::optional<ScanPreset> copy = app_.profiles().duplicate(*editingID_))
        setEditingID(copy->id);
}

void ProfilesSettingsView::askToDelete() {
    // The button's enabled state isn't enough, as this method is public and can be called without
    // it.
    if (!editingID_ || app_.profiles().presets().size() < 2) return;
    const std::optional<ScanPreset> preset = app_.profiles().preset(*editingID_);
    if (!preset) return;
    Confirmation question;
    question.message = profileDeleteTitle(preset);
    question.informativeText = profileDeleteMessage(*preset);
    question.confirmButton = "Delete";
    question.destructive = true;
    // The answer may come after the view is gone; the guarded pointer is then null and the
    // callback does nothing.
    QPointer<ProfilesSettingsView> self(this);
    // Copied so that the answer applies to the preset named in the question, even if another has
    // been chosen meanwhile.
    const Uuid id = preset->id;
    prompts_->confirm(question, [self, id](bool confirmed) {
        if (!self || !confirmed) return;
        ProfileStore& store = self->app_.profiles();
        store.deletePreset(id);
        // The selected id is read after the deletion, which may have changed it.
        self->setEditingID(store.selectedID());
    });
}

// No refresh is needed here, as the store's signals connected in the constructor bring it about.
void ProfilesSettingsView::restoreBuiltIns() {
    app_.profiles().restoreBuiltIns();
}

}  // namespace kel

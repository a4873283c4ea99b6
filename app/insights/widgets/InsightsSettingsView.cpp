/*
 * Builds a pane that edits the arrangement of sections without holding one of its own. Drags and
 * Ctrl+arrow steps go through the model's moveSections(), while the remove buttons, the menu and
 * the restore button call the store directly. The list then follows through its model, and a model
 * reset makes the pane put back the row widgets and the current row. Sections are remembered by id
 * across such changes, because row numbers shift. Two small subclasses supply what the stock
 * widgets lack: type-ahead in the menu, and drops and key steps handed to callbacks.
 */
#include "app/insights/widgets/InsightsSettingsView.h"

#include <QDropEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <functional>

#include "app/history/widgets/InsightStyle.h"
#include "app/insights/BreakdownMenu.h"
#include "app/insights/InsightsContentTexts.h"
#include "app/insights/widgets/InsightsContents.h"
#include "app/list/ColumnLayoutStore.h"
#include "app/model/AppModel.h"
#include "app/window/widgets/WindowIcons.h"

// Stands outside the namespace because Q_INIT_RESOURCE can't be used inside one.
static void initInsightsIcons() {
    Q_INIT_RESOURCE(InsightsIcons);
}

namespace kel {

namespace {

constexpr int kTypeAheadPause = 1000;  // ms between keys that still extend the typed text

QIcon removeBreakdownIcon() {
    // The static initialiser registers the icon resource once, at the first call and before the
    // lookup below needs its path. The comma expression turns the void call into a value that can
    // initialise the bool.
    static const bool registered = (initInsightsIcons(), true);
    (void)registered;
    static constexpr std::array<WindowIconEntry, 1> table = {{
        {"minus.circle", "list-remove", ":/kelvane/insights/minus-circle.svg"},
    }};
    return symbolIconFrom(table, "minus.circle");
}

// A menu that picks the first enabled item whose title begins with the
// letters typed in quick succession, so a long menu is quick to reach by
// keyboard.
class TypeAheadMenu : public QMenu {
  public:
    using QMenu::QMenu;

  protected:
    // Takes single printable characters typed without Ctrl or Alt; Space, arrows, Enter and Escape
    // go on to QMenu. With the titles "Camera" and "Codec", "c" picks Camera and a quick "o" makes
    // "co", which picks Codec. If the longer text matches nothing, the last letter is tried alone
    // and starts a new text, so "c" typed twice stays on Camera. A letter without any match leaves
    // the active item as it is.
    void keyPressEvent(QKeyEvent* event) override {
        const QString text = event->text();
        const bool typing = text.size() == 1 && text.at(0).isPrint() && !text.at(0).isSpace() &&
                            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (!typing) return QMenu::keyPressEvent(event);
        if (!typed_.isValid() || typed_.elapsed() > kTypeAheadPause) buffer_.clear();
        // Restarted at each letter, so the pause is measured from the previous key and not from
        // the first one.
        typed_.start();
        buffer_ += text;
        if (QAction* found = firstStartingWith(buffer_)) {
            setActiveAction(found);
        } else if (QAction* again = firstStartingWith(text)) {
            buffer_ = text;
            setActiveAction(again);
        }
    }

  private:
    QAction* firstStartingWith(const QString& prefix) const {
        // Goes in menu order, ignoring case. Disabled items are passed over, which keeps the group
        // titles from being picked.
        for (QAction* action : actions())
            if (action->isEnabled() && !action->isSeparator() &&
                action->text().startsWith(prefix, Qt::CaseInsensitive))
                return action;
        return nullptr;
    }

    QString buffer_;
    QElapsedTimer typed_;
};

// The section list: drops and Ctrl+Up/Down go to the pane, which moves the
// sections in the store (the model then follows); Qt's own row moving is
// never used.
class SectionListView : public QTreeView {
  public:
    SectionListView(std::function<void(int row, int destination)> drop,
                    std::function<void(int step)> step, QWidget* parent)
        : QTreeView(parent), drop_(std::move(drop)), step_(std::move(step)) {}

  protected:
    // Turns the drop point into a gap between rows, counted before the dragged row leaves its
    // place: 0 is above the first row and rowCount() below the last. With row 2 covering y 40 to
    // 59 its centre is 49, so a drop at 45 gives gap 2 and one at 52 gives gap 3. A drop below the
    // rows gives rowCount(). Drags from other widgets are refused. The dragged row is taken to be
    // the current one, which holds because the list selects single rows.
    void dropEvent(QDropEvent* event) override {
        if (event->source() != this) return event->ignore();
        const QModelIndex from = currentIndex();
        const QPoint at = event->position().toPoint();
        const QModelIndex target = indexAt(at);
        int destination = model()->rowCount();
        if (target.isValid()) {
            const QRect rect = visualRect(target);
            destination = at.y() < rect.center().y() ? target.row() : target.row() + 1;
        }
        // Copy, so the drag's source removes nothing once it returns.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        // The base class's dropEvent isn't called, so its clean-up of scrolling, drag state and
        // drop indicator is done here. It comes before the callback, which may change the model.
        stopAutoScroll();
        setState(NoState);
        viewport()->update();
        if (from.isValid()) drop_(from.row(), destination);
    }
    // The modifiers must be exactly Ctrl; with Shift added, the key goes to the tree view as
    // usual.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->modifiers() == Qt::ControlModifier &&
            (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
            step_(event->key() == Qt::Key_Up ? -1 : 1);
            return;
        }
        QTreeView::keyPressEvent(event);
    }

  private:
    std::function<void(int, int)> drop_;
    std::function<void(int)> step_;
};

}  // namespace

InsightsSettingsView::InsightsSettingsView(AppModel& app, QWidget* parent)
    : QWidget(parent), app_(app), model_(new InsightSectionsModel(app.insightSections(), this)) {
    setObjectName("insightsSettings");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kInset, kInset, kInset, kInset);
    column->setSpacing(kSpacing);

    QLabel* intro = InsightsContents::secondaryContentLabel(InsightsContentTexts::kSettingsIntro,
                                                            InsightFont::body, this);
    intro->setWordWrap(true);
    intro->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(intro);

    list_ = new SectionListView(
        [this](int row, int destination) {
            // The id is read before the move, as the row may hold another section afterwards.
            const std::string id = model_->idAt(row);
            model_->moveSections({size_t(row)}, size_t(destination));
            selectID(id);
        },
        [this](int step) { moveSelected(step); }, this);
    list_->setObjectName("insightSections");
    list_->setAccessibleName("Sections");
    list_->setModel(model_);
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setUniformRowHeights(true);
    list_->setAlternatingRowColors(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setDragEnabled(true);
    list_->setAcceptDrops(true);
    list_->setDropIndicatorShown(true);
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    list_->setDefaultDropAction(Qt::MoveAction);
    list_->setMinimumHeight(kListMinimumHeight);
    // The title column takes the spare width, so the last column must not stretch too. The modes
    // are set per column and need the columns to exist, hence after setModel().
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(InsightSectionsModel::TitleColumn, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(InsightSectionsModel::BreakdownColumn,
                                          QHeaderView::ResizeToContents);
    column->addWidget(list_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(kSpacing);
    add_ = new QPushButton(InsightsContentTexts::kAddBreakdown, this);
    add_->setObjectName("addBreakdown");
    add_->setToolTip(InsightsContentTexts::kAddBreakdownHelp);
    menu_ = new TypeAheadMenu(add_);
    menu_->setObjectName("addBreakdownMenu");
    add_->setMenu(menu_);
    connect(menu_, &QMenu::aboutToShow, this, &InsightsSettingsView::rebuildMenu);
    buttons->addWidget(add_);
    buttons->addStretch(1);
    restore_ = new QPushButton(InsightsContentTexts::kRestoreDefaults, this);
    restore_->setObjectName("restoreDefaults");
    restore_->setToolTip(InsightsContentTexts::kRestoreDefaultsHelp);
    connect(restore_, &QPushButton::clicked, this,
            [this] { app_.insightSections().restoreDefaults(); });
    buttons->addWidget(restore_);
    column->addLayout(buttons);

    QLabel* footnote = InsightsContents::secondaryContentLabel(
        InsightsContentTexts::kSettingsFootnote, InsightFont::caption, this);
    footnote->setWordWrap(true);
    column->addWidget(footnote);

    // A reset (another arrangement) drops the index widgets and the
    // selection: both are put back.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // The id is taken while the current index is still valid and travels in a connection that
        // fires once, so a later reset can't bring back an old selection. The list connected to
        // modelReset earlier, in setModel(), so it has already dropped its old widgets when this
        // handler places new ones.
        const std::string id = selectedID();
        connect(
            model_, &QAbstractItemModel::modelReset, this,
            [this, id] {
                placeRemoveButtons();
                if (!id.empty()) selectID(id);
            },
            Qt::SingleShotConnection);
    });
    // The rows present from the start came without a reset, so their buttons are placed here.
    placeRemoveButtons();
    if (model_->rowCount() > 0) list_->setCurrentIndex(model_->index(0, 0));
}

void InsightsSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    list_->setFocus(Qt::OtherFocusReason);
}

// The width follows the layout, while the height is fixed so that the number of sections doesn't
// change it.
QSize InsightsSettingsView::sizeHint() const {
    return QSize(QWidget::sizeHint().width(), kHeight);
}

void InsightsSettingsView::placeRemoveButtons() {
    for (int row = 0; row < model_->rowCount(); ++row) {
        const QModelIndex cell = model_->index(row, InsightSectionsModel::BreakdownColumn);
        if (!cell.data(InsightSectionsModel::IsBreakdownRole).toBool()) {
            // A null widget clears whatever the cell held before.
            list_->setIndexWidget(cell, nullptr);
            continue;
        }
        const QString title =
            model_->index(row, InsightSectionsModel::TitleColumn).data().toString();
        const std::string id = model_->idAt(row);
        // Made without a parent because setIndexWidget() below hands it to the list, which also
        // deletes the widget it replaces.
        auto* box = new QWidget;
        // Left unfilled so that the row's alternating colour shows through.
        box->setAutoFillBackground(false);
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(6, 0, 2, 0);
        line->setSpacing(6);
        QLabel* kind = InsightsContents::secondaryContentLabel(InsightsContentTexts::kBreakdown,
                                                               InsightFont::caption, box);
        // The helper's labels wrap; this one must stay on one line for the column to be sized to
        // its contents.
        kind->setWordWrap(false);
        line->addWidget(kind);
        auto* remove = new QToolButton(box);
        remove->setObjectName("removeBreakdown");
        remove->setAutoRaise(true);
        remove->setIcon(removeBreakdownIcon());
        remove->setToolTip(InsightsContentTexts::kRemoveHelp);
        remove->setAccessibleName(InsightsContentTexts::kRemovePrefix + title);
        // Captures the id and not the row, which may belong to another section by the time of the
        // click.
        connect(remove, &QToolButton::clicked, this,
                [this, id] { app_.insightSections().removeColumn(id); });
        line->addWidget(remove);
        list_->setIndexWidget(cell, box);
    }
}

QWidget* InsightsSettingsView::removeButton(int row) const {
    QWidget* box = list_->indexWidget(model_->index(row, InsightSectionsModel::BreakdownColumn));
    return box ? box->findChild<QToolButton*>("removeBreakdown") : nullptr;
}

std::string InsightsSettingsView::selectedID() const {
    const QModelIndex current = list_->currentIndex();
    return current.isValid() ? model_->idAt(current.row()) : std::string();
}

// An id that is no longer listed, such as that of a removed breakdown, leaves the current row as
// it is.
void InsightsSettingsView::selectID(const std::string& id) {
    const int row = model_->rowOf(id);
    if (row >= 0) list_->setCurrentIndex(model_->index(row, InsightSectionsModel::TitleColumn));
}

void InsightsSettingsView::moveSelected(int step) {
    const QModelIndex current = list_->currentIndex();
    if (!current.isValid()) return;
    const int row = current.row();
    const int target = row + step;
    if (target < 0 || target >= model_->rowCount()) return;
    const std::string id = model_->idAt(row);
    // The destination is a gap counted before the move, as in dropEvent. Row 2 going up has target
    // 1 and gap 1; going down it has target 3 and needs gap 4, since gap 3 is its own lower edge.
    model_->moveSections({size_t(row)}, size_t(step < 0 ? target : target + 1));
    selectID(id);
}

void InsightsSettingsView::rebuildMenu() {
    // Clearing deletes the menu's old actions together with their connections, so reopening
    // doesn't pile up entries.
    menu_->clear();
    for (const BreakdownMenuGroup& group :
         breakdownMenu(app_.insightSections().sections(), app_.columns().currentLayout())) {
        QAction* title = menu_->addAction(QString::fromStdString(group.title));
        title->setEnabled(false);
        for (const BreakdownMenuGroup::Item& item : group.items) {
            // Copied out because the groups last only as long as this loop, while the action is
            // triggered later.
            const ColumnID column = item.column;
            menu_->addAction(QString::fromStdString(item.title), this,
                             [this, column] { app_.insightSections().addColumn(column); });
        }
    }
}

}  // namespace kel

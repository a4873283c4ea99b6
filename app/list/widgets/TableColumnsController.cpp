/*
 * Keeps the header of a table or tree in step with a column layout and sort, and carries the
 * user's header changes back. apply pushes both into the header through columnPass and sortPass;
 * moves and resizes return through columnsChangedByUser to the store, and sort clicks go to
 * onSort_. The two directions meet in applying_: it is set while the controller itself changes the
 * header, and the handlers ignore signals arriving then. attach has to come before apply, which
 * does nothing without a header. The last column may show wider than its own width, and only the
 * own width is written back.
 */
#include "app/list/widgets/TableColumnsController.h"

#include <QEvent>
#include <QTableView>
#include <QThread>
#include <QTreeView>

#include <cmath>

#include "app/list/widgets/DialogColumnPrompts.h"

namespace kel {

namespace {

// Sets a flag for the length of a scope, on every path out of it.
class ApplyingScope {
  public:
    // The former value is kept instead of assuming false, so an inner scope that ends leaves the
    // flag set for the outer one, as when fillLastColumn runs inside columnPass.
    explicit ApplyingScope(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
    ~ApplyingScope() { flag_ = before_; }
    ApplyingScope(const ApplyingScope&) = delete;
    ApplyingScope& operator=(const ApplyingScope&) = delete;

  private:
    bool& flag_;
    bool before_;
};

QString qText(std::string_view text) {
    // A view need not end in a null byte, so its length is passed along.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

Qt::Alignment qtAlignment(TableColumnAlignment alignment) {
    switch (alignment) {
        case TableColumnAlignment::left:
            return Qt::AlignLeft | Qt::AlignVCenter;
        case TableColumnAlignment::centred:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        case TableColumnAlignment::right:
            return Qt::AlignRight | Qt::AlignVCenter;
        case TableColumnAlignment::standard:
            break;
    }
    // The standard alignment ends up here and is drawn like left.
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// The smallest size the header lets any section have; each section's own
// minimum is kept by the controller.
constexpr int kHeaderMinimumSectionSize = 20;

}  // namespace

// Every entry point runs on the thread the controller lives on, the main one.
#define KEL_ASSERT_OWN_THREAD() Q_ASSERT(QThread::currentThread() == thread())

TableColumnsController::TableColumnsController(ColumnLayoutStore& store, Mode mode, QObject* parent)
    : QObject(parent), store_(store), mode_(mode), actions_(new ColumnMenuActions(store, this)) {
    // Titles taken from an empty layout let headerData answer before the first apply.
    const ColumnLayout none;
    for (int section = 0; section < kTableSectionCount; ++section)
        if (auto look = sectionPlan(identifierOfSection(section), none))
            titles_[static_cast<size_t>(section)] = qText(look->title);
}

TableColumnsController::~TableColumnsController() {
    detach();
}

// Null when there is no table or the view is of neither kind, so callers check before use.
QHeaderView* TableColumnsController::header() const {
    if (auto* tree = qobject_cast<QTreeView*>(table_.data())) return tree->header();
    if (auto* table = qobject_cast<QTableView*>(table_.data())) return table->horizontalHeader();
    return nullptr;
}

void TableColumnsController::setPrompts(std::shared_ptr<ColumnPrompts> prompts) {
    actions_->setPrompts(std::move(prompts));
}

void TableColumnsController::attach(QAbstractItemView* table) {
    KEL_ASSERT_OWN_THREAD();
    // Runs while table_ still names the old table, because detach finds the header to release
    // through it.
    detach();
    if (table_ != table) {
        // Another table shows none of what was applied to the last one.
        appliedLayout_.reset();
        appliedOwner_.reset();
        appliedSort_.clear();
        tableSort_.clear();
        made_ = {};
        setHighlighted(std::nullopt);
        filled_.reset();
    }
    table_ = table;
    QHeaderView* header = this->header();
    // Prompts set before attaching are kept; the dialogs are only the fallback.
    if (!actions_->prompts()) actions_->setPrompts(std::make_shared<DialogColumnPrompts>(table));
    // With the view's own sorting on, a click would sort the model directly. Here it only moves
    // the indicator, and the new order is requested through onSort_.
    if (auto* tree = qobject_cast<QTreeView*>(table)) tree->setSortingEnabled(false);
    if (auto* view = qobject_cast<QTableView*>(table)) view->setSortingEnabled(false);
    if (!header) return;

    header->setMinimumSectionSize(kHeaderMinimumSectionSize);
    // Stretching would resize a section with the window, and that width
    // would be written back as the user's: the controller fills the width
    // itself where asked (fillLastColumn).
    header->setStretchLastSection(false);
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Cleared before the observers are connected, so it is not taken for a click by the user.
    header->setSortIndicator(-1, Qt::AscendingOrder);

    // Held apart from observers_, so detach leaves the menu working. Dropping the old connection
    // here keeps a repeated attach from opening two menus for one click.
    QObject::disconnect(menuConnection_);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    menuConnection_ = connect(header, &QHeaderView::customContextMenuRequested, this,
                              &TableColumnsController::showHeaderMenu);
    // The new order is written back first. The move may also have put another section last, which
    // fillLastColumn then picks up.
    observers_.push_back(connect(header, &QHeaderView::sectionMoved, this, [this](int, int, int) {
        if (applying_) return;
        columnsChangedByUser();
        fillLastColumn();
    }));
    observers_.push_back(
        connect(header, &QHeaderView::sectionResized, this,
                [this](int section, int, int newSize) { sectionResizedByUser(section, newSize); }));
    observers_.push_back(connect(header, &QHeaderView::sortIndicatorChanged, this,
                                 &TableColumnsController::sortIndicatorChangedByUser));
    // Its viewport's width is the room the columns share.
    header->viewport()->installEventFilter(this);
    fillLastColumn();
}

// Stops listening but keeps table_ and the applied state, so apply still reaches the header and
// attaching the same table again carries on from there.
void TableColumnsController::detach() {
    KEL_ASSERT_OWN_THREAD();
    for (const auto& connection : observers_) QObject::disconnect(connection);
    observers_.clear();
    if (QHeaderView* header = this->header()) header->viewport()->removeEventFilter(this);
}

void TableColumnsController::setFillsLastColumn(bool fills) {
    KEL_ASSERT_OWN_THREAD();
    if (fills == fills_) return;
    fills_ = fills;
    // Switching off goes through here as well: no section is chosen, so the one filled until now
    // returns to its own width.
    fillLastColumn();
}

bool TableColumnsController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && header() && watched == header()->viewport())
        fillLastColumn();
    // The resize is only observed; the base class lets it go on to the viewport.
    return QObject::eventFilter(watched, event);
}

// For the filled column the header's size includes the extra room, so the remembered width is
// returned instead. Write-back relies on this to keep the window's width out of the layout.
int TableColumnsController::ownWidth(int section) const {
    if (filled_ == section) return filledOwnWidth_;
    const QHeaderView* header = this->header();
    return header ? header->sectionSize(section) : 0;
}

// Widens the last shown section to take up the free room, never below its own width. With a
// viewport of 800, other sections totalling 500 and an own width of 200, it becomes 300; at a
// viewport of 600 it stays at 200 and the columns overflow.
void TableColumnsController::fillLastColumn() {
    QHeaderView* header = this->header();
    if (!header) return;
    std::optional<int> last;
    for (int visual = header->count() - 1; fills_ && visual >= 0; --visual) {
        const int section = header->logicalIndex(visual);
        if (section < 0 || header->isSectionHidden(section)) continue;
        // A fixed section, last, leaves the room as it is.
        if (columnIDFromRawValue(identifierOfSection(section)) &&
            header->sectionResizeMode(section) == QHeaderView::Interactive)
            last = section;
        break;
    }
    // Resizing emits sectionResized at once; the flag keeps these widths from being written back
    // as the user's.
    ApplyingScope scope(applying_);
    // The own width is read only when the filled section changes. Reading it on later calls would
    // take the filled width for the own one, and the column could no longer shrink with the
    // window.
    if (filled_ != last) {
        if (filled_ && *filled_ < header->count() && !header->isSectionHidden(*filled_))
            header->resizeSection(*filled_, filledOwnWidth_);
        filled_ = last;
        if (last) filledOwnWidth_ = header->sectionSize(*last);
    }
    if (!last) return;
    const int others = header->length() - header->sectionSize(*last);
    const int width = std::max(filledOwnWidth_, header->viewport()->width() - others);
    if (header->sectionSize(*last) != width) header->resizeSection(*last, width);
}

void TableColumnsController::apply(const ColumnLayout& layout, const std::vector<QuerySort>& sort) {
    KEL_ASSERT_OWN_THREAD();
    QHeaderView* header = this->header();
    if (!table_ || !header) return;
    ApplyingScope scope(applying_);
    bool columnsPassed = false;
    // The owner counts too: columnsChangedByUser refuses to write unless the applied owner is the
    // active one, so an equal layout under a new owner still needs a pass.
    if (!(appliedLayout_ == layout && appliedOwner_ == store_.activeOwner())) {
        columnPass(header, layout);
        columnsPassed = true;
    }
    // columnPass clears appliedSort_, which an empty sort would equal; the flag makes the sort
    // pass run in that case too.
    if (columnsPassed || sort != appliedSort_) sortPass(header, sort);
}

// Data columns and fixed sections each have their own source for the minimum; a section known to
// neither gets the header's general one.
double TableColumnsController::minimumWidthOf(int section) const {
    std::string_view identifier = identifierOfSection(section);
    if (auto id = columnIDFromRawValue(identifier)) return minimumColumnWidth(*id);
    if (auto look = fixedSection(identifier)) return look->minimumWidth;
    return kHeaderMinimumSectionSize;
}

// Brings the header to the layout in steps that depend on their order: hide, then show and place,
// then set widths, then fill the last column. After the filled column is put back, each step
// compares with the header's present state first, so headerChanges_ rises only for real changes.
// Callers hold applying_, as these steps emit the same signals as the user's actions.
void TableColumnsController::columnPass(QHeaderView* header, const ColumnLayout& layout) {
    // The pass compares the layout's widths with each section's own.
    if (filled_) {
        if (*filled_ < header->count() && !header->isSectionHidden(*filled_))
            header->resizeSection(*filled_, filledOwnWidth_);
        filled_.reset();
    }
    // Recorded up front, together with the owner it was applied for; write-back starts from this
    // pair.
    appliedLayout_ = layout;
    appliedOwner_ = store_.activeOwner();
    const int count = std::min(header->count(), kTableSectionCount);
    const std::vector<std::string> wanted = wantedIdentifiers(layout, mode_);

    std::array<bool, kTableSectionCount> isWanted{};
    for (const std::string& identifier : wanted)
        if (auto section = sectionOfIdentifier(identifier)) isWanted[size_t(*section)] = true;
    for (int section = 0; section < count; ++section) {
        if (isWanted[size_t(section)]) continue;
        // Forgotten, so that the column is treated as new when it comes back and takes the
        // layout's width again.
        made_[size_t(section)] = false;
        if (!header->isSectionHidden(section)) {
            header->setSectionHidden(section, true);
            ++headerChanges_;
        }
    }

    // Sections are placed from left to right, so a move never disturbs those already placed. From
    // A B C D with C and A wanted, C moves from 2 to 0, giving C A B D, and A is then already at
    // 1. Unwanted sections collect behind the wanted ones.
    int position = 0;
    for (const std::string& identifier : wanted) {
        auto section = sectionOfIdentifier(identifier);
        // A model without this column: the table has no place for it.
        if (!section || *section >= count) continue;
        auto look = sectionPlan(identifier, layout);
        const auto mode = look->resizing == TableColumnResizing::fixed ? QHeaderView::Fixed
                                                                       : QHeaderView::Interactive;
        if (header->sectionResizeMode(*section) != mode) {
            header->setSectionResizeMode(*section, mode);
            ++headerChanges_;
        }
        if (!made_[size_t(*section)]) {
            // A new column, at the layout's or standard width.
            made_[size_t(*section)] = true;
            if (header->isSectionHidden(*section)) {
                header->setSectionHidden(*section, false);
                ++headerChanges_;
            }
            const int width = sectionWidth(look->width, look->minimumWidth);
            if (header->sectionSize(*section) != width) {
                header->resizeSection(*section, width);
                ++headerChanges_;
            }
        } else if (header->isSectionHidden(*section)) {
            header->setSectionHidden(*section, false);
            ++headerChanges_;
        }
        if (header->visualIndex(*section) != position) {
            header->moveSection(header->visualIndex(*section), position);
            ++headerChanges_;
        }
        // Counts only sections the header really has, so a skipped identifier leaves no gap.
        ++position;
    }

    // Widths get a loop of their own, run once every wanted section is visible and in place.
    for (const std::string& identifier : wanted) {
        auto section = sectionOfIdentifier(identifier);
        if (!section || *section >= count) continue;
        auto look = sectionPlan(identifier, layout);
        if (!columnIDFromRawValue(identifier)) {
            // A fixed section keeps its own width; the two narrow ones
            // cannot be resized at all.
            if (look->resizing == TableColumnResizing::fixed &&
                header->sectionSize(*section) != sectionWidth(look->width, look->minimumWidth)) {
                header->resizeSection(*section, sectionWidth(look->width, look->minimumWidth));
                ++headerChanges_;
            }
            continue;
        }
        // Compared only now that the section shows: a hidden one is 0 wide.
        if (std::fabs(header->sectionSize(*section) - look->width) > kColumnWidthTolerance) {
            header->resizeSection(*section, sectionWidth(look->width, look->minimumWidth));
            ++headerChanges_;
        }
    }

    // Titles of every data section, shown or not, so the model's header
    // data always answers the layout's.
    for (ColumnID id : ColumnRegistry::allColumns()) {
        // A data column's section number is its index in the registry, wherever the header shows
        // it.
        const int section = static_cast<int>(index(id));
        const QString title = qText(layout.columnTitle(id));
        if (titles_[size_t(section)] != title) {
            titles_[size_t(section)] = title;
            emit headerTitlesChanged(section, section);
        }
    }

    if (mode_ == Mode::tree) {
        if (auto* tree = qobject_cast<QTreeView*>(table_.data())) {
            // Pins the branches to the name column; otherwise they could end up in another section
            // when columns are reordered.
            const int name = *sectionOfIdentifier(rawValue(ColumnID::name));
            if (name < count && tree->treePosition() != name) {
                tree->setTreePosition(name);
                ++headerChanges_;
            }
        }
    }
    // The sort pass always follows a column pass.
    appliedSort_.clear();
    // Comes last because it needs the final order, visibility and resize modes to choose the
    // section, and the final widths to work out the room.
    fillLastColumn();
}

// appliedSort_ is what apply compares with next time, while tableSort_ is what the table currently
// sorts by and also follows the user's clicks.
void TableColumnsController::sortPass(QHeaderView* header, const std::vector<QuerySort>& sort) {
    appliedSort_ = sort;
    tableSort_ = sort;
    showSortIndicator(header, sort);
}

// Shows only the first sort entry. An empty sort, or one on a hidden or absent column, gives
// section -1: no arrow and no highlight.
void TableColumnsController::showSortIndicator(QHeaderView* header,
                                               const std::vector<QuerySort>& sort) {
    int section = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
    std::optional<std::string> highlighted;
    if (!sort.empty()) {
        const int s = static_cast<int>(index(sort.front().column));
        // A hidden section is a column the table does not have.
        if (s < header->count() && !header->isSectionHidden(s)) {
            section = s;
            order = sort.front().ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
            highlighted = std::string(rawValue(sort.front().column));
        }
    }
    // Without a section the order means nothing, so it is not compared.
    const bool same = header->sortIndicatorSection() == section &&
                      (section == -1 || header->sortIndicatorOrder() == order);
    if (!same) {
        // setSortIndicator emits the signal that sortIndicatorChangedByUser listens to; the flag
        // keeps this from counting as a click.
        ApplyingScope scope(applying_);
        header->setSortIndicator(section, order);
        ++headerChanges_;
    }
    setHighlighted(std::move(highlighted));
}

void TableColumnsController::setHighlighted(std::optional<std::string> identifier) {
    // Listeners hear only of real changes, so callers may set the same value freely.
    if (highlighted_ == identifier) return;
    highlighted_ = std::move(identifier);
    emit highlightedColumnChanged();
}

// Enforces the section's minimum, then records, then fills, in that order. With a minimum of 50, a
// drag to 30 passes the header's limit of 20 but is put back to 50 here, and 50 is what gets
// written.
void TableColumnsController::sectionResizedByUser(int section, int newSize) {
    if (applying_) return;
    QHeaderView* header = this->header();
    if (!header) return;
    // The header has one minimum for all sections; each section's own is
    // kept here.
    if (!header->isSectionHidden(section)) {
        const double minimum = minimumWidthOf(section);
        if (newSize < minimum) {
            ApplyingScope scope(applying_);
            header->resizeSection(section, sectionWidth(minimum, minimum));
            ++headerChanges_;
        }
    }
    // The user's width is the filled column's own, from which it fills.
    if (filled_ == section) filledOwnWidth_ = header->sectionSize(section);
    columnsChangedByUser();
    fillLastColumn();
}

// Reads the shown sections in visual order and turns them into a layout based on the one last
// applied. Before the first apply there is no such base, so nothing is written.
void TableColumnsController::columnsChangedByUser() {
    KEL_ASSERT_OWN_THREAD();
    if (applying_ || !appliedLayout_) return;
    QHeaderView* header = this->header();
    if (!table_ || !header) return;
    // The header still shows the former owner's columns until the next apply; writing them now
    // would store them under the new owner.
    if (store_.activeOwner() != appliedOwner_) return;
    std::vector<ShownSection> shown;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int section = header->logicalIndex(visual);
        if (section < 0 || header->isSectionHidden(section)) continue;
        std::string_view identifier = identifierOfSection(section);
        if (identifier.empty()) continue;
        shown.push_back({std::string(identifier), double(ownWidth(section))});
    }
    auto layout = writtenBackLayout(*appliedLayout_, shown, mode_);
    if (!layout) return;
    // Updated before the store is told, so an apply of this same layout in response finds nothing
    // to do.
    appliedLayout_ = *layout;
    store_.setCurrentLayout(*layout);
}

void TableColumnsController::sortIndicatorChangedByUser(int section, Qt::SortOrder order) {
    if (applying_) return;
    QHeaderView* header = this->header();
    if (!header) return;
    auto sort = sortFromHeaderClick(identifierOfSection(section), order == Qt::AscendingOrder);
    if (!sort) {
        // A fixed section sorts nothing: the indicator goes back.
        showSortIndicator(header, tableSort_);
        return;
    }
    // Set first, because sortDescriptorsChanged takes the sort to report from here.
    tableSort_ = *sort;
    sortDescriptorsChanged();
}

// Reports only the first entry, and does nothing for an empty sort.
void TableColumnsController::sortDescriptorsChanged() {
    KEL_ASSERT_OWN_THREAD();
    if (applying_ || !table_) return;
    if (tableSort_.empty()) return;
    std::vector<QuerySort> sort{tableSort_.front()};
    // The next apply sets the indicator again.
    appliedSort_.clear();
    if (QHeaderView* header = this->header()) showSortIndicator(header, sort);
    // Called last, when the controller's state is settled, since the callback may lead straight to
    // another apply.
    if (onSort_) onSort_(sort);
}

// Answers header queries for the model from the section number alone, needing no attached table. A
// section within range has to be either a data column or one that fixedSection knows, as the
// alignment depends on it.
QVariant TableColumnsController::headerData(int section, Qt::Orientation orientation,
                                            int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kTableSectionCount) return {};
    std::string_view identifier = identifierOfSection(section);
    auto id = columnIDFromRawValue(identifier);
    switch (role) {
        case Qt::DisplayRole:
            return titles_[size_t(section)];
        case Qt::ToolTipRole: {
            // The empty layout means a data column's tool tip does not vary with the user's
            // layout.
            auto look =
                id ? std::optional(makeDataSection(*id, ColumnLayout{})) : fixedSection(identifier);
            return look ? QVariant(qText(look->toolTip)) : QVariant();
        }
        case Qt::TextAlignmentRole: {
            auto alignment = id ? columnAlignment(*id) : fixedSection(identifier)->alignment;
            return QVariant::fromValue(int(qtAlignment(alignment)));
        }
        // The header asks for this to choose the direction when a section is first clicked; fixed
        // sections give no preference.
        case Qt::InitialSortOrderRole:
            if (!id) return {};
            return QVariant::fromValue(
                int(firstSortAscending(*id) ? Qt::AscendingOrder : Qt::DescendingOrder));
        default:
            return {};
    }
}

// Empty for a point beyond the last section, and for a fixed section, which is no data column.
std::optional<ColumnID> TableColumnsController::columnAt(const QPoint& position) const {
    QHeaderView* header = this->header();
    if (!header) return std::nullopt;
    const int section = header->logicalIndexAt(position);
    if (section < 0 || section >= header->count()) return std::nullopt;
    return columnIDFromRawValue(identifierOfSection(section));
}

std::vector<HeaderMenuItem> TableColumnsController::headerMenuModel(
    std::optional<ColumnID> underMouse) const {
    return buildHeaderMenu(store_, mode_, underMouse);
}

// Turns the menu description into Qt actions, calling itself for submenus.
void TableColumnsController::fillMenu(QMenu* menu, const std::vector<HeaderMenuItem>& items) {
    // QMenu does not show its actions' tool tips unless told to.
    menu->setToolTipsVisible(true);
    for (const HeaderMenuItem& item : items) {
        switch (item.kind) {
            case HeaderMenuItem::Kind::separator:
                menu->addSeparator();
                break;
            case HeaderMenuItem::Kind::submenu: {
                QMenu* sub = menu->addMenu(qText(item.title));
                sub->setTitle(qText(item.title));
                sub->menuAction()->setEnabled(item.enabled);
                fillMenu(sub, item.items);
                break;
            }
            case HeaderMenuItem::Kind::action: {
                QAction* action = menu->addAction(qText(item.title));
                action->setEnabled(item.enabled);
                if (item.checkable) {
                    action->setCheckable(true);
                    action->setChecked(item.checked);
                }
                if (!item.toolTip.empty()) action->setToolTip(qText(item.toolTip));
                if (item.enabled && item.command) {
                    // The menu may outlive the controller, so the action holds a guarded pointer.
                    // The command is copied because the item list may be gone by the time the
                    // action is triggered.
                    QPointer<TableColumnsController> self(this);
                    HeaderMenuCommand command = *item.command;
                    connect(action, &QAction::triggered, action, [self, command] {
                        if (self) self->actions_->perform(command);
                    });
                }
                break;
            }
        }
    }
}

// The menu reflects the store as it is at this call, so a new one is built for each use. It is not
// shown here, and its lifetime is left to the parent or the caller.
QMenu* TableColumnsController::makeHeaderMenu(std::optional<ColumnID> underMouse, QWidget* parent) {
    auto* menu = new QMenu(parent);
    fillMenu(menu, headerMenuModel(underMouse));
    return menu;
}

void TableColumnsController::showHeaderMenu(const QPoint& position) {
    KEL_ASSERT_OWN_THREAD();
    QHeaderView* header = this->header();
    if (!header) return;
    QMenu* menu = makeHeaderMenu(columnAt(position), header);
    // popup() returns at once, so the menu cannot be deleted here and has to delete itself on
    // closing; otherwise one would pile up under the header for each click.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(header->viewport()->mapToGlobal(position));
}

}  // namespace kel

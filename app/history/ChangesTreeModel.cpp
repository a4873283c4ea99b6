/*
 * Presents a comparison's folder tree as a Qt item model: under each folder come its subfolders,
 * then its own changed entries. A folder's index carries the address of its node, while an entry's
 * index carries an odd number made from its owner's position in owners_. index() records where
 * each item lies as it hands indexes out, and parent() and the repainting of fetched rows rely on
 * those records, so they must be cleared whenever the tree is replaced. New versions, arriving
 * trees and size units are applied together in applyPending, and a tree is taken only while the
 * model is active.
 */
#include "app/history/ChangesTreeModel.h"

#include <QSize>

#include <algorithm>
#include <array>

#include "app/history/ChangeArtwork.h"
#include "app/history/ChangeCellRoles.h"
#include "app/history/ChangeTexts.h"
#include "app/history/ChangesTableModel.h"
#include "app/layouts/TreeModel.h"
#include "app/table/FileTableRoles.h"
#include "model/Column.h"
#include "model/ShownText.h"
#include "model/Text.h"
#include "store/diff/ChangeWording.h"

namespace kel {

namespace {

// Names and paths show their bidirectional formatting characters written
// out, as the file table does.
QString treeText(const std::string& text) {
    const std::string shown = visibleFormatting(text);
    return QString::fromUtf8(shown.data(), qsizetype(shown.size()));
}

struct TreeColumn {
    std::string identifier;
    int width;
    Qt::Alignment alignment;
};

// The order must agree with the model's column constants, since widths and identifiers are found
// by position but cells and titles by constant. Size and date use the raw ColumnID values, which
// lets ChangesTableModel::cellText turn them back into columns.
const std::array<TreeColumn, ChangesTreeModel::columnTotal>& treeColumns() {
    static const std::array<TreeColumn, ChangesTreeModel::columnTotal> columns{{
        {"name", 320, Qt::AlignLeft},
        {"changes.change", 96, Qt::AlignLeft},
        {"changes.sizeChange", 90, Qt::AlignRight},
        {std::string(rawValue(ColumnID::size)), 90, Qt::AlignRight},
        {std::string(rawValue(ColumnID::date)), 150, Qt::AlignLeft},
        {"changes.previousPath", 240, Qt::AlignLeft},
    }};
    return columns;
}

}  // namespace

ChangesTreeModel::ChangesTreeModel(ComparisonModel& comparison, QObject* parent)
    : QAbstractItemModel(parent),
      comparison_(&comparison),
      inputs_(this, [this] { applyPending(); }) {
    // Both signals lead to the same apply, because a version and its tree can arrive at different
    // times.
    for (auto signal : {&ComparisonModel::versionChanged, &ComparisonModel::treeChanged})
        connect(&comparison, signal, this, [this] { inputs_.request(); });
    connect(&comparison, &ComparisonModel::rowsFetched, this, [this](int64_t first, int64_t count) {
        for (int64_t i = first; i < first + count; ++i) {
            // Only entries for which index() has made an index are in leaves_; one that was never
            // asked for has nothing to repaint.
            auto leaf = leaves_.find(i);
            if (leaf == leaves_.end()) continue;
            const auto [owner, row] = leaf->second;
            emit dataChanged(createIndex(row, 0, quintptr(owner * 2 + 1)),
                             createIndex(row, columnTotal - 1, quintptr(owner * 2 + 1)));
        }
    });
}

// Returns a reference, so a column out of range gets a static empty string rather than a
// temporary.
const std::string& ChangesTreeModel::columnIdentifier(int column) {
    static const std::string none;
    return column >= 0 && column < columnTotal ? treeColumns()[size_t(column)].identifier : none;
}

int ChangesTreeModel::columnWidth(int column) {
    return column >= 0 && column < columnTotal ? treeColumns()[size_t(column)].width : 0;
}

void ChangesTreeModel::scheduleUpdate(SizeUnit unit) {
    inputs_.setSizeUnit(unit);
}

// Activation asks for an apply because the tree may have been skipped until now. Deactivation
// keeps the present tree, so coming back to the same version needs no reset.
void ChangesTreeModel::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    if (active_) inputs_.request();
}

void ChangesTreeModel::applyPending() {
    inputs_.beginApply();
    if (!comparison_) return;
    const bool repaint = inputs_.takeSizeUnit();
    const int64_t version = comparison_->version();
    if (version == 0) return;
    if (version != appliedVersion_) {
        // The old tree's leaves point at the old filtering's entries: they go
        // at once, whether or not the new tree is ready (or asked for).
        ComparisonModel::TreePtr tree = active_ ? comparison_->treeRoot() : nullptr;
        // Inactive and already empty: there is nothing to drop, so a reset would only disturb the
        // view.
        if (!tree && !root_ && !active_) return;
        beginResetModel();
        // These records hold node addresses and entry numbers of the old tree. They are filled
        // with try_emplace, which keeps an existing value, so a leftover would win over the new
        // tree's position if an address or an entry number came up again.
        placement_.clear();
        owners_.clear();
        ownerNumbers_.clear();
        leaves_.clear();
        root_ = std::move(tree);
        // Without a tree the version stays at -1, so the request made when the tree arrives passes
        // the comparison again. Going from version 4 to 5 before the tree is ready gives an empty
        // model first, and the next apply sees 5 against -1 and fills it.
        appliedVersion_ = root_ ? version : -1;
        endResetModel();
        const bool waiting = !root_;
        if (waiting != waiting_) {
            waiting_ = waiting;
            // Sent after the reset has ended, so a receiver that queries the model sees its new
            // state.
            emit waitingChanged();
        }
        if (root_) emit reloaded();
        return;
    }
    if (repaint && root_) {
        // A new unit changes texts only; expansion runs again as after a
        // reload.
        emit layoutAboutToBeChanged();
        emit layoutChanged();
        emit reloaded();
    }
}

namespace {

// A change row's internal id is odd; a folder row's is its node's address.
bool isChangeItem(const QModelIndex& index) {
    return index.isValid() && (index.internalId() & 1) != 0;
}

}  // namespace

// Null for an entry and for an invalid index alike. Callers that take an invalid index as the root
// have to test for that before they call this.
const ComparisonModel::TreeNode* ChangesTreeModel::node(const QModelIndex& index) const {
    return index.isValid() && !isChangeItem(index)
               ? static_cast<const Node*>(index.internalPointer())
               : nullptr;
}

bool ChangesTreeModel::isFolder(const QModelIndex& index) const {
    return node(index) != nullptr;
}

// Undoes the numbering of index(): owner 3 gives the id 3 * 2 + 1 = 7, and 7 >> 1 is 3 again. Call
// it only with an entry's index; a folder's id is an address.
const ComparisonModel::TreeNode* ChangesTreeModel::ownerOf(const QModelIndex& change) const {
    const size_t number = size_t(change.internalId() >> 1);
    return number < owners_.size() ? owners_[number] : nullptr;
}

std::optional<int64_t> ChangesTreeModel::entryIndex(const QModelIndex& index) const {
    if (!isChangeItem(index)) return std::nullopt;
    const Node* owner = ownerOf(index);
    if (!owner) return std::nullopt;
    // Entries follow the subfolders, so with 3 subfolders row 5 is entry 2 of the folder. For a
    // row below 3 the unsigned subtraction wraps round, which is why the next line tests the row
    // itself before `at` is used.
    const size_t at = size_t(index.row()) - owner->children.size();
    if (size_t(index.row()) < owner->children.size() || at >= owner->entries.size())
        return std::nullopt;
    return int64_t(owner->entries[at]);
}

std::string ChangesTreeModel::name(const QModelIndex& index) const {
    if (const Node* folder = node(index)) return folder->name;
    std::optional<int64_t> entry = entryIndex(index);
    const ChangeEntry* change = entry && comparison_ ? comparison_->entry(*entry) : nullptr;
    return change ? std::string(nameOfPath(change->path())) : std::string();
}

// Builds indexes and, as a side effect of a const call, notes the position of each item it hands
// out. An item that never came through here has no known parent.
QModelIndex ChangesTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (!root_ || row < 0 || column < 0 || column >= columnTotal) return {};
    if (parent.isValid() && isChangeItem(parent)) return {};
    const Node* owner = parent.isValid() ? node(parent) : root_.get();
    if (!owner || size_t(row) >= owner->rowCount()) return {};
    if (size_t(row) < owner->children.size()) {
        const Node* child = owner->children[size_t(row)].get();
        // Stores the parent and the row, as folderIndex and parent() look them up by address
        // alone.
        placement_.try_emplace(child, owner, row);
        return createIndex(row, column, const_cast<Node*>(child));
    }
    // An owner gets the next free number the first time one of its entries is asked for, and keeps
    // it until the next reset. The root counts as an owner too, for entries at the top level.
    auto [number, added] = ownerNumbers_.try_emplace(owner, owners_.size());
    if (added) owners_.push_back(owner);
    const int64_t entry = owner->entries[size_t(row) - owner->children.size()];
    leaves_.try_emplace(entry, number->second, row);
    return createIndex(row, column, quintptr(number->second * 2 + 1));
}

// The root has no index of its own: it is the invalid index, which makes its children top-level
// rows. Other folders are given in column 0, where Qt expects parents to be.
QModelIndex ChangesTreeModel::folderIndex(const Node* folder) const {
    if (!folder || folder == root_.get()) return {};
    auto place = placement_.find(folder);
    if (place == placement_.end()) return {};
    return createIndex(place->second.second, 0, const_cast<Node*>(folder));
}

// For an entry the owner is itself the parent; for a folder the parent is the node noted in
// placement_, which folderIndex then places in turn.
QModelIndex ChangesTreeModel::parent(const QModelIndex& child) const {
    if (isChangeItem(child)) return folderIndex(ownerOf(child));
    const Node* n = node(child);
    if (!n) return {};
    auto place = placement_.find(n);
    if (place == placement_.end()) return {};
    return folderIndex(place->second.first);
}

int ChangesTreeModel::rowCount(const QModelIndex& parent) const {
    if (!root_) return 0;
    // Children hang from column 0 only, so the other cells of a folder row report none.
    if (parent.isValid() && (parent.column() != 0 || isChangeItem(parent))) return 0;
    const Node* owner = parent.isValid() ? node(parent) : root_.get();
    return owner ? int(owner->rowCount()) : 0;
}

int ChangesTreeModel::columnCount(const QModelIndex&) const {
    return columnTotal;
}

bool ChangesTreeModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

// Looks the folder up in the result by its path on each call. Nothing is returned without a
// result, or when the result has no changes for that path.
std::optional<FolderChange> ChangesTreeModel::folderTotal(const Node& node) const {
    if (!comparison_ || !comparison_->result()) return std::nullopt;
    std::optional<FolderChanges> changes = comparison_->result()->folderChanges(node.path);
    if (!changes) return std::nullopt;
    return changes->total;
}

QVariant ChangesTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !comparison_) return {};
    // Rows are 22 px high, as the table's.
    if (role == Qt::SizeHintRole) return QSize(0, 22);
    if (const Node* folder = node(index)) return folderData(*folder, index.column(), role);
    std::optional<int64_t> entry = entryIndex(index);
    // The tree's entry numbers belong to the filtering it was built from, and a newer one is only
    // applied on a later pass, so a number past the present count gives no data.
    if (!entry || *entry >= comparison_->entryCount()) return {};
    return entryData(*entry, index.column(), role);
}

// Expects a live comparison_, which data() has checked. The name and change columns need only the
// entry; the others go through the table's cellText and may be empty until the row is read.
QVariant ChangesTreeModel::entryData(int64_t index, int column, int role) const {
    const ChangeEntry* entry = comparison_->entry(index);
    if (!entry) return {};
    const bool removed = entry->change == ChangeType::removed;
    if (column == nameColumn) {
        const auto name = [&] { return treeText(lossyUtf8(nameOfPath(entry->path()))); };
        switch (role) {
            case Qt::DisplayRole:
                return name();
            case Qt::AccessibleTextRole:
                return changeAccessibleText(name(), removed);
            case Qt::ToolTipRole:
                return treeText(lossyUtf8(entry->path()));
            case ArtworkRole:
                return QVariant::fromValue(changeArtwork(comparison_->row(index), *entry));
            case ChangeOpacityRole:
            case NameOpacityRole:
                return removed ? 0.55 : 1.0;
            default:
                return {};
        }
    }
    if (column == changeColumn) {
        switch (role) {
            case Qt::DisplayRole:
                return treeText(changeBadge(*entry));
            case ChangeHueRole:
                return int(changeHue(*entry));
            case Qt::ToolTipRole:
            case Qt::AccessibleTextRole:
                return treeText(changeListLabel(*entry));
            default:
                return {};
        }
    }
    const std::string& identifier = columnIdentifier(column);
    const ChangeRow* row = comparison_->row(index);
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return treeText(ChangesTableModel::cellText(row, *entry, identifier).first);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(ChangesTableModel::cellText(row, *entry, identifier).second);
        case Qt::AccessibleTextRole:
            return changeAccessibleText(
                treeText(ChangesTableModel::cellText(row, *entry, identifier).first), removed);
        case ChangeStruckRole:
            return removed;
        case ChangeSecondaryRole:
            return column == previousPathColumn;
        case ChangeElideRole:
            return int(column == previousPathColumn ? Qt::ElideLeft : Qt::ElideRight);
        default:
            return {};
    }
}

// A folder row fills two columns: the name, with its totals as badge and tool tip, and the size
// change. The remaining columns answer the alignment role alone.
QVariant ChangesTreeModel::folderData(const Node& node, int column, int role) const {
    if (column == nameColumn) {
        switch (role) {
            case Qt::DisplayRole:
            case Qt::AccessibleTextRole:
                return treeText(FilePath(node.name).text());
            case Qt::ToolTipRole: {
                std::optional<FolderChange> total = folderTotal(node);
                return total ? QVariant(treeText(folderChangeDescription(*total))) : QVariant();
            }
            case BadgeRole: {
                std::optional<FolderChange> total = folderTotal(node);
                return total ? treeText(folderChangeSummary(*total)) : QString();
            }
            case ArtworkRole:
                return QVariant::fromValue(RowArtwork{node.path, "", true, false});
            case ChangeOpacityRole:
            case NameOpacityRole:
                return 1.0;
            default:
                return {};
        }
    }
    if (column != sizeChangeColumn) {
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }
    std::optional<FolderChange> total = folderTotal(node);
    // A delta of 0 counts as nothing to show: the cell stays empty, left-aligned and undimmed,
    // just as when there is no total.
    const bool shown = total && total->bytesDelta != 0;
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
        case Qt::AccessibleTextRole:
            return shown ? QVariant(treeText(signedByteText(total->bytesDelta))) : QVariant();
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(shown ? Qt::AlignRight | Qt::AlignVCenter
                                             : Qt::AlignLeft | Qt::AlignVCenter);
        case ChangeSecondaryRole:
            return shown;
        default:
            return {};
    }
}

QVariant ChangesTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnTotal) return {};
    switch (role) {
        case Qt::DisplayRole:
            switch (section) {
                case nameColumn:
                    return QStringLiteral("Name");
                case changeColumn:
                    return QStringLiteral("Change");
                case sizeChangeColumn:
                    return QStringLiteral("Size Change");
                case sizeColumn:
                    return treeText(std::string(ColumnRegistry::columnTitle(ColumnID::size)));
                case dateColumn:
                    return treeText(std::string(ColumnRegistry::columnTitle(ColumnID::date)));
                // The section was checked against the column total above, so the previous path is
                // the one column left for this case.
                default:
                    return QStringLiteral("Previous Path");
            }
        case Qt::TextAlignmentRole:
            // The column list holds horizontal alignments only, so the vertical part is added
            // here.
            return QVariant::fromValue(treeColumns()[size_t(section)].alignment | Qt::AlignVCenter);
        case ChangesTableModel::ColumnWidthRole:
            return treeColumns()[size_t(section)].width;
        default:
            return {};
    }
}

// A selection can hold several cells of one row, and folders as well. Folders are skipped and the
// rest is sorted before unique, which drops only neighbouring duplicates: cells of entries 7, 3
// and 7 give 3, 7.
std::vector<int64_t> ChangesTreeModel::entryIndexes(const QModelIndexList& indexes) const {
    std::vector<int64_t> entries;
    for (const QModelIndex& index : indexes)
        if (std::optional<int64_t> entry = entryIndex(index)) entries.push_back(*entry);
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    return entries;
}

// Returns the folders to open, each before those inside it, so a view can expand them in order.
// The recursion shares this one copy of the budget, so rows spent in one branch are gone for the
// next.
QModelIndexList ChangesTreeModel::autoExpansion(int budget) const {
    QModelIndexList out;
    if (root_) expandFrom({}, budget, out);
    return out;
}

void ChangesTreeModel::expandFrom(const QModelIndex& parent, int& budget,
                                  QModelIndexList& out) const {
    const int rows = rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex child = index(row, 0, parent);
        const Node* n = node(child);
        // Entries cannot be opened. The budget is checked before a folder is charged, so the last
        // one opened may overrun it: from 10, folders of 6 and 8 rows leave 4 and then -4, and a
        // third stays closed.
        if (!n || budget <= 0) continue;
        budget -= int(n->rowCount());
        out.push_back(child);
        // Only a folder with at most 3 rows is followed further down, so a chain of single folders
        // opens to its end while the budget lasts, and a wide folder shows just its first level.
        if (n->rowCount() <= 3) expandFrom(child, budget, out);
    }
}

}  // namespace kel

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
#include "store/diff/ChangeWording.h"

namespace kel {

namespace {

QString treeText(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

struct TreeColumn {
    std::string identifier;
    int width;
    Qt::Alignment alignment;
};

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
    for (auto signal : {&ComparisonModel::versionChanged, &ComparisonModel::treeChanged})
        connect(&comparison, signal, this, [this] { inputs_.request(); });
    connect(&comparison, &ComparisonModel::rowsFetched, this, [this](int64_t first, int64_t count) {
        for (int64_t i = first; i < first + count; ++i) {
            auto leaf = leaves_.find(i);
            if (leaf == leaves_.end()) continue;
            auto place = placement_.find(leaf->second);
            if (place == placement_.end()) continue;
            auto* item = const_cast<Node*>(leaf->second);
            emit dataChanged(createIndex(place->second.second, 0, item),
                             createIndex(place->second.second, columnTotal - 1, item));
        }
    });
}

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
        if (!tree && !root_ && !active_) return;
        beginResetModel();
        placement_.clear();
        leaves_.clear();
        root_ = std::move(tree);
        appliedVersion_ = root_ ? version : -1;
        endResetModel();
        const bool waiting = !root_;
        if (waiting != waiting_) {
            waiting_ = waiting;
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

const ComparisonModel::TreeNode* ChangesTreeModel::node(const QModelIndex& index) const {
    return index.isValid() ? static_cast<const Node*>(index.internalPointer()) : nullptr;
}

bool ChangesTreeModel::isFolder(const QModelIndex& index) const {
    const Node* n = node(index);
    return n && !n->entry;
}

QModelIndex ChangesTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (!root_ || row < 0 || column < 0 || column >= columnTotal) return {};
    const Node* owner = parent.isValid() ? node(parent) : root_.get();
    if (!owner || size_t(row) >= owner->children.size()) return {};
    const Node* child = owner->children[size_t(row)].get();
    placement_.try_emplace(child, owner, row);
    if (child->entry) leaves_.try_emplace(*child->entry, child);
    return createIndex(row, column, const_cast<Node*>(child));
}

QModelIndex ChangesTreeModel::parent(const QModelIndex& child) const {
    const Node* n = node(child);
    if (!n) return {};
    auto place = placement_.find(n);
    if (place == placement_.end() || place->second.first == root_.get()) return {};
    const Node* owner = place->second.first;
    auto ownerPlace = placement_.find(owner);
    if (ownerPlace == placement_.end()) return {};
    return createIndex(ownerPlace->second.second, 0, const_cast<Node*>(owner));
}

int ChangesTreeModel::rowCount(const QModelIndex& parent) const {
    if (!root_) return 0;
    if (parent.isValid() && parent.column() != 0) return 0;
    const Node* owner = parent.isValid() ? node(parent) : root_.get();
    return owner ? int(owner->children.size()) : 0;
}

int ChangesTreeModel::columnCount(const QModelIndex&) const {
    return columnTotal;
}

bool ChangesTreeModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

std::optional<FolderChange> ChangesTreeModel::folderTotal(const Node& node) const {
    if (!comparison_ || !comparison_->result()) return std::nullopt;
    std::optional<FolderChanges> changes = comparison_->result()->folderChanges(node.path);
    if (!changes) return std::nullopt;
    return changes->total;
}

QVariant ChangesTreeModel::data(const QModelIndex& index, int role) const {
    const Node* n = node(index);
    if (!n || !comparison_) return {};
    // Rows are 22 px high, as the table's.
    if (role == Qt::SizeHintRole) return QSize(0, 22);
    if (n->entry && *n->entry < comparison_->entryCount())
        return entryData(*n, index.column(), role);
    return folderData(*n, index.column(), role);
}

QVariant ChangesTreeModel::entryData(const Node& node, int column, int role) const {
    const ChangeEntry* entry = comparison_->entry(*node.entry);
    if (!entry) return {};
    const bool removed = entry->change == ChangeType::removed;
    if (column == nameColumn) {
        switch (role) {
            case Qt::DisplayRole:
                return treeText(FilePath(node.name).text());
            case Qt::AccessibleTextRole:
                return changeAccessibleText(treeText(FilePath(node.name).text()), removed);
            case Qt::ToolTipRole:
                return treeText(entry->path.text());
            case ArtworkRole:
                return QVariant::fromValue(changeArtwork(comparison_->row(*node.entry), *entry));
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
    const ChangeRow* row = comparison_->row(*node.entry);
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
                default:
                    return QStringLiteral("Previous Path");
            }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(treeColumns()[size_t(section)].alignment | Qt::AlignVCenter);
        case ChangesTableModel::ColumnWidthRole:
            return treeColumns()[size_t(section)].width;
        default:
            return {};
    }
}

std::vector<int64_t> ChangesTreeModel::entryIndexes(const QModelIndexList& indexes) const {
    std::vector<int64_t> entries;
    for (const QModelIndex& index : indexes)
        if (const Node* n = node(index); n && n->entry) entries.push_back(*n->entry);
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    return entries;
}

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
        if (!n || n->entry || budget <= 0) continue;
        budget -= int(n->children.size());
        out.push_back(child);
        if (n->children.size() <= 3) expandFrom(child, budget, out);
    }
}

}  // namespace kel

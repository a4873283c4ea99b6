/*
 * Presents storage rows to Qt views as a two-level tree and updates it in place. setRows matches
 * new rows to the held ones by id, and applyLevel reports just the removals, insertions, moves and
 * changes, so a view can keep its selection and expanded rows. A top-level index carries 0 as its
 * internal id; a child's index carries a key that stands for its parent's id. Because the key is
 * tied to the id and not to a position, child indexes still find their parent after it has moved.
 */
#include "app/settings/widgets/StorageItemModel.h"

#include <QFont>

#include <algorithm>
#include <unordered_set>

#include "app/model/LocaleNumber.h"
#include "app/settings/widgets/SettingsLook.h"

namespace kel {

StorageItemModel::StorageItemModel(QObject* parent) : QAbstractItemModel(parent) {}

// Keys start at 1, since 0 marks the top level: the first id gets 1, the second 2. Entries stay
// when a row goes away, so size() + 1 is always unused and a row that returns gets its former key.
quintptr StorageItemModel::keyOf(const std::string& parentID) {
    auto found = keys_.find(parentID);
    if (found != keys_.end()) return found->second;
    const quintptr key = keys_.size() + 1;
    keys_.emplace(parentID, key);
    keyIDs_.emplace(key, parentID);
    return key;
}

void StorageItemModel::setRows(const std::vector<StorageRow>& rows) {
    // Once the top level is done, rows_[i] and rows[i] have the same id for each i, which the loop
    // below relies on.
    applyLevel(rows_, rows, {});
    for (size_t i = 0; i < rows.size(); ++i) {
        StorageRow& row = rows_[i];
        // The key has to exist before children are inserted, because index() can only look it up
        // and returns an invalid index without it.
        keyOf(row.id);
        const QModelIndex parent = createIndex(static_cast<int>(i), 0, quintptr(0));
        static const std::vector<StorageRow> none;
        // A row without children is compared with an empty list, so children it had before are
        // removed with the proper signals.
        const std::vector<StorageRow>& wanted = rows[i].children ? *rows[i].children : none;
        if (!row.children) row.children.emplace();
        applyLevel(*row.children, wanted, parent);
        // Back to no list at all, so that a row without children has one form.
        if (row.children->empty()) row.children.reset();
    }
}

// Removes first, then works from left to right so that everything before i is final. From A, B, C
// to C, A, D: B is removed, C moves from 1 to 0, A is already in place and D is inserted at 2. Ids
// must be unique within a level.
void StorageItemModel::applyLevel(std::vector<StorageRow>& current,
                                  const std::vector<StorageRow>& wanted,
                                  const QModelIndex& parent) {
    std::unordered_set<std::string> wantedIDs;
    for (const StorageRow& w : wanted) wantedIDs.insert(w.id);
    // Rows that are gone, from the last.
    for (size_t j = current.size(); j-- > 0;) {
        if (wantedIDs.contains(current[j].id)) continue;
        // Qt requires the begin call before the data changes and the end call after it, here and
        // for the inserts and moves below.
        beginRemoveRows(parent, static_cast<int>(j), static_cast<int>(j));
        current.erase(current.begin() + static_cast<std::ptrdiff_t>(j));
        endRemoveRows();
    }
    std::unordered_set<std::string> present;
    for (const StorageRow& c : current) present.insert(c.id);
    for (size_t i = 0; i < wanted.size(); ++i) {
        const StorageRow& w = wanted[i];
        if (!present.contains(w.id)) {
            beginInsertRows(parent, static_cast<int>(i), static_cast<int>(i));
            StorageRow inserted = w;
            // Inserted without children, which setRows adds afterwards through its own call for
            // that level; otherwise they would appear without an insert signal.
            inserted.children.reset();
            current.insert(current.begin() + static_cast<std::ptrdiff_t>(i), std::move(inserted));
            endInsertRows();
            continue;
        }
        if (current[i].id != w.id) {
            // Moved (its estimate changed its place): found after i, since
            // every row before i is already in place.
            size_t at = i + 1;
            while (current[at].id != w.id) ++at;
            // Rows move only upwards here, so i is both the destination Qt expects and the final
            // position; a downward move would need one more.
            beginMoveRows(parent, static_cast<int>(at), static_cast<int>(at), parent,
                          static_cast<int>(i));
            StorageRow moved = std::move(current[at]);
            current.erase(current.begin() + static_cast<std::ptrdiff_t>(at));
            current.insert(current.begin() + static_cast<std::ptrdiff_t>(i), std::move(moved));
            endMoveRows();
        }
        StorageRow& row = current[i];
        StorageRow compared = w;
        // With the held children copied in, the comparison covers just the row's own fields;
        // children are compared on their own level.
        compared.children = row.children;
        if (!(compared == row)) {
            // Set aside because the assignment would otherwise replace the children without
            // telling the views.
            std::optional<std::vector<StorageRow>> children = std::move(row.children);
            row = w;
            row.children = std::move(children);
            emit dataChanged(index(static_cast<int>(i), 0, parent),
                             index(static_cast<int>(i), columnCount_ - 1, parent));
        }
    }
}

// The pointer leads into the model's own vectors, so it must not be kept across a call to setRows.
// An index that no longer matches a row gives null.
const StorageRow* StorageItemModel::row(const QModelIndex& index) const {
    if (!index.isValid()) return nullptr;
    const quintptr key = index.internalId();
    if (key == 0) {
        if (index.row() >= static_cast<int>(rows_.size())) return nullptr;
        return &rows_[static_cast<size_t>(index.row())];
    }
    const QModelIndex parentIndex = parent(index);
    if (!parentIndex.isValid()) return nullptr;
    const StorageRow& p = rows_[static_cast<size_t>(parentIndex.row())];
    if (!p.children || index.row() >= static_cast<int>(p.children->size())) return nullptr;
    return &(*p.children)[static_cast<size_t>(index.row())];
}

// Searches each top-level row and then its children, and returns an index in the first column, or
// an invalid one when the id isn't found.
QModelIndex StorageItemModel::indexOf(const std::string& id) const {
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].id == id) return index(static_cast<int>(i), 0);
        if (!rows_[i].children) continue;
        const std::vector<StorageRow>& children = *rows_[i].children;
        for (size_t j = 0; j < children.size(); ++j)
            if (children[j].id == id)
                return index(static_cast<int>(j), 0, index(static_cast<int>(i), 0));
    }
    return {};
}

QModelIndex StorageItemModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= columnCount_) return {};
    if (!parent.isValid()) {
        if (row >= static_cast<int>(rows_.size())) return {};
        return createIndex(row, column, quintptr(0));
    }
    // A child has no children of its own, as the tree ends at the second level.
    if (parent.internalId() != 0) return {};
    const StorageRow& p = rows_[static_cast<size_t>(parent.row())];
    if (!p.children || row >= static_cast<int>(p.children->size())) return {};
    auto found = keys_.find(p.id);
    if (found == keys_.end()) return {};
    return createIndex(row, column, found->second);
}

// Goes from key to id to the row's present position: if the parent has moved from row 1 to row 0,
// its children now report row 0.
QModelIndex StorageItemModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == 0) return {};
    auto found = keyIDs_.find(child.internalId());
    if (found == keyIDs_.end()) return {};
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == found->second) return createIndex(static_cast<int>(i), 0, quintptr(0));
    return {};
}

int StorageItemModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(rows_.size());
    // By Qt's convention only the first column has children.
    if (parent.internalId() != 0 || parent.column() != 0) return 0;
    const StorageRow& p = rows_[static_cast<size_t>(parent.row())];
    return p.children ? static_cast<int>(p.children->size()) : 0;
}

int StorageItemModel::columnCount(const QModelIndex&) const {
    return columnCount_;
}

QVariant StorageItemModel::data(const QModelIndex& index, int role) const {
    const StorageRow* r = row(index);
    if (!r) return {};
    // The id is the same for whichever column is asked.
    if (role == kIdRole) return QString::fromStdString(r->id);
    switch (index.column()) {
        case name:
            if (role == Qt::DisplayRole) return QString::fromStdString(r->name);
            if (role == kDetailRole && r->detail) return QString::fromStdString(*r->detail);
            if (role == Qt::DecorationRole) return settingsIcon(r->symbol);
            // A screen reader gets both parts in one text, such as "name, detail", or the name
            // alone when there is no detail.
            if (role == Qt::AccessibleTextRole)
                return QString::fromStdString(r->name + (r->detail ? ", " + *r->detail : ""));
            break;
        case items:
            if (role == Qt::DisplayRole)
                return QString::fromStdString(localeGroupedNumber(r->rows));
            // Right-aligned so that the digits of different rows line up.
            if (role == Qt::TextAlignmentRole)
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            break;
        case size:
            if (role == Qt::DisplayRole) return QString::fromStdString(storageByteText(r->bytes));
            if (role == Qt::TextAlignmentRole)
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            break;
        default:
            break;
    }
    return {};
}

QVariant StorageItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case name:
            return QStringLiteral("Name");
        case items:
            return QStringLiteral("Items");
        case size:
            return QStringLiteral("Size in Library");
        default:
            return {};
    }
}

}  // namespace kel

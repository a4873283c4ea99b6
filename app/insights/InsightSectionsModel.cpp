/*
 * Presents the store's sections to a Qt view as a flat table of two columns. The store holds the
 * data; the model keeps only the ids, in order, as of the last change it followed. Edits go to the
 * store, and the view learns of changes when sectionsChanged leads to follow().
 */
#include "app/insights/InsightSectionsModel.h"

namespace kel {

namespace {

std::vector<std::string> sectionIDs(const std::vector<InsightSection>& sections) {
    std::vector<std::string> ids;
    for (const InsightSection& section : sections) ids.push_back(section.id());
    return ids;
}

}  // namespace

// The store is held by reference and must outlive the model.
InsightSectionsModel::InsightSectionsModel(InsightSectionStore& store, QObject* parent)
    : QAbstractItemModel(parent), store_(store), ids_(sectionIDs(store.sections())) {
    connect(&store_, &InsightSectionStore::sectionsChanged, this, &InsightSectionsModel::follow);
}

void InsightSectionsModel::follow() {
    std::vector<std::string> ids = sectionIDs(store_.sections());
    // Same sections in the same order: only their contents can differ, so the rows are refreshed
    // and the view keeps its selection. Sections added, removed or reordered cause a reset.
    if (ids == ids_) {
        // Without rows, index(0, 0) would be invalid.
        if (!ids_.empty())
            emit dataChanged(index(0, 0), index(int(ids_.size()) - 1, BreakdownColumn));
        return;
    }
    beginResetModel();
    // Must happen between begin and end, since rowCount() reads ids_.
    ids_ = std::move(ids);
    endResetModel();
}

int InsightSectionsModel::rowOf(const std::string& id) const {
    for (size_t i = 0; i < ids_.size(); ++i)
        if (ids_[i] == id) return int(i);
    return -1;
}

std::string InsightSectionsModel::idAt(int row) const {
    return row >= 0 && size_t(row) < ids_.size() ? ids_[size_t(row)] : std::string();
}

// Leaves ids_ alone; follow() takes over the new order when the store signals it.
void InsightSectionsModel::moveSections(const std::set<size_t>& rows, size_t destination) {
    store_.move(rows, destination);
}

QModelIndex InsightSectionsModel::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column > BreakdownColumn)
        return {};
    return createIndex(row, column);
}

QModelIndex InsightSectionsModel::parent(const QModelIndex&) const {
    return {};
}

// A valid parent is a row, and rows have no children; Qt expects 0 for them in a flat model.
int InsightSectionsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(ids_.size());
}

int InsightSectionsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant InsightSectionsModel::data(const QModelIndex& index, int role) const {
    // Rows are counted from ids_ but read from the store, which may already be shorter until
    // follow() has run, so both bounds are checked.
    if (!index.isValid() || index.row() >= rowCount() ||
        size_t(index.row()) >= store_.sections().size())
        return {};
    const InsightSection& section = store_.sections()[size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            // The second column has no text or checkbox; the two custom roles answer in either
            // column.
            if (index.column() == TitleColumn) return QString::fromStdString(section.kind.title());
            return {};
        case Qt::CheckStateRole:
            if (index.column() == TitleColumn) return section.shown ? Qt::Checked : Qt::Unchecked;
            return {};
        case IdRole:
            return QString::fromStdString(section.id());
        case IsBreakdownRole:
            return section.kind.isColumn();
        default:
            return {};
    }
}

bool InsightSectionsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != TitleColumn || role != Qt::CheckStateRole ||
        size_t(index.row()) >= store_.sections().size())
        return false;
    const bool shown = Qt::CheckState(value.toInt()) == Qt::Checked;
    // No dataChanged is emitted here; that is left to follow().
    store_.setShown(shown, store_.sections()[size_t(index.row())].id());
    return true;
}

Qt::ItemFlags InsightSectionsModel::flags(const QModelIndex& index) const {
    // Only the space outside the rows accepts drops, so a section can be dropped between others
    // but not onto one.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() == TitleColumn) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

Qt::DropActions InsightSectionsModel::supportedDropActions() const {
    return Qt::MoveAction;
}

}  // namespace kel

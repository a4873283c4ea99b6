/*
 * Presents a comparison's filtered entries as a flat Qt table whose columns are known by string
 * identifiers. Changes of version, layout and size unit all go through ChangeViewInputs and are
 * carried out in applyPending, which updates the columns first and then either resets the rows or
 * repaints them. Until the first reset appliedVersion_ is -1 and the table has no rows. Cells are
 * computed on demand from the comparison, and cellText is static so that the changes tree can word
 * its cells the same way.
 */
#include "app/history/ChangesTableModel.h"

#include <algorithm>

#include "app/history/ChangeArtwork.h"
#include "app/history/ChangeCellRoles.h"
#include "app/history/ChangeTexts.h"
#include "app/table/FileTableRoles.h"
#include "app/values/ValueFormatter.h"
#include "model/Column.h"
#include "model/ShownText.h"
#include "model/Text.h"
#include "store/diff/ChangeWording.h"

namespace kel {

namespace {

constexpr std::string_view kChangesPrefix = "changes.";

// Names and paths show their bidirectional formatting characters written
// out, as the file table does.
QString qtext(const std::string& text) {
    const std::string shown = visibleFormatting(text);
    // The length is passed explicitly, so a NUL inside a name does not cut the text short.
    return QString::fromUtf8(shown.data(), qsizetype(shown.size()));
}

// Quantities line up on the right so that their digits can be compared down a column; text and
// dates stay on the left.
Qt::Alignment alignmentOf(ColumnValueType type) {
    switch (type) {
        case ColumnValueType::integer:
        case ColumnValueType::decimal:
        case ColumnValueType::bytes:
        case ColumnValueType::duration:
            return Qt::AlignRight | Qt::AlignVCenter;
        case ColumnValueType::boolean:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        case ColumnValueType::text:
        case ColumnValueType::date:
            break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

struct ColumnHeader {
    std::string title;
    int width = 0;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// The three change columns have fixed headers. Other identifiers are looked up as a ColumnID,
// whose title and width come from the layout, or from the standard ones while no layout has been
// applied. An identifier that names no column gets an empty title and a width of 20.
ColumnHeader headerOf(const std::string& identifier, const std::optional<ColumnLayout>& layout) {
    if (identifier == "changes.change") return {"Change", 96};
    if (identifier == "changes.previousPath") return {"Previous Path", 240};
    if (identifier == "changes.sizeChange")
        return {"Size Change", 90, Qt::AlignRight | Qt::AlignVCenter};
    std::optional<ColumnID> column = columnIDFromRawValue(identifier);
    if (!column) return {"", 20};
    ColumnHeader header;
    header.title =
        layout ? layout->columnTitle(*column) : std::string(ColumnRegistry::columnTitle(*column));
    header.width =
        int(layout ? layout->defaultWidth(*column) : ColumnLayout::standardWidth(*column));
    header.alignment = alignmentOf(ColumnRegistry::valueType(*column));
    return header;
}

}  // namespace

ChangesTableModel::ChangesTableModel(ComparisonModel& comparison, QObject* parent)
    : QAbstractTableModel(parent),
      comparison_(&comparison),
      inputs_(this, [this] { applyPending(); }) {
    connect(&comparison, &ComparisonModel::versionChanged, this, [this] { inputs_.request(); });
    connect(&comparison, &ComparisonModel::rowsFetched, this, [this](int64_t first, int64_t count) {
        if (appliedVersion_ < 0 || identifiers_.empty() || count <= 0) return;
        // The fetched range is clipped to the present rows: first 200 and count 100 with 250 rows
        // repaints 200 to 249. A range that starts past the end gives last < first and is dropped.
        const int last = int(std::min<int64_t>(first + count, rowCount()) - 1);
        if (last < int(first)) return;
        emit dataChanged(index(int(first), 0), index(last, columnCount() - 1));
    });
}

std::vector<std::string> ChangesTableModel::columnIdentifiers(const ColumnLayout& layout) {
    std::vector<std::string> ids{"artwork", "name", "changes.change"};
    // The name already has its fixed place near the front, so it is skipped here; a second copy
    // would break applyColumns, which finds columns by identifier.
    for (ColumnID id : layout.columnIDs())
        if (id != ColumnID::name) ids.emplace_back(rawValue(id));
    ids.emplace_back("changes.sizeChange");
    ids.emplace_back("changes.previousPath");
    return ids;
}

ChangesTableModel::ColumnKind ChangesTableModel::columnKind(const std::string& identifier) {
    if (!identifier.starts_with(kChangesPrefix)) return ColumnKind::other;
    const std::string_view rest = std::string_view(identifier).substr(kChangesPrefix.size());
    if (rest == "change") return ColumnKind::change;
    if (rest == "previousPath") return ColumnKind::previousPath;
    if (rest == "sizeChange") return ColumnKind::sizeChange;
    return ColumnKind::other;
}

// Works from the entry as far as it can: the change columns, the name and the path need no row.
// Other columns read the row's record and stay empty while `row` is null or has none.
std::pair<std::string, Qt::Alignment> ChangesTableModel::cellText(const ChangeRow* row,
                                                                  const ChangeEntry& entry,
                                                                  const std::string& identifier) {
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    switch (columnKind(identifier)) {
        case ColumnKind::previousPath:
            return {entry.previousPath() ? lossyUtf8(*entry.previousPath()) : std::string(), left};
        case ColumnKind::sizeChange:
            return {entrySizeChangeText(entry), Qt::AlignRight | Qt::AlignVCenter};
        case ColumnKind::change:
            return {changeListLabel(entry), left};
        case ColumnKind::other:
            break;
    }
    const std::optional<ColumnID> column = columnIDFromRawValue(identifier);
    if (!column) return {std::string(), left};
    if (*column == ColumnID::name) return {lossyUtf8(nameOfPath(entry.path())), left};
    if (*column == ColumnID::path) return {lossyUtf8(entry.path()), left};
    // The alignment is settled before the record is checked, so a cell does not jump sideways when
    // its page arrives.
    const Qt::Alignment alignment = alignmentOf(ColumnRegistry::valueType(*column));
    if (!row || !row->record()) return {std::string(), alignment};
    // A folder's own size and file count are left blank even when its record has been read.
    if (entry.isFolder() && (*column == ColumnID::size || *column == ColumnID::folderFilesCount))
        return {std::string(), alignment};
    return {ValueFormatter::shared().text(row->record()->value(*column), *column), alignment};
}

void ChangesTableModel::scheduleUpdate(const ColumnLayout& layout, SizeUnit unit) {
    inputs_.setLayout(layout);
    inputs_.setSizeUnit(unit);
}

void ChangesTableModel::applyPending() {
    // This has to come before the takes: it lets an input that arrives during the apply queue
    // another pass.
    inputs_.beginApply();
    if (!comparison_) return;
    // The unit is taken even if the rows are about to be reset, because taking it is what sets the
    // shared formatter that the new cells will use.
    bool repaint = inputs_.takeSizeUnit();
    if (std::optional<ColumnLayout> layout = inputs_.takeLayout()) {
        // takeLayout has already made this layout the applied one, so headers read during the
        // column signals use its titles and widths.
        applyColumns(*layout);
        repaint = true;
    }
    // No rows until the first filtering and the first columns are in.
    if (identifiers_.empty() || comparison_->version() == 0) return;
    // A reset makes the view read every cell again, so a pending repaint needs no signal of its
    // own. appliedVersion_ changes between begin and end because rowCount depends on it.
    if (comparison_->version() != appliedVersion_) {
        beginResetModel();
        appliedVersion_ = comparison_->version();
        endResetModel();
        emit versionApplied();
    } else if (repaint && rowCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
}

// Turns the present columns into the wanted ones by single removals, insertions and moves, each
// announced to the view. For [a, b, c] to [c, a, d]: b is removed, c moves from 1 to 0, a is
// already in place, and d is inserted at 2.
void ChangesTableModel::applyColumns(const ColumnLayout& layout) {
    const std::vector<std::string> wanted = columnIdentifiers(layout);
    // Going backwards keeps the positions still to be visited valid after an erase.
    for (int i = int(identifiers_.size()) - 1; i >= 0; --i) {
        if (std::find(wanted.begin(), wanted.end(), identifiers_[size_t(i)]) != wanted.end())
            continue;
        beginRemoveColumns({}, i, i);
        identifiers_.erase(identifiers_.begin() + i);
        endRemoveColumns();
    }
    // Before each step the columns left of i already match `wanted`. As the identifiers are
    // distinct, one found elsewhere lies to the right of i, so each move goes left, and i is a
    // destination that beginMoveColumns accepts.
    for (size_t i = 0; i < wanted.size(); ++i) {
        auto at = std::find(identifiers_.begin(), identifiers_.end(), wanted[i]);
        if (at == identifiers_.end()) {
            beginInsertColumns({}, int(i), int(i));
            identifiers_.insert(identifiers_.begin() + ptrdiff_t(i), wanted[i]);
            endInsertColumns();
            continue;
        }
        const int from = int(at - identifiers_.begin());
        if (from == int(i)) continue;
        beginMoveColumns({}, from, from, {}, int(i));
        // Copied first, since the erase invalidates `at`.
        const std::string moved = *at;
        identifiers_.erase(at);
        identifiers_.insert(identifiers_.begin() + ptrdiff_t(i), moved);
        endMoveColumns();
    }
    // Columns that stayed in place may still have a new title or width from the layout, so the
    // whole header is announced.
    if (!identifiers_.empty())
        emit headerDataChanged(Qt::Horizontal, 0, int(identifiers_.size()) - 1);
}

int ChangesTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !comparison_ || appliedVersion_ < 0) return 0;
    return int(comparison_->entryCount());
}

int ChangesTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(identifiers_.size());
}

// The artwork and change columns answer their own roles and return early; the rest share cellText.
// Text, alignment and accessible text each call it anew, so nothing is cached that a new size unit
// could leave stale.
QVariant ChangesTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !comparison_ || index.row() >= rowCount() ||
        size_t(index.column()) >= identifiers_.size())
        return {};
    const ChangeEntry* entry = comparison_->entry(index.row());
    // An entry may be unavailable even for a row within range; the cell is then empty.
    if (!entry) return {};
    const std::string& identifier = identifiers_[size_t(index.column())];
    const ColumnKind kind = columnKind(identifier);
    const bool removed = entry->change == ChangeType::removed;
    if (identifier == "artwork") {
        if (role == ChangeOpacityRole) return removed ? 0.5 : 1.0;
        if (role == ArtworkRole)
            return QVariant::fromValue(changeArtwork(comparison_->row(index.row()), *entry));
        return {};
    }
    if (kind == ColumnKind::change) {
        switch (role) {
            case Qt::DisplayRole:
                return qtext(changeBadge(*entry));
            case ChangeHueRole:
                return int(changeHue(*entry));
            case Qt::ToolTipRole:
            case Qt::AccessibleTextRole:
                return qtext(changeListLabel(*entry));
            default:
                return {};
        }
    }
    const ChangeRow* row = comparison_->row(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return qtext(cellText(row, *entry, identifier).first);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(cellText(row, *entry, identifier).second);
        case Qt::AccessibleTextRole:
            return changeAccessibleText(qtext(cellText(row, *entry, identifier).first), removed);
        case ChangeStruckRole:
            return removed;
        case ChangeSecondaryRole:
            return kind == ColumnKind::previousPath;
        case ChangeElideRole:
            // Paths are cut at the front, which keeps the file name at their end visible.
            return int(kind == ColumnKind::previousPath || identifier == "path" ? Qt::ElideLeft
                                                                                : Qt::ElideRight);
        default:
            return {};
    }
}

QVariant ChangesTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || size_t(section) >= identifiers_.size())
        return {};
    const std::string& identifier = identifiers_[size_t(section)];
    const ColumnHeader header = headerOf(identifier, inputs_.appliedLayout());
    switch (role) {
        case Qt::DisplayRole:
            return qtext(header.title);
        case Qt::ToolTipRole:
            // The icon column has no visible title, so the tool tip is what names it.
            return identifier == "artwork" ? QVariant(QStringLiteral("Icon")) : QVariant();
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(header.alignment);
        case ColumnWidthRole:
            return header.width;
        default:
            return {};
    }
}

}  // namespace kel

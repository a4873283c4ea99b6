// What the tree model's rows show and give: each cell's data by column
// identifier (names, badges, icons, totals, shares, paths, the file's
// record read with its siblings), the check boxes acting on the selection,
// the targets of row commands and the URLs a drag carries.
#include "app/layouts/TreeModel.h"

#include <QMimeData>
#include <QPointer>
#include <QSize>

#include <algorithm>

#include "app/list/TableColumnPlan.h"
#include "app/values/ValueFormatter.h"
#include "app/window/FileDragData.h"
#include "model/Text.h"
#include "platform/dbus/FileManagerReveal.h"

namespace kel {

namespace {

// File names are bytes that need not be valid UTF-8, so they are converted lossily before they
// become a QString.
QString treeText(std::string_view bytes) {
    return QString::fromStdString(lossyUtf8(bytes));
}

}  // namespace

// Gives the cached record at once, or null after starting a read for it. When the read ends,
// dataChanged goes out for the rows it covered and the view asks again. Callers must therefore
// take null as "not here yet" as well as "has no row id".
const FileRecord* TreeModel::record(const TreeNode* item) const {
    const std::optional<RowID> row = item ? item->rowID() : std::nullopt;
    if (!row) return nullptr;
    if (const FileRecord* hit = source_->cache().find(*row)) return hit;
    if (recordsWanted_.count(*row)) return nullptr;
    // A file reads the page of its siblings around it; a folder its row.
    // Every id of the page counts as asked for until it arrives, so the
    // other rows of the page ask for nothing more.
    std::vector<RowID> page{*row};
    int position = 0;
    if (item->key.isFile() && item->parent) {
        // The page is the aligned block of siblings holding this file, so neighbours share one
        // read. If the page size were 100, file 250 of 270 would read 200 to 269 with position 50.
        // The clamp keeps a position beyond the siblings inside the list.
        const std::vector<RowID>& siblings = item->parent->fileIDs;
        const int64_t at = std::clamp<int64_t>(item->filePosition, 0,
                                               std::max<int64_t>(0, int64_t(siblings.size()) - 1));
        const int64_t start = at / RowSource::kPageSize * RowSource::kPageSize;
        const int64_t end =
            std::min<int64_t>(start + RowSource::kPageSize, int64_t(siblings.size()));
        if (start < end) {
            page.assign(siblings.begin() + start, siblings.begin() + end);
            position = int(at - start);
        }
    }
    recordsWanted_.insert(page.begin(), page.end());
    recordsWanted_.insert(*row);
    // The answer can come after the model is gone, so the callback holds a guarded pointer. It
    // also takes the item's key, not its address, and looks the node up again.
    QPointer<const TreeModel> self(this);
    const bool isFolder = item->key.isFolder();
    std::vector<RowID> asked = page;
    if (isFolder) asked = {*row};
    source_->recordForID(
        *row, std::move(page), position,
        [self, isFolder, key = item->key, asked = std::move(asked)](std::optional<FileRecord>) {
            if (!self) return;
            auto* model = const_cast<TreeModel*>(self.data());
            for (RowID id : asked) {
                model->recordsWanted_.erase(id);
                // A folder is found by its folder id from the key, since the id that was asked for
                // is its row id. Rows without a valid index by now are not announced.
                const TreeNode* shown =
                    isFolder ? model->folderItem(key.folderID()) : model->fileItem(id);
                const QModelIndex at = model->indexOf(shown);
                if (at.isValid())
                    emit model->dataChanged(at, at.siblingAtColumn(model->columnCount() - 1));
            }
        });
    return nullptr;
}

// The denominator of the share column. It is the total of the folder the item sits in; for the top
// level, the root parent's total, or failing a root parent, the sum over the top-level folders.
// Nothing is returned while the needed totals are absent.
std::optional<int64_t> TreeModel::parentTotalBytes(const TreeNode* item) const {
    if (!item) return std::nullopt;
    if (item->parent && item->parent != &top_) {
        const FolderAggregates* totals = item->parent->aggregates();
        if (!totals) return std::nullopt;
        return totals->totalBytes;
    }
    if (rootParent_) {
        if (!rootParent_->aggregates) return std::nullopt;
        return rootParent_->aggregates->totalBytes;
    }
    // No folder stands above the top level, so its folders are measured against each other: totals
    // of 300 and 100 give 400, and shares of 75% and 25%. Files and folders without totals add
    // nothing, and a sum below 1 gives no total, as it could not be divided by.
    int64_t sum = 0;
    bool any = false;
    for (const TreeChild& child : *top_.children) {
        if (const FolderAggregates* totals = child.folder ? child.folder->aggregates() : nullptr) {
            sum += totals->totalBytes;
            any = true;
        }
    }
    if (!any || sum < 1) return std::nullopt;
    return sum;
}

// A folder's target comes from its node. A file's needs a cached record, and none is requested
// here, so a file whose record has not been read gives no target.
std::optional<RowTarget> TreeModel::target(const TreeNode* item) const {
    if (!item) return std::nullopt;
    if (item->isFolder())
        return RowTarget{item->folder->path, item->folder->rowID, item->folder->id, true,
                         std::nullopt};
    const FileRecord* file = source_->cache().peek(item->key.rowID());
    if (!file) return std::nullopt;
    // Packages are reported as files, as in the name column, and an empty scan root becomes no
    // scan root.
    return RowTarget{
        file->url, item->key.rowID(), std::nullopt, file->isDirectory && !file->isPackage,
        file->scanRoot.empty() ? std::nullopt : std::optional<FilePath>(file->scanRoot)};
}

// Works from the general to the particular: roles with the same answer in every column, then the
// columns handled by identifier, then those with a ColumnID. Files in that last group are left to
// cells_; folders mix their totals with values from their own record.
QVariant TreeModel::data(const QModelIndex& index, int role) const {
    const TreeNode* item = node(index);
    if (!item) return {};
    if (role == IsFolderRole) return item->isFolder();
    if (role == Qt::SizeHintRole) return QSize(0, kRowHeight);
    const std::string_view identifier = identifierOfSection(index.column());
    const std::optional<RowID> row = item->rowID();
    if (identifier == kCheckedColumn) {
        // A folder may have no row id of its own; it then gets no check box, as there is nothing
        // to check.
        if (role == HasCheckRole) return row.has_value();
        if (role == Qt::AccessibleTextRole) return QStringLiteral("Checked");
        if (role == Qt::CheckStateRole && row)
            return list_.checked().count(*row) ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    const FolderAggregates* totals = item->aggregates();
    if (identifier == "name") {
        if (item->isFolder()) {
            const QString name = treeText(item->folder->name);
            switch (role) {
                case Qt::DisplayRole:
                    return name;
                case BadgeRole:
                    return badge(item);
                case NameOpacityRole:
                    return isFiltering() ? 0.55 : 1.0;
                case ArtworkRole:
                    return QVariant::fromValue(
                        RowArtwork{item->folder->path.bytes(), "", true, false});
                case Qt::AccessibleTextRole: {
                    const QString text = badge(item);
                    return text.isEmpty() ? name : name + ", " + text + " files match";
                }
                default:
                    return {};
            }
        }
        // Asking for the record also starts its read when it is missing, whichever role is wanted.
        // Until it arrives the placeholder role is true and the texts are empty.
        const FileRecord* file = record(item);
        switch (role) {
            case PlaceholderRole:
                return file == nullptr;
            case Qt::DisplayRole:
                return file ? QString::fromStdString(lossyUtf8(file->name())) : QString();
            case NameOpacityRole:
                return 1.0;
            case ArtworkRole:
                if (!file) return {};
                return QVariant::fromValue(
                    RowArtwork{file->url.bytes(), std::string(file->url.extension()),
                               file->isDirectory && !file->isPackage, file->isPackage});
            case BadgeRole:
                return file && !file->issues.empty() ? QStringLiteral("timed out") : QString();
            case IssueRole:
            case Qt::ToolTipRole:
                if (!file || file->issues.empty()) return {};
                return QString::fromStdString(file->issues.explanation());
            case Qt::AccessibleTextRole: {
                if (!file) return QString();
                const QString name = QString::fromStdString(lossyUtf8(file->name()));
                if (file->issues.empty()) return name;
                return name + ", " + QString::fromStdString(file->issues.explanation());
            }
            default:
                return {};
        }
    }
    if (identifier == kShareOfParentColumn) {
        if (role != FractionRole && role != Qt::ToolTipRole) return {};
        const std::optional<int64_t> parentTotal = parentTotalBytes(item);
        // Files have no totals and so show no share. The test for a total below 1 also keeps the
        // division away from zero.
        if (!totals || !parentTotal || *parentTotal < 1) return {};
        const double fraction = double(totals->totalBytes) / double(*parentTotal);
        if (role == FractionRole) return fraction;
        // One decimal, with a trailing ".0" removed: 300 of 400 gives "75%", 1 of 3 gives "33.3%".
        QString percent = QString::number(fraction * 100, 'f', 1);
        if (percent.endsWith(QStringLiteral(".0"))) percent.chop(2);
        return percent + "%";
    }
    if (identifier == kKindMixColumn) {
        if (role != KindMixRole && role != Qt::ToolTipRole) return {};
        const std::optional<std::map<FileKind, int64_t>> counts = kindCounts(item);
        const KindMix mix = counts ? KindMix::of(*counts) : KindMix{};
        if (role == KindMixRole) return QVariant::fromValue(mix);
        return mix.empty() ? QVariant()
                           : QString::fromStdString(mix.text(ValueFormatter::shared()));
    }
    // Shared by the tree's own files column and the folder files count column. Plain digits stand
    // in when the formatter returns no text.
    auto totalFilesText = [&]() -> QVariant {
        if (!totals) return QString();
        std::string text = ValueFormatter::shared().groupedText(totals->totalFiles);
        if (text.empty()) text = std::to_string(totals->totalFiles);
        return QString::fromStdString(text);
    };
    if (identifier == kTreeFilesColumn) {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return totalFilesText();
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    const std::optional<ColumnID> column = columnIDFromRawValue(identifier);
    if (!column) return {};
    // Folder cells filled from the folder's own record are secondary. Size and file count are not,
    // as they show the totals of the contents.
    if (role == SecondaryTextRole)
        return item->isFolder() && *column != ColumnID::size &&
               *column != ColumnID::folderFilesCount;
    if (!item->isFolder()) {
        if (role == PlaceholderRole) return record(item) == nullptr;
        return cells_.data(record(item), identifier, role);
    }
    if (role == Qt::TextAlignmentRole) return int(FileCells::alignment(*column));
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != PathPartsRole)
        return {};
    if (*column == ColumnID::path) {
        const FileRecord* own = record(item);
        PathParts parts;
        // Until the folder's own record is read, or when it has no row id, its relative path fills
        // the cell as both name and full path.
        if (own) {
            parts = FileCells::pathParts(*own);
        } else {
            parts.name = treeText(item->folder->relativePath.bytes());
            parts.fullPath = parts.name;
        }
        if (role == PathPartsRole) return QVariant::fromValue(parts);
        return parts.parent + parts.name;
    }
    // The path parts role was let through above for the path column; the other columns have
    // nothing to give for it.
    if (role == PathPartsRole) return {};
    if (*column == ColumnID::folderFilesCount) return totalFilesText();
    if (*column == ColumnID::size)
        return totals ? QString::fromStdString(
                            ValueFormatter::shared().byteCountText(totals->totalBytes))
                      : QString();
    const FileRecord* own = record(item);
    return own ? cells_.data(own, identifier, role) : QVariant(QString());
}

// Handles a click on a check box. The checkTargets hook, when set, can widen the click from the
// one row to several; every target with a row id then takes the clicked box's new state, whatever
// its own was.
bool TreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || index.column() != checkedSection_) return false;
    const TreeNode* item = node(index);
    if (!item) return false;
    const QModelIndexList targets = checkTargets ? checkTargets(index) : QModelIndexList{index};
    std::vector<RowID> ids;
    for (const QModelIndex& target : targets)
        if (const TreeNode* t = node(target))
            if (std::optional<RowID> row = t->rowID()) ids.push_back(*row);
    const bool on = Qt::CheckState(value.toInt()) == Qt::Checked;
    // Unchecking when nothing is checked changes nothing, so the list is left alone and the edit
    // still counts as handled.
    if (!on && list_.checked().empty()) return true;
    list_.changeChecked(ids, on);
    // A single id needs one cell repainted. With more, the changed rows can lie anywhere in the
    // tree, so everything is refreshed.
    if (ids.size() < 2 && item->rowID())
        emit dataChanged(index, index, {Qt::CheckStateRole});
    else
        refreshAll();
    return true;
}

QStringList TreeModel::mimeTypes() const {
    return {QStringLiteral("text/uri-list")};
}

// The view may pass several indexes of one row, one per column, so each item is taken once, in the
// order it first appears. Files without a cached record are left out, since their URL is not known
// here.
QMimeData* TreeModel::mimeData(const QModelIndexList& indexes) const {
    std::vector<std::string> uris;
    std::unordered_set<const TreeNode*> seen;
    for (const QModelIndex& at : indexes) {
        const TreeNode* item = node(at);
        if (!item || !seen.insert(item).second) continue;
        std::string uri;
        if (item->isFolder()) {
            uri = fileURI(item->folder->path);
            // A trailing slash marks the URI as a folder; one that already ends in a slash is kept
            // as it is.
            if (!uri.empty() && uri.back() != '/') uri += '/';
        } else if (const FileRecord* file = source_->cache().peek(item->key.rowID())) {
            uri = fileURI(file->url);
        }
        if (!uri.empty()) uris.push_back(std::move(uri));
    }
    return fileDragData(uris);
}

// Copying is the one action offered, so a drop target is not invited to move the files.
Qt::DropActions TreeModel::supportedDragActions() const {
    return Qt::CopyAction;
}

}  // namespace kel

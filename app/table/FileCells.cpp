/*
 * Answers a cell's roles from one record. data() handles the fixed identifiers "checked",
 * "artwork" and "path" first and takes what is left as a column, whose text comes from cellText()
 * and the formatter. Names, paths and column texts pass through visibleFormatting() on their way
 * to the screen, while the artwork role keeps the raw path bytes. Apart from that,
 * setShowsThumbnails() and stop() open and close the folder access for thumbnails.
 */
#include "app/table/FileCells.h"

#include "app/list/ListViewModel.h"
#include "app/list/TableColumnPlan.h"
#include "app/values/ValueFormatter.h"
#include "model/ShownText.h"
#include "model/TrailingSlashes.h"

namespace kel {

namespace {

// Goes through FilePath::text() because a path is plain bytes that need not be valid UTF-8.
QString fileCellsText(const std::string& bytes) {
    return QString::fromStdString(visibleFormatting(FilePath(bytes).text()));
}

}  // namespace

FileCells::FileCells(ListViewModel& list, FolderAccess* folderAccess)
    : list_(list), folderAccess_(folderAccess) {}

FileCells::~FileCells() {
    stop();
}

ValueFormatter& FileCells::formatter() const {
    return formatter_ ? *formatter_ : ValueFormatter::shared();
}

// The switch has no default: text and date break out of it to the left alignment at the end, and
// so would a value type without a case.
Qt::Alignment FileCells::alignment(ColumnID column) {
    switch (ColumnRegistry::valueType(column)) {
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

std::string FileCells::cellText(const FileRecord& record, ColumnID column) const {
    if ((column == ColumnID::size || column == ColumnID::folderFilesCount) && record.isDirectory &&
        !record.isPackage) {
        // A list without info or without a profile counts as one whose folder sizes were not
        // computed, so the cell stays blank instead of showing a misleading number.
        const std::optional<KelvaneInfo>& info = list_.info();
        if (!info || !info->profile || !info->profile->calculateFolderSizes) return {};
    }
    return formatter().text(record.value(column), column);
}

PathParts FileCells::pathParts(const FileRecord& record) {
    std::string path = record.url.bytes();
    // A record without a URL falls back on its path column. The text is copied into `path` here
    // because `cell` ends with this statement.
    if (path.empty())
        if (std::optional<CellValue> cell = record.value(ColumnID::path))
            if (std::optional<std::string_view> text = cell->stringValue()) path = *text;
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string parent;
    if (slash != std::string::npos) parent = slash == 0 ? "/" : path.substr(0, slash);
    const std::string root(withoutTrailingSlashes(record.scanRoot.bytes()));
    std::string part;
    // With root "/data", "/data/x/y.txt" has the parent "/data/x" and gives "x/", and
    // "/data/y.txt" gives an empty part. The '/' test after the root keeps "/data2/x/y.txt" from
    // passing as inside it, so that one shows its whole parent, "/data2/x/".
    if (parent == root)
        part.clear();
    else if (!root.empty() && parent.size() > root.size() + 1 &&
             parent.compare(0, root.size(), root) == 0 && parent[root.size()] == '/')
        part = parent.substr(root.size() + 1);
    else
        part = parent;
    if (!part.empty()) part += '/';
    return PathParts{fileCellsText(part), fileCellsText(name), fileCellsText(path)};
}

QVariant FileCells::data(const FileRecord* record, std::string_view identifier, int role) const {
    // Comes before the identifiers are looked at, so a row not read yet answers true in whichever
    // section is asked.
    if (role == PlaceholderRole) return record == nullptr;
    if (identifier == kCheckedColumn) {
        if (role == Qt::AccessibleTextRole) return QStringLiteral("Checked");
        if (role != Qt::CheckStateRole || !record) return {};
        const RowID row(list_.listID(), uint32_t(record->id));
        return list_.checked().count(row) ? Qt::Checked : Qt::Unchecked;
    }
    if (identifier == kArtworkColumn) {
        if (role != ArtworkRole || !record) return {};
        // A package counts as a file: it shows its type icon and, with
        // thumbnails on, its thumbnail; only a plain folder is a folder.
        return QVariant::fromValue(
            RowArtwork{record->url.bytes(), std::string(record->url.extension()),
                       record->isDirectory && !record->isPackage, record->isPackage});
    }
    if (identifier == "path") {
        if (role == PathPartsRole) {
            if (!record) return QVariant::fromValue(PathParts{});
            return QVariant::fromValue(pathParts(*record));
        }
        if ((role == Qt::DisplayRole || role == Qt::AccessibleTextRole) && record)
            return fileCellsText(record->url.bytes());
        return {};
    }
    const std::optional<ColumnID> column = columnIDFromRawValue(identifier);
    if (!column) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return record ? QString::fromStdString(visibleFormatting(cellText(*record, *column)))
                          : QString();
        // Depends on the column alone, so a row still waiting for its page is aligned too.
        case Qt::TextAlignmentRole:
            return int(alignment(*column));
        case IssueRole:
        case Qt::ToolTipRole:
            if (*column != ColumnID::name || !record || record->issues.empty()) return {};
            return QString::fromStdString(record->issues.explanation());
        default:
            return {};
    }
}

bool FileCells::setShowsThumbnails(bool on) {
    // An unchanged setting returns before stop(), which would otherwise close an access that is
    // still in use.
    if (on == showsThumbnails_) return false;
    showsThumbnails_ = on;
    stop();
    // Without a folder access the setting still changes, and with it the artwork column's width,
    // but thumbnailAccess() stays null.
    if (on && folderAccess_) {
        const std::optional<KelvaneInfo>& info = list_.info();
        thumbnailAccess_ =
            std::make_unique<ScopedAccess>(info ? info->roots : std::vector<FilePath>{},
                                           std::vector<std::optional<FilePath>>{}, *folderAccess_);
    }
    return true;
}

void FileCells::stop() {
    // Does nothing when no access is open, so teardown and the destructor can both call it.
    if (!thumbnailAccess_) return;
    thumbnailAccess_->stop();
    thumbnailAccess_.reset();
}

}  // namespace kel

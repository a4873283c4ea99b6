/*
 * Presents the verification results as a flat Qt table and serves the copy and reveal commands on
 * its rows. It keeps its own pair of result and row list, which `follow` brings up to date
 * whenever the window's model raises its rows version. A table row is looked up in the row list to
 * get an item's place, and that place in the result to get the item. Row numbers for the commands
 * should first pass through `targetRows`, since the functions after it index without checking.
 */
#include "app/verify/VerifyRowsModel.h"

#include <algorithm>

#include "app/history/ChangeCellRoles.h"
#include "app/model/Posting.h"
#include "app/values/ValueFormatter.h"
#include "app/verify/VerifyModel.h"
#include "app/verify/VerifyStatusPresentation.h"
#include "app/window/Desktop.h"
#include "model/ShownText.h"
#include "model/Text.h"

namespace kel {

namespace {

// In column order, because `headerData` uses the section number as the index: a new column needs
// its title at the same place.
const char* const kColumnTitles[] = {"Status", "Path", "Size", "Expected", "Actual"};

// Without a `default`, a compiler can point out a status added later; the final return covers
// values outside the enum.
ChangeHue statusHue(VerifyResult::Status status) {
    switch (status) {
        case VerifyResult::Status::ok:
            return ChangeHue::green;
        case VerifyResult::Status::changed:
            return ChangeHue::orange;
        case VerifyResult::Status::missing:
            return ChangeHue::red;
        case VerifyResult::Status::newFile:
            return ChangeHue::blue;
        case VerifyResult::Status::unreadable:
            return ChangeHue::gray;
    }
    return ChangeHue::gray;
}

QString qText(std::string_view text) {
    // The length is passed along because a string view need not end in a zero byte.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Uses only its arguments, so it can run on the pool as well as on the main thread. Line breaks
// stand between paths only, with none after the last.
std::string joinedPaths(const VerifyResult& result, const std::vector<uint32_t>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) text += '\n';
        text += lossyUtf8(result.items.path(items[i]));
    }
    return text;
}

}  // namespace

VerifyRowsModel::VerifyRowsModel(VerifyModel& model, const ValueFormatter& bytes, QObject* parent)
    : QAbstractTableModel(parent), model_(model), bytes_(bytes) {
    connect(&model_, &VerifyModel::rowsVersionChanged, this, &VerifyRowsModel::follow);
    // Picks up rows the model already held before the connection was made.
    follow();
}

void VerifyRowsModel::follow() {
    if (version_ == model_.rowsVersion()) return;
    version_ = model_.rowsVersion();
    const std::shared_ptr<const VerifyResult>& result = model_.rowsResult();
    const std::vector<uint32_t>& rows = model_.rows();
    // Item places mean nothing in another result, so a new one resets the table. Going from or to
    // an empty table resets as well, as no row could be carried over.
    if (!result || result != result_ || rows_.empty() || rows.empty()) {
        beginResetModel();
        result_ = result;
        rows_ = rows;
        endResetModel();
        return;
    }
    // The same result filtered anew: the rows are item places in ascending
    // order, so each persistent row finds its item's new place by a search.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after the signal, since views may create persistent indexes in answer to it, for
    // instance to keep their selection.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
        // Needs the old `rows_`, which is therefore replaced only after the loop. With old rows
        // {1, 4, 7} and new rows {4, 7, 9}, an index at row 1 means item 4 and moves to row 0; one
        // at row 0 means item 1, which is no longer shown, and becomes invalid.
        const uint32_t item = rows_[size_t(index.row())];
        auto at = std::lower_bound(rows.begin(), rows.end(), item);
        if (at != rows.end() && *at == item)
            after.append(createIndex(int(at - rows.begin()), index.column()));
        else
            after.append(QModelIndex());
    }
    rows_ = rows;
    // Both lists have the same length, as a vanished row added an invalid index. This must come
    // before `layoutChanged`, when the views look at their indexes again.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int VerifyRowsModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

int VerifyRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

VerifyResult::Item VerifyRowsModel::item(int row) const {
    // Needs a result and a row in range; `data` checks both before calling.
    return result_->items[rows_[size_t(row)]];
}

QVariant VerifyRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !result_ || index.row() >= rowCount() || index.column() >= columnCount_)
        return {};
    // Roles are sorted out before the item is fetched, so a view asking for a font or an icon
    // costs no lookup.
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
        case Qt::AccessibleTextRole:
        case Qt::TextAlignmentRole:
        case ChangeStruckRole:
        case ChangeSecondaryRole:
        case ChangeElideRole:
        case ChangeHueRole:
            return cellData(item(index.row()), index.column(), role);
        default:
            return {};
    }
}

QVariant VerifyRowsModel::cellData(const VerifyResult::Item& item, int column, int role) const {
    // The status column answers by itself. The other columns first fill in a text and its style,
    // and one switch then picks the part asked for.
    if (column == statusColumn) {
        const VerifyStatusPresentation& presentation = statusPresentation(item.status);
        switch (role) {
            case Qt::DisplayRole:
                return qText(presentation.name);
            case Qt::ToolTipRole:
            case Qt::AccessibleTextRole:
                return qText(presentation.description);
            case ChangeHueRole:
                return int(statusHue(item.status));
            default:
                return {};
        }
    }
    QString text;
    Qt::TextElideMode elide = Qt::ElideRight;
    bool struck = false;
    bool secondary = false;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    switch (column) {
        case pathColumn:
            // Only the shown text goes through `visibleFormatting`; `copyText` leaves that step
            // out.
            text = qText(visibleFormatting(lossyUtf8(item.path)));
            // Cutting on the left keeps the end of a long path, with the file's name, in sight.
            elide = Qt::ElideLeft;
            struck = item.status == VerifyResult::Status::missing;
            break;
        case sizeColumn:
            if (item.size) text = qText(bytes_.byteCountText(*item.size));
            alignment = Qt::AlignRight | Qt::AlignVCenter;
            break;
        case expectedColumn:
            if (item.expected) text = qText(*item.expected);
            secondary = true;
            break;
        default:
            // A problem takes the place of the actual checksum, so a row with both shows the
            // problem.
            if (item.problem)
                text = qText(*item.problem);
            else if (item.actual)
                text = qText(*item.actual);
            secondary = item.status == VerifyResult::Status::ok;
            break;
    }
    switch (role) {
        case Qt::DisplayRole:
            return text;
        case Qt::ToolTipRole:
            // An empty variant means no tool tip.
            return text.isEmpty() ? QVariant() : QVariant(text);
        case Qt::AccessibleTextRole:
            return changeAccessibleText(text, struck);
        case Qt::TextAlignmentRole:
            return int(alignment);
        case ChangeStruckRole:
            return struck;
        case ChangeSecondaryRole:
            return secondary;
        case ChangeElideRole:
            return int(elide);
        default:
            return {};
    }
}

QVariant VerifyRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount_) return {};
    if (role == Qt::DisplayRole) return QString::fromUtf8(kColumnTitles[section]);
    if (role == Qt::TextAlignmentRole)
        return int((section == sizeColumn ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

std::vector<int> VerifyRowsModel::targetRows(std::vector<int> selected, int clicked) const {
    // A click outside the selection acts on that row alone: with {5, 2, 2} selected, clicking 7
    // gives {7}, while clicking 2 gives {2, 5}. A negative `clicked` leaves the selection to
    // decide.
    if (clicked >= 0 && std::find(selected.begin(), selected.end(), clicked) == selected.end())
        selected = {clicked};
    // Sorted first because `unique` drops only neighbouring duplicates; the paths also come out in
    // table order.
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    std::erase_if(selected, [this](int row) { return row < 0 || row >= rowCount(); });
    return selected;
}

bool VerifyRowsModel::canReveal(const std::vector<int>& rows) const {
    return std::any_of(rows.begin(), rows.end(), [this](int row) {
        // With no rows this is never reached, so an empty list answers false even without a
        // result.
        return result_->items.status(rows_[size_t(row)]) != VerifyResult::Status::missing;
    });
}

std::vector<FilePath> VerifyRowsModel::revealPaths(const std::vector<int>& rows) const {
    std::vector<FilePath> paths;
    if (!model_.phase().isDone() || !result_) return paths;
    for (int row : rows) {
        const uint32_t at = rows_[size_t(row)];
        // A missing file has nothing to show, so a mixed selection reveals just the others.
        if (result_->items.status(at) == VerifyResult::Status::missing) continue;
        const std::string_view path = result_->items.path(at);
        // Absolute paths stand as they are and others are taken from the checked folder: with root
        // /data, "a/b.txt" becomes /data/a/b.txt.
        if (!path.empty() && path.front() == '/')
            paths.emplace_back(std::string(path));
        else
            paths.push_back(result_->root.appending(path));
    }
    return paths;
}

// Unlike `revealPaths`, this includes missing files.
std::string VerifyRowsModel::copyText(const std::vector<int>& rows) const {
    if (!result_) return {};
    std::vector<uint32_t> items;
    items.reserve(rows.size());
    for (int row : rows) items.push_back(rows_[size_t(row)]);
    return joinedPaths(*result_, items);
}

void VerifyRowsModel::copyPaths(const std::vector<int>& rows, Desktop& desktop, QThreadPool* pool) {
    if (!result_ || rows.empty()) return;
    // Short lists are copied before this returns, and so is every list when there is no pool.
    if (rows.size() <= kCopyInBackgroundAbove || !pool) {
        desktop.copyText(copyText(rows));
        return;
    }
    std::vector<uint32_t> items;
    items.reserve(rows.size());
    // Rows become item places now, because a new filter may replace `rows_` while the job runs.
    // The places stay right for the result the job holds.
    for (int row : rows) items.push_back(rows_[size_t(row)]);
    runInBackground(
        *pool, this,
        [result = result_, items = std::move(items)] { return joinedPaths(*result, items); },
        [&desktop](BackgroundResult<std::string> joined) {
            // `desktop` is held by reference and must live until the answer arrives.
            if (joined.value) desktop.copyText(*joined.value);
        });
}

std::string VerifyRowsModel::copyTitle(size_t rows) {
    return rows == 1 ? std::string("Copy Path") : "Copy " + std::to_string(rows) + " Paths";
}

}  // namespace kel

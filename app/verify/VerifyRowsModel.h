// The Verify Files window's results as a table: one row per result the
// model shows (VerifyModel::rows), with its status, path, size, expected
// and actual checksum, through the change cells' roles (ChangeCellRoles.h)
// so the change painters draw them. The rows stay in the model's order.
//
// It follows `rowsVersion`: a new filter of the same result (a tile
// toggled) keeps the rows that stay, with the view's selection and scroll
// position (a layout change that moves persistent indexes); a new result
// loads anew. A version the model gave up on never arrives, so nothing
// reloads for it.
//
// Also what the table's actions act on: the target rows of a click, the
// files to show and the text to copy.
//
// Threading: main thread.
#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QThreadPool>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/verify/VerifyResult.h"
#include "model/FilePath.h"

namespace kel {

class Desktop;
class ValueFormatter;
class VerifyModel;

class VerifyRowsModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    enum Column {
        statusColumn,
        pathColumn,
        sizeColumn,
        expectedColumn,
        actualColumn,
        columnCount_
    };
    static constexpr int kColumnWidths[columnCount_] = {96, 320, 80, 150, 150};
    static constexpr int kMinimumColumnWidth = 50;
    static constexpr int kRowHeight = 22;
    // More paths than this are joined on the pool.
    static constexpr size_t kCopyInBackgroundAbove = 10'000;

    // `bytes` writes the sizes; both outlive this model.
    VerifyRowsModel(VerifyModel& model, const ValueFormatter& bytes, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The row count the table last loaded, and how often it loaded anew or
    // refiltered (tests).
    int64_t loadedVersion() const { return version_; }

    // The rows an action acts on: `selected` (any order), or `clicked` alone
    // when it is a row (0 or more) outside the selection; ascending, below
    // the row count.
    std::vector<int> targetRows(std::vector<int> selected, int clicked) const;
    // Whether any of `rows` is not missing ("Show in File Manager").
    bool canReveal(const std::vector<int>& rows) const;
    // The files of `rows` that are not missing: relative paths joined to
    // the result's root on their bytes, absolute paths as they are; none
    // unless the model shows a result.
    std::vector<FilePath> revealPaths(const std::vector<int>& rows) const;
    // The listed paths of `rows` (missing included), lossy UTF-8, LF-joined,
    // none after the last.
    std::string copyText(const std::vector<int>& rows) const;
    // Puts copyText on the clipboard; more than kCopyInBackgroundAbove paths
    // are joined on `pool` (when given) from copies.
    void copyPaths(const std::vector<int>& rows, Desktop& desktop, QThreadPool* pool);
    // "Copy Path" for one row, else "Copy N Paths" (N without grouping).
    static std::string copyTitle(size_t rows);

    VerifyResult::Item item(int row) const;

  private:
    void follow();
    QVariant cellData(const VerifyResult::Item& item, int column, int role) const;

    VerifyModel& model_;
    const ValueFormatter& bytes_;
    std::shared_ptr<const VerifyResult> result_;
    std::vector<uint32_t> rows_;
    int64_t version_ = -1;
};

}  // namespace kel

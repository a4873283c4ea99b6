// The set list's rows: one per set of the duplicates model's report, the
// sets that waste the most space first (equal waste keeps report order),
// each with the texts its row shows and the path of its first copy for the
// thumbnail. A new report resets the rows (they are other sets); a change
// of the marks redraws the rows' status.
//
// Threading: main thread. The duplicates model must outlive it.
#pragma once

#include <QAbstractListModel>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/duplicates/DuplicatesModel.h"

namespace kel {

class DuplicateSetListModel : public QAbstractListModel {
    Q_OBJECT

  public:
    enum Role {
        // Qt::DisplayRole: the title (the first copy's name).
        DetailsRole = Qt::UserRole + 1,  // "3 copies, 1.2 MB each"
        WastedRole,                      // the set's wasted bytes as text
        StatusRole,                      // "wasted" or "2 to Trash"
        MarkedCountRole,                 // int
        FirstPathRole,                   // QByteArray: the first copy's path bytes
        NumberRole,                      // qint64: the set's number
    };

    explicit DuplicateSetListModel(DuplicatesModel& model, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The set shown at `row`; null outside the rows.
    const DuplicateGroup* group(int row) const;
    // The row of a set's number; none when no row shows it.
    std::optional<int> row(int64_t number) const;
    std::optional<int64_t> number(int row) const;
    int64_t markedCount(const DuplicateGroup& group) const;

  private:
    void reload();
    void marksChanged();

    DuplicatesModel& model_;
    std::shared_ptr<const DuplicateReport> report_;
    std::shared_ptr<const ReportFigures> figures_;
};

}  // namespace kel

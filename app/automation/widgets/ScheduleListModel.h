// The Schedules window's list: one row per schedule, in the store's order,
// over SchedulesModel::rows(), and the delegate that draws a row (the
// symbol in an 18 px frame, accent when on and secondary when off; the
// folder name over the caption). A refresh that keeps the same schedules
// in the same order only repaints; another one resets the rows.
//
// Threading: main thread.
#pragma once

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <optional>
#include <vector>

#include "app/automation/SchedulesModel.h"

namespace kel {

class ScheduleListModel : public QAbstractListModel {
    Q_OBJECT

  public:
    enum Role { captionRole = Qt::UserRole + 1, symbolRole, accentRole };

    explicit ScheduleListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void setRows(std::vector<SchedulesModel::Row> rows);
    const std::vector<SchedulesModel::Row>& rows() const { return rows_; }
    // The row of a schedule.
    std::optional<int> rowOf(const Uuid& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    std::vector<SchedulesModel::Row> rows_;
};

class ScheduleRowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace kel

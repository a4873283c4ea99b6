// A small table model with one column per table section identifier whose
// horizontal header data comes from a TableColumnsController, as the table
// owners' models do.
#pragma once

#include <QAbstractTableModel>
#include <QPointer>

#include "app/list/widgets/TableColumnsController.h"

namespace kel {

class StubColumnsModel : public QAbstractTableModel {
  public:
    explicit StubColumnsModel(TableColumnsController* controller) : controller_(controller) {
        QObject::connect(
            controller, &TableColumnsController::headerTitlesChanged, this,
            [this](int first, int last) { emit headerDataChanged(Qt::Horizontal, first, last); });
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }
    int columnCount(const QModelIndex& = {}) const override { return kTableSectionCount; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole) return {};
        return QString("%1:%2").arg(index.row()).arg(index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (!controller_) return {};
        return controller_->headerData(section, orientation, role);
    }

  private:
    QPointer<TableColumnsController> controller_;
};

}  // namespace kel

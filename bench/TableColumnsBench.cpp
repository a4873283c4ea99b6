// The header binding at scale: switching a table of a million rows between
// two column layouts (only header sections change; the rows are never
// reset), an apply that changes nothing, and building the header menu.
#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QTableView>

#include "app/list/widgets/TableColumnsController.h"

namespace kel {
namespace {

// Times a TableColumnsController against a real QTableView on Qt's offscreen platform. The two
// apply benchmarks each build a Bound, whose model passes header requests on to the controller
// while the controller is attached to that same view; the menu benchmark needs only a store. Both
// routes first call application(), which makes one QApplication and keeps it for later calls. The
// platform variable has to be set before that object exists, and argc and argv are static because
// Qt keeps using them.
QApplication& application() {
    static int argc = 1;
    static char name[] = "TableColumnsBench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

class MillionRows : public QAbstractTableModel {
  public:
    explicit MillionRows(TableColumnsController* controller) : controller_(controller) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        // A valid parent is a cell, and the cells of a flat table have no children.
        return parent.isValid() ? 0 : 1'000'000;
    }
    int columnCount(const QModelIndex& = {}) const override { return kTableSectionCount; }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        return controller_->headerData(section, orientation, role);
    }

  private:
    TableColumnsController* controller_;
};

struct Bound {
    Bound() : controller(store, TableColumnsMode::list), model(&controller) {
        view.setModel(&model);
        view.verticalHeader()->hide();
        // The model is already set, so the header has its sections when the controller attaches.
        controller.attach(&view);
        view.resize(1200, 600);
        view.show();
    }
    // The application exists before the first widget.
    QApplication& app = application();
    ColumnLayoutStore store{Preferences::inMemory()};
    TableColumnsController controller;
    MillionRows model;
    QTableView view;
};

void BM_LayoutSwitch(benchmark::State& state) {
    Bound b;
    const ColumnLayout& basic = ColumnLayout::presets()[0].second;
    const ColumnLayout& photographer = ColumnLayout::presets()[1].second;
    bool flip = false;
    for (auto _ : state) {
        // The first pass applies photographer, the second basic, so no pass repeats the layout
        // before it.
        b.controller.apply(flip ? basic : photographer, {{ColumnID::size, false}});
        flip = !flip;
    }
}
BENCHMARK(BM_LayoutSwitch)->Unit(benchmark::kMicrosecond);

void BM_EqualApply(benchmark::State& state) {
    Bound b;
    const ColumnLayout& basic = ColumnLayout::presets()[0].second;
    // Applied once untimed, so even the first timed pass finds this layout in place.
    b.controller.apply(basic, {});
    for (auto _ : state) b.controller.apply(basic, {});
}
BENCHMARK(BM_EqualApply)->Unit(benchmark::kNanosecond);

void BM_HeaderMenuModel(benchmark::State& state) {
    application();
    ColumnLayoutStore store{Preferences::inMemory()};
    for (int i = 0; i < 20; ++i) store.saveColumnSet("Set " + std::to_string(i));
    for (auto _ : state)
        benchmark::DoNotOptimize(buildHeaderMenu(store, TableColumnsMode::list, ColumnID::size));
}
BENCHMARK(BM_HeaderMenuModel)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kel

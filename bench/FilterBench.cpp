// The filters over the cached 1,000,000-row list, offscreen, in a window of
// 1240 × 780 showing the file table under its filter bar. The filter bar:
// choosing a kind, a size preset, Clear All, applying a smart filter and
// releasing it. The rule builder: ten keystrokes 50 ms apart into a rule's
// value, Apply, then a second edit undone by Cancel. For each step: how
// many times the list was read (a burst of writes must read it once), the
// time from the list's new ids to the first painted page with every
// visible row read, and the longest main-thread stall; then the peak and
// the anonymous memory.
//
// Usage: FilterBench [--json]; with --json the last line is one JSON object
// {"bench", "rows", "firstPaintMs", "maxStallMs", "peakAnonMB", "peakRssMB"}, the first
// paint being the slowest of the steps'.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/filters/widgets/FilterBar.h"
#include "app/filters/widgets/RuleBuilderDialog.h"
#include "app/filters/widgets/RuleEditors.h"
#include "app/filters/widgets/RuleRows.h"
#include "app/model/SmartFilterStore.h"
#include "app/table/widgets/FileGridView.h"
#include "app/table/widgets/GridTableView.h"
#include "app/window/widgets/WindowViews.h"
#include "bench/BenchEventLoop.h"
#include "bench/BenchMain.h"
#include "bench/BenchWindow.h"

namespace kel {
namespace {

using bench::pumpFor;
using bench::pumpUntil;

bool filterBenchIdle(const ListViewModel& list) {
    return !list.isRefreshing() && !list.refreshPending();
}

// Counts the list's reads and times each new set of ids to the first paint
// of the table's viewport with every visible row read.
class StepProbe : public QObject {
  public:
    StepProbe(ListViewModel& list, const QElapsedTimer& clock) : list_(list), clock_(clock) {
        QObject::connect(&list, &ListViewModel::versionChanged, this, [this] { ++reads; });
        QObject::connect(&list, &ListViewModel::orderedIDsChanged, this, [this] {
            idsAtMs_ = double(clock_.nsecsElapsed()) / 1e6;
            paintMs.reset();
        });
    }
    void watch(FileGridView* view) {
        view_ = view;
        view->table()->viewport()->installEventFilter(this);
    }
    void reset() {
        reads = 0;
        idsAtMs_.reset();
        paintMs.reset();
    }

    int reads = 0;
    std::optional<double> paintMs;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint || !idsAtMs_ || paintMs || !view_) return false;
        GridTableView* table = view_->table();
        RowSource& source = view_->model().source();
        if (size_t(source.count()) != list_.orderedIDs().size()) return false;
        if (source.count() > 0) {
            const int first = table->rowAt(0);
            int last = table->rowAt(table->viewport()->height() - 1);
            if (first < 0) return false;
            if (last < 0) last = int(source.count()) - 1;
            for (int row = first; row <= last; ++row)
                if (!source.cachedRecord(source.ids()[size_t(row)])) return false;
        }
        paintMs = double(clock_.nsecsElapsed()) / 1e6 - *idsAtMs_;
        return false;
    }

  private:
    ListViewModel& list_;
    const QElapsedTimer& clock_;
    QPointer<FileGridView> view_;
    std::optional<double> idsAtMs_;
};

struct StepFigures {
    std::string name;
    int reads = 0;
    std::optional<double> paintMs;
    double stallMs = 0;
};

int run(bool json) {
    // The process's own memory over the whole run, every action included.
    bench::AnonymousRssPeak wholeRun;
    WindowViews views;
    views.table = &FileGridView::make;
    views.filterBar = [](AppModel& a, ListViewModel& l, QWidget* parent) -> QWidget* {
        return new FilterBar(a, l, parent);
    };
    views.installFilterSheets = installRuleBuilder;
    bench::BenchWindow opened(std::move(views));
    AppModel& app = *opened.app;
    QWidget& main = opened.window;
    ListViewModel* list = opened.list;
    FileGridView* table = nullptr;
    pumpUntil([&] { return (table = main.findChild<FileGridView*>()) != nullptr; }, 20000);
    FilterBar* bar = main.findChild<FilterBar*>();
    if (!table || !bar) {
        std::fprintf(stderr, "The window shows no file table or no filter bar.\n");
        return 1;
    }
    const int64_t rows = int64_t(list->orderedIDs().size());
    pumpFor(500);

    QElapsedTimer clock;
    clock.start();
    StepProbe probe(*list, clock);
    probe.watch(table);
    bench::StallMeter meter;
    meter.start();
    std::vector<StepFigures> steps;
    // Runs one step and waits until the list is read and painted.
    auto measure = [&](const std::string& name, const std::function<void()>& act,
                       int settleMs = 300) {
        probe.reset();
        meter.setPhase(name);
        act();
        pumpFor(settleMs);
        pumpUntil([&] { return filterBenchIdle(*list); });
        pumpUntil([&] { return probe.paintMs.has_value() || !probe.reads; }, 5000);
        pumpFor(200);
        steps.push_back({name, probe.reads, probe.paintMs, meter.phaseMs(name)});
    };

    // ---- The filter bar ----
    FilterBarModel& filters = bar->model();
    measure("kind", [&] { filters.setKind(FileKind::image); });
    measure("size", [&] { filters.setSizePreset(10000000, true); });
    measure("clearAll", [&] { filters.clearAll(); });
    const std::optional<SmartFilter> smart = app.smartFilters().add(
        "Bench PDFs",
        QueryFilter::predicate(ColumnID::name, QueryOperator::contains, QueryValue::text(".pdf")),
        "");
    if (smart) {
        measure("smartOn", [&] { list->toggleSmartFilter(*smart); });
        measure("smartOff", [&] { list->toggleSmartFilter(*smart); });
    }

    // ---- The rule builder ----
    RuleBuilderDialog* dialog = nullptr;
    auto openBuilder = [&] {
        app.setRuleBuilder(RuleBuilderTarget::openList());
        pumpUntil(
            [&] {
                dialog = nullptr;
                for (auto* d : main.findChildren<RuleBuilderDialog*>())
                    if (d->isVisible()) dialog = d;
                return dialog != nullptr;
            },
            5000);
        pumpFor(600);  // past the first live apply, which changes nothing
    };
    auto valueField = [&]() -> QLineEdit* {
        if (!dialog || dialog->rootItems()->rows().empty()) return nullptr;
        auto* row = qobject_cast<RuleRow*>(dialog->rootItems()->rows().front());
        if (!row || row->editors()->valueControls().empty()) return nullptr;
        return qobject_cast<QLineEdit*>(row->editors()->valueControls().front());
    };
    meter.setPhase("open");
    openBuilder();
    QLineEdit* field = valueField();
    if (!field) {
        std::fprintf(stderr, "The rule builder shows no text field.\n");
        return 1;
    }
    field->setFocus();
    measure(
        "typing",
        [&] {
            for (char c : std::string("IMG_12345.")) {
                QTest::keyClick(field, c);
                pumpFor(50);
            }
        },
        int(RuleBuilderController::kLiveApplyDelay.count()) + 300);
    measure("apply", [&] { dialog->applyButton()->click(); });
    openBuilder();
    field = valueField();
    if (field) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClick(field, 'j');
        pumpFor(int(RuleBuilderController::kLiveApplyDelay.count()) + 100);
        pumpUntil([&] { return filterBenchIdle(*list); });
    }
    measure("cancel", [&] { dialog->cancelButton()->click(); });
    meter.stop();
    const double rss = bench::peakRssMB();
    const double anonymous = bench::anonymousRssMB();

    double worstPaint = 0, worstStall = meter.worstMs();
    std::printf("rows %lld\n", static_cast<long long>(rows));
    for (const StepFigures& step : steps) {
        std::printf("  %-9s %d read(s), first page %s ms, longest stall %.1f ms\n",
                    step.name.c_str(), step.reads,
                    step.paintMs ? std::to_string(int(*step.paintMs + 0.5)).c_str() : "-",
                    step.stallMs);
        if (step.paintMs) worstPaint = std::max(worstPaint, *step.paintMs);
    }
    std::printf("  opening the rule builder: longest stall %.1f ms\n", meter.phaseMs("open"));
    std::printf("longest stall %.1f ms, peak RSS %.0f MB, anonymous RSS %.0f MB\n", worstStall, rss,
                anonymous);
    if (json)
        std::printf(
            "{\"bench\": \"FilterBench\", \"rows\": %lld, \"firstPaintMs\": %.1f, "
            "\"maxStallMs\": %.1f, \"peakAnonMB\": %.0f, \"peakRssMB\": %.0f}\n",
            static_cast<long long>(rows), worstPaint, worstStall, wholeRun.peakMB(), rss);
    return 0;
}

}  // namespace
}  // namespace kel

int main(int argc, char** argv) {
    return kel::bench::benchMain<QApplication>(argc, argv, kel::run);
}

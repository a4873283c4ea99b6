// The Verify Files window with a synthetic 1,000,000-item result, offscreen
// at its first size: the time from the result's rows arriving to the
// table's first painted page, and the longest main-thread stall while
// showing the result, toggling the OK tile on and off, scrolling to the
// end, and selecting all rows and copying their paths; then the peak
// memory.
//
// Usage: VerifyWindowBench [--json]; with --json the last line is one JSON
// object {"bench", "rows", "firstPaintMs", "maxStallMs", "peakAnonMB",
// "peakRssMB"}.
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/AppModel.h"
#include "app/values/ValueFormatter.h"
#include "app/verify/VerifyModel.h"
#include "app/verify/VerifyRowsModel.h"
#include "app/verify/widgets/StatusTile.h"
#include "app/verify/widgets/VerifyDonePage.h"
#include "app/verify/widgets/VerifyResultsTable.h"
#include "app/verify/widgets/VerifyView.h"
#include "app/window/Desktop.h"
#include "bench/BenchApp.h"
#include "bench/BenchEventLoop.h"
#include "bench/BenchMain.h"
#include "bench/BenchPaint.h"
#include "bench/BenchSteps.h"
#include "bench/VerifyBenchResult.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

using bench::pumpUntil;

constexpr int64_t kItems = bench::kVerifyBenchEntries;

// Keeps what would go to the clipboard, so the copy's size is known.
class CountingDesktop : public Desktop {
  public:
    size_t copied = 0;
    bool open(const FilePath&) override { return true; }
    void reveal(const FilePath&) override {}
    FilePath moveToTrash(const FilePath& item) override { return item; }
    void copyText(const std::string& text) override { copied = text.size(); }
    void copyFiles(const std::vector<FilePath>&) override {}
};

int run(bool json) {
    testing::TemporaryFolder folder("kel-verifywindowbench");
    std::unique_ptr<AppModel> app = bench::openBenchApp(folder.file("Library.sqlite"));
    auto model = std::make_unique<VerifyModel>(*app, std::nullopt);
    CountingDesktop desktop;
    VerifyView::Services services;
    services.pool = &app->jobs();
    auto view = std::make_unique<VerifyView>(*model, desktop, services);
    view->resize(860, 600);
    view->show();
    bench::pumpFor(100);
    std::shared_ptr<const VerifyResult> result = bench::verifyBenchResult(folder.path());

    bench::AnonymousRssPeak anonymous;
    bench::BenchSteps steps;
    auto measure = [&steps](const std::string& name, const std::function<void()>& act,
                            const std::function<bool()>& done) { steps.measure(name, act, done); };

    VerifyDonePage* done = view->donePage();
    VerifyResultsTable* table = done->table();
    VerifyRowsModel* rows = done->rowsModel();
    bench::FirstRowsPaint paint;
    paint.view = table;
    table->viewport()->installEventFilter(&paint);
    // The first page: from the rows' arrival (the table model loading
    // them) to its painted end.
    QObject::connect(rows, &QAbstractItemModel::modelReset, &paint, [&] {
        if (!paint.armed && rows->rowCount() > 0) {
            paint.armed.emplace();
            paint.armed->start();
        }
    });
    measure(
        "result", [&] { model->showResultForTesting(result); },
        [&] { return paint.ms.has_value(); });
    const int problems = rows->rowCount();
    measure(
        "OK on", [&] { done->tile(VerifyResult::Status::ok)->click(); },
        [&] { return rows->rowCount() == int(kItems); });
    measure(
        "scroll to end", [&] { table->scrollToBottom(); },
        [&] {
            return table->verticalScrollBar()->value() == table->verticalScrollBar()->maximum();
        });
    measure(
        "select all + copy",
        [&] {
            table->selectAll();
            table->copyRows(table->targetRows(-1));
        },
        [&] { return desktop.copied > 0; });
    measure(
        "OK off", [&] { done->tile(VerifyResult::Status::ok)->click(); },
        [&] { return rows->rowCount() == problems; });

    const double worstStall = steps.print();
    const double firstPaint = paint.ms.value_or(-1);
    const double peakAnon = anonymous.peakMB();
    const double rss = bench::peakRssMB();
    std::printf(
        "items %lld, rows %d with problems; first page %.1f ms after the rows arrived, longest "
        "stall %.1f ms, copied %zu bytes, peak anonymous %.0f MB, peak RSS %.0f MB\n",
        static_cast<long long>(kItems), problems, firstPaint, worstStall, desktop.copied, peakAnon,
        rss);
    if (json)
        std::printf(
            "{\"bench\": \"VerifyWindowBench\", \"rows\": %lld, \"firstPaintMs\": %.1f, "
            "\"maxStallMs\": %.1f, \"peakAnonMB\": %.0f, \"peakRssMB\": %.0f}\n",
            static_cast<long long>(kItems), firstPaint, worstStall, peakAnon, rss);
    view.reset();
    model.reset();
    result.reset();
    app.reset();
    return 0;
}

}  // namespace
}  // namespace kel

int main(int argc, char** argv) {
    return kel::bench::benchMain<QApplication>(argc, argv, kel::run);
}

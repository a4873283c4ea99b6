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
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

using bench::pumpUntil;

constexpr int64_t kItems = 1000000;

std::string itemPath(int64_t i) {
    char path[64];
    std::snprintf(path, sizeof path, "DCIM/%03lld/IMG_%07lld.JPG", static_cast<long long>(i / 1000),
                  static_cast<long long>(i));
    return path;
}

std::string itemHash(int64_t i) {
    char hash[65];
    const unsigned long long a = 0x9e3779b97f4a7c15ull * uint64_t(i + 1);
    std::snprintf(hash, sizeof hash, "%016llx%016llx%016llx%016llx", a, a ^ 0xffu, a >> 3, ~a);
    return hash;
}

// 97 % ok, the rest changed, missing and new, interleaved.
std::shared_ptr<const VerifyResult> syntheticResult(const FilePath& root) {
    VerifyItems items;
    items.reserve(size_t(kItems), size_t(kItems) * 120);
    for (int64_t i = 0; i < kItems; ++i) {
        std::string path = itemPath(i);
        std::string expected = itemHash(i);
        VerifyResult::Status status = VerifyResult::Status::ok;
        if (i % 100 == 1) status = VerifyResult::Status::changed;
        if (i % 100 == 2) status = VerifyResult::Status::missing;
        if (i % 100 == 3) status = VerifyResult::Status::newFile;
        const std::string actual =
            status == VerifyResult::Status::changed ? itemHash(i + 1) : expected;
        const bool read = status != VerifyResult::Status::missing;
        items.add(path, status, ChecksumAlgorithm::sha256,
                  status == VerifyResult::Status::newFile ? nullptr : &expected,
                  read ? std::optional<std::string_view>(actual) : std::nullopt,
                  read ? std::optional<int64_t>(4200000) : std::nullopt, std::nullopt);
    }
    return std::make_shared<const VerifyResult>(Manifest(), root, std::move(items), kItems,
                                                kItems * 4200000, TimePoint(),
                                                TimePoint::fromUnixSeconds(600), false);
}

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

// Notes the end of the table's first paint with rows after `armed`.
class TablePaint : public QObject {
  public:
    std::optional<QElapsedTimer> armed;
    std::optional<double> ms;
    QAbstractItemView* view = nullptr;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint || !armed || ms || !view ||
            view->model()->rowCount() == 0)
            return false;
        QTimer::singleShot(0, this, [this] {
            if (!ms) ms = double(armed->nsecsElapsed()) / 1e6;
        });
        return false;
    }
};

struct Step {
    std::string name;
    double doneMs = 0;
    double stallMs = 0;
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
    std::shared_ptr<const VerifyResult> result = syntheticResult(folder.path());

    bench::AnonymousRssPeak anonymous;
    std::vector<Step> steps;
    auto measure = [&](const std::string& name, const std::function<void()>& act,
                       const std::function<bool()>& done) {
        bench::StallMeter meter;
        meter.start();
        QElapsedTimer clock;
        clock.start();
        act();
        pumpUntil(done);
        Step step{name, double(clock.nsecsElapsed()) / 1e6, 0};
        bench::pumpFor(200);
        meter.stop();
        step.stallMs = meter.worstMs();
        steps.push_back(step);
    };

    VerifyDonePage* done = view->donePage();
    VerifyResultsTable* table = done->table();
    VerifyRowsModel* rows = done->rowsModel();
    TablePaint paint;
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

    double worstStall = 0;
    for (const Step& step : steps) {
        std::printf("  %-18s done after %.1f ms, longest stall %.1f ms\n", step.name.c_str(),
                    step.doneMs, step.stallMs);
        worstStall = std::max(worstStall, step.stallMs);
    }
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

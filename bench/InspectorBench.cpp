// The inspector pane over the cached 1,000,000-row list, offscreen: the
// time from a selection change to the first content on screen and to the
// whole of it, and the longest stall of the main thread, for selecting
// every row (its count first, then its totals), the root folder in the
// tree and a file of a duplicate group of 5,000 copies (the file first,
// then its copies); and the peak memory with the list open. A timer that
// should fire every 5 ms measures the event loop's latency: the longest gap
// beyond 5 ms is the stall.
//
// The list is a copy of the shared bench library (kelvane-viewbench), made
// once into kelvane-inspectorbench, whose first 5,000 rows get one
// duplicate group.
//
// Usage: InspectorBench [--json]; with --json the last line is one JSON
// object {"bench", "rows", "firstPaintMs", "maxStallMs", "allRowsCountMs",
// "allRowsTotalsMs", "groupFileMs", "groupCopiesMs", "peakAnonMB", "peakRssMB"}, the
// first paint being the slowest first content of the three selections.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/inspector/widgets/InspectorView.h"
#include "app/model/AppModel.h"
#include "app/window/widgets/DialogPrompts.h"
#include "app/window/widgets/SystemDesktop.h"
#include "bench/BenchApp.h"
#include "bench/BenchMain.h"
#include "testing/BenchLibrary.h"

namespace kel {
namespace {

// The longest gap between ticks of a 5 ms timer, beyond the 5 ms.
class InspectorStallMeter {
  public:
    InspectorStallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            if (last_ > 0) worst_ = std::max(worst_, double(now - last_) / 1e6 - 5);
            last_ = now;
        });
    }
    void start() {
        clock_.start();
        last_ = 0;
        worst_ = 0;
        timer_.start(5);
    }
    double stop() {
        timer_.stop();
        return std::max(0.0, worst_);
    }

  private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    double worst_ = 0;
};

using bench::peakRssMB;
using bench::pumpUntil;

// The bench library copied once into a folder of its own, with its group.
FilePath inspectorLibrary(ListID list) {
    namespace fs = std::filesystem;
    const fs::path shared = fs::temp_directory_path() / "kelvane-viewbench" / "Library.sqlite";
    const fs::path place = fs::temp_directory_path() / "kelvane-inspectorbench";
    const fs::path copy = place / "Library.sqlite";
    if (!fs::exists(copy)) {
        fs::create_directories(place);
        fs::copy_file(shared, place / "Library.sqlite.partial",
                      fs::copy_options::overwrite_existing);
        auto store = FileStore::open(FilePath((place / "Library.sqlite.partial").string()),
                                     FileStore::applicationOptions());
        std::map<RowID, std::optional<int64_t>> group;
        for (uint32_t record = 0; record < 5000; ++record) group[RowID(list, record)] = 1;
        store->views().storeDuplicateGroups(group);
        store->checkpoint(db::CheckpointMode::truncate);
        store.reset();
        fs::rename(place / "Library.sqlite.partial", copy);
    }
    return FilePath(copy.string());
}

int run(bool json) {
    // The process's own memory over the whole run, every action included.
    bench::AnonymousRssPeak wholeRun;
    const ListID benchList = bench::viewBenchList().list;
    std::unique_ptr<AppModel> app = bench::openBenchApp(inspectorLibrary(benchList));
    app->setSidebarSelection(SidebarItem::list(benchList));
    ListViewModel* list = app->openList();
    pumpUntil([&] { return list->version() > 0 && !list->isRefreshing(); });

    QWidget main;
    main.resize(300, 780);
    DialogPrompts prompts(&main);
    SystemDesktop desktop;
    auto* view =
        new InspectorView(*app, list, prompts, desktop, InspectorModel::Work::standard(), &main);
    view->resize(main.size());
    main.show();

    ListViewModel::RowSet everything(list->orderedIDs().begin(), list->orderedIDs().end());
    const FolderID root = app->store()->folders().rootFolders(benchList).front().id;
    // The first content is the page; the step is whole when `whole` holds.
    struct Step {
        const char* name;
        std::function<void()> select;
        InspectorView::Page page;
        std::function<bool()> whole = [] { return true; };
    };
    const InspectorModel& model = view->model();
    const std::vector<Step> steps = {
        {"all rows", [&] { list->setSelection(std::move(everything)); },
         InspectorView::Page::multiple,
         [&] {
             const auto* sums = std::get_if<MultipleDetails>(&model.content());
             return sums && !sums->counting;
         }},
        {"root folder",
         [&] {
             list->setSelection({});
             list->setSelectedFolders({root});
         },
         InspectorView::Page::folder},
        {"group file",
         [&] {
             list->setSelectedFolders({});
             list->setSelection({RowID(benchList, 2500)});
         },
         InspectorView::Page::file,
         [&] {
             const auto* file = std::get_if<FileDetails>(&model.content());
             return file && !file->copiesPending;
         }},
    };
    InspectorStallMeter meter;
    double slowest = 0, worstStall = 0;
    std::vector<std::pair<double, double>> times;  // first content, whole, per step
    for (const Step& step : steps) {
        meter.start();
        QElapsedTimer clock;
        clock.start();
        step.select();
        pumpUntil([&] { return view->page() == step.page; });
        const double shown = double(clock.nsecsElapsed()) / 1e6;
        pumpUntil([&] { return step.whole(); });
        const double whole = double(clock.nsecsElapsed()) / 1e6;
        times.emplace_back(shown, whole);
        // A little longer, so a late stall still counts.
        QElapsedTimer settle;
        settle.start();
        pumpUntil([&] { return settle.elapsed() > 200; });
        const double stall = meter.stop();
        std::printf("  %-12s shown after %.1f ms, whole after %.1f ms, longest stall %.1f ms\n",
                    step.name, shown, whole, stall);
        slowest = std::max(slowest, shown);
        worstStall = std::max(worstStall, stall);
    }
    const double rss = peakRssMB();
    std::printf(
        "rows %lld, slowest selection shown after %.1f ms, longest stall %.1f ms, peak RSS %.0f "
        "MB\n",
        static_cast<long long>(bench::kViewBenchRows), slowest, worstStall, rss);
    if (json)
        std::printf(
            "{\"bench\": \"InspectorBench\", \"rows\": %lld, \"firstPaintMs\": %.1f, "
            "\"maxStallMs\": %.1f, \"allRowsCountMs\": %.1f, \"allRowsTotalsMs\": %.1f, "
            "\"groupFileMs\": %.1f, \"groupCopiesMs\": %.1f, \"peakAnonMB\": %.0f, "
            "\"peakRssMB\": %.0f}\n",
            static_cast<long long>(bench::kViewBenchRows), slowest, worstStall, times[0].first,
            times[0].second, times[2].first, times[2].second, wholeRun.peakMB(), rss);
    delete view;
    app.reset();
    return 0;
}

}  // namespace
}  // namespace kel

int main(int argc, char** argv) {
    return kel::bench::benchMain<QApplication>(argc, argv, kel::run);
}

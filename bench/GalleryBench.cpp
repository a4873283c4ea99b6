// The gallery's engines at scale, without a window.
//
// Paging: the cached 1,000,000-row bench list is scrolled from the first
// item to the last at the gallery's pace: one screenful (7 columns × 4
// rows, the grid of a 1240-pixel window) a step, each step asking for the
// visible records, prefetching the next screenful and trimming the cache
// as the view would, and waiting until the screen is filled. Reported:
// pages read, the longest stall of the main thread (a 5 ms timer's longest
// lateness) and the peak resident memory.
//
// Thumbnails: 2,000 real JPEGs (made once in the temporary directory,
// kelvane-gallerybench-jpegs) are loaded through the gallery's thumbnail
// loader at buckets 256 and 768: thumbnails delivered per second, the
// image cache's peak cost and the process's peak memory.
//
// The gallery view: on the same list, offscreen in a window of 1240 × 780,
// the time from the gallery's ids (the list's rows, or the photos-and-
// videos query's result) to the first painted page with every item on
// screen read, in both modes, with the query's own time and the time from
// opening; the longest main-thread stall while opening, scrolling to the
// end, dragging the size slider from 80 to 400, switching to all items,
// selecting all and a refresh arriving; and the peak memory.
//
// Every peak memory is given in all and anonymous (the process's own pages,
// without the mapped library's).
//
// Usage: GalleryBench [--json]; with --json the last line is one JSON object
// {"bench", "rows", "firstPaintMs", "maxStallMs", "peakAnonMB", "peakRssMB", ...}.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "app/layouts/GalleryLayout.h"
#include "app/layouts/GalleryPager.h"
#include "app/layouts/widgets/GalleryThumbnails.h"
#include "app/layouts/widgets/GalleryView.h"
#include "app/list/ListViewModel.h"
#include "app/model/FolderAccess.h"
#include "bench/BenchEventLoop.h"
#include "bench/BenchMain.h"
#include "platform/Preferences.h"
#include "store/views/PageReader.h"
#include "store/views/ViewSpec.h"
#include "testing/BenchLibrary.h"

namespace kel {
namespace {

struct PagingFigures {
    int64_t rows = 0;
    int64_t pagesRead = 0;
    double seconds = 0;
    double maxStallMs = 0;
};

PagingFigures pageThroughBenchList() {
    const bench::BenchList cached = bench::viewBenchList();
    ViewSpec view;
    view.list = cached.list;
    std::vector<RowID> ids = cached.store->views().viewIDs(view);

    auto reads = std::make_shared<std::atomic<int64_t>>(0);
    auto store = cached.store;
    GalleryPager::Reads counted;
    // The pager's own reads, counted: the page reader first, the store for
    // prefetched pages.
    std::shared_ptr<PageReader> reader = store->views().makePageReader();
    counted.page = [reader, reads](std::span<const RowID> rows) {
        ++*reads;
        return reader->records(rows);
    };
    counted.store = [store, reads](std::span<const RowID> rows) {
        ++*reads;
        return store->views().records(rows);
    };
    GalleryPager pager(counted, cached.list, &ListViewModel::backgroundPool());
    GalleryLayout layout;
    layout.setCaptionHeight(36);
    pager.replaceIDs(ids);
    layout.prepare(1240, int64_t(ids.size()));
    const int64_t screen = layout.columns() * 4;
    const int64_t count = int64_t(ids.size());

    bench::StallMeter meter;
    meter.start();
    QElapsedTimer clock;
    clock.start();
    for (int64_t first = 0; first < count; first += screen) {
        const int64_t last = std::min(first + screen, count);
        std::vector<int64_t> ahead;
        for (int64_t i = last; i < std::min(last + screen, count); ++i) ahead.push_back(i);
        pager.prefetch(ahead);
        auto filled = [&] {
            bool all = true;
            for (int64_t i = first; i < last; ++i)
                if (pager.record(i).state == GalleryPager::ItemState::pending) all = false;
            return all;
        };
        while (!filled()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pager.trim(first, last);
        QCoreApplication::processEvents();
    }
    bench::pumpUntil([&] { return pager.runningReads() == 0 && pager.waitingReads() == 0; });
    meter.stop();
    PagingFigures figures;
    figures.rows = count;
    figures.pagesRead = reads->load();
    figures.seconds = double(clock.elapsed()) / 1000.0;
    figures.maxStallMs = meter.worstMs();
    return figures;
}

// 2,000 JPEGs of 1600 × 1200 pixels, made once and kept.
std::vector<FilePath> benchJpegs() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "kelvane-gallerybench-jpegs";
    std::filesystem::create_directories(folder);
    std::vector<FilePath> files;
    for (int i = 0; i < 2000; ++i) {
        const std::filesystem::path file = folder / ("photo-" + std::to_string(i) + ".jpg");
        if (!std::filesystem::exists(file)) {
            QImage image(1600, 1200, QImage::Format_RGB32);
            QPainter painter(&image);
            QLinearGradient gradient(0, 0, 1600, 1200);
            gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 180, 220));
            gradient.setColorAt(1, QColor::fromHsv((i * 91) % 360, 200, 90));
            painter.fillRect(image.rect(), gradient);
            painter.setPen(Qt::white);
            painter.setFont(QFont(QStringLiteral("Sans"), 120));
            painter.drawText(image.rect(), Qt::AlignCenter, QString::number(i));
            painter.end();
            const std::filesystem::path partial = file.string() + ".partial";
            image.save(QString::fromStdString(partial.string()), "JPEG", 85);
            std::filesystem::rename(partial, file);
        }
        files.emplace_back(file.string());
    }
    return files;
}

struct ThumbnailFigures {
    double perSecond = 0;
    int64_t peakCost = 0;
};

ThumbnailFigures loadThumbnails(const std::vector<FilePath>& files, int bucket) {
    GalleryThumbnails thumbnails;  // a provider of its own, the shared load pool
    size_t delivered = 0;
    ThumbnailFigures figures;
    QObject::connect(&thumbnails, &GalleryThumbnails::delivered, [&](qint64, int, const QImage&) {
        ++delivered;
        figures.peakCost = std::max(figures.peakCost, thumbnails.cachedCost());
    });
    QElapsedTimer clock;
    clock.start();
    for (size_t i = 0; i < files.size(); ++i)
        thumbnails.request(RowID(ListID(1), uint32_t(i)), files[i], bucket);
    bench::pumpUntil([&] {
        return thumbnails.queue().inFlightCount() == 0 && thumbnails.queue().pendingCount() == 0;
    });
    figures.perSecond = double(delivered) / (double(clock.elapsed()) / 1000.0);
    return figures;
}

// Notes when the grid is first painted with every item on screen read:
// since opening (`clock`) and since the model's first rows (`rows`).
class GalleryFirstFilledPaint : public QObject {
  public:
    GalleryFirstFilledPaint(GalleryView& view, const QElapsedTimer& clock)
        : view_(view), clock_(clock) {
        QObject::connect(&view.model(), &GalleryModel::countChanged, this, [this](qint64 count) {
            if (count > 0 && !rows_.isValid()) rows_.start();
        });
    }
    std::optional<double> ms;
    std::optional<double> fromRowsMs;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint || ms) return false;
        GalleryModel& model = view_.model();
        if (model.rowCount() == 0) return false;
        const GalleryItemRange visible = view_.grid()->visibleItems();
        if (visible.empty()) return false;
        for (int64_t i = visible.first; i < visible.last && i < model.rowCount(); ++i)
            if (const FileRecord* record = model.pager().cached(model.ids()[size_t(i)]); !record)
                return false;
        ms = double(clock_.nsecsElapsed()) / 1e6;
        if (rows_.isValid()) fromRowsMs = double(rows_.nsecsElapsed()) / 1e6;
        return false;
    }

  private:
    GalleryView& view_;
    const QElapsedTimer& clock_;
    QElapsedTimer rows_;
};

struct ViewFigures {
    int64_t rows = 0;
    int64_t mediaRows = 0;
    double firstPaintAllMs = -1;
    double firstPaintMediaMs = -1;
    double openToPaintAllMs = -1;
    double openToPaintMediaMs = -1;
    double mediaQueryMs = -1;
    double maxStallMs = 0;
    double openStallMs = 0;
    double peakRssMB = 0;
    double peakAnonRssMB = 0;
};

bool galleryListIdle(const ListViewModel& list) {
    return !list.isRefreshing() && !list.refreshPending();
}

struct FirstPaint {
    double fromRowsMs = -1;
    double fromOpenMs = -1;
    double stallMs = 0;
};

FirstPaint firstFilledPaint(ListViewModel& list, Preferences& preferences, FolderAccess& access,
                            bool mediaOnly) {
    preferences.set("GalleryMediaOnly", mediaOnly);
    QWidget window;
    window.resize(1240, 780);
    window.show();
    bench::StallMeter meter;
    meter.start();
    QElapsedTimer clock;
    clock.start();
    auto* view = new GalleryView(list, preferences, &access, {}, {}, &window);
    GalleryFirstFilledPaint paint(*view, clock);
    view->grid()->viewport()->installEventFilter(&paint);
    view->resize(window.size());
    view->show();
    bench::pumpUntil([&] { return paint.ms.has_value(); }, 60000);
    meter.stop();
    delete view;
    ListViewModel::backgroundPool().waitForDone();
    return FirstPaint{paint.fromRowsMs.value_or(-1), paint.ms.value_or(-1), meter.worstMs()};
}

ViewFigures galleryViewFigures() {
    bench::AnonymousRssPeak anonymous;
    const bench::BenchList cached = bench::viewBenchList();
    std::shared_ptr<FileStore> store = cached.store;
    std::shared_ptr<Preferences> preferences = Preferences::inMemory();
    FolderAccess access(preferences);
    ListViewModel list(store, cached.list, store->lists().info(cached.list), preferences);
    bench::pumpUntil([&] { return list.version() > 0 && galleryListIdle(list); });
    ViewFigures figures;
    figures.rows = int64_t(list.orderedIDs().size());

    ViewSpec media = list.viewSpec();
    media.filter =
        QueryFilter::allOf({media.filter, QueryFilter::kind({FileKind::image, FileKind::video})});
    media.includeFolderRows = false;
    QElapsedTimer queryClock;
    queryClock.start();
    figures.mediaRows = int64_t(store->views().viewIDs(media).size());
    figures.mediaQueryMs = double(queryClock.nsecsElapsed()) / 1e6;

    const FirstPaint all = firstFilledPaint(list, *preferences, access, false);
    const FirstPaint photos = firstFilledPaint(list, *preferences, access, true);
    figures.firstPaintAllMs = all.fromRowsMs;
    figures.firstPaintMediaMs = photos.fromRowsMs;
    figures.openToPaintAllMs = all.fromOpenMs;
    figures.openToPaintMediaMs = photos.fromOpenMs;
    figures.openStallMs = std::max(all.stallMs, photos.stallMs);

    QWidget window;
    window.resize(1240, 780);
    window.show();
    auto* view = new GalleryView(list, *preferences, &access, {}, {}, &window);
    view->resize(window.size());
    view->show();
    bench::pumpUntil([&] { return !view->model().hasPending() && !view->model().isQuerying(); });
    bench::pumpFor(300);
    GalleryGridView* grid = view->grid();
    grid->setFocus();

    bench::StallMeter meter;
    meter.start();
    meter.setPhase("scroll");
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    bench::pumpFor(300);
    QScrollBar* bar = grid->verticalScrollBar();
    for (int step = 0; step <= 40; ++step) {
        bar->setSliderDown(true);
        bar->setSliderPosition(int(int64_t(bar->maximum()) * step / 40));
        bench::pumpFor(25);
    }
    bar->setSliderDown(false);
    bench::pumpFor(300);

    meter.setPhase("slider");
    for (int side = 80; side <= 400; side += 8) {
        view->slider()->setValue(side);
        bench::pumpFor(15);
    }
    bench::pumpFor(300);

    meter.setPhase("mediaOnly");
    view->showAction(false)->trigger();
    bench::pumpUntil([&] { return !view->model().hasPending() && !view->model().isQuerying(); });
    bench::pumpFor(300);

    meter.setPhase("selectAll");
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    bench::pumpUntil([&] { return int64_t(list.selection().size()) == figures.rows; }, 60000);
    bench::pumpFor(300);

    meter.setPhase("refresh");
    list.scheduleRefresh();
    bench::pumpUntil([&] { return galleryListIdle(list) && !view->model().hasPending(); });
    bench::pumpFor(300);
    meter.stop();
    figures.maxStallMs = std::max(meter.worstMs(), figures.openStallMs);
    figures.peakRssMB = bench::peakRssMB();
    figures.peakAnonRssMB = anonymous.peakMB();
    std::printf(
        "gallery view: %lld rows (%lld photos and videos, queried in %.1f ms), first filled "
        "page from the ids %.1f ms (all items) / %.1f ms (photos and videos), from opening "
        "%.1f / %.1f ms, longest stall %.1f ms, peak RSS %.0f MB, anonymous %.0f MB\n",
        static_cast<long long>(figures.rows), static_cast<long long>(figures.mediaRows),
        figures.mediaQueryMs, figures.firstPaintAllMs, figures.firstPaintMediaMs,
        figures.openToPaintAllMs, figures.openToPaintMediaMs, figures.maxStallMs, figures.peakRssMB,
        figures.peakAnonRssMB);
    std::printf("  %-12s %.1f ms\n", "open", figures.openStallMs);
    meter.printPhases();
    delete view;
    ListViewModel::backgroundPool().waitForDone();
    return figures;
}

int run(bool json) {
    bench::AnonymousRssPeak anonymous;
    const PagingFigures paging = pageThroughBenchList();
    const double pagingRss = bench::peakRssMB();
    const double pagingAnonRss = anonymous.peakMB();
    std::printf(
        "paging: %lld rows, %lld pages read in %.1f s, longest main-thread stall %.1f ms, "
        "peak RSS %.0f MB, anonymous %.0f MB\n",
        static_cast<long long>(paging.rows), static_cast<long long>(paging.pagesRead),
        paging.seconds, paging.maxStallMs, pagingRss, pagingAnonRss);

    const std::vector<FilePath> files = benchJpegs();
    const ThumbnailFigures at256 = loadThumbnails(files, 256);
    const ThumbnailFigures at768 = loadThumbnails(files, 768);
    const double thumbnailRss = bench::peakRssMB();
    const double thumbnailAnonRss = anonymous.peakMB();
    std::printf(
        "thumbnails of %zu JPEGs: %.0f/s at 256 (peak cache %.1f MB), %.0f/s at 768 "
        "(peak cache %.1f MB), peak RSS %.0f MB, anonymous %.0f MB\n",
        files.size(), at256.perSecond, double(at256.peakCost) / 1048576.0, at768.perSecond,
        double(at768.peakCost) / 1048576.0, thumbnailRss, thumbnailAnonRss);
    const ViewFigures gallery = galleryViewFigures();
    if (json)
        std::printf(
            "{\"bench\": \"GalleryBench\", \"rows\": %lld, \"firstPaintMs\": %.1f, "
            "\"firstPaintMediaMs\": %.1f, \"mediaRows\": %lld, \"mediaQueryMs\": %.1f, "
            "\"openToPaintMediaMs\": %.1f, "
            "\"maxStallMs\": %.1f, \"peakAnonMB\": %.0f, \"peakRssMB\": %.0f, \"peakAnonRssMB\": "
            "%.0f, "
            "\"pagesRead\": %lld, \"pagingMaxStallMs\": %.1f, \"pagingPeakRssMB\": %.0f, "
            "\"pagingPeakAnonRssMB\": %.0f, "
            "\"thumbnailsPerSecond256\": %.0f, \"thumbnailsPerSecond768\": %.0f, "
            "\"peakCacheCostMB\": %.1f, \"thumbnailPeakRssMB\": %.0f, "
            "\"thumbnailPeakAnonRssMB\": %.0f}\n",
            static_cast<long long>(gallery.rows),
            std::max(gallery.firstPaintAllMs, gallery.firstPaintMediaMs), gallery.firstPaintMediaMs,
            static_cast<long long>(gallery.mediaRows), gallery.mediaQueryMs,
            gallery.openToPaintMediaMs, gallery.maxStallMs, anonymous.peakMB(), gallery.peakRssMB,
            gallery.peakAnonRssMB, static_cast<long long>(paging.pagesRead), paging.maxStallMs,
            pagingRss, pagingAnonRss, at256.perSecond, at768.perSecond,
            double(std::max(at256.peakCost, at768.peakCost)) / 1048576.0, thumbnailRss,
            thumbnailAnonRss);
    return 0;
}

}  // namespace
}  // namespace kel

int main(int argc, char** argv) {
    return kel::bench::benchMain<QApplication>(argc, argv, kel::run);
}

/*
 * Tests a thumbnail cache that loads pictures on a thread pool and takes in the results on the
 * main thread. They pin down that a path loads once, that cached and failed paths are not loaded
 * again, which entries survive trimming, and that a deleted cache gets no late answer. All but the
 * last use a fake loader whose loads can be held back, which makes overlapping requests
 * repeatable. A result counts only after the main thread's events have run, so the tests wait for
 * the pool and process events before checking.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QThreadPool>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "app/table/widgets/Thumbnails.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

std::string pngBytes(int side) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A loader the test controls: it counts its calls, remembers the scale it
// was asked for, and holds every load until opened.
struct FakeLoader {
    // Shared between the test and the loads on the pool. Each loader holds its own reference, so a
    // load can still finish after the cache that started it is gone. The mutex guards the fields
    // while loads run; tests set the result before the first request.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = true;
        int calls = 0;
        double scale = 0;
        ThumbnailBytes result;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    Thumbnails::Loader loader() const {
        return [state = state](const FilePath&, double side, double scale) {
            EXPECT_EQ(side, Thumbnails::kSide);
            std::unique_lock lock(state->mutex);
            // The call is counted before the wait, so a held load is already visible in calls().
            // Waiting releases the mutex, which lets setOpen in to end the wait.
            ++state->calls;
            state->scale = scale;
            state->changed.notify_all();
            state->changed.wait(lock, [&] { return state->open; });
            return state->result;
        };
    }
    void setOpen(bool open) {
        std::lock_guard lock(state->mutex);
        state->open = open;
        state->changed.notify_all();
    }
    int calls() const {
        std::lock_guard lock(state->mutex);
        return state->calls;
    }
};

// Runs the main thread's queue until `done` holds; the deadline only stops
// a broken test from hanging.
template <class Done>
bool settle(QThreadPool& pool, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Waits at most 5 ms, so a load that is held back cannot block this loop; events are then
        // processed to deliver finished results.
        pool.waitForDone(5);
        QCoreApplication::processEvents();
    }
    return true;
}

// The cache is declared after the pool and the loader, so it is destroyed before them. The pool's
// destructor waits for running jobs, so a test that closes the loader must open it again or it
// will hang at the end.
struct ThumbnailsFixture {
    QThreadPool pool;
    FakeLoader fake;
    Thumbnails thumbnails{fake.loader(), &pool};
    int completions = 0;
    Thumbnails::Completion count() {
        return [this](const QPixmap&) { ++completions; };
    }
};

TEST(Thumbnails, CachedPathStartsNothing) {
    ThumbnailsFixture f;
    f.thumbnails.store("/a.png", QPixmap(4, 4));
    // A cached path does not call the completion either; the caller is expected to read the
    // picture from the cache.
    f.thumbnails.request("/a.png", f.count());
    EXPECT_FALSE(f.thumbnails.isPending("/a.png"));
    f.pool.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.fake.calls(), 0);
    EXPECT_EQ(f.completions, 0);
}

TEST(Thumbnails, PendingPathLoadsOnce) {
    ThumbnailsFixture f;
    f.fake.state->result = pngBytes(64);
    // Holding the load keeps the path pending, so the second request is sure to arrive before the
    // first has finished.
    f.fake.setOpen(false);
    f.thumbnails.request("/b.png", f.count());
    f.thumbnails.request("/b.png", f.count());
    EXPECT_TRUE(f.thumbnails.isPending("/b.png"));
    f.fake.setOpen(true);
    ASSERT_TRUE(settle(f.pool, [&] { return !f.thumbnails.isPending("/b.png"); }));
    EXPECT_EQ(f.fake.calls(), 1);
    // Two requests, but one completion: the one passed with a request for a pending path is not
    // called.
    EXPECT_EQ(f.completions, 1);
    const std::optional<QPixmap> cached = f.thumbnails.cachedImage("/b.png");
    ASSERT_TRUE(cached);
    // The pixmap carries the scale it was loaded for: at scale 2, 64 pixels measure 32 × 32.
    EXPECT_EQ(cached->deviceIndependentSize(),
              QSizeF(64 / f.fake.state->scale, 64 / f.fake.state->scale));
    // Loaded now: a third request starts nothing.
    f.thumbnails.request("/b.png", f.count());
    f.pool.waitForDone();
    EXPECT_EQ(f.fake.calls(), 1);
}

TEST(Thumbnails, StoreBeyondAThousandKeepsTheMostRecent) {
    ThumbnailsFixture f;
    // Reading "/0" every hundred stores renews it, the last time at 900, so it counts as newer
    // than "/1" to "/899".
    for (int i = 0; i < 1000; ++i) {
        f.thumbnails.store("/" + std::to_string(i), QPixmap(1, 1));
        // The first one stays in use all along.
        if (i % 100 == 0) ASSERT_TRUE(f.thumbnails.cachedImage("/0"));
    }
    EXPECT_EQ(f.thumbnails.count(), 1000u);
    // The 1,001st entry triggers trimming to the capacity in one go. The 201 least recently used,
    // "/1" to "/201", go; "/0" and "/202" to "/1000" stay, which makes 800.
    f.thumbnails.store("/1000", QPixmap(1, 1));
    EXPECT_EQ(f.thumbnails.count(), Thumbnails::kCapacity);
    EXPECT_TRUE(f.thumbnails.isCached("/0"));
    EXPECT_TRUE(f.thumbnails.isCached("/1000"));
    EXPECT_TRUE(f.thumbnails.isCached("/202"));
    EXPECT_FALSE(f.thumbnails.isCached("/201"));
    EXPECT_FALSE(f.thumbnails.isCached("/1"));
}

TEST(Thumbnails, FailureIsNotRetried) {
    struct Case {
        const char* what;
        ThumbnailBytes result;
    };
    const Case cases[] = {{"no picture", std::nullopt}, {"bytes that are no image", "garbage"}};
    for (const Case& c : cases) {
        // A new fixture for each case, so the counts start at zero and no failure is carried over.
        ThumbnailsFixture f;
        f.fake.state->result = c.result;
        f.thumbnails.request("/c.png", f.count());
        ASSERT_TRUE(settle(f.pool, [&] { return !f.thumbnails.isPending("/c.png"); })) << c.what;
        EXPECT_TRUE(f.thumbnails.hasFailed("/c.png")) << c.what;
        f.thumbnails.request("/c.png", f.count());
        f.pool.waitForDone();
        QCoreApplication::processEvents();
        EXPECT_EQ(f.fake.calls(), 1) << c.what;
        EXPECT_EQ(f.completions, 0) << c.what;
        EXPECT_FALSE(f.thumbnails.isCached("/c.png")) << c.what;
    }
}

TEST(Thumbnails, ScaleIsTheScreensOrTwo) {
    EXPECT_EQ(Thumbnails::scaleOf(nullptr), 2.0);
    ThumbnailsFixture f;
    // The fake's result is left empty, so this load fails, but the scale is recorded before that.
    f.thumbnails.request("/d.png", f.count());
    ASSERT_TRUE(settle(f.pool, [&] { return !f.thumbnails.isPending("/d.png"); }));
    EXPECT_EQ(f.fake.state->scale, Thumbnails::scaleOf(QGuiApplication::primaryScreen()));
}

TEST(Thumbnails, CompletionForAGoneCacheIsDropped) {
    QThreadPool pool;
    FakeLoader fake;
    fake.state->result = pngBytes(8);
    fake.setOpen(false);
    bool called = false;
    auto* thumbnails = new Thumbnails(fake.loader(), &pool);
    thumbnails->request("/e.png", [&](const QPixmap&) { called = true; });
    // The cache is deleted while its load is held or still queued, so the result comes back to an
    // object that no longer exists.
    delete thumbnails;
    // The loader must be opened first, because the next wait has no time limit.
    fake.setOpen(true);
    pool.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(fake.calls(), 1);
    EXPECT_FALSE(called);
}

// The real provider and renderer: what is no regular picture file fails
// without blocking a thread for good.
TEST(Thumbnails, FifoVanishedAndEmptyFilesGiveNothing) {
    testing::TemporaryFolder folder;
    const std::string fifo = folder / "pipe.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string empty = folder / "empty.png";
    std::ofstream(empty).close();
    const std::string vanished = folder / "gone.png";

    QThreadPool pool;
    // An empty loader makes the cache use its built-in one, so real files are opened here. The
    // FIFO has no writer, and a blocking open of it would keep the path pending until settle gives
    // up.
    Thumbnails thumbnails({}, &pool);
    int completions = 0;
    for (const std::string& path : {fifo, empty, vanished})
        thumbnails.request(path, [&](const QPixmap&) { ++completions; });
    ASSERT_TRUE(settle(pool, [&] {
        return !thumbnails.isPending(fifo) && !thumbnails.isPending(empty) &&
               !thumbnails.isPending(vanished);
    }));
    for (const std::string& path : {fifo, empty, vanished})
        EXPECT_TRUE(thumbnails.hasFailed(path)) << path;
    EXPECT_EQ(completions, 0);
}

}  // namespace
}  // namespace kel

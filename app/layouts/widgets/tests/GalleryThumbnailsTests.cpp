/*
 * Exercises the gallery's thumbnail loader from request to delivered signal: loads run on a thread
 * pool, finished pictures land in a cache keyed by row and size bucket, and lookups fall back to
 * another size. Most cases use a fake renderer whose pictures have the asked size, so sizes, costs
 * and call counts can be worked out beforehand. One case sends real files through the real
 * renderer instead. Results arrive while the event loop runs, so the tests wait with
 * QTest::qWaitFor before they look at the cache.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <set>

#include "app/layouts/widgets/GalleryThumbnails.h"
#include "testing/Files.h"
#include "testing/MediaFiles.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

// Encodes a picture of one colour in memory. A colour JPEG decodes to four bytes a pixel, which
// the cost sums below count on.
std::string jpegOf(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes.toStdString();
}

// A renderer that answers with a picture of the asked size, counts its
// calls by path, fails chosen paths once and notes calls on the main thread.
struct FakeRenderer {
    // Guards calls and failOnce, which the pool's threads use at the same time.
    std::mutex mutex;
    std::vector<std::string> calls;
    std::set<std::string> failOnce;
    std::atomic<int> mainThreadCalls{0};
    // Taken when the struct is built, so it has to be built on the main thread.
    QThread* mainThread = QThread::currentThread();

    ThumbnailRenderer renderer() {
        // The function keeps a pointer to this object, which must therefore outlive any load that
        // may still call it.
        return [this](const FilePath& file, double width, double height, double,
                      ThumbnailFormat) -> ThumbnailBytes {
            if (QThread::currentThread() == mainThread) ++mainThreadCalls;
            {
                std::lock_guard lock(mutex);
                calls.push_back(file.text());
                // erase returns 1 the first time and 0 afterwards, so a path fails once and then
                // succeeds.
                if (failOnce.erase(file.text())) return std::nullopt;
            }
            // Encoding happens outside the lock, so loads on several threads can overlap.
            return jpegOf(int(width), int(height), Qt::darkCyan);
        };
    }
    size_t count() {
        std::lock_guard lock(mutex);
        return calls.size();
    }
};

// What a delivery carried, with the picture reduced to its size.
struct Delivery {
    qint64 row;
    int bucket;
    QSize size;
};

class GalleryThumbnailsTest : public ::testing::Test {
  protected:
    // The pool gets the gallery's own thread count, so loads overlap as much as they do there.
    void SetUp() override { pool_.setMaxThreadCount(GalleryThumbnails::kLoadThreads); }
    void TearDown() override {
        // Loads end first, then their queued results are delivered, and then the main thread count
        // is final.
        pool_.waitForDone();
        QCoreApplication::processEvents();
        EXPECT_EQ(renderer_.mainThreadCalls.load(), 0);
    }
    std::unique_ptr<GalleryThumbnails> make() {
        // Wires a loader to the fake renderer and records its deliveries. The cost limit is
        // checked at each delivery, when the cache has just grown.
        auto thumbnails = std::make_unique<GalleryThumbnails>(
            ThumbnailProvider::make(GalleryThumbnails::kProviderCapacity, renderer_.renderer()),
            &pool_);
        QObject::connect(thumbnails.get(), &GalleryThumbnails::delivered,
                         [this, t = thumbnails.get()](qint64 row, int bucket, const QImage& image) {
                             delivered_.push_back({row, bucket, image.size()});
                             EXPECT_LE(t->cachedCost(), GalleryThumbnails::kCostLimit);
                         });
        return thumbnails;
    }
    // Nothing loading and nothing waiting. This also holds after failed or cancelled requests,
    // which bring no delivery to wait for.
    static bool idle(const GalleryThumbnails& t) {
        return t.queue().inFlightCount() == 0 && t.queue().pendingCount() == 0;
    }

    // Declared before the pool, so it is destroyed after it; QThreadPool's destructor waits for
    // running loads, and those call the renderer.
    FakeRenderer renderer_;
    QThreadPool pool_;
    std::vector<Delivery> delivered_;
};

TEST_F(GalleryThumbnailsTest, LoadsOffTheMainThreadAndFallsBackLargestFirst) {
    auto thumbnails = make();
    const RowID row(ListID(2), 5);
    thumbnails->request(row, FilePath("/p/a.jpg"), 256);
    thumbnails->request(RowID(ListID(2), 6), FilePath("/p/b.jpg"), 128);
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered_.size() == 2; }, 10000));
    // Requested after the first two deliveries have come in, so the third entry is certain to be
    // the 512 one.
    thumbnails->request(row, FilePath("/p/a.jpg"), 512);
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered_.size() == 3; }, 10000));
    EXPECT_EQ(delivered_[2].size, QSize(512, 512));
    EXPECT_EQ(delivered_[2].bucket, 512);

    // Row 5 has 256 and 512 but no 384. The lookup starts from the largest, so it gives 512,
    // marked as not exact, although 256 is there too.
    GalleryThumbnails::Lookup at384 = thumbnails->cachedImage(row, 384);
    ASSERT_TRUE(at384.image);
    EXPECT_FALSE(at384.exact);
    EXPECT_EQ(at384.image->size(), QSize(512, 512));
    GalleryThumbnails::Lookup at256 = thumbnails->cachedImage(row, 256);
    ASSERT_TRUE(at256.image);
    EXPECT_TRUE(at256.exact);
    EXPECT_EQ(at256.image->size(), QSize(256, 256));
    EXPECT_FALSE(thumbnails->cachedImage(RowID(ListID(2), 9), 256).image);
    // (65536 + 262144 + 16384) pixels times 4 bytes is 1376256. The 256 picture of row 5 stays
    // beside its 512 one.
    EXPECT_EQ(thumbnails->cachedCost(), int64_t(256 * 256 + 512 * 512 + 128 * 128) * 4);

    // A cached key is not loaded again.
    const size_t renders = renderer_.count();
    thumbnails->request(row, FilePath("/p/a.jpg"), 256);
    // Checked without running the event loop: the request must not even have been queued.
    EXPECT_TRUE(idle(*thumbnails));
    EXPECT_EQ(renderer_.count(), renders);
}

// A grey picture decodes to one byte a pixel: the cache counts the bytes the
// pixels take, not four a pixel, and the cached copy shows the same picture.
TEST_F(GalleryThumbnailsTest, TheCacheCountsTheBytesOfEachPicturesPixels) {
    // The greys run from 0 to 238, since x ends at 119, so doubling stays within a byte.
    QImage grey(120, 90, QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) grey.setPixel(x, y, qRgb(x * 2, x * 2, x * 2));
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(grey.save(&buffer, "PNG"));
    }
    GalleryThumbnails thumbnails(
        ThumbnailProvider::make(GalleryThumbnails::kProviderCapacity,
                                [&png](const FilePath&, double, double, double, ThumbnailFormat) {
                                    return ThumbnailBytes(png.toStdString());
                                }),
        &pool_);
    const RowID row(ListID(4), 1);
    thumbnails.request(row, FilePath("/p/grey.png"), 128);
    ASSERT_TRUE(QTest::qWaitFor([&] { return thumbnails.cachedCount() == 1; }, 10000));
    // The 120 x 90 picture is smaller than the 128 bucket and comes back unscaled, which is why it
    // can be compared pixel for pixel below.
    const GalleryThumbnails::Lookup found = thumbnails.cachedImage(row, 128);
    ASSERT_TRUE(found.image);
    EXPECT_EQ(found.image->format(), QImage::Format_Grayscale8);
    EXPECT_EQ(thumbnails.cachedCost(), int64_t(found.image->sizeInBytes()));
    // 10800 bytes. A row of 120 bytes is a multiple of four, so QImage adds no padding to it.
    EXPECT_EQ(thumbnails.cachedCost(), 120 * 90);
    EXPECT_EQ(*found.image, grey);
    thumbnails.reset();
    EXPECT_EQ(thumbnails.cachedCost(), 0);
    // The picture handed out outlives the cache's entry.
    EXPECT_EQ(found.image->pixel(100, 10), grey.pixel(100, 10));
}

TEST_F(GalleryThumbnailsTest, AFailedLoadIsNotCachedAndMayBeTriedAgain) {
    renderer_.failOnce.insert("/p/broken.jpg");
    auto thumbnails = make();
    const RowID row(ListID(1), 1);
    thumbnails->request(row, FilePath("/p/broken.jpg"), 192);
    // Waits for an idle queue, as a failed load delivers nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(*thumbnails); }, 10000));
    EXPECT_TRUE(delivered_.empty());
    EXPECT_FALSE(thumbnails->cachedImage(row, 192).image);
    thumbnails->request(row, FilePath("/p/broken.jpg"), 192);
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered_.size() == 1; }, 10000));
    // One call that failed and one that succeeded: the failure left nothing behind that would
    // block the second request.
    EXPECT_EQ(renderer_.count(), 2u);
}

TEST_F(GalleryThumbnailsTest, ACancelledRequestNeverReachesTheProvider) {
    auto thumbnails = make();
    // Six requests stand ahead of the one to be cancelled, and it is taken back before the event
    // loop runs again.
    for (uint32_t i = 0; i < 6; ++i)
        thumbnails->request(RowID(ListID(1), i), FilePath("/p/" + std::to_string(i) + ".jpg"), 128);
    thumbnails->request(RowID(ListID(1), 99), FilePath("/p/cancelled.jpg"), 128);
    thumbnails->cancel(RowID(ListID(1), 99));
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(*thumbnails); }, 10000));
    // The list is read directly here, under the same lock the renderer takes.
    std::lock_guard lock(renderer_.mutex);
    EXPECT_EQ(renderer_.calls.size(), 6u);
    EXPECT_EQ(std::count(renderer_.calls.begin(), renderer_.calls.end(), "/p/cancelled.jpg"), 0);
}

TEST_F(GalleryThumbnailsTest, ALoadEndingAfterTheGalleryIsGoneAppliesNothing) {
    auto thumbnails = make();
    thumbnails->request(RowID(ListID(1), 1), FilePath("/p/late.jpg"), 768);
    // The loader goes while its load may still be running. The pool then finishes and the event
    // loop runs, so a late result would have its chance to show up.
    thumbnails.reset();
    pool_.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(delivered_.empty());
}

// Real files through the real renderer: pictures, a video, a PDF, a file
// that is no picture, an unreadable one, a FIFO named ".jpg" and a file
// deleted after it was listed. Each ends with a picture or none, and none
// hangs.
TEST(GalleryThumbnailsFiles, EveryKindOfFileEndsWithAPictureOrThePlaceholder) {
    testing::TemporaryFolder folder("kel-gallery");
    // False makes no demand rather than forbidding a picture: a locked file, for one, can still be
    // read by a privileged user. The names that must give none are checked by name at the end.
    std::vector<std::pair<std::string, bool>> files;  // name, must give a picture
    for (int i = 0; i < 8; ++i) {
        const std::string name = "photo" + std::to_string(i) + ".jpg";
        testing::writeFile(folder / name,
                           jpegOf(900 + i * 10, 600, QColor::fromHsv(i * 40, 200, 200)));
        files.emplace_back(name, true);
    }
    {
        QImage png(300, 500, QImage::Format_ARGB32);
        png.fill(QColor(200, 60, 60, 180));
        ASSERT_TRUE(png.save(QString::fromStdString(folder / "tall.png")));
        files.emplace_back("tall.png", true);
    }
    // The clip joins the list only when the machine can encode one.
    if (testing::encodeMedia(folder.file("clip.mp4"), "mp4", false, 320, 240))
        files.emplace_back("clip.mp4", false);
    testing::writeFile(folder / "paper.pdf", testing::makePdf(2));
    files.emplace_back("paper.pdf", false);
    testing::writeFile(folder / "notes.txt", "plain words");
    files.emplace_back("notes.txt", false);
    testing::writeFile(folder / "locked.jpg", jpegOf(100, 100, Qt::blue));
    ::chmod((folder / "locked.jpg").c_str(), 0);
    files.emplace_back("locked.jpg", false);
    // Opening a FIFO for reading blocks until a writer comes, and none does here, so a loader that
    // simply opened it would hold its thread for good.
    ASSERT_EQ(::mkfifo((folder / "pipe.jpg").c_str(), 0644), 0);
    files.emplace_back("pipe.jpg", false);
    files.emplace_back("deleted.jpg", false);  // never written: removed after the scan

    QThreadPool pool;
    pool.setMaxThreadCount(GalleryThumbnails::kLoadThreads);
    // No provider is passed, so the loader uses the real renderer.
    GalleryThumbnails thumbnails(nullptr, &pool);
    std::map<qint64, QSize> got;
    QObject::connect(&thumbnails, &GalleryThumbnails::delivered,
                     [&](qint64 row, int, const QImage& image) {
                         got[row] = image.size();
                         EXPECT_LE(thumbnails.cachedCost(), GalleryThumbnails::kCostLimit);
                     });
    // The row number is the file's position in the list, which is how the results are matched to
    // names below.
    for (size_t i = 0; i < files.size(); ++i)
        thumbnails.request(RowID(ListID(3), uint32_t(i)), folder.file(files[i].first), 256);
    // The wait is for an empty queue, not for a number of pictures, since some files bring none.
    // It fails after 60 seconds if a load hangs.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return thumbnails.queue().inFlightCount() == 0 &&
                   thumbnails.queue().pendingCount() == 0;
        },
        60000));
    for (size_t i = 0; i < files.size(); ++i) {
        const auto found = got.find(RowID(ListID(3), uint32_t(i)).rawValue);
        if (files[i].second) {
            ASSERT_NE(found, got.end()) << files[i].first;
            // The longer side fills the bucket and the ratio is kept: 900 x 600 comes down to 256
            // by about 171, and 300 x 500 to about 154 by 256.
            EXPECT_EQ(std::max(found->second.width(), found->second.height()), 256)
                << files[i].first;
        }
        if (files[i].first == "pipe.jpg" || files[i].first == "deleted.jpg" ||
            files[i].first == "notes.txt") {
            EXPECT_EQ(found, got.end()) << files[i].first;
        }
    }
    // Each picture delivered is still cached, and the files that failed left no entry.
    EXPECT_EQ(thumbnails.cachedCount(), got.size());
    ::chmod((folder / "locked.jpg").c_str(), 0644);
}

TEST(GalleryPlaceholderIcons, OnePicturePerExtensionAtBothRatios) {
    FileRecord plain;
    plain.url = FilePath("/p/README");
    FileRecord other = plain;
    other.url = FilePath("/p/LICENSE");
    // Two files without an extension share one icon; equal cache keys mean the same icon object,
    // not merely a similar one.
    EXPECT_EQ(GalleryThumbnails::placeholderIcon(plain).cacheKey(),
              GalleryThumbnails::placeholderIcon(other).cacheKey());

    FileRecord folder;
    folder.url = FilePath("/p/Photos.jpg");
    folder.isDirectory = true;
    FileRecord photo;
    photo.url = FilePath("/p/x.JPG");
    FileRecord package = folder;
    package.isPackage = true;
    // The folder is named Photos.jpg, yet being a directory decides and its extension is ignored.
    // A package is a directory too, but is treated like a file: it shares the icon of x.JPG, which
    // also shows that case does not matter.
    const QIcon folderIcon = GalleryThumbnails::placeholderIcon(folder);
    const QIcon photoIcon = GalleryThumbnails::placeholderIcon(photo);
    EXPECT_NE(folderIcon.cacheKey(), photoIcon.cacheKey());
    EXPECT_EQ(GalleryThumbnails::placeholderIcon(package).cacheKey(), photoIcon.cacheKey());

    for (const QIcon& icon : {folderIcon, photoIcon}) {
        const QPixmap one = icon.pixmap(QSize(128, 128), 1.0);
        // 128 logical pixels at ratio 2 need 256 device pixels, so the icon is drawn afresh rather
        // than stretched.
        const QPixmap two = icon.pixmap(QSize(128, 128), 2.0);
        EXPECT_EQ(one.size(), QSize(128, 128));
        EXPECT_EQ(two.size(), QSize(256, 256));
    }
#ifdef KEL_GRAB_DIR
    QDir().mkpath(KEL_GRAB_DIR);
    QImage sheet(3 * 256 + 40, 256 + 20, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    {
        QPainter painter(&sheet);
        int x = 10;
        for (const QIcon& icon :
             {folderIcon, photoIcon, GalleryThumbnails::placeholderIcon(plain)}) {
            painter.drawPixmap(x, 10, icon.pixmap(QSize(128, 128), 2.0));
            x += 266;
        }
    }
    sheet.save(QStringLiteral(KEL_GRAB_DIR "/gallery-placeholders@2x.png"));
#endif
}

}  // namespace
}  // namespace kel

/*
 * Exercises the thumbnail cache and its keys with a fake renderer, then the default renderer with
 * real files. The provider tests hand the fake's function to a provider, request pictures by path
 * and size, and read the shared call counter to tell a cached answer from a new render. The paths
 * given to the fake need not exist, since it builds its answer from its arguments alone. The last
 * test bypasses the provider and decodes what the default renderer returns for an image written to
 * a temporary folder.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "testing/TemporaryFolder.h"
#include "thumbnail/ThumbnailProvider.h"

namespace kel {
namespace {

// A renderer that records its calls and answers with the key's text.
struct FakeRenderer {
    // Held by shared pointer so that the function given to a provider and the test see the same
    // counter and switch, even after the function is copied.
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<bool>> fail = std::make_shared<std::atomic<bool>>(false);
    std::chrono::milliseconds delay{0};

    ThumbnailRenderer function() const {
        // Local copies make the lambda capture these values instead of `this`, so it can outlive
        // the fake. The delay is copied as a plain value: it must be set before this call, while
        // `fail` can still be flipped afterwards.
        auto calls = this->calls;
        auto fail = this->fail;
        auto delay = this->delay;
        return [=](const FilePath& file, double w, double h, double s,
                   ThumbnailFormat) -> ThumbnailBytes {
            // Counted before the failure check, so failed renders count too.
            ++*calls;
            std::this_thread::sleep_for(delay);
            if (*fail) return std::nullopt;
            return file.text() + ":" + std::to_string(w) + "x" + std::to_string(h) + "@" +
                   std::to_string(s);
        };
    }
};

TEST(ThumbnailKey, RoundingAndEquality) {
    // 99.5 rounds up to 100 and 99.4 down to 99; the scale is kept in hundredths, so 1.999 becomes
    // 199.9 and rounds to 200.
    auto a = ThumbnailKey::make(FilePath("/nope/a.png"), 99.5, 99.4, 1.999, ThumbnailFormat::png());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->width, 100);
    EXPECT_EQ(a->height, 99);
    EXPECT_EQ(a->scale, 200);
    auto b = ThumbnailKey::make(FilePath("/nope/a.png"), 100, 99, 2.0, ThumbnailFormat::png());
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(a->hash(), b->hash());
    // Quality takes part in equality for JPEG only, so 0.8 and 0.9 need separate pictures.
    auto j8 = ThumbnailKey::make(FilePath("/nope/a.png"), 100, 99, 2.0, ThumbnailFormat::jpeg(0.8));
    auto j9 = ThumbnailKey::make(FilePath("/nope/a.png"), 100, 99, 2.0, ThumbnailFormat::jpeg(0.9));
    EXPECT_FALSE(*j8 == *j9);
    // The first name ends in a plain e followed by a combining acute accent, the second in the
    // single precomposed letter; equal keys let both spellings share one entry.
    auto nfd = ThumbnailKey::make(FilePath("/nope/cafe\xCC\x81"), 1, 1, 1, ThumbnailFormat::png());
    auto nfc = ThumbnailKey::make(FilePath("/nope/caf\xC3\xA9"), 1, 1, 1, ThumbnailFormat::png());
    EXPECT_EQ(*nfd, *nfc);
    // NaN has no integer value, and 1e300 is finite but far beyond 64 bits.
    EXPECT_FALSE(ThumbnailKey::make(FilePath("/a"), NAN, 1, 1, ThumbnailFormat::png()));
    EXPECT_FALSE(ThumbnailKey::make(FilePath("/a"), 1e300, 1, 1, ThumbnailFormat::png()));
}

TEST(ThumbnailProvider, EvictsLeastRecentlyUsed) {
    FakeRenderer fake;
    auto provider = ThumbnailProvider::make(2, fake.function());
    auto get = [&](const char* path) {
        return provider->thumbnail(FilePath(path), 10, 10, 1, ThumbnailFormat::png());
    };
    get("/x/A");
    get("/x/B");
    get("/x/A");  // cached: touches A
    // Two renders for three requests: the second request for A came from the cache.
    EXPECT_EQ(*fake.calls, 2);
    get("/x/C");  // evicts B
    EXPECT_EQ(provider->count(), 2);
    get("/x/A");
    // Still three, for A, B and C: A survived because its repeated request left B as the oldest
    // entry.
    EXPECT_EQ(*fake.calls, 3);
    get("/x/B");
    EXPECT_EQ(*fake.calls, 4);

    EXPECT_EQ(ThumbnailProvider::make(0, fake.function())->capacity(), 1);
    EXPECT_EQ(ThumbnailProvider::make(-5, fake.function())->capacity(), 1);
}

TEST(ThumbnailProvider, ConcurrentRequestsShareOneRender) {
    FakeRenderer fake;
    // Set before `function()` copies it. The delay keeps the first render running while the other
    // thread asks; should that thread come late, the cache answers and the count is still one.
    fake.delay = std::chrono::milliseconds(100);
    auto provider = ThumbnailProvider::make(8, fake.function());
    ThumbnailBytes first, second;
    std::thread t1(
        [&] { first = provider->thumbnail(FilePath("/x/A"), 5, 5, 1, ThumbnailFormat::png()); });
    std::thread t2(
        [&] { second = provider->thumbnail(FilePath("/x/A"), 5, 5, 1, ThumbnailFormat::png()); });
    // Both joins must come before the results are read, as each thread writes its own variable
    // without a lock.
    t1.join();
    t2.join();
    EXPECT_EQ(*fake.calls, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(provider->count(), 1);
}

TEST(ThumbnailProvider, FailuresAreNotCachedAndRemoveAllEmpties) {
    FakeRenderer fake;
    *fake.fail = true;
    auto provider = ThumbnailProvider::make(8, fake.function());
    EXPECT_FALSE(provider->thumbnail(FilePath("/x/A"), 5, 5, 1, ThumbnailFormat::png()));
    EXPECT_FALSE(provider->thumbnail(FilePath("/x/A"), 5, 5, 1, ThumbnailFormat::png()));
    // The second request rendered again, because a failure leaves no entry behind.
    EXPECT_EQ(*fake.calls, 2);
    EXPECT_EQ(provider->count(), 0);
    *fake.fail = false;
    provider->thumbnail(FilePath("/x/A"), 5, 5, 1, ThumbnailFormat::png());
    provider->thumbnail(FilePath("/x/A"), 6, 5, 1,
                        ThumbnailFormat::png());  // another size: another picture
    EXPECT_EQ(provider->count(), 2);
    provider->removeAll();
    EXPECT_EQ(provider->count(), 0);
    // The cache was just emptied, so this call renders anew and stores its result in the same
    // provider, bringing the count back to one.
    auto load = provider->loader(1, ThumbnailFormat::png());
    EXPECT_TRUE(load(FilePath("/x/A"), 5, 5));
    EXPECT_EQ(provider->count(), 1);
}

TEST(ThumbnailRenderer, RendersImagesAndRefusesOthers) {
    testing::TemporaryFolder folder("kel-thumb-test");
    const std::filesystem::path dir(folder.path().bytes());
    QImage source(400, 200, QImage::Format_RGB32);
    source.fill(Qt::red);
    std::string png = (dir / "wide.png").string();
    ASSERT_TRUE(source.save(QString::fromStdString(png), "PNG"));

    // The box is 50 × 2 = 100 pixels each way; the 400 × 200 source shrinks to a quarter, giving
    // 100 × 50.
    ThumbnailBytes bytes = renderThumbnail(FilePath(png), 50, 50, 2, ThumbnailFormat::png());
    ASSERT_TRUE(bytes);
    QImage out;
    ASSERT_TRUE(out.loadFromData(reinterpret_cast<const uchar*>(bytes->data()),
                                 static_cast<int>(bytes->size())));
    EXPECT_EQ(out.width(), 100);  // fits 100 × 100 pixels, aspect kept
    EXPECT_EQ(out.height(), 50);

    ThumbnailBytes jpeg = renderThumbnail(FilePath(png), 50, 50, 1, ThumbnailFormat::jpeg(0.8));
    ASSERT_TRUE(jpeg);
    // JPEG data starts with these three bytes, which shows that the requested format was used and
    // not the source's PNG.
    EXPECT_EQ(jpeg->substr(0, 3), "\xFF\xD8\xFF");

    std::string text = (dir / "notes.txt").string();
    std::ofstream(text) << "plain words";
    // Three refusals: a regular file that holds no picture, a path with no file, and a directory.
    EXPECT_FALSE(renderThumbnail(FilePath(text), 50, 50, 1, ThumbnailFormat::png()));
    EXPECT_FALSE(
        renderThumbnail(FilePath((dir / "missing").string()), 50, 50, 1, ThumbnailFormat::png()));
    EXPECT_FALSE(renderThumbnail(FilePath(dir.string()), 50, 50, 1, ThumbnailFormat::png()));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kel

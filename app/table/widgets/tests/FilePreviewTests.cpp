// The shared preview: what each kind of item loads as (a sparse 2 GB text
// file read only as far as 64 KiB, a turned JPEG upright, a PDF page, and a
// FIFO, a folder and a vanished file as icons at once), that a superseded
// slow load never replaces the newer preview, and that a picture fills the
// area, read again when the area grows.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QLabel>
#include <QSemaphore>
#include <QTest>

#include "app/table/widgets/FilePreview.h"
#include "testing/Files.h"
#include "testing/MediaFiles.h"
#include "testing/TempTree.h"
#include "thumbnail/ThumbnailProvider.h"

namespace kel {
namespace {

bool pumpUntilPreview(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 20000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

TEST(PreviewContent, EachKindOfItem) {
    testing::TempTree tree;
    auto provider = ThumbnailProvider::make(8);
    const QSize box(260, 200);

    // A 2 GB sparse text file: only its first 64 KiB are read.
    const FilePath big = tree.file("big.txt", "hello\n");
    ASSERT_EQ(::truncate(big.c_str(), 2LL * 1024 * 1024 * 1024), 0);
    const PreviewContent text = loadPreviewContent(big, box, *provider);
    EXPECT_EQ(text.kind, PreviewContent::Kind::text);
    EXPECT_TRUE(text.text.startsWith("hello\n"));
    EXPECT_EQ(text.text.size(), PreviewContent::kTextBytes);

    // Invalid UTF-8 reads as replacement characters.
    const PreviewContent lossy =
        loadPreviewContent(tree.file("latin.txt", "caf\xe9"), box, *provider);
    EXPECT_EQ(lossy.text, QString::fromUtf8("caf\xef\xbf\xbd"));

    // A JPEG stored on its side comes upright and fitted into the box.
    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    const FilePath turned = tree.path("turned.jpg");
    {
        QImageWriter writer(QString::fromStdString(turned.bytes()), "jpeg");
        writer.setTransformation(QImageIOHandler::TransformationRotate90);
        ASSERT_TRUE(writer.write(wide));
    }
    const PreviewContent photo = loadPreviewContent(turned, box, *provider);
    ASSERT_EQ(photo.kind, PreviewContent::Kind::image);
    EXPECT_LT(photo.image.width(), photo.image.height());
    EXPECT_LE(photo.image.height(), 200);

    // A PDF's first page through the thumbnail provider.
    const FilePath pdf = tree.file("doc.pdf", testing::makePdf(2));
    EXPECT_EQ(loadPreviewContent(pdf, box, *provider).kind, PreviewContent::Kind::image);

    // A FIFO, a folder and a vanished file: their icons, at once.
    const FilePath fifo = tree.path("pipe.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    QElapsedTimer clock;
    clock.start();
    for (const FilePath& item : {fifo, tree.dir("folder.txt"), tree.path("gone.png")}) {
        const PreviewContent icon = loadPreviewContent(item, box, *provider);
        EXPECT_EQ(icon.kind, PreviewContent::Kind::icon) << item.bytes();
        EXPECT_EQ(icon.name.toStdString(), item.name());
    }
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(loadPreviewContent(tree.path("folder.txt"), box, *provider).isFolder);
}

TEST(FilePreview, TheNewestRequestWins) {
    QSemaphore slowGate(0);
    FilePreview::Loader loader = [&slowGate](const FilePath& file, QSize) {
        PreviewContent content;
        content.kind = PreviewContent::Kind::text;
        if (file == FilePath("/slow.txt")) slowGate.acquire();
        content.text = QString::fromStdString(file.bytes());
        return content;
    };
    QThreadPool pool;
    {
        FilePreview preview(nullptr, loader, &pool);
        preview.resize(260, 200);
        EXPECT_EQ(preview.accessibleName(), "Preview");
        preview.showFile(FilePath("/slow.txt"));
        preview.showFile(FilePath("/fast.txt"));
        ASSERT_TRUE(pumpUntilPreview([&] { return !preview.isLoading(); }));
        EXPECT_EQ(preview.content().text, "/fast.txt");
        slowGate.release();
        pool.waitForDone();
        QTest::qWait(30);
        EXPECT_EQ(preview.content().text, "/fast.txt");
        // The same file again loads nothing.
        preview.showFile(FilePath("/fast.txt"));
        EXPECT_FALSE(preview.isLoading());
    }
    pool.waitForDone();
}

// The name under a type's icon never widens the preview (and the inspector
// it sits in): it wraps between words where they fit, is cut in the middle
// on one line where a word is wider than the preview, comes back whole when
// the preview grows, and goes with the file.
TEST(FilePreview, AnIconsNameFitsThePreviewsWidth) {
    FilePreview::Loader loader = [](const FilePath& file, QSize) {
        PreviewContent content;
        content.kind = PreviewContent::Kind::icon;
        content.name = QString::fromStdString(file.name());
        return content;
    };
    QThreadPool pool;
    {
        FilePreview preview(nullptr, loader, &pool);
        preview.resize(120, 200);
        preview.show();
        auto* name = preview.findChild<QLabel*>("previewName");
        ASSERT_NE(name, nullptr);
        struct Case {
            std::string file;
            bool whole;
        };
        for (const Case& c : {Case{"notes and lists.txt", true},
                              Case{"libstdc++_compiled_archive_version_12.a", false}}) {
            SCOPED_TRACE(c.file);
            preview.showFile(FilePath("/" + c.file));
            ASSERT_TRUE(pumpUntilPreview([&] { return !preview.isLoading(); }));
            QTest::qWait(20);
            const QString full = QString::fromStdString(c.file);
            EXPECT_LE(preview.minimumSizeHint().width(), 120);
            EXPECT_EQ(preview.width(), 120);
            EXPECT_EQ(name->text() == full, c.whole) << name->text().toStdString();
            if (!c.whole) {
                EXPECT_TRUE(name->text().contains(QChar(0x2026)));
                EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()),
                          name->contentsRect().width());
            }
        }
        preview.resize(600, 200);
        QTest::qWait(20);
        EXPECT_EQ(name->text(), "libstdc++_compiled_archive_version_12.a");
        preview.clear();
        EXPECT_TRUE(name->text().isEmpty());
    }
    pool.waitForDone();
}

TEST(FilePreview, APictureFillsTheAreaAndIsReadAgainWhenItGrows) {
    // A 1600 × 1000 picture, cut down to each request's box as the real
    // loader does.
    std::vector<QSize> requests;
    FilePreview::Loader loader = [&requests](const FilePath&, QSize pixels) {
        requests.push_back(pixels);
        PreviewContent content;
        content.kind = PreviewContent::Kind::image;
        content.image =
            QImage(QSize(1600, 1000).scaled(pixels, Qt::KeepAspectRatio), QImage::Format_RGB32);
        content.image.fill(Qt::darkCyan);
        return content;
    };
    QThreadPool pool;
    {
        FilePreview preview(nullptr, loader, &pool);
        preview.resize(160, 200);
        preview.show();
        preview.showFile(FilePath("/photo.jpg"));
        ASSERT_TRUE(pumpUntilPreview([&] { return !preview.isLoading(); }));
        auto* image = preview.findChild<QLabel*>("previewImage");
        ASSERT_NE(image, nullptr);
        const qreal ratio = preview.devicePixelRatioF();
        EXPECT_EQ(image->pixmap().size(), QSize(160, 100) * ratio);

        // Larger: stretched at once, then read again at the new size.
        preview.resize(640, 480);
        EXPECT_EQ(image->pixmap().size(), QSize(640, 400) * ratio);
        ASSERT_TRUE(pumpUntilPreview([&] { return !preview.isLoading() && requests.size() == 2; }));
        EXPECT_EQ(requests.back(), QSize(640, 480) * ratio);
        EXPECT_EQ(preview.content().image.size(), QSize(640, 400) * ratio);
        EXPECT_EQ(image->pixmap().size(), QSize(640, 400) * ratio);

        // Smaller again: scaled down, nothing read.
        preview.resize(320, 400);
        EXPECT_EQ(image->pixmap().size(), QSize(320, 200) * ratio);
        QTest::qWait(FilePreview::kReloadDelayMs * 2);
        EXPECT_EQ(requests.size(), 2u);
    }
    pool.waitForDone();
}

}  // namespace
}  // namespace kel

// What the renderer reads: PDFs and pictures (told by their first bytes,
// whatever their names) are read whole; FIFOs are never opened.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>

#include <chrono>

#include "testing/Files.h"
#include "testing/TemporaryFolder.h"
#include "thumbnail/ThumbnailProvider.h"

namespace kel {
namespace {

QImage decoded(const ThumbnailBytes& bytes) {
    QImage image;
    if (bytes)
        image.loadFromData(reinterpret_cast<const uchar*>(bytes->data()),
                           static_cast<int>(bytes->size()));
    return image;
}

// One page of 200 × 100 points filled with black; poppler rebuilds the
// cross-reference table, so its offsets need not be exact.
constexpr const char* kPdf =
    "%PDF-1.4\n"
    "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
    "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
    "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >> endobj\n"
    "4 0 obj << /Length 21 >> stream\n0 0 200 100 re f\nendstream endobj\n"
    "trailer << /Root 1 0 R >>\n%%EOF\n";

TEST(ThumbnailSource, APdfAndAPictureAreToldByTheirContentNotTheirName) {
    testing::TemporaryFolder folder;
    const FilePath pdf = folder.file("page.mp4");
    testing::writeFile(pdf, kPdf);
    QImage page = decoded(renderThumbnail(pdf, 100, 100, 1, ThumbnailFormat::png()));
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.width(), 100);
    EXPECT_EQ(page.height(), 50);

    QImage source(60, 30, QImage::Format_RGB32);
    source.fill(Qt::blue);
    const FilePath picture = folder.file("picture.mov");
    ASSERT_TRUE(source.save(QString::fromStdString(picture.bytes()), "PNG"));
    QImage shown = decoded(renderThumbnail(picture, 100, 100, 1, ThumbnailFormat::png()));
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.width(), 60);
}

// A picture with transparency keeps it as PNG and is laid on white as
// JPEG; neither shows black where it is clear.
TEST(ThumbnailSource, TransparencyIsKeptOrLaidOnWhiteNeverOnBlack) {
    testing::TemporaryFolder folder;
    QImage source(40, 40, QImage::Format_ARGB32);
    source.fill(Qt::transparent);
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x) source.setPixelColor(x, y, Qt::red);
    const FilePath icon = folder.file("icon.png");
    ASSERT_TRUE(source.save(QString::fromStdString(icon.bytes()), "PNG"));

    const QImage png = decoded(renderThumbnail(icon, 100, 100, 1, ThumbnailFormat::png()));
    ASSERT_FALSE(png.isNull());
    EXPECT_TRUE(png.hasAlphaChannel());
    EXPECT_EQ(png.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(png.pixelColor(20, 20), QColor(Qt::red));

    const QImage jpeg = decoded(renderThumbnail(icon, 100, 100, 1, ThumbnailFormat::jpeg(0.9)));
    ASSERT_FALSE(jpeg.isNull());
    EXPECT_GT(qGray(jpeg.pixel(0, 0)), 240);
    EXPECT_GT(qRed(jpeg.pixel(20, 20)), 200);
}

TEST(ThumbnailSource, AFifoIsNeverOpened) {
    testing::TemporaryFolder folder;
    const FilePath fifo = folder.file("stream.mp4");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // Opening a FIFO without a writer for reading would wait for ever.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(renderThumbnail(fifo, 100, 100, 1, ThumbnailFormat::png()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// Text is no picture: FFmpeg would draw a text file (and text-mode art) as
// a terminal screen, light letters on black; the row shows the file's icon
// instead.
TEST(ThumbnailSource, TextFilesGetNoPicture) {
    testing::TemporaryFolder folder;
    for (const char* name : {"notes.txt", "README.asc", "art.ans", "notes", "diz.diz"}) {
        SCOPED_TRACE(name);
        const FilePath text = folder.file(name);
        std::string lines;
        for (int i = 0; i < 40; ++i) lines += "Line " + std::to_string(i) + " of some notes\n";
        testing::writeFile(text, lines);
        EXPECT_FALSE(renderThumbnail(text, 100, 100, 1, ThumbnailFormat::png()));
    }
}

}  // namespace
}  // namespace kel

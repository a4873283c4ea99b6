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

TEST(ThumbnailSource, AFifoIsNeverOpened) {
    testing::TemporaryFolder folder;
    const FilePath fifo = folder.file("stream.mp4");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // Opening a FIFO without a writer for reading would wait for ever.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(renderThumbnail(fifo, 100, 100, 1, ThumbnailFormat::png()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
}  // namespace kel

// The default picture maker. Images go through Qt's image readers (which
// scale while decoding), PDFs through poppler's page renderer and videos
// through FFmpeg's first decodable frame, both in the media module.
// Everything runs without a display.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>

#include "metadata/MediaModule.h"
#include "metadata/RegularFile.h"
#include "model/Text.h"
#include "thumbnail/ThumbnailProvider.h"

namespace kel {
namespace {

// Target box in pixels; nothing when it is empty or absurd.
std::optional<QSize> pixelBox(double width, double height, double scale) {
    double w = width * scale, h = height * scale;
    if (!std::isfinite(w) || !std::isfinite(h) || w < 1 || h < 1 || w > 16384 || h > 16384)
        return std::nullopt;
    return QSize(static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)));
}

QImage fitted(const QImage& image, QSize box) {
    if (image.isNull()) return image;
    if (image.width() <= box.width() && image.height() <= box.height()) return image;
    return image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Up to `count` bytes from the start of the file (fewer at its end).
QByteArray leadingBytes(const RegularFile& file, size_t count) {
    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(count));
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::pread(file.fd(), bytes.data() + done, count - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    bytes.resize(static_cast<qsizetype>(done));
    return bytes;
}

bool isImage(const QByteArray& head) {
    QBuffer buffer;
    buffer.setData(head);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).canRead();
}

QImage renderImage(const QByteArray& data, QSize box) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    if (!reader.canRead()) return {};
    QSize size = reader.size();
    if (size.isValid() && (size.width() > box.width() || size.height() > box.height()))
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return fitted(reader.read(), box);
}

QImage renderVideo(const RegularFile& file, const FilePath& name, QSize box) {
    const MediaModule* module = mediaModuleOrReport();
    if (!module) return {};
    return module->videoFrame(file.fd(), file.size(), name.bytes(), box.width(), box.height());
}

ThumbnailBytes encode(const QImage& image, ThumbnailFormat format) {
    if (image.isNull()) return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    bool ok =
        format.type == ThumbnailFormat::Type::png
            ? image.save(&buffer, "PNG")
            : image.convertToFormat(QImage::Format_RGB32)
                  .save(&buffer, "JPEG",
                        std::clamp(static_cast<int>(std::lround(format.quality * 100)), 0, 100));
    if (!ok) return std::nullopt;
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool looksLikePdf(const QByteArray& head) {
    return head.startsWith("%PDF-");
}

}  // namespace

QImage pdfPageImage(std::string_view data, int width, int height) {
    const MediaModule* module = mediaModuleOrReport();
    if (!module) return {};
    return fitted(module->pdfFirstPage(data, width, height), QSize(width, height));
}

ThumbnailBytes renderThumbnail(const FilePath& file, double width, double height, double scale,
                               ThumbnailFormat format) {
    std::optional<QSize> box = pixelBox(width, height, scale);
    if (!box) return std::nullopt;

    // Only regular files (never FIFOs or devices). Their first bytes tell
    // PDFs and images, which are read whole when small enough; everything
    // else is left to FFmpeg's bounded reads, so a large media file is
    // never held in memory.
    std::optional<RegularFile> opened = RegularFile::openIfRegular(file);
    if (!opened) return std::nullopt;
    constexpr int64_t kInMemoryLimit = int64_t(256) << 20;
    constexpr size_t kHeadBytes = 64 * 1024;
    const QByteArray head = leadingBytes(*opened, kHeadBytes);
    const bool pdf = looksLikePdf(head.left(8));
    QImage image;
    if ((pdf || isImage(head)) && opened->size() <= kInMemoryLimit) {
        const QByteArray data = leadingBytes(*opened, size_t(opened->size()));
        image = pdf ? pdfPageImage(std::string_view(data.constData(), size_t(data.size())),
                                   box->width(), box->height())
                    : renderImage(data, *box);
    }
    if (image.isNull()) image = renderVideo(*opened, file, *box);
    return encode(image, format);
}

}  // namespace kel

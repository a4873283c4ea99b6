// Thumbnails and the pictures of exports, decoded and encoded with Qt's
// image readers and writers (QtGui, no application object needed). Images
// are decoded at their target size where the format allows it, so a large
// photo never needs its full pixels in memory.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "media/MediaReaders.h"

namespace kel::media {
namespace {

// A read-only device over `bytes` (which must outlive it), without a copy.
class ByteReader {
  public:
    explicit ByteReader(std::string_view bytes)
        : data_(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()))) {
        buffer_.setBuffer(&data_);
        buffer_.open(QIODevice::ReadOnly);
    }
    QBuffer* device() { return &buffer_; }

  private:
    QByteArray data_;
    QBuffer buffer_;
};

QImage fitted(const QImage& image, QSize box) {
    if (image.isNull()) return image;
    if (image.width() <= box.width() && image.height() <= box.height()) return image;
    return image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Up to `count` bytes from the start of the open file (fewer at its end).
std::string leadingBytes(int fd, size_t count) {
    std::string bytes(count, '\0');
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::pread(fd, bytes.data() + done, count - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

bool isImage(std::string_view head) {
    ByteReader bytes(head);
    return QImageReader(bytes.device()).canRead();
}

QImage renderImage(std::string_view data, QSize box) {
    ByteReader bytes(data);
    QImageReader reader(bytes.device());
    reader.setAutoTransform(true);
    if (!reader.canRead()) return {};
    QSize size = reader.size();
    if (size.isValid() && (size.width() > box.width() || size.height() > box.height()))
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return fitted(reader.read(), box);
}

std::optional<std::string> encoded(const QImage& image, const char* format, int quality) {
    if (image.isNull()) return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0) writer.setQuality(std::clamp(quality, 0, 100));
    if (!writer.write(image)) return std::nullopt;
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// PNG, or JPEG at `jpegQuality` when it is not negative. JPEG has no alpha:
// a picture with transparency is laid on white first, as on paper, where
// dropping the alpha would leave it on black.
std::optional<std::string> encodedAs(const QImage& image, int jpegQuality) {
    if (jpegQuality < 0) return encoded(image, "png", -1);
    if (!image.hasAlphaChannel())
        return encoded(image.convertToFormat(QImage::Format_RGB32), "jpeg", jpegQuality);
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.setDevicePixelRatio(image.devicePixelRatio());
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return encoded(flat, "jpeg", jpegQuality);
}

}  // namespace

QSize encodedPictureSize(std::string_view encoded) {
    ByteReader bytes(encoded);
    return QImageReader(bytes.device()).size();
}

QImage decodedPicture(std::string_view encoded) {
    ByteReader bytes(encoded);
    return QImageReader(bytes.device()).read();
}

std::optional<std::string> encodedThumbnail(int fd, int64_t size, const std::string& name,
                                            int width, int height, int jpegQuality,
                                            int64_t inMemoryLimit) {
    const QSize box(width, height);
    if (box.isEmpty()) return std::nullopt;
    // The first bytes tell PDFs and images, which are read whole when small
    // enough; everything else is left to FFmpeg's bounded reads, so a large
    // media file is never held in memory.
    constexpr size_t kHeadBytes = 64 * 1024;
    const std::string head = leadingBytes(fd, kHeadBytes);
    const bool pdf = head.starts_with("%PDF-");
    QImage image;
    if ((pdf || isImage(head)) && size <= inMemoryLimit) {
        const std::string data = leadingBytes(fd, size_t(size));
        image = pdf ? fitted(renderFirstPdfPage(data, width, height), box) : renderImage(data, box);
    }
    if (image.isNull()) image = firstVideoFrame(fd, size, name, width, height);
    return encodedAs(image, jpegQuality);
}

std::optional<EncodedPicture> resizedPicture(std::string_view encoded, int maxPixels, int boxWidth,
                                             int boxHeight, int dotsPerInch, int jpegQuality) {
    ByteReader bytes(encoded);
    QImageReader reader(bytes.device());
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && std::max(size.width(), size.height()) > maxPixels) {
        const double scale = double(maxPixels) / std::max(size.width(), size.height());
        reader.setScaledSize(QSize(std::max(1, int(std::lround(size.width() * scale))),
                                   std::max(1, int(std::lround(size.height() * scale)))));
    }
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    if (boxWidth > 0 && boxHeight > 0) {
        const double w = image.width(), h = image.height();
        const double f = std::min(boxHeight / h, boxWidth / w);
        const int targetW = std::max(1, int(std::lround(w * f)));
        const int targetH = std::max(1, int(std::lround(h * f)));
        if (targetW != image.width() || targetH != image.height()) {
            QImage scaled =
                image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                    .scaled(targetW, targetH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            if (!scaled.isNull()) image = scaled;
        }
    }
    if (dotsPerInch > 0) {
        const int dotsPerMeter = int(std::lround(dotsPerInch / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
    }
    std::optional<std::string> out = encodedAs(image, jpegQuality);
    if (!out) return std::nullopt;
    return EncodedPicture{std::move(*out), image.width(), image.height()};
}

}  // namespace kel::media

// The default picture maker. Images go through Qt's image readers (which
// scale while decoding), PDFs through poppler's page renderer and videos
// through FFmpeg's first decodable frame. Everything runs without a display.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>

#include "metadata/MediaInput.h"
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

QImage renderPdf(const QByteArray& data, QSize box) {
    std::unique_ptr<poppler::document> doc(
        poppler::document::load_from_raw_data(data.constData(), data.size()));
    if (!doc || doc->is_locked() || doc->pages() < 1) return {};
    std::unique_ptr<poppler::page> page(doc->create_page(0));
    if (!page) return {};
    poppler::rectf rect = page->page_rect();
    if (rect.width() <= 0 || rect.height() <= 0) return {};
    double dpi = 72.0 * std::min(box.width() / rect.width(), box.height() / rect.height());
    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    renderer.set_image_format(poppler::image::format_argb32);
    poppler::image img = renderer.render_page(page.get(), dpi, dpi);
    if (!img.is_valid()) return {};
    QImage view(reinterpret_cast<const uchar*>(img.const_data()), img.width(), img.height(),
                img.bytes_per_row(), QImage::Format_ARGB32);
    return fitted(view.copy(), box);
}

// Frames larger than this are not decoded: a header may claim any size.
constexpr int64_t kMaxFramePixels = 8192 * 8192;

QImage renderVideo(const RegularFile& file, const FilePath& name, QSize box) {
    // Read through the file's descriptor with the bounds every media read
    // has (MediaInput.h).
    std::unique_ptr<MediaInput> input = MediaInput::open(file, name, CancellationToken());
    if (!input || !input->findStreamInfo()) return {};
    AVFormatContext* format = input->format();
    const AVCodec* codec = nullptr;
    int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream < 0 || !codec) return {};
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> context(
        avcodec_alloc_context3(codec), [](AVCodecContext* c) { avcodec_free_context(&c); });
    if (!context ||
        avcodec_parameters_to_context(context.get(), format->streams[stream]->codecpar) < 0)
        return {};
    context->max_pixels = kMaxFramePixels;
    if (avcodec_open2(context.get(), codec, nullptr) < 0) return {};

    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(),
                                                          [](AVPacket* p) { av_packet_free(&p); });
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(),
                                                       [](AVFrame* f) { av_frame_free(&f); });
    bool gotFrame = false;
    for (int packets = 0; !gotFrame && packets < 500 && !input->isStopped() &&
                          av_read_frame(format, packet.get()) >= 0;
         ++packets) {
        if (packet->stream_index == stream && avcodec_send_packet(context.get(), packet.get()) >= 0)
            gotFrame = avcodec_receive_frame(context.get(), frame.get()) >= 0;
        av_packet_unref(packet.get());
    }
    if (!gotFrame && !input->isStopped()) {
        avcodec_send_packet(context.get(), nullptr);
        gotFrame = avcodec_receive_frame(context.get(), frame.get()) >= 0;
    }
    if (!gotFrame || frame->width <= 0 || frame->height <= 0) return {};

    QSize target =
        QSize(frame->width, frame->height).scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    if (target.width() > frame->width) target = QSize(frame->width, frame->height);
    SwsContext* sws = sws_getContext(
        frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), target.width(),
        target.height(), AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws) return {};
    QImage image(target, QImage::Format_RGB32);
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(sws);
    return image;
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
        image = pdf ? renderPdf(data, *box) : renderImage(data, *box);
    }
    if (image.isNull()) image = renderVideo(*opened, file, *box);
    return encode(image, format);
}

}  // namespace kel

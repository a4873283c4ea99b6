// The first decodable frame of a video, for thumbnails.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <QSize>
#include <memory>

#include "media/MediaInput.h"
#include "media/MediaReaders.h"

namespace kel::media {
namespace {

// Frames larger than this are not decoded: a header may claim any size.
constexpr int64_t kMaxFramePixels = 8192 * 8192;

}  // namespace

// Demuxes and decodes until one frame comes out, then scales it to fit the box, without enlarging
// it. Each failure returns a null image, which encodedThumbnail turns into no thumbnail.
QImage firstVideoFrame(int fd, int64_t size, const std::string& name, int width, int height) {
    // Read through the file's descriptor with the bounds every media read
    // has (MediaInput.h).
    std::unique_ptr<MediaInput> input = MediaInput::open(fd, size, name, {});
    if (!input || !input->findStreamInfo()) return {};
    AVFormatContext* format = input->format();
    const AVCodec* codec = nullptr;
    int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream < 0 || !codec) return {};
    // Text is no video: FFmpeg's text-mode readers take any .txt (and
    // text-mode art) and draw it as a terminal screen, light on black.
    switch (codec->id) {
        case AV_CODEC_ID_ANSI:
        case AV_CODEC_ID_BINTEXT:
        case AV_CODEC_ID_XBIN:
        case AV_CODEC_ID_IDF:
            return {};
        default:
            break;
    }
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> context(
        avcodec_alloc_context3(codec), [](AVCodecContext* c) { avcodec_free_context(&c); });
    if (!context ||
        avcodec_parameters_to_context(context.get(), format->streams[stream]->codecpar) < 0)
        return {};
    // Set before the decoder opens, so that the limit already holds when it first checks a frame
    // size.
    context->max_pixels = kMaxFramePixels;
    if (avcodec_open2(context.get(), codec, nullptr) < 0) return {};

    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(),
                                                          [](AVPacket* p) { av_packet_free(&p); });
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(),
                                                       [](AVFrame* f) { av_frame_free(&f); });
    bool gotFrame = false;
    // The count includes packets of other streams, so a file whose video yields no frame ends
    // after 500 reads.
    for (int packets = 0; !gotFrame && packets < 500 && !input->isStopped() &&
                          av_read_frame(format, packet.get()) >= 0;
         ++packets) {
        // A decoder may take several packets before it gives a frame; a failing receive therefore
        // just leads on to the next packet.
        if (packet->stream_index == stream && avcodec_send_packet(context.get(), packet.get()) >= 0)
            gotFrame = avcodec_receive_frame(context.get(), frame.get()) >= 0;
        av_packet_unref(packet.get());
    }
    if (!gotFrame && !input->isStopped()) {
        // The null packet starts draining: a decoder that delays its output gives up held frames
        // only now, as with a very short clip.
        avcodec_send_packet(context.get(), nullptr);
        gotFrame = avcodec_receive_frame(context.get(), frame.get()) >= 0;
    }
    if (!gotFrame || frame->width <= 0 || frame->height <= 0) return {};

    const QSize box(width, height);
    // Keeps at least one pixel each way: 10000 x 10 in a 256 x 256 box would otherwise get height
    // 0.
    QSize target =
        QSize(frame->width, frame->height).scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    // scaled() also enlarges: a 320 x 240 frame in a 640 x 640 box becomes 640 x 480, and is set
    // back to 320 x 240 here.
    if (target.width() > frame->width) target = QSize(frame->width, frame->height);
    // Both RGB32 formats are 32-bit pixels in native byte order, so swscale can write straight
    // into the image's memory.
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

}  // namespace kel::media

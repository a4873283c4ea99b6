/*
 * Makes small media and document files without fixtures on disk. The WAV, MP3, PDF and EXIF
 * builders assemble their bytes in strings, working from the inside out because each size or
 * offset field needs the finished length of what it describes. encodeMedia instead drives FFmpeg:
 * it opens the encoders, writes the container header, sends generated frames through drain and
 * ends with the trailer. The remaining functions set extended attributes or build a value for one.
 */
#include "testing/MediaFiles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <sys/xattr.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace kel::testing {

namespace {

// Shifting fixes the byte order whatever the host's own is: 0x01020304 becomes 04 03 02 01.
void put32le(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put16le(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}

}  // namespace

std::string makeWav(int sampleRate, int channels, double seconds,
                    const std::map<std::string, std::string>& info) {
    // The fraction is cut off: 8000 Hz for 0.5 seconds gives 4000 frames, and 44100 Hz for 0.0001
    // seconds gives 4.
    uint32_t frames = static_cast<uint32_t>(sampleRate * seconds);
    // The samples are a repeatable ramp kept between 0 and 16383, so they stay positive as signed
    // 16-bit values; each channel starts 1000 higher than the one before.
    std::string data;
    for (uint32_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            put16le(data, static_cast<uint16_t>((i * 37 + c * 1000) & 0x3FFF));
    std::string fmt;
    put16le(fmt, 1);  // PCM
    put16le(fmt, static_cast<uint16_t>(channels));
    put32le(fmt, static_cast<uint32_t>(sampleRate));
    // Bytes per second, then bytes per frame across the channels: 44100 Hz stereo gives 176400 and
    // 4.
    put32le(fmt, static_cast<uint32_t>(sampleRate * channels * 2));
    put16le(fmt, static_cast<uint16_t>(channels * 2));
    put16le(fmt, 16);
    std::string body = "WAVE";
    body += "fmt ";
    put32le(body, static_cast<uint32_t>(fmt.size()));
    body += fmt;
    if (!info.empty()) {
        std::string list = "INFO";
        for (const auto& [key, value] : info) {
            std::string v = value + '\0';
            // RIFF chunks start at even offsets, but the pad byte isn't counted in the size. The
            // value "abcd" has size 5 with its null and takes 6 bytes. Each key must be exactly
            // four characters.
            if (v.size() % 2) v.push_back('\0');
            list += key;
            put32le(list, static_cast<uint32_t>(value.size() + 1));
            list += v;
        }
        body += "LIST";
        put32le(body, static_cast<uint32_t>(list.size()));
        body += list;
    }
    body += "data";
    // Samples take two bytes each, so this chunk is always even and needs no padding.
    put32le(body, static_cast<uint32_t>(data.size()));
    body += data;
    std::string file = "RIFF";
    // The size covers "WAVE" and the chunks, not the eight bytes of "RIFF" and the size itself.
    put32le(file, static_cast<uint32_t>(body.size()));
    return file + body;
}

std::string makeMp3(int frames, const std::map<std::string, std::string>& id3) {
    std::string frameData;
    for (const auto& [id, text] : id3) {
        std::string payload = std::string(1, '\0') + text;  // ISO-8859-1
        frameData += id;
        // An ID3v2.3 frame size is plain big-endian, unlike the tag size below, and counts the
        // encoding byte: the text "abc" gives 4.
        uint32_t n = static_cast<uint32_t>(payload.size());
        for (int i = 3; i >= 0; --i) frameData.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
        frameData += std::string(2, '\0');
        frameData += payload;
    }
    std::string file = "ID3";
    // The length is explicit because the literal holds null bytes, which would otherwise end it.
    file += std::string("\x03\x00\x00", 3);
    // The tag size leaves out the ten-byte header. It is stored with seven bits per byte: 200 is 1
    // * 128 + 72, so the bytes are 00 00 01 48.
    uint32_t size = static_cast<uint32_t>(frameData.size());
    for (int i = 3; i >= 0; --i)
        file.push_back(static_cast<char>((size >> (7 * i)) & 0x7F));  // syncsafe
    file += frameData;
    // MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, mono; all-zero side info
    // decodes to silence. 417 bytes per frame.
    std::string frame("\xFF\xFB\x90\xC4", 4);
    // 144 * 128000 / 44100 is 417.96, cut to 417 because the header's padding bit is clear. A
    // frame of another length would put the next sync bytes in the wrong place.
    frame.resize(417, '\0');
    for (int i = 0; i < frames; ++i) file += frame;
    return file;
}

std::string makePdf(int pages, const std::map<std::string, std::string>& info) {
    // Object numbers are positions in this list plus one: the catalog is 1, the page tree 2, the
    // pages start at 3 and the Info dictionary is last. With two pages, they are 3 and 4 and Info
    // is 5.
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(3 + i) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(pages) +
                      " >>");
    for (int i = 0; i < pages; ++i)
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
    std::string infoDict = "<< ";
    // Values are written as they are, so they must not hold backslashes or unbalanced parentheses.
    for (const auto& [key, value] : info) infoDict += "/" + key + " (" + value + ") ";
    infoDict += ">>";
    objects.push_back(infoDict);
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it points at the object's number, as the
        // cross-reference table requires.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    size_t xref = pdf.size();
    // Entry 0 is the head of the free list and belongs to no object, hence the extra one in the
    // count.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[32];
        // A cross-reference entry must be exactly 20 bytes, which is why a space stands before the
        // newline.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R /Info " +
           std::to_string(objects.size()) + " 0 R >>\nstartxref\n" + std::to_string(xref) +
           "\n%%EOF\n";
    return pdf;
}

std::string exifGpsSegment(double latitude, double longitude) {
    // Degrees become millionths: 48.85837 is stored as 48858370 / 1000000. Even 180 degrees,
    // 180000000, fits in 32 bits.
    constexpr uint32_t kScale = 1000000;
    // A little-endian TIFF structure.
    std::string tiff = "II";
    put16le(tiff, 42);
    // The first IFD follows directly after this eight-byte header.
    put32le(tiff, 8);
    // IFD0 at 8: one entry, the GPS IFD's offset, then the next-IFD offset.
    const uint32_t gpsAt = 8 + 2 + 12 + 4;
    put16le(tiff, 1);
    put16le(tiff, 0x8825);
    put16le(tiff, 4);  // LONG
    put32le(tiff, 1);
    // gpsAt is 26, right behind IFD0; it holds only if exactly one entry is written here.
    put32le(tiff, gpsAt);
    put32le(tiff, 0);
    // The GPS IFD: four entries; the rationals follow it.
    const uint32_t valuesAt = gpsAt + 2 + 4 * 12 + 4;
    // The letter and its null fit in the entry's four-byte value field, so they are stored there,
    // padded with zeros, and not at an offset.
    auto ascii = [&tiff](uint16_t tag, char ref) {
        put16le(tiff, tag);
        put16le(tiff, 2);  // ASCII
        put32le(tiff, 2);
        tiff += ref;
        tiff.append(3, '\0');
    };
    // Three rationals take 24 bytes, too many for the value field, so the entry holds their
    // offset.
    auto rationals = [&tiff](uint16_t tag, uint32_t at) {
        put16le(tiff, tag);
        put16le(tiff, 5);  // RATIONAL
        put32le(tiff, 3);
        put32le(tiff, at);
    };
    // TIFF wants the entries of an IFD in ascending tag order, so the order of the next four calls
    // matters.
    put16le(tiff, 4);
    ascii(1, latitude < 0 ? 'S' : 'N');
    rationals(2, valuesAt);
    ascii(3, longitude < 0 ? 'W' : 'E');
    rationals(4, valuesAt + 24);
    put32le(tiff, 0);
    // Degrees, then 0 minutes and 0 seconds.
    for (double degrees : {std::fabs(latitude), std::fabs(longitude)}) {
        // The sign is dropped because the N/S and E/W letters carry it. Rounding keeps a product
        // just below a whole number from losing its last decimal.
        put32le(tiff, static_cast<uint32_t>(std::llround(degrees * kScale)));
        put32le(tiff, kScale);
        for (int unused = 0; unused < 2; ++unused) {
            put32le(tiff, 0);
            put32le(tiff, 1);
        }
    }
    const std::string body = std::string("Exif\0\0", 6) + tiff;
    // The segment's length is big-endian and counts its own two bytes.
    std::string segment = "\xff\xe1";
    // The body is 6 + 128 = 134 bytes, so the length is 136 and is stored as 00 88.
    segment += static_cast<char>(((body.size() + 2) >> 8) & 0xff);
    segment += static_cast<char>((body.size() + 2) & 0xff);
    return segment + body;
}

std::string withExifGps(std::string jpeg, double latitude, double longitude) {
    // A string shorter than two bytes fails this comparison too, so the insert below has a marker
    // to follow.
    if (jpeg.compare(0, 2, "\xff\xd8") != 0)
        throw std::invalid_argument("withExifGps: not a JPEG stream");
    jpeg.insert(2, exifGpsSegment(latitude, longitude));
    return jpeg;
}

namespace {

// Owns the codec context only; the stream belongs to the format context. An encoder that was never
// set up holds null, which the free call accepts.
struct Encoder {
    AVCodecContext* context = nullptr;
    AVStream* stream = nullptr;
    ~Encoder() { avcodec_free_context(&context); }
};

// Sends one frame and writes out the packets that are ready. A null frame tells the encoder that
// input has ended, so it hands over what it held back.
bool drain(AVFormatContext* format, Encoder& e, AVFrame* frame) {
    if (avcodec_send_frame(e.context, frame) < 0) return false;
    AVPacket* packet = av_packet_alloc();
    bool ok = true;
    for (;;) {
        int r = avcodec_receive_packet(e.context, packet);
        // EAGAIN means the encoder wants another frame and EOF that flushing is complete; both are
        // normal ends.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
        if (r < 0) {
            ok = false;
            break;
        }
        // The muxer may replace the stream's time base when it writes the header. Time 3 in tenths
        // of a second becomes 300 if the stream counts milliseconds.
        av_packet_rescale_ts(packet, e.context->time_base, e.stream->time_base);
        packet->stream_index = e.stream->index;
        if (av_interleaved_write_frame(format, packet) < 0) ok = false;
    }
    av_packet_free(&packet);
    return ok;
}

}  // namespace

bool encodeMedia(const FilePath& path, const char* muxer, bool audio, int width, int height,
                 const std::map<std::string, std::string>& metadata) {
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, muxer, path.c_str()) < 0 || !format)
        return false;
    // Frees the format context on each return path. The output file is closed first, since freeing
    // the context doesn't do that.
    struct Closer {
        AVFormatContext* f;
        ~Closer() {
            if (f->pb) avio_closep(&f->pb);
            avformat_free_context(f);
        }
    } closer{format};
    for (const auto& [key, value] : metadata)
        av_dict_set(&format->metadata, key.c_str(), value.c_str(), 0);

    // Declared after the closer, so the codec contexts are freed before the format context.
    Encoder video, sound;
    if (width > 0) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        if (!codec) return false;
        video.context = avcodec_alloc_context3(codec);
        video.context->width = width;
        video.context->height = height;
        video.context->pix_fmt = AV_PIX_FMT_YUV420P;
        // One tick is one frame, so the ten frames below last one second.
        video.context->time_base = AVRational{1, 10};
        video.context->bit_rate = 200000;
        // Such containers keep the codec's setup data in their header instead of in the packets.
        // The flag must be set before the encoder opens, and the parameters copied after, to
        // include that data.
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            video.context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(video.context, codec, nullptr) < 0) return false;
        video.stream = avformat_new_stream(format, nullptr);
        avcodec_parameters_from_context(video.stream->codecpar, video.context);
        video.stream->time_base = video.context->time_base;
    }
    if (audio) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec) return false;
        sound.context = avcodec_alloc_context3(codec);
        sound.context->sample_fmt = AV_SAMPLE_FMT_FLTP;
        sound.context->sample_rate = 44100;
        av_channel_layout_default(&sound.context->ch_layout, 2);
        sound.context->bit_rate = 96000;
        sound.context->time_base = AVRational{1, 44100};
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            sound.context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(sound.context, codec, nullptr) < 0) return false;
        sound.stream = avformat_new_stream(format, nullptr);
        avcodec_parameters_from_context(sound.stream->codecpar, sound.context);
        sound.stream->time_base = sound.context->time_base;
    }
    // The file is created only now, so a missing encoder leaves no file behind.
    if (avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return false;
    if (avformat_write_header(format, nullptr) < 0) return false;

    AVFrame* frame = av_frame_alloc();
    bool ok = true;
    if (video.context) {
        for (int i = 0; i < 10 && ok; ++i) {
            // The encoder may still hold the previous buffer, so each round drops this reference
            // and gets a new one. That also resets the frame's fields, so they are set again.
            av_frame_unref(frame);
            frame->format = AV_PIX_FMT_YUV420P;
            frame->width = width;
            frame->height = height;
            av_frame_get_buffer(frame, 0);
            for (int plane = 0; plane < 3; ++plane) {
                // In YUV 4:2:0 the two colour planes have half the height of the brightness plane.
                int h = plane ? height / 2 : height;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < frame->linesize[plane]; ++x)
                        frame->data[plane][y * frame->linesize[plane] + x] =
                            static_cast<uint8_t>((x + y + i * 3) & 0xFF);
            }
            frame->pts = i;
            ok = drain(format, video, frame);
        }
        // Without this flush, packets the encoder still holds would be missing from the file.
        ok = ok && drain(format, video, nullptr);
    }
    if (sound.context) {
        int64_t pts = 0;
        // FFmpeg's AAC encoder takes 1024 samples a frame, so 44 frames are 45056 samples, just
        // over one second.
        for (int i = 0; i < 44 && ok; ++i) {
            av_frame_unref(frame);
            frame->format = AV_SAMPLE_FMT_FLTP;
            frame->nb_samples = sound.context->frame_size;
            av_channel_layout_copy(&frame->ch_layout, &sound.context->ch_layout);
            frame->sample_rate = 44100;
            av_frame_get_buffer(frame, 0);
            for (int c = 0; c < 2; ++c) {
                // The format is planar: each channel has its own array. The samples form a
                // sawtooth from -0.1 to 0.096 that repeats every 50 samples.
                auto* samples = reinterpret_cast<float*>(frame->data[c]);
                for (int s = 0; s < frame->nb_samples; ++s)
                    samples[s] = 0.1f * static_cast<float>((s % 50) - 25) / 25;
            }
            frame->pts = pts;
            // Audio time counts samples, to match the 1/44100 time base.
            pts += frame->nb_samples;
            ok = drain(format, sound, frame);
        }
        ok = ok && drain(format, sound, nullptr);
    }
    av_frame_free(&frame);
    return ok && av_write_trailer(format) == 0;
}

bool supportsUserAttributes(const FilePath& folder) {
    FilePath probe = folder.appending(".xattr-probe");
    writeFile(probe, "x");
    // Tries a real attribute, as support depends on the file system. The probe file is removed
    // either way.
    bool ok = ::setxattr(probe.c_str(), "user.kel.probe", "1", 1, 0) == 0;
    std::remove(probe.c_str());
    return ok;
}

bool setAttribute(const FilePath& path, const std::string& name, const std::string& value) {
    // Flags of 0 create the attribute or replace it. The size is passed, so a value may hold null
    // bytes.
    return ::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

std::string lastUsedBytes(int64_t seconds, int64_t nanoseconds) {
    std::string b;
    // The unsigned cast gives negative times their two's complement bytes. Seconds of 1 give 01
    // and seven zeros; the result is always 16 bytes.
    for (int64_t v : {seconds, nanoseconds})
        for (int i = 0; i < 8; ++i)
            b.push_back(static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF));
    return b;
}

}  // namespace kel::testing

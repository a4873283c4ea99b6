// FFmpeg's account of a media file: container, duration, tags and streams,
// without decoding.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <algorithm>
#include <cmath>

#include "media/MediaInput.h"
#include "media/MediaReaders.h"

namespace kel::media {
namespace {

// As FFmpeg gives them; the caller makes them well-formed text.
std::vector<std::pair<std::string, std::string>> tagsOf(const AVDictionary* dictionary) {
    std::vector<std::pair<std::string, std::string>> tags;
    const AVDictionaryEntry* entry = nullptr;
    // Handing the previous entry back continues the walk. A null dictionary ends it at once and
    // gives an empty list, and repeated keys stay separate pairs.
    while ((entry = av_dict_get(dictionary, "", entry, AV_DICT_IGNORE_SUFFIX)))
        tags.emplace_back(entry->key, entry->value);
    return tags;
}

}  // namespace

std::optional<MediaProbe> probeMediaFile(int fd, int64_t size, const std::string& name,
                                         const std::function<bool()>& stopped) {
    // Reads bounded in bytes, analysis and time (MediaInput.h); the name
    // only helps the demuxers guess by extension.
    std::unique_ptr<MediaInput> input = MediaInput::open(fd, size, name, stopped);
    // The order matters: the analysis needs an opened input, and an empty stop check must not be
    // called. A stop at any of these points drops the whole probe instead of returning part of it.
    if (!input || !input->findStreamInfo() || (stopped && stopped())) return std::nullopt;

    const AVFormatContext* f = input->format();
    MediaProbe probe;
    probe.formatName = f->iformat && f->iformat->name ? f->iformat->name : "";
    // FFmpeg counts in units of 1/AV_TIME_BASE second, so 90500000 becomes 90.5. An unknown
    // duration is NaN, which keeps it apart from a real zero; test it with isnan, since NaN equals
    // nothing.
    probe.durationSeconds = f->duration == AV_NOPTS_VALUE
                                ? std::nan("")
                                : static_cast<double>(f->duration) / AV_TIME_BASE;
    probe.bitRate = f->bit_rate > 0 ? f->bit_rate : 0;
    probe.tags = tagsOf(f->metadata);
    for (unsigned i = 0; i < f->nb_streams; ++i) {
        const AVStream* stream = f->streams[i];
        const AVCodecParameters* p = stream->codecpar;
        MediaStreamInfo s;
        // Subtitle, data and unknown streams are kept as "other", so positions in probe.streams
        // match FFmpeg's stream indexes.
        s.type = p->codec_type == AVMEDIA_TYPE_VIDEO   ? MediaStreamInfo::Type::video
                 : p->codec_type == AVMEDIA_TYPE_AUDIO ? MediaStreamInfo::Type::audio
                                                       : MediaStreamInfo::Type::other;
        // Cover art appears as a video stream; this flag lets a caller tell it from real video.
        s.attachedPicture = (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
        if (const AVCodecDescriptor* d = avcodec_descriptor_get(p->codec_id)) s.codecName = d->name;
        s.bitRate = p->bit_rate > 0 ? p->bit_rate : 0;
        s.width = std::max(p->width, 0);
        s.height = std::max(p->height, 0);
        s.sampleRate = std::max(p->sample_rate, 0);
        s.channels = std::max(p->ch_layout.nb_channels, 0);
        if (s.type == MediaStreamInfo::Type::audio) {
            int pcmBits = av_get_bits_per_sample(p->codec_id);
            // The range stops before the ADPCM codecs, for which av_get_bits_per_sample can give
            // the compressed size, such as 4 for ADPCM_MS, and not the sample depth. 16-bit PCM
            // gives 16 here; 24-bit FLAC falls back to its raw sample size, 24; a codec with
            // neither gives 0.
            bool pcm =
                p->codec_id >= AV_CODEC_ID_FIRST_AUDIO && p->codec_id < AV_CODEC_ID_ADPCM_IMA_QT;
            s.bitsPerSample = pcm && pcmBits > 0 ? pcmBits : std::max(p->bits_per_raw_sample, 0);
        }
        s.tags = tagsOf(stream->metadata);
        probe.streams.push_back(std::move(s));
    }
    return probe;
}

}  // namespace kel::media

#include "metadata/MediaProbe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <algorithm>
#include <cmath>

#include "metadata/ExtractionScope.h"
#include "metadata/MediaInput.h"
#include "metadata/RecentReads.h"
#include "metadata/RegularFile.h"
#include "model/Text.h"

namespace kel {

namespace {

std::vector<std::pair<std::string, std::string>> tagsOf(const AVDictionary* dictionary) {
    std::vector<std::pair<std::string, std::string>> tags;
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = av_dict_get(dictionary, "", entry, AV_DICT_IGNORE_SUFFIX)))
        tags.emplace_back(lossyUtf8(entry->key), lossyUtf8(entry->value));
    return tags;
}

const std::string* findTag(const std::vector<std::pair<std::string, std::string>>& tags,
                           std::string_view key) {
    for (const auto& [k, v] : tags)
        if (asciiLowercased(k) == asciiLowercased(key)) return &v;
    return nullptr;
}

}  // namespace

bool MediaProbe::isMP4Family() const {
    return formatName.find("mp4") != std::string::npos ||
           formatName.find("mov") != std::string::npos;
}

std::optional<std::string> MediaProbe::tag(std::string_view key) const {
    if (const std::string* v = findTag(tags, key)) return *v;
    if (const MediaStreamInfo* audio = firstAudioStream())
        if (const std::string* v = findTag(audio->tags, key)) return *v;
    return std::nullopt;
}

const MediaStreamInfo* MediaProbe::firstVideoStream() const {
    for (const MediaStreamInfo& s : streams)
        if (s.type == MediaStreamInfo::Type::video && !s.attachedPicture) return &s;
    return nullptr;
}

const MediaStreamInfo* MediaProbe::firstAudioStream() const {
    for (const MediaStreamInfo& s : streams)
        if (s.type == MediaStreamInfo::Type::audio) return &s;
    return nullptr;
}

namespace {

// Never destroyed: detached readers may still use it at exit.
RecentReads<std::optional<MediaProbe>>& recentProbes() {
    static auto* recent = new RecentReads<std::optional<MediaProbe>>();
    return *recent;
}

std::optional<MediaProbe> probeOpenFile(const RegularFile& file, const FilePath& path,
                                        const CancellationToken& cancel);

}  // namespace

std::optional<MediaProbe> probeMedia(const FilePath& path, const CancellationToken& cancel) {
    // An extraction asks twice (for the item's attributes and for its media
    // fields); the revision it found answers the second time unopened.
    if (cancel.isCancelled()) return std::nullopt;
    if (auto known = probeAlreadyMade(path)) return std::move(*known);
    auto file = RegularFile::openIfRegular(path);
    if (!file || cancel.isCancelled()) return std::nullopt;
    const FileRevision revision = FileRevision::of(file->status());
    if (auto known = recentProbes().find(revision)) return std::move(*known);
    std::optional<MediaProbe> probe = probeOpenFile(*file, path, cancel);
    // A read cut short says nothing about the file.
    if (!cancel.isCancelled()) recentProbes().store(revision, probe);
    return probe;
}

std::optional<std::optional<MediaProbe>> probeAlreadyMade(const FilePath& path) {
    auto revision = knownRevision(path);
    if (!revision) return std::nullopt;
    return recentProbes().find(*revision);
}

namespace {

std::optional<MediaProbe> probeOpenFile(const RegularFile& file, const FilePath& path,
                                        const CancellationToken& cancel) {
    // Reads bounded in bytes, analysis and time (MediaInput.h); the name
    // only helps the demuxers guess by extension.
    std::unique_ptr<MediaInput> input = MediaInput::open(file, path, cancel);
    if (!input || !input->findStreamInfo() || cancel.isCancelled()) return std::nullopt;

    const AVFormatContext* f = input->format();
    MediaProbe probe;
    probe.formatName = f->iformat && f->iformat->name ? f->iformat->name : "";
    probe.durationSeconds = f->duration == AV_NOPTS_VALUE
                                ? std::nan("")
                                : static_cast<double>(f->duration) / AV_TIME_BASE;
    probe.bitRate = f->bit_rate > 0 ? f->bit_rate : 0;
    probe.tags = tagsOf(f->metadata);
    for (unsigned i = 0; i < f->nb_streams; ++i) {
        const AVStream* stream = f->streams[i];
        const AVCodecParameters* p = stream->codecpar;
        MediaStreamInfo s;
        s.type = p->codec_type == AVMEDIA_TYPE_VIDEO   ? MediaStreamInfo::Type::video
                 : p->codec_type == AVMEDIA_TYPE_AUDIO ? MediaStreamInfo::Type::audio
                                                       : MediaStreamInfo::Type::other;
        s.attachedPicture = (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
        if (const AVCodecDescriptor* d = avcodec_descriptor_get(p->codec_id)) s.codecName = d->name;
        s.bitRate = p->bit_rate > 0 ? p->bit_rate : 0;
        s.width = std::max(p->width, 0);
        s.height = std::max(p->height, 0);
        s.sampleRate = std::max(p->sample_rate, 0);
        s.channels = std::max(p->ch_layout.nb_channels, 0);
        if (s.type == MediaStreamInfo::Type::audio) {
            int pcmBits = av_get_bits_per_sample(p->codec_id);
            bool pcm =
                p->codec_id >= AV_CODEC_ID_FIRST_AUDIO && p->codec_id < AV_CODEC_ID_ADPCM_IMA_QT;
            s.bitsPerSample = pcm && pcmBits > 0 ? pcmBits : std::max(p->bits_per_raw_sample, 0);
        }
        s.tags = tagsOf(stream->metadata);
        probe.streams.push_back(std::move(s));
    }
    return probe;
}

}  // namespace

}  // namespace kel

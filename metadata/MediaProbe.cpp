#include "metadata/MediaProbe.h"

#include "metadata/ExtractionScope.h"
#include "metadata/MediaModule.h"
#include "metadata/RecentReads.h"
#include "metadata/RegularFile.h"
#include "model/Text.h"

namespace kel {

namespace {

// Tags as FFmpeg gave them become text.
void makeWellFormed(std::vector<std::pair<std::string, std::string>>& tags) {
    for (auto& [key, value] : tags) {
        key = lossyUtf8(key);
        value = lossyUtf8(value);
    }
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
    const MediaModule* module = mediaModuleOrReport();
    if (!module) return std::nullopt;
    // Reads bounded in bytes, analysis and time (media/MediaInput.h); the
    // name only helps the demuxers guess by extension.
    std::optional<MediaProbe> probe = module->probeMedia(file.fd(), file.size(), path.bytes(),
                                                         [cancel] { return cancel.isCancelled(); });
    if (!probe || cancel.isCancelled()) return std::nullopt;
    makeWellFormed(probe->tags);
    for (MediaStreamInfo& stream : probe->streams) makeWellFormed(stream.tags);
    return probe;
}

}  // namespace

}  // namespace kel

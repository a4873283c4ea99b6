/*
 * Builds a map from attribute names to values for one item, first from its extended attributes,
 * then, for PDFs, audio, video and images, from its content. ContentAttributeSource::attributes
 * takes a slot from the process-wide ReadSlots before it hands the map to readPdf, readMedia or
 * readImage, which add to it. With no slot, a cancellation or unreadable content, the caller still
 * gets what the map already holds. FakeAttributeSource answers the same call from a table instead.
 */
#include "metadata/AttributeSource.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "metadata/ExtendedAttributes.h"
#include "metadata/ExtractionScope.h"
#include "metadata/ImageMetadataReader.h"
#include "metadata/MediaGate.h"
#include "metadata/MediaProbe.h"
#include "metadata/PdfInfo.h"
#include "model/ReachablePath.h"
#include "model/Text.h"

namespace kel {

namespace {

// The views point at string literals, so copies of them, as in the set of isWantedAttribute, stay
// valid for the whole run.
const std::vector<std::string_view> kWanted = {"kMDItemFinderComment",
                                               "kMDItemUserTags",
                                               "kMDItemPixelHeight",
                                               "kMDItemPixelWidth",
                                               "kMDItemResolutionHeightDPI",
                                               "kMDItemResolutionWidthDPI",
                                               "kMDItemPixelCount",
                                               "kMDItemColorSpace",
                                               "kMDItemProfileName",
                                               "kMDItemCreator",
                                               "kMDItemDescription",
                                               "kMDItemHasAlphaChannel",
                                               "kMDItemVersion",
                                               "kMDItemFSSize",
                                               "kMDItemExecutableArchitectures",
                                               "kMDItemWhereFroms",
                                               "kMDItemNumberOfPages",
                                               "kMDItemAuthors",
                                               "kMDItemTitle",
                                               "kMDItemAudioTrackNumber",
                                               "kMDItemAlbum",
                                               "kMDItemMusicalGenre",
                                               "kMDItemRecordingYear",
                                               "kMDItemAudioBitRate",
                                               "kMDItemCopyright",
                                               "kMDItemAudioEncodingApplication",
                                               "kMDItemAudioSampleRate",
                                               "kMDItemAudioChannelCount",
                                               "kMDItemBitsPerSample",
                                               "kMDItemCodecs",
                                               "kMDItemVideoBitRate",
                                               "kMDItemDateAdded",
                                               "kMDItemLastUsedDate",
                                               "kMDItemKeywords",
                                               "kMDItemDurationSeconds"};

// Process-wide limit on concurrent content reads. A slot is a lease: once
// it has been held longer than its lease, it no longer counts against the
// limit, so reads hung for good cannot block every later read.
class ReadSlots {
  public:
    // Owns one slot and gives it back on destruction. It can be moved but not copied, so each slot
    // has one owner.
    class Lease {
      public:
        Lease(ReadSlots* slots, uint64_t id) : slots_(slots), id_(id) {}
        // The source must let go of the slot: acquire moves a temporary Lease into its result, and
        // that temporary's destructor would otherwise release the slot before the read has begun.
        Lease(Lease&& o) noexcept : slots_(o.slots_), id_(o.id_) { o.slots_ = nullptr; }
        Lease(const Lease&) = delete;
        ~Lease() {
            if (slots_) slots_->release(id_);
        }

      private:
        ReadSlots* slots_;
        uint64_t id_;
    };

    // Waits for a free slot and returns nothing on giving up. The lease length serves twice: as
    // the longest wait here, and, counted afresh from the grant, as the time the slot counts
    // against the limit. With 30 seconds, a caller may wait up to 30 and then hold a counted slot
    // for another 30.
    std::optional<Lease> acquire(double leaseSeconds, const CancellationToken& cancel) {
        // Zero, negative and NaN lengths become 0, which means one try without waiting. The cap of
        // 1e9 seconds gives 1e18 nanoseconds, which fits in 64 bits with room left for adding the
        // clock.
        const uint64_t lease =
            leaseSeconds > 0 ? static_cast<uint64_t>(std::min(leaseSeconds, 1e9) * 1e9) : 0;
        const uint64_t giveUpAt = monotonicNanoseconds() + lease;
        std::unique_lock lock(mutex_);
        for (;;) {
            uint64_t now = monotonicNanoseconds();
            uint64_t earliest = UINT64_MAX;
            // Each pass first drops the expired leases, so the count below is current, and notes
            // when the next of the others runs out.
            for (auto it = held_.begin(); it != held_.end();) {
                if (it->second <= now) {
                    it = held_.erase(it);  // overran its lease: stop counting it
                } else {
                    earliest = std::min(earliest, it->second);
                    ++it;
                }
            }
            // Tested before the give-up time and the cancellation, so a slot that is free is
            // granted even to a caller whose time is up.
            if (held_.size() < static_cast<size_t>(ContentAttributeSource::maxConcurrentReads())) {
                uint64_t id = ++nextID_;
                held_[id] = now + lease;
                return Lease(this, id);
            }
            if (now >= giveUpAt || cancel.isCancelled()) return std::nullopt;
            // Wake for a release, an expiring lease, the give-up time, or
            // now and then to look at the cancellation.
            uint64_t until = std::min<uint64_t>({earliest, giveUpAt, now + 50000000ULL});
            // The mutex is free during the wait, so release can get in. Why the wait ended does
            // not matter, as the loop looks at everything again.
            changed_.wait_for(lock, std::chrono::nanoseconds(until - now));
        }
    }

  private:
    // Also called for a lease that acquire has already dropped as overrun; the erase then finds
    // nothing, and the slot's later holder is not disturbed.
    void release(uint64_t id) {
        {
            std::lock_guard guard(mutex_);
            held_.erase(id);
        }
        // Notified after the lock is gone, so the woken thread does not run into it. One release
        // frees one place, so one waiter is enough; the others look again within 50 ms anyway.
        changed_.notify_one();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::unordered_map<uint64_t, uint64_t> held_;  // lease id -> expiry
    // Ids count up and are not handed out again, so a late release cannot hit the lease of another
    // reader.
    uint64_t nextID_ = 0;
};

ReadSlots& readSlots() {
    static ReadSlots* slots = new ReadSlots;  // used by detached readers until exit
    return *slots;
}

AttributeValue text(std::string s) {
    return AttributeValue{std::move(s)};
}
AttributeValue integer(int64_t v) {
    return AttributeValue{NumberValue::integer(v)};
}
AttributeValue real(double v) {
    return AttributeValue{NumberValue::real(v)};
}
AttributeValue list(const std::vector<std::string>& items) {
    AttributeValue::List values;
    for (const std::string& s : items) values.push_back(text(s));
    return AttributeValue{std::move(values)};
}

// Names from the table come first, then the whole PCM family under one name, so "pcm_s16le" gives
// "Linear PCM". A codec not covered keeps the name it came with.
std::string codecDisplayName(const std::string& name) {
    static const std::unordered_map<std::string, std::string> names = {
        {"h264", "H.264"},
        {"hevc", "HEVC"},
        {"aac", "AAC"},
        {"mp3", "MP3"},
        {"mp2", "MP2"},
        {"mpeg4", "MPEG-4 Video"},
        {"mpeg2video", "MPEG-2 Video"},
        {"mpeg1video", "MPEG-1 Video"},
        {"prores", "Apple ProRes"},
        {"alac", "Apple Lossless"},
        {"flac", "FLAC"},
        {"opus", "Opus"},
        {"vorbis", "Vorbis"},
        {"ac3", "AC-3"},
        {"eac3", "E-AC-3"},
        {"vp8", "VP8"},
        {"vp9", "VP9"},
        {"av1", "AV1"},
        {"mjpeg", "Motion JPEG"},
        {"theora", "Theora"},
        {"wmav2", "Windows Media Audio"},
        {"wmv3", "Windows Media Video 9"},
        {"dts", "DTS"},
        {"truehd", "TrueHD"}};
    if (auto it = names.find(name); it != names.end()) return it->second;
    if (name.rfind("pcm_", 0) == 0) return "Linear PCM";
    return name;
}

// Adds what the probe knows about the item. A key is set only for a value that is there, so an
// absent key means unknown, not zero.
void readMedia(const FilePath& item, const CancellationToken& cancel, AttributeMap& map) {
    auto probe = probeMedia(item, cancel);
    if (!probe) return;
    // The duration can be NaN, or zero or less; none of these is stored.
    if (std::isfinite(probe->durationSeconds) && probe->durationSeconds > 0)
        map["kMDItemDurationSeconds"] = real(probe->durationSeconds);
    std::vector<std::string> codecs;
    for (const MediaStreamInfo& s : probe->streams) {
        // Attached pictures are cover art: a song with a JPEG cover should not list a picture
        // codec.
        if (s.type == MediaStreamInfo::Type::other || s.attachedPicture || s.codecName.empty())
            continue;
        std::string name = codecDisplayName(s.codecName);
        // Compared by display name, not codec name, so two tracks in "pcm_s16le" and "pcm_s24le"
        // give one "Linear PCM". The order of first appearance stays.
        if (std::find(codecs.begin(), codecs.end(), name) == codecs.end()) codecs.push_back(name);
    }
    if (!codecs.empty()) map["kMDItemCodecs"] = list(codecs);
    if (const MediaStreamInfo* audio = probe->firstAudioStream()) {
        if (audio->bitRate > 0) map["kMDItemAudioBitRate"] = integer(audio->bitRate);
        if (audio->sampleRate > 0) map["kMDItemAudioSampleRate"] = real(audio->sampleRate);
        if (audio->channels > 0) map["kMDItemAudioChannelCount"] = integer(audio->channels);
        if (audio->bitsPerSample > 0) map["kMDItemBitsPerSample"] = integer(audio->bitsPerSample);
    }
    if (const MediaStreamInfo* video = probe->firstVideoStream()) {
        if (video->bitRate > 0) map["kMDItemVideoBitRate"] = integer(video->bitRate);
    }
    if (auto v = probe->tag("album")) map["kMDItemAlbum"] = text(*v);
    if (auto v = probe->tag("genre")) map["kMDItemMusicalGenre"] = text(*v);
    if (auto v = probe->tag("title")) map["kMDItemTitle"] = text(*v);
    if (auto v = probe->tag("artist")) map["kMDItemAuthors"] = list({*v});
    // Only the number at the start counts: track "3/12" is stored as 3, and the date "2004-05-01"
    // below as 2004.
    if (auto v = probe->tag("track")) map["kMDItemAudioTrackNumber"] = integer(leadingInt32(*v));
    if (auto v = probe->tag("date")) map["kMDItemRecordingYear"] = integer(leadingInt32(*v));
    if (auto v = probe->tag("copyright")) map["kMDItemCopyright"] = text(*v);
    // "encoded_by" is asked for only when there is no "encoder" tag.
    if (auto v = probe->tag("encoder"))
        map["kMDItemAudioEncodingApplication"] = text(*v);
    else if (auto by = probe->tag("encoded_by"))
        map["kMDItemAudioEncodingApplication"] = text(*by);
}

// Page count and version are set for each PDF that could be read, the document's texts only when
// present.
void readPdf(const FilePath& item, AttributeMap& map) {
    auto info = readPdfInfo(item);
    if (!info) return;
    map["kMDItemNumberOfPages"] = integer(info->pageCount);
    if (info->title) map["kMDItemTitle"] = text(*info->title);
    if (info->author) map["kMDItemAuthors"] = list({*info->author});
    if (info->creator) map["kMDItemCreator"] = text(*info->creator);
    if (info->subject) map["kMDItemDescription"] = text(*info->subject);
    map["kMDItemVersion"] = text(info->version);
}

// The image reader's header facts under the attribute names, and the
// picture's author and title.
void readImage(const FilePath& item, AttributeMap& map) {
    auto properties = ImageMetadataReader::properties(item);
    if (!properties) return;
    // Gives null both for a missing key and for a value of another type, so the code below needs a
    // single test for each property.
    auto number = [&](std::string_view key) -> const NumberValue* {
        const PropertyValue* v = lookup(*properties, key);
        return v ? v->number() : nullptr;
    };
    auto textOf = [&](std::string_view key) -> const std::string* {
        const PropertyValue* v = lookup(*properties, key);
        return v ? v->text() : nullptr;
    };
    const NumberValue* width = number(imagekey::pixelWidth);
    const NumberValue* height = number(imagekey::pixelHeight);
    // Stored as a pair: a width without a height, or the reverse, sets neither key and no pixel
    // count.
    if (width && height) {
        map["kMDItemPixelWidth"] = AttributeValue{*width};
        map["kMDItemPixelHeight"] = AttributeValue{*height};
        // 4000 x 3000 gives 12000000. The bounds are checked before the cast, because converting a
        // double outside the range of int64_t is undefined; 9.0e18 lies just below 2^63, about
        // 9.22e18.
        double count = width->doubleValue() * height->doubleValue();
        if (std::isfinite(count) && count >= 0 && count < 9.0e18)
            map["kMDItemPixelCount"] = integer(static_cast<int64_t>(count));
    }
    if (const NumberValue* dpi = number(imagekey::dpiWidth))
        map["kMDItemResolutionWidthDPI"] = AttributeValue{*dpi};
    if (const NumberValue* dpi = number(imagekey::dpiHeight))
        map["kMDItemResolutionHeightDPI"] = AttributeValue{*dpi};
    if (const NumberValue* alpha = number(imagekey::hasAlpha))
        map["kMDItemHasAlphaChannel"] = AttributeValue{*alpha};
    if (const std::string* model = textOf(imagekey::colorModel))
        map["kMDItemColorSpace"] = text(*model);
    if (const std::string* profile = textOf(imagekey::profileName))
        map["kMDItemProfileName"] = text(*profile);
    // Who made the picture and its title: the EXIF artist, the PNG texts.
    auto nestedText = [&](std::string_view dictionary, std::string_view key) -> const std::string* {
        const PropertyDictionary* nested = lookupDictionary(*properties, dictionary);
        const PropertyValue* v = nested ? lookup(*nested, key) : nullptr;
        // A text of nothing but white space counts as missing, so a blank artist lets the PNG
        // author step in. What is returned is the text as stored, not the trimmed one.
        return v && v->text() && !trimmed(*v->text()).empty() ? v->text() : nullptr;
    };
    const std::string* author = nestedText(imagekey::tiff, imagekey::artist);
    if (!author) author = nestedText(imagekey::png, imagekey::author);
    if (author) map["kMDItemAuthors"] = list({*author});
    if (const std::string* title = nestedText(imagekey::png, imagekey::title))
        map["kMDItemTitle"] = text(*title);
}

}  // namespace

// Tries text, number and date in turn; what is left must be a list, so it is dereferenced without
// a test. Its items are joined through this same method: "a" and "b" give "a, b", and an empty
// list gives an empty string.
std::string AttributeValue::description() const {
    if (const std::string* s = text()) return *s;
    if (const NumberValue* n = number()) return n->description();
    if (const TimePoint* d = date()) return describeDate(*d);
    std::string out;
    const List& items = *list();
    for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i].description();
    return out;
}

const std::vector<std::string_view>& wantedAttributes() {
    return kWanted;
}

bool isWantedAttribute(std::string_view name) {
    // Built once, on the first call, so that later lookups hash the name instead of walking the
    // whole list.
    static const std::unordered_set<std::string_view> set(kWanted.begin(), kWanted.end());
    return set.count(name) > 0;
}

int ContentAttributeSource::maxConcurrentReads() {
    // hardware_concurrency may return 0 when the number is unknown; the minimum covers that case
    // as well as small machines.
    static const int count =
        std::max(kMinConcurrentReads, static_cast<int>(std::thread::hardware_concurrency()));
    return count;
}

namespace {

// Must agree with the switch in ContentAttributeSource::attributes: a kind added only here would
// wait for a slot and then read nothing.
bool hasContentReader(FileKind kind) {
    return kind == FileKind::pdf || kind == FileKind::audio || kind == FileKind::video ||
           kind == FileKind::image;
}

}  // namespace

// True only when the status is already known and each of the four attributes is known to be
// absent. Kinds with a content reader give false at once, as their content has to be read.
bool ContentAttributeSource::answersWithoutReading(const FilePath& item, FileKind kind) {
    if (hasContentReader(kind) || !knownStatus(item)) return false;
    for (const char* name : {kXdgCommentAttribute, kXdgTagsAttribute, kXdgOriginURLAttribute,
                             kXdgReferrerURLAttribute})
        if (!knownToLackAttribute(item, name)) return false;
    return true;
}

// Goes from cheap to costly: status, extended attributes, then content under a slot. Nothing is
// returned only when the status cannot be had; an item without any attributes gives an empty map.
std::optional<AttributeMap> ContentAttributeSource::attributes(const FilePath& item, FileKind kind,
                                                               const CancellationToken& cancel) {
    // The extraction's own status of the item serves when there is one.
    bool isRegularFile;
    if (auto known = knownStatus(item)) {
        isRegularFile = known->isRegularFile();
    } else {
        struct stat status {};
        if (statPath(item, status, false) != 0) return std::nullopt;
        isRegularFile = S_ISREG(status.st_mode);
    }
    AttributeMap map;
    auto comment = readExtendedAttribute(item, kXdgCommentAttribute);
    if (comment) {
        // Trailing NULs, such as a stored string terminator, are cut off so that they do not
        // become part of the comment. A comment that is then empty still sets the key.
        std::string_view value(*comment);
        while (!value.empty() && value.back() == '\0') value.remove_suffix(1);
        map["kMDItemFinderComment"] = text(lossyUtf8(value));
    }
    if (auto tags = readTagNames(item)) map["kMDItemUserTags"] = list(*tags);
    if (auto urls = readWhereFroms(item); !urls.empty()) map["kMDItemWhereFroms"] = list(urls);

    // Content is read from regular files only, whatever the kind says. Cancellation is looked at
    // before queueing for a slot.
    if (!isRegularFile || !hasContentReader(kind) || cancel.isCancelled()) return map;
    // May block for up to slotLease_. The slot stays held until the method returns, and so covers
    // the whole read in the switch.
    auto slot = readSlots().acquire(slotLease_, cancel);
    if (!slot) return map;
    switch (kind) {
        case FileKind::pdf:
            readPdf(item, map);
            break;
        case FileKind::audio:
        case FileKind::video:
            // Of the three readers, only this one is given the token.
            readMedia(item, cancel, map);
            break;
        case FileKind::image:
            readImage(item, map);
            break;
        default:
            break;
    }
    return map;
}

std::optional<AttributeMap> FakeAttributeSource::attributes(const FilePath& item, FileKind,
                                                            const CancellationToken&) {
    // Counts the call and runs the hook before the lookup, so onRead may still change the answer
    // for this very item. An item without an entry gives nothing, just as one whose status fails
    // does in the real source.
    calls_++;
    if (onRead) onRead(item);
    auto it = answers.find(item);
    if (it == answers.end()) return std::nullopt;
    return it->second;
}

}  // namespace kel

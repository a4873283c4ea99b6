/*
 * Fills a LegacyFile's columns from an attribute map, media information and size measurements, and
 * sets the level and location cells. The steps share the record and depend on order:
 * applyAttributes assigns or clears most of its fields, mergeMedia then fills gaps from the media
 * reader, and applySizes reads the size already in the record. Running applyAttributes last would
 * wipe values merged from media. The mode changes which fallbacks apply for title and size.
 */
#include "metadata/ColumnSources.h"

#include <cmath>
#include <limits>

#include "metadata/MetadataValue.h"

namespace kel {
namespace {

// The pointer refers into the map, so it must not outlive it; the typed readers below return
// copies instead.
const AttributeValue* find(const AttributeMap& attributes, std::string_view name) {
    auto it = attributes.find(name);
    return it == attributes.end() ? nullptr : &it->second;
}

// A value of another type counts as absent, so a number stored under a text attribute yields
// nothing rather than its decimal form.
std::optional<std::string> asText(const AttributeMap& a, std::string_view name) {
    const AttributeValue* v = find(a, name);
    if (!v || !v->text()) return std::nullopt;
    return *v->text();
}

std::optional<NumberValue> asNumber(const AttributeMap& a, std::string_view name) {
    const AttributeValue* v = find(a, name);
    if (!v || !v->number()) return std::nullopt;
    return *v->number();
}

std::optional<TimePoint> asDate(const AttributeMap& a, std::string_view name) {
    const AttributeValue* v = find(a, name);
    if (!v || !v->date()) return std::nullopt;
    return *v->date();
}

// A list's elements joined with ", "; nothing when the value is no list.
std::optional<std::string> asJoinedList(const AttributeMap& a, std::string_view name,
                                        bool* wasEmpty = nullptr) {
    const AttributeValue* v = find(a, name);
    if (!v || !v->list()) return std::nullopt;
    std::string joined;
    for (size_t i = 0; i < v->list()->size(); ++i) {
        if (i > 0) joined += ", ";
        joined += (*v->list())[i].description();
    }
    // Written only when the value is a list; callers must test the returned optional before
    // trusting the flag, which may still hold an earlier answer.
    if (wasEmpty) *wasEmpty = v->list()->empty();
    return joined;
}

// Any present value as a 32-bit integer: a number by its integer value, a
// text by its leading integer, anything else 0.
std::optional<NumberValue> asInteger(const AttributeMap& a, std::string_view name) {
    const AttributeValue* v = find(a, name);
    if (!v) return std::nullopt;
    int64_t value = 0;
    if (const NumberValue* n = v->number()) {
        // Keeps the low 32 bits and reads them as signed: 4294967297 becomes 1, and 2147483648
        // becomes -2147483648.
        value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(n->int64Value())));
    } else if (const std::string* t = v->text()) {
        value = leadingInt32(*t);
    }
    return NumberValue::integer(value);
}

bool isEmptyText(const LegacyFile::Text& t) {
    return !t || t->empty();
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // is not replaced again. The searched text must not be empty.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

std::string architectureText(const std::string& joinedArchitectures) {
    std::string text = joinedArchitectures;
    // Having both architectures replaces the whole text, so "arm64, x86_64" becomes just
    // "Universal" and the two replacements below find nothing. With only one of them, other
    // entries in the list stay as they are.
    if (text.find("arm64") != std::string::npos && text.find("x86_64") != std::string::npos)
        text = "Universal";
    replaceAll(text, "arm64", "Apple");
    replaceAll(text, "x86_64", "Intel");
    return text;
}

// Plain assignments clear the field when the attribute is absent, while the guarded ones keep what
// the record already held. The type must be set beforehand, and a second call would append the
// architecture suffix again.
void applyAttributes(const AttributeMap& a, LegacyFile& r, MetadataMode mode) {
    r.comments = asText(a, "kMDItemFinderComment");
    r.tags = asJoinedList(a, "kMDItemUserTags").value_or("");
    auto height = asNumber(a, "kMDItemPixelHeight");
    auto width = asNumber(a, "kMDItemPixelWidth");
    // Both sides are needed; with only one, all three fields stay untouched. A width of 1920 and a
    // height of 1080 give "1920 x 1080".
    if (height && width) {
        r.pixelHeight = height;
        r.pixelWidth = width;
        r.dimensions = width->description() + " x " + height->description();
    }
    r.heightDPI = asNumber(a, "kMDItemResolutionHeightDPI");
    r.widthDPI = asNumber(a, "kMDItemResolutionWidthDPI");
    r.totalPixels = asNumber(a, "kMDItemPixelCount");
    r.colorSpace = asText(a, "kMDItemColorSpace");
    r.colorProfile = asText(a, "kMDItemProfileName");
    r.creator = asText(a, "kMDItemCreator");
    r.desc = asText(a, "kMDItemDescription");
    r.alphaChannel = asNumber(a, "kMDItemHasAlphaChannel");
    r.version = asText(a, "kMDItemVersion");
    if (mode == MetadataMode::legacy) {
        auto size = asNumber(a, "kMDItemFSSize");
        if (size && size->doubleValue() > 0) r.size = size;
    }
    bool emptyList = true;
    if (auto arch = asJoinedList(a, "kMDItemExecutableArchitectures", &emptyList);
        arch && !emptyList) {
        // A missing or empty type still gets the suffix, as in "(null) (Universal)".
        std::string kindText = r.type && !r.type->empty() ? *r.type : "(null)";
        r.type = kindText + " (" + architectureText(*arch) + ")";
    }
    // Unlike authors and codecs, an empty list is accepted here and stores an empty text.
    if (auto from = asJoinedList(a, "kMDItemWhereFroms")) r.whereFrom = from;
    r.numberOfPages = asNumber(a, "kMDItemNumberOfPages");
    if (auto authors = asJoinedList(a, "kMDItemAuthors", &emptyList); authors && !emptyList)
        r.authors = authors;
    r.title = asText(a, "kMDItemTitle");
    // A present date or list counts as 0 in asInteger, so it overwrites the track number; only an
    // absent attribute keeps the old one.
    if (auto track = asInteger(a, "kMDItemAudioTrackNumber")) r.trackNumber = track;
    r.album = asText(a, "kMDItemAlbum");
    r.genre = asText(a, "kMDItemMusicalGenre");
    if (auto year = asInteger(a, "kMDItemRecordingYear")) r.year = year;
    r.audioBitRate = asNumber(a, "kMDItemAudioBitRate");
    r.copyright = asText(a, "kMDItemCopyright");
    r.audioEncodingApplication = asText(a, "kMDItemAudioEncodingApplication");
    r.audioSampleRate = asNumber(a, "kMDItemAudioSampleRate");
    r.audioChannels = asNumber(a, "kMDItemAudioChannelCount");
    r.audioBitDepth = asNumber(a, "kMDItemBitsPerSample");
    if (auto codecs = asJoinedList(a, "kMDItemCodecs", &emptyList); codecs && !emptyList)
        r.codecs = codecs;
    r.videoBitRate = asNumber(a, "kMDItemVideoBitRate");
    r.totalBitRate.reset();
    r.dateAdded = asDate(a, "kMDItemDateAdded");
    // Linux keeps no added-to-folder date, so the modern fallback finds nothing.
    r.dateAccessed = asDate(a, "kMDItemLastUsedDate");
}

void applyKeywordsAttribute(const AttributeMap& a, LegacyFile& r) {
    // Keywords found earlier win, even when they are an empty text.
    if (r.keywords) return;
    if (auto keywords = asJoinedList(a, "kMDItemKeywords")) r.keywords = keywords;
}

// Media values are fallbacks: apart from the duration, which is reset from the attributes first, a
// field the record already has is kept.
void mergeMedia(const AVInfo& media, const AttributeMap& a, LegacyFile& r, bool isVideo,
                MetadataMode mode) {
    if (isVideo && media.dimensions && isEmptyText(r.dimensions)) {
        r.dimensions = media.dimensions;
        // Both pixel sizes are replaced along with the text, even by nothing, so that they never
        // describe a different source than the dimensions.
        r.pixelHeight =
            media.pixelHeight ? std::optional(NumberValue::real(*media.pixelHeight)) : std::nullopt;
        r.pixelWidth =
            media.pixelWidth ? std::optional(NumberValue::real(*media.pixelWidth)) : std::nullopt;
    }
    r.duration = asNumber(a, "kMDItemDurationSeconds");
    // The test is made in single precision, so a positive duration too small for a float rounds to
    // 0 and is dropped; the stored value keeps double precision.
    if (!r.duration && media.durationSeconds && static_cast<float>(*media.durationSeconds) > 0)
        r.duration = NumberValue::real(*media.durationSeconds);

    if (!r.authors && media.artist) r.authors = media.artist;
    if (!r.album && media.album) r.album = media.album;
    if (!r.title && media.title) r.title = media.title;
    // Must follow the media title, or the file name would hide it.
    if (mode == MetadataMode::legacy && !r.title) r.title = r.name;
    if (!r.trackNumber && media.trackNumber)
        r.trackNumber = NumberValue::integer(*media.trackNumber);
    if (!r.year && media.year) r.year = NumberValue::integer(*media.year);
    if (!r.genre && media.genre) r.genre = media.genre;

    // The channel count decides for all three audio fields: once it comes from the media, sample
    // rate and bit depth do too, even if that clears values set from the attributes.
    if (!isVideo && !r.audioChannels && media.audioChannels) {
        r.audioChannels = NumberValue::integer(*media.audioChannels);
        r.audioSampleRate = media.audioSampleRate
                                ? std::optional(NumberValue::real(*media.audioSampleRate))
                                : std::nullopt;
        r.audioBitDepth = media.audioBitDepth
                              ? std::optional(NumberValue::integer(*media.audioBitDepth))
                              : std::nullopt;
    }
}

// Calls `measure` only for a directory with folder sizes enabled, and in legacy mode only if no
// positive size is known yet. When measuring fails, modern mode leaves size and count absent,
// while legacy mode stores 0 for both.
void applySizes(LegacyFile& r, bool isDirectory, int64_t statusSize,
                const ExtractionOptions& options,
                const std::function<std::optional<FolderMeasure>()>& measure) {
    r.folderFileCount = NumberValue::integer(1);
    // Captures the record by reference, so each call sees the current size.
    auto positive = [&] { return r.size && r.size->doubleValue() > 0; };
    if (!isDirectory) {
        // A missing, zero or negative size gives way to the one from the file status.
        if (!positive()) r.size = NumberValue::integer(statusSize);
        return;
    }
    r.folderFileCount.reset();
    if (options.mode == MetadataMode::modern) {
        r.size.reset();
        if (!options.calculateFolderSizes) return;
        if (auto m = measure()) {
            r.size = NumberValue::integer(m->size);
            r.folderFileCount = NumberValue::integer(m->fileCount);
        }
        return;
    }
    if (!options.calculateFolderSizes) {
        if (!r.size) r.size = NumberValue::integer(0);
        return;
    }
    if (positive()) {
        // The size was already known and nothing was counted, so the count is 0 rather than
        // absent.
        r.folderFileCount = NumberValue::integer(0);
        return;
    }
    std::optional<FolderMeasure> m = measure();
    r.size = NumberValue::integer(m ? m->size : 0);
    r.folderFileCount = NumberValue::integer(m ? m->fileCount : 0);
}

// Counts path components below the root: with root /a/b, the item /a/b/c/d.txt is at level 2. With
// an empty root, or an item outside it, the whole path is counted.
int64_t itemLevel(const FilePath& item, const FilePath& root) {
    if (!root.empty() && item.isWithin(root))
        return static_cast<int64_t>(
            FilePath(std::string(item.relativeTo(root))).components().size());
    return static_cast<int64_t>(item.components().size());
}

void setExtractorColumns(CellMap& values, const FilePath& item, const FilePath& root,
                         FileKind kind) {
    values.set(ColumnID::level, CellValue::integer(itemLevel(item, root)));
    FilePath holder = item.parent();
    // A folder's location is its own path, any other item's is its holder's. The folder /a/b has
    // location /a/b and parent "a"; the file /a/b/c.txt has the same location but parent "b".
    values.set(ColumnID::location,
               CellValue::text(kind == FileKind::folder ? item.text() : holder.text()));
    std::string parentName = holder.isRoot() ? std::string("/") : holder.name();
    values.set(ColumnID::parentFolder, CellValue::text(parentName));
}

}  // namespace kel

#include "metadata/MetadataExtractor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

#include "metadata/AVMetadataReader.h"
#include "metadata/CallBlocking.h"
#include "metadata/ColumnSources.h"
#include "metadata/ExtractionScope.h"
#include "metadata/FileClassifier.h"
#include "metadata/FileHasher.h"
#include "metadata/ImageMetadataReader.h"
#include "metadata/LastOpened.h"
#include "metadata/LegacyFile.h"
#include "metadata/MimeTypes.h"
#include "metadata/PdfInfo.h"
#include "metadata/RegularFile.h"
#include "metadata/SupplementalMetadata.h"
#include "model/ReachablePath.h"
#include "model/Text.h"

namespace kel {
namespace {

constexpr int64_t kChecksumBlockSize = 1048576;

// What lstat-like status the rest of the pipeline needs.
struct Status {
    bool ok = false;
    int error = 0;  // errno of the failed query
    bool isSymbolicLink = false;
    int64_t size = 0;
    uint64_t fileNumber = 0;
    int32_t device = 0;
    std::optional<TimePoint> modified;
    std::optional<TimePoint> born;  // absent when the file system keeps no birth time
    std::optional<TimePoint> accessed;
    bool isRegularFile = false;
    // For the readers of the extraction; absent when the file system left
    // out part of what a revision needs.
    std::optional<ItemStatus> known;
};

Status readStatus(const FilePath& item) {
    Status s;
    struct statx sx;
    const ReachablePath reach(item);
    if (!reach.reached()) {
        s.error = reach.error();
        return s;
    }
    if (::statx(reach.folder(), reach.name(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME,
                &sx) != 0) {
        s.error = errno;
        return s;
    }
    s.ok = true;
    s.isSymbolicLink = S_ISLNK(sx.stx_mode);
    s.isRegularFile = S_ISREG(sx.stx_mode);
    s.size = static_cast<int64_t>(sx.stx_size);
    s.fileNumber = sx.stx_ino;
    s.device = static_cast<int32_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor));
    auto seconds = [](const struct statx_timestamp& t) {
        return TimePoint::fromUnixSeconds(static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9);
    };
    if (sx.stx_mask & STATX_MTIME) s.modified = seconds(sx.stx_mtime);
    // Some file systems (and some network mounts) answer the birth time with
    // zero rather than leaving it out: that is no date, not 1 January 1970.
    if ((sx.stx_mask & STATX_BTIME) && (sx.stx_btime.tv_sec != 0 || sx.stx_btime.tv_nsec != 0))
        s.born = seconds(sx.stx_btime);
    if (sx.stx_mask & STATX_ATIME) s.accessed = seconds(sx.stx_atime);
    constexpr unsigned kRevisionFields =
        STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME;
    if ((sx.stx_mask & kRevisionFields) == kRevisionFields) {
        auto nanoseconds = [](const struct statx_timestamp& t) {
            return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
        };
        s.known = ItemStatus{
            sx.stx_mode,
            FileRevision{dev_t(makedev(sx.stx_dev_major, sx.stx_dev_minor)), ino_t(sx.stx_ino),
                         off_t(sx.stx_size), nanoseconds(sx.stx_mtime), nanoseconds(sx.stx_ctime)}};
    }
    return s;
}

bool isSpotlightKind(FileKind kind) {
    return kind == FileKind::image || kind == FileKind::video || kind == FileKind::audio ||
           kind == FileKind::application || kind == FileKind::pdf;
}

bool isDocumentExtension(std::string_view lowered) {
    static constexpr std::array<std::string_view, 19> kDocuments{
        "doc", "docx", "dot", "dotx", "rtf", "rtfd", "pages", "key",  "keynote", "numbers",
        "xls", "xlsx", "ppt", "pptx", "odt", "ods",  "odp",   "epub", "ibooks"};
    for (std::string_view d : kDocuments)
        if (d == lowered) return true;
    return false;
}

// The type of a regular file whose name gives no type or several, decided
// by its first bytes; by its name alone when it can't be read. Opened as
// every reader here opens (RegularFile: no final link followed, no waiting
// on a FIFO, the access time kept where the kernel allows).
std::string_view typeFromContent(const FilePath& item, const mime::Database& types,
                                 const std::vector<std::string_view>& nameTypes) {
    auto opened = RegularFile::open(item, false);
    auto* file = std::get_if<RegularFile>(&opened);
    char head[mime::kMaxSniffSize];
    ssize_t got = -1;
    if (file) {
        const size_t want = std::min(sizeof head, types.sniffLength());
        do {
            got = ::pread(file->fd(), head, want, 0);
        } while (got < 0 && errno == EINTR);
    }
    if (got < 0) return nameTypes.empty() ? mime::kUnknownType : nameTypes.front();
    return types.typeOfNameTypesAndContent(nameTypes, std::string_view(head, size_t(got)));
}

// The type of an item as file managers decide it: links and folders by
// their inode types; a regular file by its name when that gives one type,
// else by its first bytes (an empty one as text). A quick scan, or an item
// that is no regular file, goes by the name alone.
std::string typeOfItem(const FilePath& item, bool isDirectory, const Status& status, bool quickScan,
                       const mime::Database& types) {
    if (status.isSymbolicLink) return std::string(mime::kSymlinkType);
    if (isDirectory) return std::string(mime::kDirectoryType);
    const std::string_view name = item.lastComponent();
    if (quickScan || !status.isRegularFile) return std::string(mime::typeOfNameOnly(types, name));
    std::vector<std::string_view> nameTypes = types.typesOfName(name);
    if (nameTypes.size() == 1) return std::string(nameTypes.front());
    if (status.size == 0) return std::string(types.typeOfEmptyFile(nameTypes));
    return std::string(typeFromContent(item, types, nameTypes));
}

// The attribute source is asked in modern mode only where it can answer.
bool readsAttributes(MetadataMode mode, FileKind kind, std::string_view extension) {
    if (mode == MetadataMode::legacy) return true;
    if (isSpotlightKind(kind)) return true;
    return (kind == FileKind::other || kind == FileKind::text) &&
           isDocumentExtension(asciiLowercased(extension));
}

void applyChecksums(LegacyFile& record, const FilePath& item, const ExtractionOptions& options,
                    const CancellationToken& cancel, bool emptyWhenMissing) {
    try {
        FileHasher::Digests digests = FileHasher::digestsOfFile(item, options.md5, options.sha256,
                                                                kChecksumBlockSize, cancel);
        record.md5 = digests.md5;
        record.sha256 = digests.sha256;
        if (emptyWhenMissing) {
            if (!record.md5) record.md5 = "";
            if (!record.sha256) record.sha256 = "";
        }
    } catch (const FileHasher::HashError&) {
        // An unreadable or changing file has no digest. A cancellation or a
        // failure of the machine (out of memory) is not a hashing error and
        // goes to the caller.
        if (emptyWhenMissing) {
            record.md5 = "";
            record.sha256 = "";
        } else {
            record.md5.reset();
            record.sha256.reset();
        }
    }
}

AVInfo readMedia(const FilePath& item, bool isVideo, const ExtractionContext& context,
                 RecordIssues& issues) {
    const bool hooked = context.hooks && context.hooks->mediaReader;
    if (!hooked) {
        // Probed for the item's attributes already, most of the time: an
        // answer that cannot block needs no gate.
        if (auto known = AVMetadataReader::alreadyRead(item, isVideo)) return std::move(*known);
    }
    std::function<AVInfo(const CancellationToken&)> reader;
    if (hooked) {
        // The unit may outlive the call (and the hooks) when the gate gives
        // up on it, so it owns a copy of the reader.
        reader = [mediaReader = context.hooks->mediaReader, item,
                  isVideo](const CancellationToken& cancel) {
            return mediaReader(item, isVideo, cancel);
        };
    } else {
        reader = [item, isVideo](const CancellationToken& cancel) {
            return AVMetadataReader::read(item, isVideo, cancel);
        };
    }
    try {
        if (!context.mediaGate) return reader(context.cancellation);
        reader = [facts = ExtractionScope::current(),
                  read = std::move(reader)](const CancellationToken& cancel) {
            ExtractionScope scope(facts);
            return read(cancel);
        };
        auto outcome = context.mediaGate->run<AVInfo>(std::move(reader), context.cancellation);
        switch (outcome.kind) {
            case MediaGate::OutcomeCase::done:
                return std::move(*outcome.value);
            case MediaGate::OutcomeCase::timedOut:
            case MediaGate::OutcomeCase::skipped:
                issues.insert(RecordIssues::mediaTimedOut());
                return {};
            case MediaGate::OutcomeCase::cancelled:
                return {};
        }
    } catch (...) {
        // A reader that fails inside yields nothing; nothing is flagged.
    }
    return {};
}

bool isZeroNumber(const LegacyFile::Number& n) {
    return n && n->int64Value() == 0;
}

}  // namespace

AttributeSource& builtInAttributeSource() {
    static ContentAttributeSource source;
    return source;
}

ExtractedItem extractItem(const FilePath& item, bool isDirectory, const FilePath& root,
                          const ExtractionOptions& options, const ExtractionContext& context) {
    const bool modern = options.mode == MetadataMode::modern;
    const ExtractionHooks* hooks = context.hooks;
    if (hooks && hooks->beforeExtract) hooks->beforeExtract(item);

    // Identify.
    std::string_view extension = item.extension();
    FileKind kind = FileClassifier::kind(extension, isDirectory);
    LegacyFile record;
    record.name = item.name();
    record.path = item.text();

    // Status, without following a final symbolic link.
    Status status = readStatus(item);
    // The readers below, here and on the gate threads, reuse what is known.
    ExtractionScope scope(std::make_shared<ItemFacts>(item, status.known));
    const mime::Database& types =
        context.mimeTypes ? *context.mimeTypes : mime::Database::process();
    const std::string type = typeOfItem(item, isDirectory, status, options.quickScan, types);
    // A regular file's kind follows its type; an application bundle's name
    // makes it an application whatever its type.
    if (status.isRegularFile && kind != FileKind::application)
        kind = FileClassifier::kindOfType(type, types);
    record.type = FileClassifier::kindText(type, !modern, types);
    record.date = status.modified;
    record.dateCreated = status.born;
    if (modern) record.audioBitDepth.reset();

    RecordIssues issues;
    // An item that is there but can't be examined (its folder lists names
    // without letting them be reached) is marked, so that it shows as
    // unknown rather than as an empty file; one that has gone is not.
    const bool unreadable = !status.ok && status.error != ENOENT && status.error != ENOTDIR;
    if (unreadable) issues.insert(RecordIssues::unreadable());
    AttributeMap attributes;
    if (!options.quickScan) {
        if (readsAttributes(options.mode, kind, extension)) {
            AttributeSource& source =
                context.attributeSource ? *context.attributeSource : builtInAttributeSource();
            std::optional<AttributeMap> read;
            if (!context.attributeSource && !(hooks && hooks->beforeSpotlight) &&
                ContentAttributeSource::answersWithoutReading(item, kind))
                read = source.attributes(item, kind);
            else
                read = callBlocking<AttributeMap>(
                    [&source, beforeSpotlight = hooks ? hooks->beforeSpotlight : nullptr, item,
                     kind]() -> std::optional<AttributeMap> {
                        if (beforeSpotlight) beforeSpotlight(item);
                        return source.attributes(item, kind);
                    },
                    context.blockingGate, issues, context.cancellation);
            if (read) attributes = std::move(*read);
        }
        applyAttributes(attributes, record, options.mode);

        if (!modern && options.calculateChecksums && (options.md5 || options.sha256)) {
            applyChecksums(record, item, options, context.cancellation, true);
            if (kind == FileKind::image && options.legacyImageMD5)
                record.md5 = ImageMetadataReader::legacyImageMD5(item);
        }

        if (kind == FileKind::image) {
            // Read for the item's attributes already, most of the time: an
            // answer that cannot block needs no gate.
            std::optional<PropertyDictionary> properties;
            if (auto known = ImageMetadataReader::propertiesAlreadyRead(item))
                properties = std::move(*known);
            else
                properties = callBlocking<PropertyDictionary>(
                    [item]() { return ImageMetadataReader::properties(item); },
                    context.blockingGate, issues, context.cancellation);
            if (properties) {
                LegacyFile::Text copyright = record.copyright;
                ImageMetadataReader::apply(*properties, record, modern);
                if (modern && !record.copyright) record.copyright = copyright;
            }
        }

        applyKeywordsAttribute(attributes, record);

        if (kind == FileKind::video || kind == FileKind::audio) {
            bool isVideo = kind == FileKind::video;
            AVInfo media = readMedia(item, isVideo, context, issues);
            mergeMedia(media, attributes, record, isVideo, options.mode);
            if (modern && isZeroNumber(record.audioBitDepth)) record.audioBitDepth.reset();
        } else if (modern) {
            record.audioBitDepth.reset();
        }
        if (modern && record.tags && record.tags->empty()) record.tags.reset();

        if (modern || options.supplementalMetadata) {
            std::optional<int64_t> pages;
            if (kind == FileKind::pdf && !record.numberOfPages) {
                pages = callBlocking<int64_t>([item]() { return pdfPageCount(item); },
                                              context.blockingGate, issues, context.cancellation);
            }
            SupplementalMetadata::fill(record, item, kind, pages);
        }
    }

    if (modern && options.calculateChecksums && (options.md5 || options.sha256) && !isDirectory &&
        !status.isSymbolicLink)
        applyChecksums(record, item, options, context.cancellation, false);

    if (modern || options.lastOpenedSource == LastOpenedSource::lastUsedDateAttribute) {
        const LastOpened::AccessStatus access{status.isRegularFile, dev_t(status.device),
                                              status.accessed, status.modified};
        if (context.lastOpened) {
            record.dateAccessed = context.lastOpened->lastOpened(item, access);
        } else {
            const LastOpenedSources itemAlone;
            record.dateAccessed = itemAlone.lastOpened(item, access);
        }
    }

    applySizes(record, isDirectory, status.ok ? status.size : 0, options,
               [&]() -> std::optional<FolderMeasure> {
                   try {
                       FolderSizer::Result result;
                       if (context.folderSizer) {
                           result = context.folderSizer->folderSize(item, context.cancellation);
                       } else {
                           FolderSizer own(modern ? options.includeHidden : false);
                           result = own.folderSize(item, context.cancellation);
                       }
                       return FolderMeasure{result.size, result.fileCount};
                   } catch (...) {
                       return std::nullopt;
                   }
               });
    // Its size is unknown, not nothing (a folder that can't be reached
    // measures as empty).
    if (unreadable && modern) {
        record.size.reset();
        if (isDirectory) record.folderFileCount.reset();
    }

    ExtractedItem result;
    result.kind = kind;
    result.values = record.values();
    setExtractorColumns(result.values, item, root, kind);
    result.issues = issues;
    if (status.ok) {
        result.fileNumber = status.fileNumber;
        result.device = status.device;
    }
    return result;
}

}  // namespace kel

/*
 * Fetches thumbnail data for records, turns it into pictures for cells or files, and keeps the
 * folder that holds the files. loadThumbnails calls the provider from several threads;
 * previewImage and previewJpeg then convert one record's data through the media module.
 * previewFileName builds the name that PreviewFolder::write puts in place by way of a locked
 * temporary file. PreviewFolder owns one directory descriptor, and its file operations go through
 * that descriptor rather than through a path.
 */
#include "export/xlsx/XlsxPreviews.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <mutex>
#include <system_error>
#include <thread>

#include "export/xlsx/XlsxLimits.h"
#include "metadata/MediaModule.h"
#include "model/OutputFile.h"
#include "model/Uuid.h"

namespace kel::xlsx {
namespace {

// Upper bound on the threads of one loadThumbnails call, the calling thread included.
constexpr size_t kThumbnailThreads = 16;
constexpr size_t kNameMax = 255;

// The first bytes of `text` that fit `limit`, cut at a UTF-8 boundary.
std::string_view cutAtCharacter(std::string_view text, size_t limit) {
    if (text.size() <= limit) return text;
    // text[end] is the first byte left out. While it is a continuation byte (10xxxxxx) the cut
    // would split a character, so it moves back. A one-byte "a" and a two-byte "é" with limit 2
    // give end = 1, leaving "a".
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

bool takesPreview(FileKind kind) {
    return kind == FileKind::image || kind == FileKind::video || kind == FileKind::audio ||
           kind == FileKind::application || kind == FileKind::pdf;
}

std::map<size_t, std::string> loadThumbnails(std::span<const FileRecord> records,
                                             const ExportThumbnailProvider& provider) {
    std::map<size_t, std::string> thumbnails;
    if (!provider) return thumbnails;
    std::vector<size_t> eligible;
    for (size_t i = 0; i < records.size(); ++i)
        if (takesPreview(records[i].kind)) eligible.push_back(i);
    std::mutex lock;
    // Shared by the threads: each fetch-and-increment hands out a different position in
    // `eligible`, so no record is requested twice. A thread stops when its position is past the
    // end.
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t at = next++; at < eligible.size(); at = next++) {
            std::optional<std::string> data;
            try {
                // Runs outside the lock, so requests overlap; the provider must allow calls from
                // several threads at once.
                data = provider(records[eligible[at]]);
            } catch (...) {
                // A provider failure only leaves the cell without a picture.
            }
            if (!data) continue;
            std::lock_guard guard(lock);
            thumbnails.emplace(eligible[at], std::move(*data));
        }
    };
    std::vector<std::thread> threads;
    // The calling thread works too, so three eligible records start two extra threads. With none,
    // no thread starts and work() returns at once.
    const size_t count = std::min(kThumbnailThreads, eligible.size());
    for (size_t t = 1; t < count; ++t) threads.emplace_back(work);
    work();
    // The threads hold references to this function's locals, so they must end before it returns.
    for (std::thread& thread : threads) thread.join();
    return thumbnails;
}

// Renders at twice the display size and reports half the pixel size: the box is 464 × 218 pixels,
// and a picture that fills it is reported as 232 × 109. The 4 taken off each dimension leaves a
// margin once the picture is centred in its cell.
std::optional<PreviewPicture> previewImage(std::string_view data) {
    const double width = kPreviewCellWidth - 4;    // 232
    const double height = kPreviewCellHeight - 4;  // 109
    const int maxPixels = int(std::max(width, height) * 2);
    const MediaModule* module = mediaModuleOrReport();
    if (!module) return std::nullopt;
    std::optional<EncodedPicture> png =
        module->resizedPicture(data, maxPixels, int(width * 2), int(height * 2), 192, -1);
    if (!png) return std::nullopt;
    return PreviewPicture{std::move(png->bytes), png->width * 0.5, png->height * 0.5};
}

std::optional<std::string> previewJpeg(std::string_view data, int64_t maxPixels) {
    const MediaModule* module = mediaModuleOrReport();
    if (!module) return std::nullopt;
    std::optional<EncodedPicture> jpeg =
        module->resizedPicture(data, int(std::clamp<int64_t>(maxPixels, 16, 1 << 15)), 0, 0, 0, 90);
    if (!jpeg) return std::nullopt;
    return std::move(jpeg->bytes);
}

// Prefix "p", counter 7 and name "a/b.png" give "p00000007_a_b.jpg". The counter keeps records
// with the same name apart.
std::string previewFileName(std::string_view prefix, int64_t counter, std::string_view name) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%08lld_", static_cast<long long>(counter));
    std::string base(name);
    // Only the last extension goes, so "a.tar.gz" becomes "a.tar". A dot in first place is no
    // extension: ".profile" stays whole.
    if (size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0) base.resize(dot);
    std::string head = std::string(prefix) + digits;
    for (std::string* part : {&head, &base})
        for (char& c : *part)
            if (c == '/' || c == '\0') c = '_';
    const std::string suffix = ".jpg";
    // The head is fitted first, so the counter survives a long record name. With an empty prefix
    // the head takes 9 of the 251 bytes before the suffix, leaving 242 for the name.
    std::string out(cutAtCharacter(head, kNameMax - suffix.size()));
    out += cutAtCharacter(base, kNameMax - suffix.size() - out.size());
    return out + suffix;
}

PreviewFolder::PreviewFolder(const FilePath& parent, std::string prefix)
    : prefix_(std::move(prefix)) {
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) throw std::system_error(errno, std::generic_category());
    // An "img" that already exists is accepted here; the openat below then refuses it if it is a
    // link or not a directory.
    if (::mkdirat(parentFd, "img", 0777) < 0 && errno != EEXIST) {
        // Saved first, because close may overwrite errno. The parent descriptor is closed by hand
        // on each path, since a constructor that throws gets no destructor call.
        const int error = errno;
        ::close(parentFd);
        throw std::system_error(error, std::generic_category());
    }
    fd_ = ::openat(parentFd, "img", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int error = errno;
    ::close(parentFd);
    if (fd_ < 0) throw std::system_error(error, std::generic_category());
    removeAbandonedTemporaries();
}

bool PreviewFolder::isTemporaryName(std::string_view name) {
    constexpr std::string_view head = ".kel-", tail = ".jpg";
    constexpr size_t uuidLength = 36;
    // The length check (5 + 36 + 4 = 45 bytes) comes first, so the substr below stays in range.
    return name.size() == head.size() + uuidLength + tail.size() && name.starts_with(head) &&
           name.ends_with(tail) && Uuid::parse(name.substr(head.size(), uuidLength)).has_value();
}

void PreviewFolder::removeAbandonedTemporaries() {
    // fdopendir takes over the descriptor it is given and closedir closes it, so it gets a
    // duplicate and fd_ stays open. If this fails the cleanup is skipped, and the export goes on.
    const int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!dir) {
        if (copy >= 0) ::close(copy);
        return;
    }
    // Names are collected first and deleted after the directory is closed, so that deletions don't
    // disturb the listing.
    std::vector<std::string> stale;
    while (struct dirent* entry = ::readdir(dir))
        if (isTemporaryName(entry->d_name)) stale.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const std::string& name : stale)
        if (isAbandonedTemporary(fd_, name.c_str())) ::unlinkat(fd_, name.c_str(), 0);
}

PreviewFolder::~PreviewFolder() {
    if (fd_ >= 0) ::close(fd_);
}

bool PreviewFolder::write(const std::string& name, std::string_view bytes) {
    // Written beside under a hidden name, then renamed over the old file.
    const std::string temporary = ".kel-" + Uuid::random().text() + ".jpg";
    const int fd = ::openat(fd_, temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    lockTemporary(fd);  // until it has its name: see removeAbandonedTemporaries
    bool ok = true;
    while (ok && !bytes.empty()) {
        // write may take only part of the bytes, so the loop drops what was written and goes on.
        // An interrupted call is repeated; a result of 0 counts as failure.
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) bytes.remove_prefix(size_t(n));
    }
    struct stat st;
    // Must be asked before the rename, after which the name exists in any case. The answer decides
    // whether discardCreated may delete the file: one that merely replaced an older file is not
    // recorded. A link counts as existing, and the rename replaces the link itself, not its
    // target.
    const bool existed = ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (ok && existed && S_ISDIR(st.st_mode)) ok = false;
    // Renamed while still open (and locked), then closed.
    const bool renamed = ok && ::renameat(fd_, temporary.c_str(), fd_, name.c_str()) == 0;
    const bool closed = ::close(fd) == 0;
    if (!renamed || !closed) {
        // A close that fails can mean lost bytes: the new file goes too.
        ::unlinkat(fd_, renamed ? name.c_str() : temporary.c_str(), 0);
        return false;
    }
    if (!existed) created_.push_back(name);
    return true;
}

void PreviewFolder::discardCreated() {
    for (const std::string& name : created_) ::unlinkat(fd_, name.c_str(), 0);
    created_.clear();
}

}  // namespace kel::xlsx

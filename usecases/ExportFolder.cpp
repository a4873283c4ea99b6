#include "usecases/ExportFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "export/copy/FileCopyNaming.h"
#include "model/Uuid.h"
#include "model/XdgFolders.h"

namespace kel {
namespace {

// Deeper folders than this are left in place (no export makes more than
// two levels).
constexpr int kDeepestRemoval = 64;

std::system_error fileSystemError(const char* what, const FilePath& path) {
    return std::system_error(errno, std::generic_category(), std::string(what) + " " + path.text());
}

// Makes `folder` (mode 0700) or checks that the one there is a folder of
// ours, never through a link, and makes it private.
void makePrivateFolder(const FilePath& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw fileSystemError("Couldn\u2019t make the folder", folder);
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0)
        throw fileSystemError("Couldn\u2019t read the folder", folder);
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        errno = ENOTDIR;
        throw fileSystemError("Not a folder of this user:", folder);
    }
    if ((st.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
        throw fileSystemError("Couldn\u2019t make the folder private:", folder);
}

// The entry's birth time, else its modification time; nothing when neither
// can be read. The entry itself, never what a link points to.
std::optional<double> entryCreated(int folder, const char* name) {
    struct statx sx;
    if (::statx(folder, name, AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &sx) != 0)
        return std::nullopt;
    auto seconds = [](const struct statx_timestamp& t) {
        return double(t.tv_sec) + t.tv_nsec / 1e9;
    };
    if (sx.stx_mask & STATX_BTIME) return seconds(sx.stx_btime);
    if (sx.stx_mask & STATX_MTIME) return seconds(sx.stx_mtime);
    return std::nullopt;
}

// Removes the entry `name` of the open folder `folder`: a folder with all
// it holds, anything else (a link included) by its name alone. Failures are
// left as they are.
void removeEntry(int folder, const char* name, int depth) {
    struct stat st;
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        ::unlinkat(folder, name, 0);
        return;
    }
    if (depth >= kDeepestRemoval) return;
    const int inner = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0) return;
    if (DIR* listing = ::fdopendir(inner)) {
        while (dirent* entry = ::readdir(listing)) {
            const std::string_view child = entry->d_name;
            if (child == "." || child == "..") continue;
            removeEntry(inner, entry->d_name, depth + 1);
        }
        ::closedir(listing);  // closes `inner`
    } else {
        ::close(inner);
    }
    ::unlinkat(folder, name, AT_REMOVEDIR);
}

// Removes the entries of `base` made more than a day before `now`.
void removeOldEntries(const FilePath& base, TimePoint now) {
    const int folder = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return;  // an unreadable listing counts as empty
    DIR* listing = ::fdopendir(folder);
    if (!listing) {
        ::close(folder);
        return;
    }
    const double cutoff = now.unixSeconds() - double(kExportKeepSeconds);
    while (dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::optional<double> created = entryCreated(folder, entry->d_name);
        if (created && *created < cutoff) removeEntry(folder, entry->d_name, 0);
    }
    ::closedir(listing);
}

}  // namespace

FilePath commandLineExportsFolder() {
    return xdgUserFolder(XdgVariable::cacheHome)
        .appending("Kelvane")
        .appending(kCommandLineExportsFolder);
}

FilePath makeExportSubfolder(const FilePath& base, TimePoint now) {
    // The folders above the base are the user's cache: made when missing,
    // left as they are.
    std::filesystem::create_directories(base.parent().bytes());
    makePrivateFolder(base);
    removeOldEntries(base, now);
    const FilePath subfolder = base.appending(Uuid::random().text());
    if (::mkdir(subfolder.c_str(), 0700) != 0)
        throw fileSystemError("Couldn\u2019t make the folder", subfolder);
    return subfolder;
}

std::string exportFileName(std::string_view name, TimePoint now, ExportFormat format) {
    std::string raw(name);
    for (char& c : raw)
        if (c == '/' || c == ':') c = '-';
    // As a copy names its folders: no control or bidirectional formatting
    // characters, and room left for the date and the extension.
    std::string base = sanitizedFolderName(raw);
    if (base.empty()) base = kUnknownFolderName;
    const std::time_t seconds = static_cast<std::time_t>(now.unixSeconds());
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday);
    const std::string tail = std::string(" ") + date + "." + std::string(fileExtension(format));
    if (base.size() + tail.size() > kMaxFolderNameBytes) {
        size_t end = kMaxFolderNameBytes - tail.size();
        while (end > 0 && (static_cast<unsigned char>(base[end]) & 0xC0) == 0x80) --end;
        base.resize(end);
    }
    return base + tail;
}

}  // namespace kel

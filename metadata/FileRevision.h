// One revision of one file: the same file (device and inode), unchanged
// since (size, modification and change times). Reads of file contents are
// remembered by revision, so that an unchanged file is not read twice.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace kel {

struct FileRevision {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified = 0;  // nanoseconds
    int64_t changed = 0;   // nanoseconds

    bool operator==(const FileRevision&) const = default;

    // The revision a status describes.
    static FileRevision of(const struct stat& st) {
        auto ns = [](const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; };
        return FileRevision{st.st_dev, st.st_ino, st.st_size, ns(st.st_mtim), ns(st.st_ctim)};
    }

    // The revision of an open file; nothing when it can't be told.
    static std::optional<FileRevision> of(int fd) {
        struct stat st;
        if (::fstat(fd, &st) != 0) return std::nullopt;
        return of(st);
    }
};

}  // namespace kel

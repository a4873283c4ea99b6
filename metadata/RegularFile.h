// Opening files whose contents we read. Only regular files are opened for
// reading: a FIFO, socket or device could block a scan forever or stream
// without end, so such items are refused before a single byte is read. The
// open itself is non-blocking for the same reason (opening a FIFO without a
// writer would otherwise wait).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "model/FilePath.h"

namespace kel {

// Error numbers reported for items that are refused rather than failed by
// the system: a folder reads as EISDIR, any other non-regular item as EINVAL.
inline constexpr int kNotRegularFileError = 22;  // EINVAL
inline constexpr int kFolderError = 21;          // EISDIR

class RegularFile {
  public:
    struct Failure {
        enum class Step { open, status } step;  // which call failed
        int errorNumber;
    };

    // Opens `path` read-only without moving its access time where the system
    // permits that (see open's body); symbolic links are followed unless
    // `followLinks` is false (then a link fails with ELOOP). A path longer
    // than the system takes in one call is reached through the folders
    // above the file (ReachablePath), with the same result as a short one.
    static std::variant<RegularFile, Failure> open(const FilePath& path, bool followLinks = true);

    // The same when only success matters: nothing for any failure.
    static std::optional<RegularFile> openIfRegular(const FilePath& path);

    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    int fd() const { return fd_; }
    // The status read right after opening.
    const struct stat& status() const { return status_; }
    int64_t size() const { return int64_t(status_.st_size); }
    // A name of this open file (through /proc) for libraries that insist on
    // opening by name: it reaches the very file checked here, even if the
    // original path has changed since.
    std::string procPath() const { return "/proc/self/fd/" + std::to_string(fd_); }

    // Whether reads through this descriptor leave the access time (the
    // kernel granted O_NOATIME). A library that opens the file again by its
    // name, without it, would move it.
    bool keepsAccessTime() const;

    // The whole contents, read from the start in as few calls as the system
    // allows, when the size read on opening is above zero and at most
    // `limit`. Nothing when it is not (files of the kernel's pseudo file
    // systems announce no size for what they hold), when a read fails, or
    // when the file has grown past that size since.
    std::optional<std::string> readWhole(int64_t limit) const;

  private:
    RegularFile(int fd, const struct stat& status) : fd_(fd), status_(status) {}
    int fd_ = -1;
    struct stat status_ {};
};

}  // namespace kel

/*
 * Reaches an item whose path is too long for one system call by opening folders leg by leg,
 * keeping the last one open so that the remainder can be named from it. The constructor does the
 * work and leaves either a descriptor or an error; name() and c_str() then choose between the
 * whole path and the remainder by whether folder_ is still AT_FDCWD. statPath builds on this, and
 * resolvedPath uses both when realpath can't serve.
 */
#include "model/ReachablePath.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace kel {
namespace {

static_assert(AT_FDCWD == -100);

// The longest leg taken in one call. Room is left for the
// "/proc/self/fd/N/" prefix of the short name.
constexpr size_t kLeg = PATH_MAX - 64;

}  // namespace

// PATH_MAX counts the terminating null, so a path of 4,095 bytes still fits one call and one of
// 4,096 does not.
bool ReachablePath::isLong(const FilePath& path) {
    return path.bytes().size() >= PATH_MAX;
}

ReachablePath::ReachablePath(const FilePath& path) : path_(path.bytes()) {
    if (!isLong(path)) return;
    size_t start = 0;
    while (path_.size() - start > kLeg) {
        // The leg ends with the last slash that keeps it short enough; a
        // component longer than a leg is longer than any name can be.
        const size_t slash = path_.rfind('/', start + kLeg - 1);
        if (slash == std::string::npos || slash < start) {
            close();
            error_ = ENAMETOOLONG;
            return;
        }
        const std::string leg = path_.substr(start, slash + 1 - start);
        // O_PATH needs search permission only, as a walk through the
        // folders within one call does; links among them are followed.
        int next;
        do {
            next = ::openat(folder_, leg.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        } while (next < 0 && errno == EINTR);
        // Saved before close(), which may change errno. The previous folder is closed only now
        // because openat needed it as the base.
        const int error = errno;
        close();
        if (next < 0) {
            error_ = error;
            return;
        }
        folder_ = next;
        // Further slashes are skipped because a leg starting with one would be absolute, and
        // openat would ignore folder_.
        start = slash + 1;
        while (start < path_.size() && path_[start] == '/') ++start;
    }
    // Nothing is left when the path ended in slashes right after the last leg; "." then names the
    // opened folder itself.
    rest_ = start < path_.size() ? path_.substr(start) : std::string(".");
    procName_ = "/proc/self/fd/" + std::to_string(folder_) + "/" + rest_;
}

// The source gets AT_FDCWD back, so its destructor doesn't close the descriptor that now belongs
// to this object.
ReachablePath::ReachablePath(ReachablePath&& other) noexcept
    : path_(std::move(other.path_)),
      rest_(std::move(other.rest_)),
      procName_(std::move(other.procName_)),
      folder_(std::exchange(other.folder_, AT_FDCWD)),
      error_(other.error_) {}

ReachablePath& ReachablePath::operator=(ReachablePath&& other) noexcept {
    if (this != &other) {
        close();
        path_ = std::move(other.path_);
        rest_ = std::move(other.rest_);
        procName_ = std::move(other.procName_);
        folder_ = std::exchange(other.folder_, AT_FDCWD);
        error_ = other.error_;
    }
    return *this;
}

ReachablePath::~ReachablePath() {
    close();
}

void ReachablePath::close() {
    if (folder_ >= 0) ::close(folder_);
    folder_ = AT_FDCWD;
}

const char* ReachablePath::name() const {
    return folder_ == AT_FDCWD ? path_.c_str() : rest_.c_str();
}

const char* ReachablePath::c_str() const {
    return folder_ == AT_FDCWD ? path_.c_str() : procName_.c_str();
}

std::optional<FilePath> resolvedPath(const FilePath& path) {
    if (!path.isAbsolute()) {
        errno = EINVAL;
        return std::nullopt;
    }
    if (!ReachablePath::isLong(path)) {
        std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                             &std::free);
        if (resolved) return FilePath(resolved.get());
        // A short path can still fail this way when its links expand past the limit; the walk
        // below handles that.
        if (errno != ENAMETOOLONG) return std::nullopt;
    }
    // Component by component; the components still to go are a stack, so
    // that a link's target is taken in before the rest.
    constexpr int kMaxLinks = 40;  // as the system allows
    std::vector<std::string> pending;
    auto take = [&pending](const FilePath& from) {
        const std::vector<std::string_view> parts = from.components();
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) pending.emplace_back(*it);
    };
    take(path);
    std::string resolved = "/";
    int links = 0;
    while (!pending.empty()) {
        const std::string component = std::move(pending.back());
        pending.pop_back();
        if (component == ".") continue;
        if (component == "..") {
            // resolved holds no links, so its textual parent is also its real one.
            resolved = FilePath(resolved).parent().bytes();
            continue;
        }
        const FilePath next =
            FilePath(resolved == "/" ? "/" + component : resolved + "/" + component);
        struct stat st;
        if (statPath(next, st, false) != 0) return std::nullopt;
        if (S_ISLNK(st.st_mode)) {
            if (++links > kMaxLinks) {
                errno = ELOOP;
                return std::nullopt;
            }
            const ReachablePath reach(next);
            if (!reach.reached()) {
                errno = reach.error();
                return std::nullopt;
            }
            std::string target(PATH_MAX, '\0');
            const ssize_t length =
                ::readlinkat(reach.folder(), reach.name(), target.data(), target.size());
            if (length < 0) return std::nullopt;
            target.resize(size_t(length));
            // resolved still ends at the folder holding the link, where a relative target starts;
            // an absolute one restarts at the root. With "/a/l/c" and l pointing to "../b",
            // resolved goes from "/a" to "/", "/b" and "/b/c".
            if (!target.empty() && target[0] == '/') resolved = "/";
            take(FilePath(std::move(target)));
            continue;
        }
        // Without this, "file/.." would quietly drop the file instead of failing as the system
        // does.
        if (!pending.empty() && !S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return std::nullopt;
        }
        resolved = next.bytes();
    }
    return FilePath(std::move(resolved));
}

int statPath(const FilePath& path, struct stat& out, bool followLinks) {
    ReachablePath reach(path);
    if (!reach.reached()) {
        errno = reach.error();
        return -1;
    }
    return ::fstatat(reach.folder(), reach.name(), &out, followLinks ? 0 : AT_SYMLINK_NOFOLLOW);
}

}  // namespace kel

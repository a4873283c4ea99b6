/*
 * Builds and edits items at paths of great length by holding a descriptor on the folder reached so
 * far and naming just one component in the next system call. The item functions share
 * openParentFolder, which walks to the folder above the item; they then act on the last component
 * and close that folder. makeDeepFolders does its own walk, because it creates the folders as it
 * descends.
 */
#include "testing/DeepTree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

namespace kel::testing {
namespace {

// The folder that holds the last component of `path`, opened one
// component at a time; the caller closes it.
int openParentFolder(const FilePath& path) {
    // With the components a, b and c, the loop opens a and then b, and leaves c to the caller. A
    // single component skips the loop, so the result is the root or the current folder.
    const std::vector<std::string_view> components = path.components();
    if (components.empty()) throw std::runtime_error("no item in the path " + path.bytes());
    int fd = ::open(path.isAbsolute() ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (size_t i = 0; fd >= 0 && i + 1 < components.size(); ++i) {
        // The view has no terminating null, which openat needs, so it is copied.
        const std::string name(components[i]);
        const int next = ::openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    if (fd < 0) throw std::runtime_error("cannot reach the folder above " + path.bytes());
    return fd;
}

}  // namespace

FilePath makeDeepFolders(const FilePath& base, size_t minimumBytes, std::string_view name) {
    const std::string component(name);
    FilePath path = base;
    // The base is opened in one call, so its own path must fit the system's limit. A base that is
    // already long enough comes back unchanged.
    int fd = ::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    while (fd >= 0 && path.bytes().size() < minimumBytes) {
        // An existing folder is accepted, so a second call with the same arguments walks the same
        // chain.
        if (::mkdirat(fd, component.c_str(), 0755) != 0 && errno != EEXIST) break;
        const int next = ::openat(fd, component.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        path = path.appending(component);
    }
    if (fd < 0 || path.bytes().size() < minimumBytes)
        throw std::runtime_error("cannot make folders below " + base.bytes());
    ::close(fd);
    return path;
}

void writeDeepFile(const FilePath& path, std::string_view contents) {
    const int folder = openParentFolder(path);
    const std::string name(path.lastComponent());
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ::close(folder);
    if (fd < 0) throw std::runtime_error("cannot create " + name);
    // A short write counts as a failure.
    const bool written = contents.empty() ||
                         ::write(fd, contents.data(), contents.size()) == ssize_t(contents.size());
    ::close(fd);
    if (!written) throw std::runtime_error("cannot write " + name);
}

void makeDeepFolder(const FilePath& path) {
    const int folder = openParentFolder(path);
    const std::string name(path.lastComponent());
    // Unlike in makeDeepFolders, a folder that already exists is an error here.
    const int made = ::mkdirat(folder, name.c_str(), 0755);
    ::close(folder);
    if (made != 0) throw std::runtime_error("cannot make the folder " + name);
}

void makeDeepSymlink(const std::string& target, const FilePath& path) {
    const int folder = openParentFolder(path);
    const std::string name(path.lastComponent());
    const int made = ::symlinkat(target.c_str(), folder, name.c_str());
    ::close(folder);
    if (made != 0) throw std::runtime_error("cannot make the link " + name);
}

void setDeepMode(const FilePath& path, unsigned mode) {
    const int folder = openParentFolder(path);
    const std::string name(path.lastComponent());
    const int changed = ::fchmodat(folder, name.c_str(), mode_t(mode), 0);
    ::close(folder);
    if (changed != 0) throw std::runtime_error("cannot change the mode of " + name);
}

}  // namespace kel::testing

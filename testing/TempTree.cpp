/*
 * Makes folders, files and links below the temporary root with direct POSIX calls. Files and links
 * first get their missing parent folders from makeParents, and a failure to make the item itself
 * is thrown.
 */
#include "testing/TempTree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace kel::testing {
namespace {

// Makes the folders of `relative` above its last component, below `root`.
void makeParents(const FilePath& root, const std::string& relative) {
    // Works from the top down, since mkdir makes one level at a time: "a/b/c.txt" makes "a", then
    // "a/b". A folder that already exists just makes its mkdir fail, which is ignored.
    for (size_t slash = relative.find('/'); slash != std::string::npos;
         slash = relative.find('/', slash + 1))
        ::mkdir(root.appending(relative.substr(0, slash)).c_str(), 0755);
}

}  // namespace

// Makes only the last component, so the folders above it must already exist.
FilePath TempTree::dir(const std::string& relative) const {
    FilePath p = path(relative);
    ::mkdir(p.c_str(), 0755);
    return p;
}

FilePath TempTree::file(const std::string& relative, const std::string& contents) const {
    makeParents(root(), relative);
    FilePath p = path(relative);
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + p.bytes());
    if (!contents.empty() && ::write(fd, contents.data(), contents.size()) < 0) {
        ::close(fd);
        throw std::runtime_error("cannot write " + p.bytes());
    }
    ::close(fd);
    return p;
}

// The target is stored as given and need not exist; a relative one is resolved from the link's own
// folder.
FilePath TempTree::symlink(const std::string& target, const std::string& relative) const {
    makeParents(root(), relative);
    FilePath p = path(relative);
    if (::symlink(target.c_str(), p.c_str()) != 0)
        throw std::runtime_error("cannot link " + p.bytes());
    return p;
}

}  // namespace kel::testing

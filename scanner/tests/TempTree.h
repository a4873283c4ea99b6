// A temporary folder for file-system tests, removed with everything in it
// (permissions restored first) when the test ends.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "model/FilePath.h"

namespace kel::testing {

// Creates a uniquely named folder on construction and deletes it recursively on destruction. The
// helpers take paths relative to the root and return the full path; path() only builds it, the
// others also create the entry on disk. Parent folders are not created, so a nested entry needs
// dir() called for its folder first. Copying is disabled because two owners would delete the same
// folder.
class TempTree {
  public:
    TempTree() {
        const char* base = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. mkdtemp overwrites the X's in place, so the pattern
        // must be a writable string.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/kelscan-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        char* real = ::realpath(pattern.c_str(), nullptr);
        // Resolved, so paths under the root contain no link from the base folder; if resolving
        // fails, the name as created is kept.
        root_ = FilePath(real ? real : pattern.c_str());
        std::free(real);
    }
    ~TempTree() { removeAll(root_.bytes()); }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const FilePath& root() const { return root_; }
    FilePath path(const std::string& relative) const { return root_.appending(relative); }

    FilePath dir(const std::string& relative) const {
        FilePath p = path(relative);
        ::mkdir(p.c_str(), 0755);
        return p;
    }
    FilePath file(const std::string& relative, const std::string& contents = "") const {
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
    FilePath symlink(const std::string& target, const std::string& relative) const {
        FilePath p = path(relative);
        if (::symlink(target.c_str(), p.c_str()) != 0)
            throw std::runtime_error("cannot link " + p.bytes());
        return p;
    }

  private:
    static void removeAll(const std::string& path) {
        struct stat st;
        // lstat rather than stat: a link to a folder is unlinked itself, and the deletion never
        // descends into its target.
        if (::lstat(path.c_str(), &st) != 0) return;
        if (S_ISDIR(st.st_mode)) {
            ::chmod(path.c_str(), 0755);
            if (DIR* d = ::opendir(path.c_str())) {
                while (dirent* e = ::readdir(d)) {
                    std::string name = e->d_name;
                    if (name != "." && name != "..") removeAll(path + "/" + name);
                }
                ::closedir(d);
            }
            ::rmdir(path.c_str());
        } else {
            ::unlink(path.c_str());
        }
    }

    FilePath root_;
};

}  // namespace kel::testing

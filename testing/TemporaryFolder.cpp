/*
 * Creates a uniquely named folder on construction and removes its whole tree on destruction.
 * Removal ignores errors and carries on with the remaining entries, so the destructor does not
 * report what could not be deleted.
 */
#include "testing/TemporaryFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace kel::testing {

TemporaryFolder::TemporaryFolder(std::string_view prefix) {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) base = "/tmp";
    std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp replaces the X characters in place, so from here on the pattern holds the real name.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
    // realpath allocates its result, which is freed below; if it fails, the unresolved name is
    // used.
    char* real = ::realpath(pattern.c_str(), nullptr);
    path_ = FilePath(real ? std::string(real) : pattern);
    std::free(real);
}

TemporaryFolder::~TemporaryFolder() {
    removeTree(path_.bytes());
}

namespace {

// Removes `name` in the folder `parent`, working relative to descriptors so
// that trees deeper than one path can hold are removed too.
void removeAt(int parent, const char* name) {
    struct stat st;
    // An empty path fails here too, so nothing is removed for it.
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        ::unlinkat(parent, name, 0);
        return;
    }
    ::fchmodat(parent, name, 0755, 0);
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        if (DIR* d = ::fdopendir(fd)) {
            // The names are collected before anything is deleted, because changing a folder while
            // readdir walks it may upset the listing.
            std::vector<std::string> names;
            while (dirent* e = ::readdir(d)) {
                std::string entry = e->d_name;
                if (entry != "." && entry != "..") names.push_back(std::move(entry));
            }
            // The stream owns the descriptor now, and it must stay open until the entries are
            // gone, as they are named relative to it.
            for (const std::string& entry : names) removeAt(::dirfd(d), entry.c_str());
            ::closedir(d);
        } else {
            ::close(fd);
        }
    }
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

}  // namespace

void removeTree(const std::string& path) {
    removeAt(AT_FDCWD, path.c_str());
}

}  // namespace kel::testing

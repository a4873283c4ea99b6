#include "app/automation/ReportFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "app/automation/ScheduleRunner.h"
#include "app/model/FolderAccess.h"
#include "model/Uuid.h"

namespace kel {

namespace {

// Whether anything (a dangling link included) has this name; a folder that
// can't be searched throws, so the free-name loop always ends.
bool taken(const FilePath& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return true;
    if (errno == ENOENT) return false;
    throw std::system_error(errno, std::generic_category(), path.text());
}

// rename(2) that fails with EEXIST instead of replacing; where the file
// system has no RENAME_NOREPLACE, link(2) and unlink(2) do the same.
int renameNoReplace(const FilePath& from, const FilePath& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    if (::link(from.c_str(), to.c_str()) != 0) return -1;
    ::unlink(from.c_str());
    return 0;
}

}  // namespace

FilePath ReportFile::nextCandidate(const FilePath& path, int number, const std::string& extension) {
    std::string name(path.lastComponent());
    std::string stem = name;
    if (!extension.empty() && name.size() > extension.size() + 1 &&
        name.compare(name.size() - extension.size() - 1, std::string::npos, "." + extension) == 0)
        stem = name.substr(0, name.size() - extension.size() - 1);
    return path.parent().appending(stem + " " + std::to_string(number) + "." + extension);
}

ReportFile ReportFile::reserve(const FilePath& folder, const std::string& fileName,
                               const std::string& extension) {
    ReportFile file;
    file.folder_ = folder;
    file.extension_ = extension;
    file.target_ = folder.appending(fileName);
    while (taken(file.target_))
        file.target_ = nextCandidate(file.target_, file.number_++, extension);
    file.staging_ = folder.appending("." + fileName + "." + Uuid::random().text() + ".partial");
    return file;
}

FilePath ReportFile::commit() {
    for (;;) {
        if (renameNoReplace(staging_, target_) == 0) return target_;
        if (errno != EEXIST) throw std::system_error(errno, std::generic_category(), "rename");
        target_ = nextCandidate(target_, number_++, extension_);
    }
}

void ReportFile::discard() const {
    if (!staging_.empty()) ::unlink(staging_.c_str());
}

bool isRecyclablePath(const std::string& path, const std::string& folderPrefix) {
    FilePath file(path);
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // The folder's links resolved, the file's own name as it is (a regular
    // file, checked above).
    FilePath resolved = FolderAccess::normalizedPath(file.parent()).appending(file.lastComponent());
    const std::string& bytes = resolved.bytes();
    return bytes.size() > folderPrefix.size() &&
           bytes.compare(0, folderPrefix.size(), folderPrefix) == 0;
}

}  // namespace kel

/*
 * Picks the per-user folder from the runtime directory or the user id, and makes or checks it.
 * Choosing touches no disk, so prepare() has to succeed before files are put inside.
 */
#include "platform/InstanceFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "model/XdgFolders.h"

namespace kel {

InstanceFolder InstanceFolder::forSession() {
    return forRuntimeDir(xdgValue(XdgVariable::runtimeDir), ::getuid());
}

InstanceFolder InstanceFolder::forRuntimeDir(const std::optional<std::string>& runtimeDir,
                                             unsigned uid) {
    if (runtimeDir && !runtimeDir->empty()) return {FilePath(*runtimeDir).appending("kelvane")};
    return {FilePath("/tmp/kelvane-" + std::to_string(uid))};
}

std::optional<std::string> InstanceFolder::prepare() const {
    const std::string where = " (" + folder.text() + ")";
    // An existing folder is no failure yet; the checks below decide whether it can be used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return "Kelvane couldn\u2019t make its instance folder: " +
               std::string(std::strerror(errno)) + where + ".";
    struct stat st;
    // lstat looks at a symbolic link itself, so a link to a folder fails the folder test below
    // instead of passing as its target.
    if (::lstat(folder.c_str(), &st) != 0)
        return "Kelvane couldn\u2019t read its instance folder: " +
               std::string(std::strerror(errno)) + where + ".";
    if (!S_ISDIR(st.st_mode)) return "Kelvane\u2019s instance folder is not a folder" + where + ".";
    if (st.st_uid != ::getuid())
        return "Kelvane\u2019s instance folder belongs to another user" + where + ".";
    // The mask also covers the set-id and sticky bits, so both 0755 and 01700 are reset to 0700.
    if ((st.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
        return "Kelvane couldn\u2019t make its instance folder private: " +
               std::string(std::strerror(errno)) + where + ".";
    return std::nullopt;
}

}  // namespace kel

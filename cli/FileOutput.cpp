#include "cli/FileOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace kel::cli {
namespace {

mode_t currentUmask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

[[noreturn]] void fail(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

}  // namespace

void writeFileAtomically(const FilePath& target, std::string_view contents) {
    std::string temporary =
        target.parent().bytes() + "/." + std::string(target.lastComponent()) + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) fail(errno, "can't create a file beside " + target.text());
    auto abandon = [&](int error, const std::string& what) {
        ::close(fd);
        ::unlink(temporary.c_str());
        fail(error, what);
    };
    size_t written = 0;
    while (written < contents.size()) {
        ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            abandon(errno, "can't write " + target.text());
        }
        written += size_t(n);
    }
    if (::fchmod(fd, 0666 & ~currentUmask()) != 0) abandon(errno, "can't write " + target.text());
    if (::fsync(fd) != 0) abandon(errno, "can't write " + target.text());
    if (::close(fd) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        fail(error, "can't write " + target.text());
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        fail(error, "can't replace " + target.text());
    }
}

}  // namespace kel::cli

/*
 * Gives tests plain file access, repeatable data, shell output and ways to meet permission checks
 * when they run as root. Root passes such checks through its capabilities, so there are two ways
 * round that: checkAsOrdinaryUser runs one check in a forked child that gives up root for good,
 * while WithoutPermissionOverride lowers the calling thread's capabilities and restores them when
 * destroyed.
 */
#include "testing/Files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kel::testing {

void writeFile(const FilePath& path, std::string_view bytes) {
    std::ofstream out(path.bytes(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.bytes());
}

std::string readFile(const FilePath& path) {
    std::ifstream in(path.bytes(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string patternBytes(size_t size, unsigned seed) {
    std::string s(size, '\0');
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < size; ++i) {
        // Unsigned overflow wraps, which keeps the sequence the same everywhere; the top byte is
        // taken because the low bits of such a generator repeat soon.
        x = x * 1664525u + 1013904223u;
        s[i] = static_cast<char>(x >> 24);
    }
    return s;
}

std::string commandOutput(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("popen failed");
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

void writeSparseFile(const FilePath& path, int64_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path.bytes());
    const bool sized = ::ftruncate(fd, size) == 0;
    ::close(fd);
    if (!sized) throw std::runtime_error("cannot size " + path.bytes());
}

int64_t peakResidentKilobytes() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    // This is a high-water mark that never falls, so earlier work in the process counts too.
    return usage.ru_maxrss;
}

std::optional<bool> checkAsOrdinaryUser(const std::function<bool()>& check) {
    if (::geteuid() != 0) return check();
    constexpr int kCannotDrop = 77;
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        // The group goes first: after setuid the process may no longer change it.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(kCannotDrop);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    // A child killed by a signal counts as a failed check, not as a skip.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return false;
    if (WEXITSTATUS(status) == kCannotDrop) return std::nullopt;
    return WEXITSTATUS(status) == 0;
}

WithoutPermissionOverride::WithoutPermissionOverride() {
    if (::geteuid() != 0) return;
    header_ = {_LINUX_CAPABILITY_VERSION_3, 0};
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    // Version 3 splits the capability sets over two 32-bit halves; both bits cleared here lie in
    // the first. Only the effective set shrinks, so the permitted set still lets the destructor
    // restore it.
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    const unsigned mask = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    reduced[0].effective &= ~mask;
    active_ = ::syscall(SYS_capset, &header_, reduced) == 0;
}

WithoutPermissionOverride::~WithoutPermissionOverride() {
    if (active_) ::syscall(SYS_capset, &header_, saved_);
}

std::string WithoutPermissionOverride::commandPrefix() {
    // A program started by root regains capabilities from the bounding set, so the thread's
    // reduced effective set would not reach it.
    return ::geteuid() == 0 ? "setpriv --bounding-set -dac_override,-dac_read_search " : "";
}

}  // namespace kel::testing

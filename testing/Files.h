// File helpers of tests and benchmarks: whole-file writes and reads,
// deterministic filler bytes, a shell command's output, and dropping root's
// permission override for a test that needs an unreadable file.
#pragma once

#include <linux/capability.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/FilePath.h"

namespace kel::testing {

// Creates or truncates `path` with `bytes`; throws std::runtime_error when
// the write fails.
void writeFile(const FilePath& path, std::string_view bytes);
inline void writeFile(const std::string& path, std::string_view bytes) {
    writeFile(FilePath(path), bytes);
}
// The whole file; empty when it cannot be read.
std::string readFile(const FilePath& path);
inline std::string readFile(const std::string& path) {
    return readFile(FilePath(path));
}

// `size` pseudo-random bytes, the same for the same seed.
std::string patternBytes(size_t size, unsigned seed = 1);

// Standard output of `command` run by the shell.
std::string commandOutput(const std::string& command);

// Makes `path` a sparse file of `size` bytes: no disk space, reads as zeros.
// Throws std::runtime_error when it can't.
void writeSparseFile(const FilePath& path, int64_t size);

// The process's peak resident memory so far, in kilobytes.
int64_t peakResidentKilobytes();

// Runs `check` as an ordinary user and gives its result: directly when the
// tests don't run as root, else in a child process that becomes user and
// group 65534 (root's capabilities would pass any permission check). Nothing
// when the child can't drop its privileges: the caller skips.
std::optional<bool> checkAsOrdinaryUser(const std::function<bool()>& check);

// While alive, the calling thread behaves like an ordinary user towards file
// permissions even when the tests run as root (root would read a locked
// folder). `commandPrefix()` does the same for commands the test runs.
class WithoutPermissionOverride {
  public:
    WithoutPermissionOverride();
    ~WithoutPermissionOverride();
    WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
    WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;
    static std::string commandPrefix();

  private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

}  // namespace kel::testing

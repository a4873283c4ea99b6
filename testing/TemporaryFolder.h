// A fresh folder under the system's temporary directory ($TMPDIR, else
// /tmp), named `<prefix>-XXXXXX` and resolved through symbolic links, removed
// with everything in it when the object goes; folders a test locked are
// opened up first. One object per test; not shared between threads.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "model/FilePath.h"

namespace kel::testing {

class TemporaryFolder {
  public:
    // Throws std::runtime_error when the folder cannot be made.
    explicit TemporaryFolder(std::string_view prefix = "kel-test");
    ~TemporaryFolder();
    // A moved-from folder owns nothing and removes nothing.
    TemporaryFolder(TemporaryFolder&& other) noexcept : path_(std::move(other.path_)) {
        other.path_ = FilePath();
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(TemporaryFolder&&) = delete;

    const FilePath& path() const { return path_; }
    // The path of `name` inside the folder (nothing is created).
    FilePath file(std::string_view name) const { return path_.appending(std::string(name)); }
    // The same as text.
    std::string operator/(std::string_view name) const { return file(name).bytes(); }

  private:
    FilePath path_;
};

// Removes `path` and, for a folder, everything below it, restoring owner
// permissions on the way; a missing path is no error. Symbolic links are
// removed, never followed.
void removeTree(const std::string& path);

}  // namespace kel::testing

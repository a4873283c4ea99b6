// A temporary folder (testing/TemporaryFolder.h) for file-system tests, with
// helpers that make folders, files and links inside it by relative path.
#pragma once

#include <string>

#include "model/FilePath.h"
#include "testing/TemporaryFolder.h"

namespace kel::testing {

class TempTree : public TemporaryFolder {
  public:
    TempTree() : TemporaryFolder("kelscan") {}

    const FilePath& root() const { return path(); }
    using TemporaryFolder::path;
    FilePath path(const std::string& relative) const { return root().appending(relative); }

    // Each makes the item (a file with `contents`) and returns its path; a
    // file or link also the folders above it that are missing. Throws
    // std::runtime_error when a file or link cannot be made.
    FilePath dir(const std::string& relative) const;
    FilePath file(const std::string& relative, const std::string& contents = "") const;
    FilePath symlink(const std::string& target, const std::string& relative) const;
};

}  // namespace kel::testing

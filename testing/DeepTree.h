// Folders nested deeper than the system takes in one path (PATH_MAX, 4,096
// bytes), for tests of code that must reach them. Everything here works
// relative to folder descriptors, component by component, so it never
// passes a long path to the system itself. Throws std::runtime_error when
// an item cannot be made.
#pragma once

#include <cstddef>
#include <string_view>

#include "model/FilePath.h"

namespace kel::testing {

// Makes folders named `name`, one inside the other, below `base` (which
// exists) until the path of the deepest one is at least `minimumBytes`
// long; returns that path.
FilePath makeDeepFolders(const FilePath& base, size_t minimumBytes, std::string_view name);

// Makes (or replaces) a file at `path`, whatever its length; the folders
// above it exist.
void writeDeepFile(const FilePath& path, std::string_view contents);

// Makes a folder at `path`, whatever its length.
void makeDeepFolder(const FilePath& path);

// Makes a symbolic link at `path` to `target`, whatever the path's length.
void makeDeepSymlink(const std::string& target, const FilePath& path);

// Sets the mode of the item at `path`, whatever its length.
void setDeepMode(const FilePath& path, unsigned mode);

}  // namespace kel::testing

// Typing by name alone, for callers that hold no scan's database: the
// process's MIME database (Database::process(), read once on first use).
// The scan's extraction types files with the database the scan took at its
// start (MimeDatabase.h); these serve the kind filter of the walk, the
// kinds of packages and the probes. Safe from any thread, without a lock:
// the database they read never changes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/MimeDatabase.h"

namespace kel::mime {

// The MIME type of a file name extension (without the dot), or nothing when
// the database knows no type for it. When several types claim the extension
// the best-weighted one is taken as GIO orders them, except where our own
// table settles the choice (".ts" is an MPEG transport stream far more often
// than a Qt translation file on a user's disk).
std::optional<std::string> typeForExtension(std::string_view extension);

// The type of a file known by its name alone (`name` without folders): its
// only name type, else the best of several (with the same exceptions as
// typeForExtension), else the unknown type.
std::string_view typeOfNameOnly(const Database& database, std::string_view name);

// The type and every type it inherits from, nearest first; empty when the
// database does not know `type`.
std::vector<std::string> lineage(std::string_view type);

// The database's description of `type` in the user's language ("JPEG image",
// "folder"), or nothing for an unknown type or an empty description.
std::optional<std::string> comment(std::string_view type);

// The type identifier of an item by its extension alone: symbolic links
// and folders by their inode types, files by the extension of `name` (the
// item's last path component), else the unknown type.
std::string typeOfItem(std::string_view name, bool isDirectory, bool isSymbolicLink);

}  // namespace kel::mime
